// TForm10: the HTML protocol settings window.
#include "html_settings.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm10::TForm10(ProcState& state) : vcl::TForm("Form10", rtl::W("Протоколы HTML")), st_(state) {}

}  // namespace vd::proc
