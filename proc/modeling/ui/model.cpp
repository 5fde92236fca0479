// TForm13: the chromatogram modeling window.
#include "model.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm13::TForm13(ProcState& state)
    : vcl::TForm("Form13", rtl::W("Моделирование хроматограмм")), st_(state) {}

}  // namespace vd::proc
