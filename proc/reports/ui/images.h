// TForm14: the picture viewer.
#pragma once
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

class TForm14 : public vcl::TForm {
public:
    explicit TForm14(ProcState& state);

protected:
    ProcState& st_;
};

}  // namespace vd::proc
