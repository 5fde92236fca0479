// TForm8: verification of the chromatograph by method Y.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm8 : public vcl::TForm {
public:
    explicit TForm8(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
