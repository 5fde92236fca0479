// TForm11: the media and limits window.
#include "media_limits.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm11::TForm11(ProcState& state)
    : vcl::TForm("Form11", rtl::W("Обследуемые среды , ПДК или нормы")), st_(state) {}

}  // namespace vd::proc
