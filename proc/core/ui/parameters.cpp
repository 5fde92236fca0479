// TForm3: the processing parameters window.
#include "parameters.h"

#include "platform/rtl/codepage.h"

namespace vd::proc {

namespace {
// Below this frequency the lower bound of the filter time constant in the grid would not
// apply; the window starts from it.
constexpr double kLowestGridFrequency = 16;
}  // namespace

TForm3::TForm3(ProcState& state) : vcl::TForm("Form3", rtl::W("Параметры обработки")), st_(state) {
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

void TForm3::FormDeactivate() {
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

}  // namespace vd::proc
