// TForm9: the results database window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm9 : public vcl::TForm, public PendingWindow {
public:
    explicit TForm9(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
