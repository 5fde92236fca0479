// TForm9: the results database window.
#include "base3.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

TForm9::TForm9(ProcState& state)
    : vcl::TForm("Form9", rtl::W("Накопление данных по результатам анализов")), st_(state) {
    SetClientWidth(558);
    SetClientHeight(447);
    SetBorderFixed(true);
    SetKeyPreview(true);
}

}  // namespace vd::proc
