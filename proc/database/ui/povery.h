// TForm8: verification of the chromatograph by method Y.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm8 : public vcl::TForm, public PendingWindow {
public:
    explicit TForm8(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
