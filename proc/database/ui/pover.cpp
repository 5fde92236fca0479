// TForm7: verification of the chromatograph by method X.
#include "pover.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

// The base constructor has already made the grid and the buttons; Label3, Label4 and Label5 stay
// empty until ShowValues.
TForm7::TForm7(ProcState& state)
    : VerifyWindow(state, "Form7", rtl::W("Поверка хроматографа по методу X"), VerifyMethod::X, 23) {
    Label5 = AddLabel("Label5", 8, 316);
    Label1 = AddLabel("Label1", 8, 340, "СКО по высоте");
    Label3 = AddLabel("Label3", 130, 340);
    Label2 = AddLabel("Label2", 8, 362, "СКО по площади");
    Label4 = AddLabel("Label4", 130, 362);
}

// FormActivate calls this only with three rows or more, when the texts are filled.
void TForm7::ShowValues(const Verification& v) {
    Label5->SetCaption(v.Title);
    Label3->SetCaption(v.Height);
    Label4->SetCaption(v.Area);
}

}  // namespace vd::proc
