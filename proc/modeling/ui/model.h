// TForm13: the chromatogram modeling window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm13 : public vcl::TForm, public PendingWindow {
public:
    explicit TForm13(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
