// TForm14: the picture viewer.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "proc/core/state.h"

namespace vd::proc {

// The part of a picture's path that the viewer's caption shows: characters 10 to 25 of the
// path as the system writes it, so for a picture of the documents folder the first 16
// characters of its name (cp1251).
std::string PictureCaptionPart(const std::filesystem::path& file);

class TForm14 : public vcl::TForm {
public:
    explicit TForm14(ProcState& state);

    void FormCreate() override;
    void FormActivate() override;
    void FormDeactivate() override;
    void FormResize() override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void SpeedButton1Click();
    void SpeedButton2Click();
    // Shows the picture of the file unscaled; throws rtl::InOutError when it is none.
    void LoadPicture(const std::filesystem::path& file);

    // The help window at a topic; the program's entry connects it to its help viewer.
    std::function<void(int topic)> ShowHelp;

    vcl::TImage* Picture1 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;

protected:
    ProcState& st_;
};

}  // namespace vd::proc
