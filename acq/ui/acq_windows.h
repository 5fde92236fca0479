// The windows of vdacq, created at start in the system's order and sharing one AcqState.
#pragma once
#include "acq/acq_state.h"
#include "platform/vcl/forms.h"

namespace vd::common {
class TForm2;
}

namespace vd::acq {

class TForm1;
class TForm3;
class TForm4;
class TForm5;
class TForm6;

struct AcqWindows {
    TForm1* Main = nullptr;
    common::TForm2* Help = nullptr;
    TForm3* Test = nullptr;
    TForm4* Estimation = nullptr;
    TForm5* Preview1 = nullptr;
    TForm6* Preview2 = nullptr;
};

// Creates the main window (its start-up runs at once) and then the others.
AcqWindows& CreateAcqWindows(vcl::Application& app, AcqState& st, AcqWindows& w);
// F1 and "?": the help viewer at the given topic.
void OpenHelp(AcqWindows& w, int topic);

}  // namespace vd::acq
