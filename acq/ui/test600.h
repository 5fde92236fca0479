// TForm3 (unit test600): the ADC test, its polling, the characteristic drawing and the
// calibration that rewrites pers.
#pragma once
#include "acq/adc_checks.h"
#include "acq/ui/acq_windows.h"
#include "platform/vcl/controls.h"

namespace vd::acq {

// The paint boxes keep what was drawn in their buffers, so a repaint shows the frame with
// the curves drawn over it and needs no drawing of its own.
class TForm3 : public vcl::TForm {
public:
    TForm3(AcqState& st, AcqWindows& w);
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(vcl::TCloseAction& action) override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void Panel1Click();
    void PaintBox1Click();
    void Panel2Click();
    void Button1Click();
    void Button2Click();
    void Edit1KeyPress(char& key);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton6Click();
    // One tick of the main window's timer while this window or signal estimation is shown.
    void TestStep();
    int HelpTopicOfState() const;
    const PollResult& LastPoll() const { return poll_; }
    const TestDrawing& Drawing() const { return drawing_; }

    vcl::TStaticText* StaticText1;
    vcl::TLabel* Label1;
    vcl::TSpeedButton* SpeedButton1;
    vcl::TSpeedButton* SpeedButton6;
    vcl::TSpeedButton* SpeedButton2;
    vcl::TStaticText* StaticText2;
    vcl::TPanel* Panel[7];  // Panel3..Panel6 at 3..6
    vcl::TPanel* Panel1;
    vcl::TStaticText* StaticText4;
    vcl::TPaintBox* PaintBox1;
    vcl::TPanel* Panel2;
    vcl::TStaticText* StaticText3;
    vcl::TLabel* Label2;
    vcl::TImage* Image1;
    vcl::TButton* Button1;
    vcl::TButton* Button2;
    vcl::TEdit* Edit1;

private:
    void DrawFrame();
    AcqState& st_;
    AcqWindows& w_;
    TestDrawing drawing_;
    PollResult poll_;
};

// TForm4 (unit Unit4): signal estimation, the four inputs as a strip chart every 55 ms.
class TForm4 : public vcl::TForm {
public:
    TForm4(AcqState& st, AcqWindows& w);
    void FormActivate() override;
    void FormDeactivate() override;
    void FormClose(vcl::TCloseAction& action) override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void Step();
    const StripChart& Strip() const { return strip_; }
    vcl::TPaintBox* PaintBox1;

private:
    AcqState& st_;
    AcqWindows& w_;
    StripChart strip_;
    uint16_t savedHelpTopic_ = 0;
};

}  // namespace vd::acq
