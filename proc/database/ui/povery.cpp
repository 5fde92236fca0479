// TForm8: verification of the chromatograph by method Y.
#include "povery.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

// Labels 1 to 3 are fixed captions, and 4 to 6 beside them in the same order receive the values.
TForm8::TForm8(ProcState& state)
    : VerifyWindow(state, "Form8", rtl::W("Поверка хроматографа по методу Y"), VerifyMethod::Y, 24) {
    Label1 = AddLabel("Label1", 8, 318, "СКО по времени");
    Label4 = AddLabel("Label4", 130, 318);
    Label2 = AddLabel("Label2", 8, 340, "СКО по высоте");
    Label5 = AddLabel("Label5", 130, 340);
    Label3 = AddLabel("Label3", 8, 362, "СКО по площади");
    Label6 = AddLabel("Label6", 130, 362);
}

// The values arrive formatted with their percent sign; FormActivate skips this call when the table
// is too short.
void TForm8::ShowValues(const Verification& v) {
    Label4->SetCaption(v.Time);
    Label5->SetCaption(v.Height);
    Label6->SetCaption(v.Area);
}

}  // namespace vd::proc
