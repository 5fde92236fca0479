// What the two verification windows share: the grid of rows and deviations, the labels of the
// relative standard deviations, the protocol's printout and the help topic.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/printer.h"
#include "proc/core/state.h"
#include "proc/database/verification.h"

namespace vd::proc {

class VerifyWindow : public vcl::TForm {
public:
    VerifyWindow(ProcState& state, std::string_view name, std::string_view caption,
                 VerifyMethod method, uint16_t helpTopic);

    void FormCreate() override;
    void FormActivate() override;
    void FormDeactivate() override;
    void SpeedButton1Click();   // help
    void SpeedButton22Click();  // print "poverka"

    std::function<void(int topic)> ShowHelp;
    std::function<vcl::TPrinter*()> Printer;

    vcl::TStringGrid* StringGrid1;
    vcl::TSpeedButton *SpeedButton1, *SpeedButton22;

protected:
    // The labels of this method's values.
    virtual void ShowValues(const Verification& v) = 0;
    vcl::TLabel* AddLabel(const char* name, int x, int y, const char* caption = "");
    ProcState& st_;

private:
    VerifyMethod method_;
    uint16_t helpTopic_;
    int rows_ = 0;
    std::unique_ptr<vcl::TPrinter> ownPrinter_;
};

}  // namespace vd::proc
