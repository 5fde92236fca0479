// TForm16: the spreadsheet protocol settings window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm16 : public vcl::TForm {
public:
    explicit TForm16(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
