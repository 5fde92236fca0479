// The help viewer window: one numbered topic of "vd600.hlp" at a time, 19 lines a page.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>

#include "help_page.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"

namespace vd::common {

class TForm2 : public vcl::TForm {
public:
    // workDir: the program's working folder, where "vd600.hlp" lives; capacity: lines kept
    // of a topic (kProcHelpCapacity or kAcqHelpCapacity).
    TForm2(std::filesystem::path workDir, std::size_t capacity);

    // What the calling program does for F1 or "?": load the topic, draw, show.
    void ShowTopic(int topic);
    void LoadTopic(int topic) { viewer_.LoadTopic(topic); }
    void DrawPage();

    void FormPaint() override;
    void FormActivate() override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void SpeedButton1Click();
    void SpeedButton2Click();

    HelpViewer& Viewer() { return viewer_; }
    vcl::TSpeedButton& SpeedButton1() { return *speedButton1_; }
    vcl::TSpeedButton& SpeedButton2() { return *speedButton2_; }

private:
    HelpViewer viewer_;
    vcl::TSpeedButton* speedButton1_;
    vcl::TSpeedButton* speedButton2_;
};

}  // namespace vd::common
