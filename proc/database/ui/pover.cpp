// TForm7: verification of the chromatograph by method X.
#include "pover.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm7::TForm7(ProcState& state)
    : vcl::TForm("Form7", rtl::W("Поверка хроматографа по методу X")), st_(state) {}

}  // namespace vd::proc
