// TForm4: the chromatogram passport window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm4 : public vcl::TForm {
public:
    explicit TForm4(ProcState& state);

private:
    ProcState& st_;
};

}  // namespace vd::proc
