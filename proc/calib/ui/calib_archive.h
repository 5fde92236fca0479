// TForm5: the calibration archive window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm5 : public vcl::TForm, public PendingWindow {
public:
    explicit TForm5(ProcState& state);
    void FormActivate() override;

protected:
    ProcState& st_;
};

}  // namespace vd::proc
