// TForm15: the group modeling window.
#include "metmod3.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm15::TForm15(ProcState& state)
    : vcl::TForm("Form15", rtl::W("Моделирование пиков")), st_(state) {
    SetStaysOnTop(true);
}

}  // namespace vd::proc
