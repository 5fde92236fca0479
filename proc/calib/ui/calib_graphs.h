// TForm6: the calibration graphs window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm6 : public vcl::TForm, public PendingWindow {
public:
    explicit TForm6(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
