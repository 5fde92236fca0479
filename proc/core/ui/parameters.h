// TForm3: the processing parameters window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm3 : public vcl::TForm {
public:
    explicit TForm3(ProcState& state);
    void FormCreate() override;
    void FormActivate() override;
    void FormDeactivate() override;

private:
    ProcState& st_;
};

}  // namespace vd::proc
