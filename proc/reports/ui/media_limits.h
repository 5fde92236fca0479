// TForm11: the media and limits window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm11 : public vcl::TForm, public PendingWindow {
public:
    explicit TForm11(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
