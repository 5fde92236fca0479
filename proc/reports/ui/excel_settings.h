// TForm16: the spreadsheet protocol settings window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm16 : public vcl::TForm, public PendingWindow {
public:
    explicit TForm16(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
