// TForm3: the processing parameters window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm3 : public vcl::TForm {
public:
    TForm3(ProcState& state, ProcWindows& windows);
    void FormCreate() override;
    void FormActivate() override;
    void FormDeactivate() override;

private:
    ProcState& st_;
    ProcWindows& windows_;
};

}  // namespace vd::proc
