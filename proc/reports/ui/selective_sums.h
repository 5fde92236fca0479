// TForm12: the selective sums window.
#pragma once
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "proc/core/state.h"
#include "proc/reports/html_protocol.h"

namespace vd::proc {

class TForm12 : public vcl::TForm {
public:
    explicit TForm12(ProcState& state);

    void FormActivate() override;
    void FormDeactivate() override;
    // The mask the grid shows: a cell that is not "1" leaves its peak out of that sum.
    SelectiveMask GridMask() const;

    vcl::TStringGrid* StringGrid1 = nullptr;

protected:
    ProcState& st_;
};

}  // namespace vd::proc
