// TForm10: the HTML protocol settings window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm10 : public vcl::TForm, public PendingWindow {
public:
    explicit TForm10(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
