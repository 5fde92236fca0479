// TForm13: the chromatogram modeling window.
#pragma once
#include <functional>
#include <memory>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "proc/core/state.h"
#include "proc/modeling/model.h"
#include "proc/modeling/model_draw.h"

namespace vd::proc {

// Help topics of the window.
enum ModelHelpTopics : uint16_t {
    HelpModels = 32,       // no model shown
    HelpModelGraph = 33,   // a model in the graph
    HelpModelTable = 34,   // a model as the table
    HelpModelWrite = 35,   // the write panel open
};

class TForm13 : public vcl::TForm {
public:
    explicit TForm13(ProcState& state);

    void FormCreate() override;
    void FormActivate() override;
    void FormDeactivate() override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void FormKeyPress(char& key) override;

    void Image2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton10Click();
    void SpeedButton11Click();
    void Image1MouseDown(vcl::TMouseButton b, vcl::TShiftState s, int x, int y);
    void Image1MouseMove(vcl::TShiftState s, int x, int y);
    void Image1MouseUp(vcl::TMouseButton b, vcl::TShiftState s, int x, int y);
    void StringGrid1Click();
    void Panel5Click();
    void Edit3KeyPress(char& key);
    void Edit2KeyPress(char& key);
    void ComboBox1Change();

    // The help window: shown at a topic, and hidden (true when it was visible). The program's
    // entry connects them to its help viewer.
    std::function<void(int topic)> ShowHelp;
    std::function<bool()> HideHelp;

    ModelData& Model() { return *model_; }
    ModelPlot Plot() const;

    vcl::TSpeedButton* SpeedButton1 = nullptr;  // help
    vcl::TSpeedButton* SpeedButton3 = nullptr;  // load
    vcl::TSpeedButton* SpeedButton8 = nullptr;  // save
    vcl::TSpeedButton* SpeedButton4 = nullptr;  // write
    vcl::TImage* Image1 = nullptr;              // the graph
    vcl::TImage* Image2 = nullptr;              // table / graph switch
    vcl::TImage* Image3 = nullptr;              // the picture until a model is loaded
    vcl::TStringGrid* StringGrid1 = nullptr;
    vcl::TPanel* Panel3 = nullptr;  // vertical controls
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton5 = nullptr;
    vcl::TSpeedButton* SpeedButton6 = nullptr;
    vcl::TSpeedButton* SpeedButton7 = nullptr;
    vcl::TPanel* Panel4 = nullptr;  // the write panel
    vcl::TComboBox* ComboBox1 = nullptr;
    vcl::TEdit* Edit2 = nullptr;    // noise
    vcl::TPanel* Panel5 = nullptr;  // length
    vcl::TEdit* Edit3 = nullptr;
    vcl::TPanel* Panel6 = nullptr;  // insert and delete
    vcl::TSpeedButton* SpeedButton10 = nullptr;
    vcl::TSpeedButton* SpeedButton11 = nullptr;

protected:
    ProcState& st_;

private:
    fs::path WorkDir() const;
    fs::path Space() const;
    bool AskToSaveChanged();
    void SaveModelAsked();
    void FillGrid();
    void ReadGrid();
    // The table read and checked; the message of its first bad row otherwise.
    bool CheckedTable();
    void Redraw();
    void Regenerate();
    void ShowGraph();
    void ShowTable();
    void CloseWritePanel();
    void Prompt(std::string_view cp1251);
    void SetTopic();
    // I and D: in the table they act on the selected row at once, in the graph they wait for
    // the mouse with the prompt shown.
    void PeakCommand(const std::function<void(int row)>& onSelectedRow, std::string_view prompt,
                     uint8_t waiting);
    void RemoveRow(int row);
    void InsertRow(std::size_t at, const ModelPeak& p);
    void XorRectangle();

    std::unique_ptr<ModelData> model_;
    uint8_t rememberedState_ = ModelStateNone;
    bool dragging_ = false;
    int pressX_ = 0, pressY_ = 0, moveX_ = 0, moveY_ = 0;
};

}  // namespace vd::proc
