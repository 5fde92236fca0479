// TForm6: the calibration graphs window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm6 : public vcl::TForm {
public:
    explicit TForm6(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
