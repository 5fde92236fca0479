// Help viewer window shared by the processing and acquisition programs.
#include "help_window.h"

#include "platform/rtl/codepage.h"

namespace vd::common {

namespace {
constexpr int kClientWidth = 473;
constexpr int kClientHeight = 408;
constexpr int kButtonWidth = 72;
}  // namespace

TForm2::TForm2(std::filesystem::path workDir, std::size_t capacity)
    : vcl::TForm("Form2", rtl::W("Подсказка")), viewer_(std::move(workDir), capacity) {
    vcl::TFont font;
    font.Name = "Arial";
    font.SetHeight(16);
    SetFont(font);
    SetColor(vcl::clWhite);
    SetClientWidth(kClientWidth);
    SetClientHeight(kClientHeight);
    SetBorderFixed(true);
    SetStaysOnTop(true);
    // The form has to see the arrow keys itself, before a focused control does, for FormKeyDown to
    // turn the pages.
    SetKeyPreview(true);

    speedButton1_ = new vcl::TSpeedButton(this, "SpeedButton1", rtl::W("Назад"));
    speedButton2_ = new vcl::TSpeedButton(this, "SpeedButton2", rtl::W("Вперед"));
    // The buttons start at 408 - 20 = 388, exactly where the white fill of HelpViewer::DrawPage
    // ends.
    const int top = kClientHeight - kHelpButtonStrip;
    speedButton1_->SetBounds(kHelpMargin, top, kButtonWidth, kHelpButtonStrip);
    speedButton2_->SetBounds(kHelpMargin + kButtonWidth + 4, top, kButtonWidth, kHelpButtonStrip);
    speedButton1_->SetFlat(true);
    speedButton2_->SetFlat(true);
    speedButton1_->OnClick = [this] { SpeedButton1Click(); };
    speedButton2_->OnClick = [this] { SpeedButton2Click(); };
}

// Loading comes first, so when the help file cannot be opened the exception leaves before anything
// is redrawn or shown.
void TForm2::ShowTopic(int topic) {
    LoadTopic(topic);
    DrawPage();
    Show();
}

// Painting goes through FormPaint so that one change draws the page once: every drawing moves
// the colour that the viewer carries on.
void TForm2::DrawPage() {
    Repaint();
}

void TForm2::FormPaint() {
    viewer_.DrawPage(Canvas(), ClientWidth(), ClientHeight());
}

void TForm2::FormActivate() {
    DrawPage();
}

void TForm2::FormKeyDown(uint16_t& key, vcl::TShiftState) {
    if (key == vcl::VK_UP) {
        SpeedButton1Click();
        // Zero marks the key as handled, so it is not processed further.
        key = 0;
    } else if (key == vcl::VK_DOWN) {
        SpeedButton2Click();
        key = 0;
    }
}

// A refused step must not repaint: drawing the same page again would start it in the colour its
// last drawing left, which may differ from the one it began with. SpeedButton2Click keeps to the
// same rule.
void TForm2::SpeedButton1Click() {
    if (viewer_.PageBack()) DrawPage();
}

void TForm2::SpeedButton2Click() {
    if (viewer_.PageForward()) DrawPage();
}

}  // namespace vd::common
