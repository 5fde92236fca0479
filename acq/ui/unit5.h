// TForm5 (unit Unit5) and TForm6 (unit Unit6): the twin previews of the pair's first and
// second input while it records.
#pragma once
#include "acq/preview.h"
#include "acq/ui/acq_windows.h"
#include "platform/vcl/controls.h"

namespace vd::acq {

// The whole preview for either input; the derived forms add just a form name and an input number.
// The state and the window table are held by reference and must outlive the form.
class TPreviewForm : public vcl::TForm {
public:
    TPreviewForm(std::string_view name, AcqState& st, AcqWindows& w, int input);
    void FormCreate() override;
    void FormActivate() override;
    void FormKeyPress(char& key) override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void Open();
    void LoadAndDraw();
    void Draw();
    // Worked out anew at each call, so the window follows a switch of pairs: input 1 is channel 1
    // while pair 0 is active and channel 3 while pair 1 is.
    int Channel() const { return 2 * st_.ActivePair + input_; }
    const PreviewView& View() const { return view_; }
    const PreviewData& Data() const { return data_; }

    void SpeedButton1Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void SpeedButton10Click();
    void SpeedButton11Click();
    void PaintBox1MouseDown(int x, int y);
    void PaintBox1MouseMove(int x, int y);
    void PaintBox1MouseUp(int x, int y);
    void PaintBox1DblClick();

    vcl::TPaintBox* PaintBox1;
    vcl::TPanel* Panel1;
    vcl::TSpeedButton* SpeedButton[12];  // 1, 4..11
    vcl::TPanel* Panel2;                 // the ruler panel
    vcl::TStaticText* StaticText1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;

protected:
    AcqState& st_;
    AcqWindows& w_;
    int input_;
    // LoadAndDraw replaces data_ but not this, so zoom and position survive the reload on each
    // tick.
    PreviewView view_;
    PreviewData data_;
    bool dragging_ = false;
    // Corners of the rectangle now on the canvas; they must not change before it has been erased
    // with them.
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
};

class TForm5 : public TPreviewForm {
public:
    TForm5(AcqState& st, AcqWindows& w) : TPreviewForm("Form5", st, w, 0) {}
};

class TForm6 : public TPreviewForm {
public:
    TForm6(AcqState& st, AcqWindows& w) : TPreviewForm("Form6", st, w, 1) {}
};

}  // namespace vd::acq
