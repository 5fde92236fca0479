// TForm12: the selective sums window.
#include "selective_sums.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm12::TForm12(ProcState& state) : vcl::TForm("Form12", rtl::W("Выборочные суммы")), st_(state) {}

}  // namespace vd::proc
