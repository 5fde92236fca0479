// TForm9: the results database window.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/printer.h"
#include "proc/core/state.h"
#include "proc/database/theme.h"
#include "proc/database/trend.h"

namespace vd::proc {

class TForm9 : public vcl::TForm {
public:
    explicit TForm9(ProcState& state);
    ~TForm9() override;

    void FormActivate() override;
    void FormDeactivate() override;
    void FormKeyPress(char& key) override;

    void SpeedButton1Click();   // "A": the current result into the theme
    void SpeedButton2Click();   // choose a theme
    void SpeedButton3Click();   // "N": a new theme
    void ComboBox1Change();     // the new theme's kind
    void SpeedButton7Click();   // "Далее"
    void SpeedButton5Click();   // "D": mark the selected row
    void StringGrid1DblClick();
    void SpeedButton16Click();  // print the table or the graph
    void SpeedButton4Click();   // help
    void SpeedButton6Click();   // "График"
    void SpeedButton9Click();   // "Прямоугольный фрагмент"
    void SpeedButton11Click();  // "Обзор "
    void SpeedButton27Click();  // the picture into files
    void SpeedButton8Click();   // back to the table
    void Image1MouseDown(int x, int y);
    void Image1MouseMove(int x, int y);
    void Image1MouseUp(int x, int y);

    const Theme& ThemeShown() const { return theme_; }
    const Trend& TrendShown() const { return trend_; }

    // The help window at a topic, and the program's printer; the program's entry connects
    // them (without a printer the window makes its own).
    std::function<void(int topic)> ShowHelp;
    std::function<vcl::TPrinter*()> Printer;

    vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9,
        *Label18;
    vcl::TSpeedButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5,
        *SpeedButton6, *SpeedButton16;
    vcl::TStringGrid* StringGrid1;
    vcl::TImage* Image1;
    vcl::TPanel* Panel4;
    vcl::TLabel *Label10, *Label11, *Label12, *Label13, *Label14, *Label15, *Label16;
    vcl::TSpeedButton *SpeedButton8, *SpeedButton9, *SpeedButton11, *SpeedButton27;
    vcl::TPanel* Panel5;
    vcl::TLabel* Label17;
    vcl::TComboBox* ComboBox1;
    vcl::TEdit* Edit1;
    vcl::TSpeedButton* SpeedButton7;

private:
    enum class NewThemeStep { Kind, List, Name };
    fs::path WorkDir() const;
    // The folder lock around a change of the working folder's files; false (the busy box
    // shown) when another program keeps it.
    bool Locked(const std::function<void()>& change);
    void Reload();
    void ShowCurrentResult();
    void FillGrid();
    void FillNewThemeGrid();
    void TableView();
    void SavePrompt();
    void ToggleSelectedRow();
    void ShowTrendLabels();
    void ShowReadout();
    void DrawGraph(bool full);
    vcl::TPrinter& ThePrinter();
    int PrinterDpiX();

    ProcState& st_;
    Theme theme_;
    Trend trend_;
    std::string resultDate_;
    bool graphShown_ = false;
    NewThemeStep step_ = NewThemeStep::Kind;
    uint8_t newKind_ = ThemeSimple;
    std::vector<NewThemeRow> newRows_;
    bool dragging_ = false;
    int dragX_ = 0, dragY_ = 0, dragX2_ = 0, dragY2_ = 0;
    std::unique_ptr<vcl::TPrinter> ownPrinter_;
};

}  // namespace vd::proc
