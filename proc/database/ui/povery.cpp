// TForm8: verification of the chromatograph by method Y.
#include "povery.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm8::TForm8(ProcState& state)
    : vcl::TForm("Form8", rtl::W("Поверка хроматографа по методу Y")), st_(state) {}

}  // namespace vd::proc
