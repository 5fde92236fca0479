// TForm3: the processing parameters window.
#include "parameters.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

namespace {
// Below this frequency the lower bound of the filter time constant in the grid would not
// apply; the window starts from it.
constexpr double kLowestGridFrequency = 16;
}  // namespace

TForm3::TForm3(ProcState& state, ProcWindows& windows)
    : vcl::TForm("Form3", rtl::W("Параметры обработки")), st_(state), windows_(windows) {
    SetBorderFixed(true);
    SetStaysOnTop(true);
}

void TForm3::FormCreate() {
    if (st_.chrom.AdcFrequency < kLowestGridFrequency)
        st_.chrom.AdcFrequency = kLowestGridFrequency;
}

void TForm3::FormActivate() {
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = 11;
}

// Changed parameters take effect on the shown chromatogram when the window is left.
void TForm3::FormDeactivate() {
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
    if (st_.view.ViewState == 1 && st_.ParametersChanged) {
        st_.ParametersChanged = false;
        if (windows_.Reopen) windows_.Reopen();
    }
}

}  // namespace vd::proc
