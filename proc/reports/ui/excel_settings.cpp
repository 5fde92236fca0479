// TForm16: the spreadsheet protocol settings window.
#include "excel_settings.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm16::TForm16(ProcState& state)
    : vcl::TForm("Form16", rtl::W("Протоколы в Excel")), st_(state) {}

}  // namespace vd::proc
