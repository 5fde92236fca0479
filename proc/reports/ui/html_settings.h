// TForm10: the HTML protocol settings window.
#pragma once
#include <functional>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"
#include "proc/reports/html_protocol.h"

namespace vd::proc {

// The part of a chosen template's path after its "doc" folder, 12 characters at most; a file
// chosen elsewhere is named by its file name.
std::string TemplateNameOf(const std::filesystem::path& chosen);

class TForm10 : public vcl::TForm {
public:
    TForm10(ProcState& state, ProcWindows& windows);

    void FormActivate() override;
    void FormDeactivate() override;
    void SpeedButton1Click();
    void Edit2KeyPress(char& key);
    void Edit1Exit();
    // The medium chosen in the media window.
    void ShowMedium(std::string_view medium);
    const ProtocolSettings& Settings() const { return settings_; }

    std::function<void(int topic)> ShowHelp;

    vcl::TLabel* Label1 = nullptr;  // template
    vcl::TLabel* Label5 = nullptr;  // medium
    vcl::TEdit* Edit1 = nullptr;    // number
    vcl::TEdit* Edit2 = nullptr;    // operator
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton3 = nullptr;
    vcl::TSpeedButton* SpeedButton5 = nullptr;

protected:
    ProcState& st_;
    ProcWindows& windows_;
    ProtocolSettings settings_;
};

}  // namespace vd::proc
