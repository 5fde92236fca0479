// TForm4: the chromatogram passport window.
#include "pasport3.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm4::TForm4(ProcState& state)
    : vcl::TForm("Form4", rtl::W("Паспорт хроматограммы")), st_(state) {}

}  // namespace vd::proc
