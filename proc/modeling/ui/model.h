// TForm13: the chromatogram modeling window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm13 : public vcl::TForm {
public:
    explicit TForm13(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
