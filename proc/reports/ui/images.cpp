// TForm14: the picture viewer.
#include "images.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm14::TForm14(ProcState& state) : vcl::TForm("Form14", rtl::W("Изображения")), st_(state) {}

}  // namespace vd::proc
