// TForm11: the media and limits window.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm11 : public vcl::TForm {
public:
    explicit TForm11(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
