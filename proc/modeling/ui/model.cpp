// TForm13: the chromatogram modeling window.
#include "model.h"

#include <algorithm>

#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"

namespace vd::proc {

using rtl::W;

namespace {

// Column 0 holds the row caption; columns 1 to 4 hold time, width, asymmetry and height. FillGrid
// and ReadGrid both rely on this order.
constexpr int GridColumns = 5;
// One heading row plus the table's capacity, so the peak at index k stands in grid row k + 1.
constexpr int GridRows = ModelTableRows + 1;
// The model file's name as the window keeps it.
constexpr std::size_t ModelNameShown = 16;

// Only the literal goes through W; the name is appended byte for byte and must already be in code
// page 1251.
std::string ModelCaption(std::string_view name) {
    return W("Модель ") + std::string(name);
}

// The cut counts the extension too: a name of 18 characters loses its last two. Shorter names pass
// unchanged.
std::string ChosenName(const fs::path& chosen) {
    std::string name = rtl::Cp1251NameOf(chosen.filename());
    return name.substr(0, std::min(name.size(), ModelNameShown));
}

// The text becomes both caption and hint. A button that needs a different caption gets it set
// afterwards, as SpeedButton2 and SpeedButton5 do.
vcl::TSpeedButton* Button(QWidget* parent, const char* name, const char* text, int x, int y,
                          int w) {
    auto* b = new vcl::TSpeedButton(parent, name, W(text));
    b->SetHint(W(text));
    b->SetBounds(x, y, w, 25);
    return b;
}

}  // namespace

// Builds the controls and wires them up, but reads no files; pictures and headings come in
// FormCreate. The state is kept by reference and must outlive the window.
TForm13::TForm13(ProcState& state)
    : vcl::TForm("Form13", W("Моделирование хроматограмм")),
      st_(state),
      model_(std::make_unique<ModelData>()) {
    // The form must see keys before the focused grid or edit does, or the shortcuts in FormKeyDown
    // and FormKeyPress would stop working there.
    SetKeyPreview(true);
    SetClientWidth(760);
    SetClientHeight(500);

    SpeedButton3 = Button(this, "SpeedButton3", "Загрузить модель (F3)", 8, 4, 160);
    SpeedButton8 = Button(this, "SpeedButton8", "Сохранить модель (F2)", 172, 4, 160);
    SpeedButton4 = Button(this, "SpeedButton4", "Записать в виде хроматограммы (F4)", 336, 4, 240);
    Image2 = new vcl::TImage(this, "Image2");
    Image2->SetBounds(584, 2, 32, 32);
    Image2->SetHint(W("Переключить (S)"));
    SpeedButton1 = new vcl::TSpeedButton(this, "SpeedButton1", "?");
    SpeedButton1->SetHint(W("Помощь (F1)"));
    SpeedButton1->SetBounds(727, 4, 25, 25);

    // The grid, Image1 and Image3 share one rectangle. Which of them is seen depends on visibility
    // alone, so code that shows one has to hide the others.
    StringGrid1 = new vcl::TStringGrid(this, "StringGrid1");
    StringGrid1->SetBounds(8, 38, 600, 454);
    StringGrid1->SetColCount(GridColumns);
    StringGrid1->SetRowCount(GridRows);
    StringGrid1->SetOptions(StringGrid1->Options() | vcl::goEditing);
    StringGrid1->SetColWidth(0, 90);
    for (int col = 1; col < GridColumns; ++col) StringGrid1->SetColWidth(col, 120);
    Image1 = new vcl::TImage(this, "Image1");
    Image1->SetBounds(8, 38, 600, 454);
    Image1->SetColor(vcl::clWhite);
    Image3 = new vcl::TImage(this, "Image3");
    Image3->SetBounds(8, 38, 600, 454);
    Image3->Stretch = true;

    Panel3 = new vcl::TPanel(this, "Panel3");
    Panel3->SetBounds(616, 38, 136, 124);
    SpeedButton6 = Button(Panel3, "SpeedButton6", "Больше в 2 раза", 4, 4, 128);
    SpeedButton7 = Button(Panel3, "SpeedButton7", "Меньше в 2 раза", 4, 33, 128);
    SpeedButton2 = Button(Panel3, "SpeedButton2", "Сместить", 4, 62, 128);
    SpeedButton2->SetCaption(W("Сместить вверх"));
    SpeedButton5 = Button(Panel3, "SpeedButton5", "Сместить", 4, 91, 128);
    SpeedButton5->SetCaption(W("Сместить вниз"));

    // Lies exactly over Panel3, so the two must not be shown together.
    Panel4 = new vcl::TPanel(this, "Panel4");
    Panel4->SetBounds(616, 38, 136, 124);
    new vcl::TLabel(Panel4, "Label1", W("Раздел"));
    ComboBox1 = new vcl::TComboBox(Panel4, "ComboBox1");
    ComboBox1->SetBounds(4, 22, 128, 24);
    ComboBox1->SetHint(W("для размещения хроматограммы"));
    auto* noise = new vcl::TLabel(Panel4, "Label2", W("Шум"));
    noise->SetBounds(4, 56, 128, 16);
    Edit2 = new vcl::TEdit(Panel4, "Edit2");
    Edit2->SetBounds(4, 74, 128, 24);
    Edit2->SetHint(W("в милливольтах ампл."));

    Panel6 = new vcl::TPanel(this, "Panel6");
    Panel6->SetBounds(616, 170, 136, 62);
    SpeedButton10 = Button(Panel6, "SpeedButton10", "Вставить пик (I)", 4, 4, 128);
    SpeedButton11 = Button(Panel6, "SpeedButton11", "Удалить пик (D)", 4, 33, 128);

    Panel5 = new vcl::TPanel(this, "Panel5");
    Panel5->SetBounds(616, 240, 136, 56);
    Panel5->SetHint(W("Длина"));
    auto* length = new vcl::TLabel(Panel5, "Label3", W("Длина, мин"));
    length->SetBounds(4, 4, 128, 16);
    Edit3 = new vcl::TEdit(Panel5, "Edit3");
    Edit3->SetBounds(4, 24, 128, 24);
    // The length cannot be typed until Panel5Click enables this edit; nothing disables it again
    // afterwards.
    Edit3->SetEnabled(false);

    // With no model loaded only Image3 stays in view; SpeedButton3Click brings up the panels.
    for (vcl::TPanel* p : {Panel3, Panel4, Panel5, Panel6}) p->Hide();
    StringGrid1->Hide();
    Image1->Hide();

    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
    SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
    SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
    SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
    SpeedButton7->OnClick = [this] { SpeedButton7Click(); };
    SpeedButton8->OnClick = [this] { SpeedButton8Click(); };
    SpeedButton10->OnClick = [this] { SpeedButton10Click(); };
    SpeedButton11->OnClick = [this] { SpeedButton11Click(); };
    Image2->OnClick = [this] { Image2Click(); };
    Image1->OnMouseDown = [this](vcl::TMouseButton b, vcl::TShiftState s, int x, int y) {
        Image1MouseDown(b, s, x, y);
    };
    Image1->OnMouseMove = [this](vcl::TShiftState s, int x, int y) { Image1MouseMove(s, x, y); };
    Image1->OnMouseUp = [this](vcl::TMouseButton b, vcl::TShiftState s, int x, int y) {
        Image1MouseUp(b, s, x, y);
    };
    StringGrid1->OnClick = [this] { StringGrid1Click(); };
    Panel5->OnClick = [this] { Panel5Click(); };
    Edit3->OnKeyPress = [this](char& key) { Edit3KeyPress(key); };
    Edit2->OnKeyPress = [this](char& key) { Edit2KeyPress(key); };
    ComboBox1->OnChange = [this] { ComboBox1Change(); };
}

fs::path TForm13::WorkDir() const {
    return WorkDirPath(st_.files);
}

fs::path TForm13::Space() const {
    return rtl::Resolve(WorkDir() / "space");
}

// Computed anew from the image's size on each call, so mouse handling and base row placement share
// one geometry.
ModelPlot TForm13::Plot() const {
    return ModelPlotOf(Image1->Width(), Image1->Height());
}

// The start values belong together: graph view goes with the picture tr11.bmp, the same one
// ShowGraph loads.
void TForm13::FormCreate() {
    static const char* const headings[GridColumns] = {"№, примеч.", "t уд, мин", "Ширина, с",
                                                      "Ассиметрия", "Высота, мВ"};
    for (int col = 0; col < GridColumns; ++col) StringGrid1->SetCell(col, 0, W(headings[col]));
    Image2->LoadFromFile(rtl::Resolve(WorkDir() / "tr11.bmp").string());
    model_->ModelGraphView = true;
    Image3->LoadFromFile(rtl::Resolve(WorkDir() / "m4.jpg").string());
    model_->ModelState = ModelStateNone;
}

void TForm13::FormActivate() {
    ModelData& m = *model_;
    // The caller's topic must be saved before SetTopic overwrites it; FormDeactivate puts it back.
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    SetTopic();
    // The name comes from the work folder at each activation and replaces the one in memory;
    // FormDeactivate writes it there.
    m.ModelName = ReadLastModelName(Space());
    ReadModelAcquisitionSettings(m, Space());
    // The interval of a model on show is the one its points were made with: only an empty
    // window starts again from the default.
    if (m.ModelState == ModelStateNone) m.ModelInterval = ModelStartInterval;
    const fs::path data = rtl::Resolve(WorkDir() / "DATA");
    std::string section = m.ModelSection.str();
    // The plain-name test comes first, so a section that fails it is never joined to the data
    // folder's path.
    const bool there = rtl::IsPlainName(section) && fs::is_directory(rtl::EntryOf(data, section));
    // The mark goes only into the text shown in the combo box; ModelSection itself is not altered
    // here.
    if (!there) section += "!!!";
    std::vector<std::string> sections;
    for (const std::string& name : rtl::ListFolder(data, "*", false, true))
        sections.push_back(name);
    ComboBox1->SetItems(sections);
    ComboBox1->SetText(section);
}

void TForm13::FormDeactivate() {
    // Asked before the name is written, because saving may give the model a new name and that one
    // should be remembered.
    AskToSaveChanged();
    WriteLastModelName(Space(), model_->ModelName.str());
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

// The write panel outranks the view, and a missing model does too; only then does graph or table
// decide. Call it after either the state or the view flag changes.
void TForm13::SetTopic() {
    const ModelData& m = *model_;
    if (m.ModelState == ModelStateWritePanel)
        st_.view.HelpTopic = HelpModelWrite;
    else if (m.ModelState == ModelStateNone)
        st_.view.HelpTopic = HelpModels;
    else
        st_.view.HelpTopic = m.ModelGraphView ? HelpModelGraph : HelpModelTable;
}

void TForm13::FormKeyDown(uint16_t& key, vcl::TShiftState shift) {
    // Combinations with Shift, Ctrl or Alt pass through untouched, so Alt+F4 is not taken for F4.
    if (shift != 0) return;
    switch (key) {
        case vcl::VK_F1:
            SpeedButton1Click();
            break;
        case vcl::VK_F2:
            SpeedButton8Click();
            break;
        case vcl::VK_F3:
            SpeedButton3Click();
            break;
        case vcl::VK_F4:
            SpeedButton4Click();
            break;
        default:
            return;
    }
    // A zero key marks it as handled. Keys not listed above return earlier and keep their value.
    key = 0;
}

void TForm13::FormKeyPress(char& key) {
    ModelData& m = *model_;
    switch (key) {
        case 27:
            // Esc undoes one thing per press: an open help window first, then a peak command
            // waiting for the mouse, then the write panel.
            if (HideHelp && HideHelp()) break;
            if ((m.ModelState == ModelStatePickDelete || m.ModelState == ModelStateDrawNew) &&
                m.ModelGraphView) {
                // During a drag the rubber band is on the canvas, and a second XOR takes it off
                // before the drag is forgotten.
                if (dragging_) XorRectangle();
                dragging_ = false;
                m.ModelState = rememberedState_;
                Redraw();
            } else if (m.ModelState == ModelStateWritePanel) {
                CloseWritePanel();
            }
            break;
        case 'S':
        case 's':
            Image2Click();
            break;
        case 'D':
        case 'd':
            SpeedButton11Click();
            break;
        case 'I':
        case 'i':
            SpeedButton10Click();
            break;
        default:
            return;
    }
    key = 0;
}

// True means only that the user agreed to save. The save may still end early on a bad table row or
// a cancelled file dialog.
bool TForm13::AskToSaveChanged() {
    if (!model_->ModelChanged) return false;
    const std::string text =
        ModelCaption(model_->ModelName.str()) + W(" изменена. Сохранить ее?");
    if (vcl::Dialogs::ConfirmOkCancel(text) == vcl::mrCancel) return false;
    SaveModelAsked();
    return true;
}

void TForm13::SpeedButton3Click() {
    // The question has to come first, since loading replaces the table being edited.
    AskToSaveChanged();
    ModelData& m = *model_;
    vcl::FileDialogOptions o;
    o.Title = W("Загрузка моделей");
    o.Filter = "*.mod |*.mod";
    o.InitialDir = Space();
    o.FileName = OfferedModelName(m.ModelName.str());
    const std::vector<fs::path> chosen = vcl::Dialogs::Open(o);
    // Cancelling the dialog leaves the current model as it was.
    if (chosen.empty()) return;
    // A file that cannot be read leaves the model on show, and its name, as they were.
    const std::string name = ChosenName(chosen.front());
    LoadModel(m, chosen.front());
    m.ModelName = name;
    SetCaption(ModelCaption(name));
    FillGrid();
    Image3->Hide();
    Panel6->Show();
    // In table view the graph and its buttons stay hidden; ShowGraph shows them at the next
    // switch.
    if (m.ModelGraphView) {
        Image1->Show();
        Panel3->Show();
    }
    // The same position that SpeedButton5Click sets, so a loaded model starts with the base line
    // in its lower place.
    m.ModelBaseRow = ModelBaseRowAt(Plot(), 0.75);
    Redraw();
    // The length is kept in seconds and shown in minutes: 600 appears as 10.000.
    Edit3->SetText(rtl::Str(m.ModelLength / 60.0, 7, 3));
    Panel5->Show();
    Edit2->SetText(rtl::Str(m.ModelNoise, 7, 1));
    SetTopic();
}

void TForm13::SpeedButton8Click() {
    SaveModelAsked();
}

void TForm13::SaveModelAsked() {
    // Cell edits reach the table only here, and a bad row stops the save before any file dialog
    // opens.
    if (!CheckedTable()) return;
    ModelData& m = *model_;
    vcl::FileDialogOptions o;
    o.Title = W("Сохранение модели");
    o.Filter = "*.mod |*.mod";
    o.InitialDir = Space();
    o.FileName = OfferedModelName(m.ModelName.str());
    const fs::path chosen = vcl::Dialogs::Save(o);
    if (chosen.empty()) return;
    std::string name = ChosenName(chosen);
    // A name typed as "base1" becomes "base1.mod"; one that already contains the extension is left
    // alone.
    if (name.find(".mod") == std::string::npos) name += ".mod";
    m.ModelName = name;
    SetCaption(ModelCaption(name));
    // The path is put together from the chosen folder and the kept name, so the file is called
    // what the caption says even when the name was cut.
    SaveModel(m, chosen.parent_path() / rtl::HostPathOf(name));
}

// Values are written with three decimals, so one that goes out here and back through ReadGrid is
// rounded: 1.23456 returns as 1.235.
void TForm13::FillGrid() {
    const ModelData& m = *model_;
    for (int row = 1; row < GridRows; ++row) {
        const std::size_t k = std::size_t(row - 1);
        if (k < m.Table.size()) {
            const ModelPeak& p = m.Table[k];
            // The caption depends on the model's length, so a change of length needs a new
            // FillGrid.
            StringGrid1->SetCell(0, row, ModelRowCaption(row, p, m.ModelLength));
            StringGrid1->SetCell(1, row, rtl::Str(p.Time, 12, 3));
            StringGrid1->SetCell(2, row, rtl::Str(p.Width, 12, 3));
            StringGrid1->SetCell(3, row, rtl::Str(p.Asymmetry, 12, 3));
            StringGrid1->SetCell(4, row, rtl::Str(p.Height, 12, 3));
        } else {
            // Rows past the last peak are blanked; otherwise a deleted peak's figures would remain
            // below the table.
            for (int col = 0; col < GridColumns; ++col) StringGrid1->SetCell(col, row, "");
        }
    }
}

// Copies cells into the peaks that exist and never changes their number: text typed in a row below
// the last peak is ignored. Column 0 is not read back.
void TForm13::ReadGrid() {
    ModelData& m = *model_;
    for (std::size_t k = 0; k < m.Table.size(); ++k) {
        const int row = int(k) + 1;
        const auto cell = [&](int col) {
            return rtl::ValReal(rtl::TrimOf(StringGrid1->Cell(col, row), " "));
        };
        // The order inside the braces must match the field order of ModelPeak.
        m.Table[k] = {cell(1), cell(2), cell(3), cell(4)};
    }
}

// The typed values are stored in the table even when the check fails; false only tells the caller
// not to go on with them.
bool TForm13::CheckedTable() {
    ReadGrid();
    if (const int row = CheckModelTable(model_->Table)) {
        vcl::Dialogs::Information(FixRowText(row));
        return false;
    }
    return true;
}

// Draws what the model holds now and does not read the table from the grid. Painting goes to the
// image's canvas, so Invalidate is needed to bring it to the screen.
void TForm13::Redraw() {
    DrawModel(Image1->Canvas(), *model_, Image1->Width(), Image1->Height(), st_.view.VShift);
    Image1->Invalidate();
}

void TForm13::Regenerate() {
    // The grid must follow a table changed by mouse at once: the next ReadGrid would otherwise put
    // the old cells back over it.
    FillGrid();
    GenerateModel(*model_);
    Redraw();
}

void TForm13::Image2Click() {
    ModelData& m = *model_;
    // Flipped before the views change, because SetTopic reads this flag at the end of both.
    m.ModelGraphView = !m.ModelGraphView;
    if (m.ModelGraphView)
        ShowGraph();
    else
        ShowTable();
}

void TForm13::ShowGraph() {
    ModelData& m = *model_;
    StringGrid1->Hide();
    if (m.ModelState != ModelStateNone) {
        // Hidden first and shown again only after the table passes its check, so a bad row leaves
        // no outdated curve in view.
        Image1->Hide();
        Panel3->Hide();
        if (CheckedTable()) {
            GenerateModel(m);
            Redraw();
            Image1->Show();
            // While the write panel is open it occupies this place.
            if (m.ModelState != ModelStateWritePanel) Panel3->Show();
        }
    }
    Image2->LoadFromFile(rtl::Resolve(WorkDir() / "tr11.bmp").string());
    SetTopic();
}

void TForm13::ShowTable() {
    StringGrid1->Show();
    // Focus comes after Show, as a hidden control cannot take it.
    StringGrid1->SetFocus();
    Image1->Hide();
    Panel3->Hide();
    Image2->LoadFromFile(rtl::Resolve(WorkDir() / "tr34.bmp").string());
    SetTopic();
}

void TForm13::SpeedButton6Click() {
    // Doubling stops at 256: from 1 that takes eight clicks, and further ones change nothing.
    model_->ModelZoom = std::min(model_->ModelZoom * 2, 256.0);
    Redraw();
}

void TForm13::SpeedButton7Click() {
    // Halving stops at 0.5. Factors of two are exact in a double, so equal clicks up and down
    // within the limits return the same zoom.
    model_->ModelZoom = std::max(model_->ModelZoom / 2, 0.5);
    Redraw();
}

void TForm13::SpeedButton2Click() {
    // One of two fixed places, not a step: repeated clicks do not move the base line further.
    model_->ModelBaseRow = ModelBaseRowAt(Plot(), 0.25);
    Redraw();
}

void TForm13::SpeedButton5Click() {
    model_->ModelBaseRow = ModelBaseRowAt(Plot(), 0.75);
    Redraw();
}

void TForm13::SpeedButton1Click() {
    // Calling an empty std::function throws, so the button does nothing until a help viewer is
    // connected.
    if (ShowHelp) ShowHelp(st_.view.HelpTopic);
}

// The prompt is painted into the graph itself, so it lasts until the graph is drawn again. The
// font goes back to black because the canvas is shared with other drawing.
void TForm13::Prompt(std::string_view cp1251) {
    vcl::TCanvas& c = Image1->Canvas();
    c.Font.Color = vcl::clMaroon;
    c.Brush = {vcl::clWhite, vcl::bsSolid};
    c.TextOut(30, Plot().Bottom - 30, cp1251);
    c.Font.Color = vcl::clBlack;
    Image1->Invalidate();
}

void TForm13::SpeedButton11Click() {
    PeakCommand([this](int row) { RemoveRow(row); }, W("Укажите удаляемый пик"),
                ModelStatePickDelete);
}

void TForm13::SpeedButton10Click() {
    // In the table the selected peak is duplicated: with row 3 of 5 selected, the copy takes index
    // 2, the old peak moves to index 3 and six rows result. The user then edits one of the twins.
    PeakCommand(
        [this](int row) {
            const std::vector<ModelPeak>& t = model_->Table;
            if (row >= 1 && std::size_t(row) <= t.size())
                InsertRow(std::size_t(row - 1), t[std::size_t(row - 1)]);
        },
        W("Обозначте новый пик построением"), ModelStateDrawNew);
}

void TForm13::PeakCommand(const std::function<void(int row)>& onSelectedRow,
                          std::string_view prompt, uint8_t waiting) {
    ModelData& m = *model_;
    if (m.ModelState == ModelStateNone) return;
    // Cell edits are taken in before the command, since the FillGrid that follows it would
    // overwrite them.
    ReadGrid();
    if (!m.ModelGraphView) {
        // The curve is not regenerated here; that happens when ShowGraph is next called.
        onSelectedRow(StringGrid1->Row());
        FillGrid();
        return;
    }
    if (m.ModelState != ModelStateShown) return;
    Prompt(prompt);
    rememberedState_ = m.ModelState;
    m.ModelState = waiting;
}

void TForm13::RemoveRow(int row) {
    ModelData& m = *model_;
    // Rows count from 1. The heading row, an empty row or an empty table changes nothing and does
    // not mark the model as changed.
    if (row < 1 || std::size_t(row) > m.Table.size()) return;
    m.Table.erase(m.Table.begin() + (row - 1));
    m.ModelChanged = true;
}

void TForm13::InsertRow(std::size_t at, const ModelPeak& p) {
    ModelData& m = *model_;
    // The grid holds no more rows.
    if (m.Table.size() >= std::size_t(ModelTableRows)) return;
    // The peak may be a reference into this same table, as when a row is duplicated; inserting a
    // single element into a vector allows for that. Here the index counts from 0 and may equal the
    // size, which appends.
    m.Table.insert(m.Table.begin() + std::ptrdiff_t(at), p);
    m.ModelChanged = true;
}

// Drawing the same rectangle twice in this mode restores the pixels, so one method both shows and
// removes the band. The clear brush keeps the inside unfilled, and the pen returns to copy mode
// for later drawing.
void TForm13::XorRectangle() {
    vcl::TCanvas& c = Image1->Canvas();
    c.Pen = {vcl::clRed, 1, vcl::pmNotXor, vcl::psSolid};
    c.Brush.Style = vcl::bsClear;
    c.Rectangle(pressX_, pressY_, moveX_, moveY_);
    c.Pen.Mode = vcl::pmCopy;
    Image1->Invalidate();
}

void TForm13::Image1MouseDown(vcl::TMouseButton, vcl::TShiftState, int x, int y) {
    ModelData& m = *model_;
    if (m.ModelState == ModelStatePickDelete) {
        // The nearest peak's index counts from 0 while RemoveRow counts from 1, hence the added
        // one.
        RemoveRow(NearestModelRow(m, ModelColumnMinutes(m, Plot(), x)) + 1);
        m.ModelState = rememberedState_;
        Regenerate();
    } else if (m.ModelState == ModelStateDrawNew) {
        dragging_ = true;
        // Both corners start at the press point. From here until release, the band on the canvas
        // is the one these four fields describe.
        pressX_ = moveX_ = x;
        pressY_ = moveY_ = std::max(y, Plot().Top);
        XorRectangle();
    }
}

void TForm13::Image1MouseMove(vcl::TShiftState, int x, int y) {
    if (!dragging_ || model_->ModelState != ModelStateDrawNew) return;
    // The old band must be removed before the corner moves; after that its coordinates are lost
    // and it would stay on the picture.
    XorRectangle();
    moveX_ = x;
    moveY_ = std::max(y, Plot().Top);
    XorRectangle();
}

void TForm13::Image1MouseUp(vcl::TMouseButton, vcl::TShiftState, int x, int y) {
    ModelData& m = *model_;
    if (!dragging_ || m.ModelState != ModelStateDrawNew) return;
    dragging_ = false;
    // Erased with the last move's corner, before the release point replaces it.
    XorRectangle();
    moveX_ = x;
    moveY_ = std::max(y, Plot().Top);
    vcl::TCanvas& c = Image1->Canvas();
    c.Pen = {vcl::clRed, 1, vcl::pmCopy, vcl::psSolid};
    c.Brush.Style = vcl::bsClear;
    c.Rectangle(pressX_, pressY_, moveX_, moveY_);
    const ModelPlot p = Plot();
    const ModelPeak k = DrawnModelPeak(m, p, pressX_, pressY_, moveX_, moveY_);
    // The larger x is the right edge whichever way the mouse was dragged: pressed at 300 and
    // released at 240, the place in the table is still looked up at 300.
    InsertRow(InsertionRow(m, ModelColumnMinutes(m, p, std::max(pressX_, moveX_))), k);
    m.ModelState = rememberedState_;
    Regenerate();
}

void TForm13::StringGrid1Click() {
    // A click alone counts as a change, edited or not, so the question about saving can follow it.
    model_->ModelChanged = true;
}

void TForm13::Panel5Click() {
    // Enabled first, because a disabled edit cannot take the focus.
    Edit3->SetEnabled(true);
    Edit3->SetFocus();
}

void TForm13::Edit3KeyPress(char& key) {
    if (key != '\r') return;
    key = 0;
    ModelData& m = *model_;
    // Read before the length changes, so that the FillGrid below does not discard figures typed in
    // the cells.
    ReadGrid();
    const std::optional<double> minutes = rtl::TryValReal(rtl::TrimOf(Edit3->Text(), " "));
    // A length that is not a number or gives no seconds is not taken; the edit shows the
    // length kept.
    if (!minutes || !ChangeModelLength(m, *minutes)) {
        Edit3->SetText(rtl::Str(m.ModelLength / 60.0, 7, 3));
        return;
    }
    FillGrid();
    Redraw();
}

void TForm13::Edit2KeyPress(char& key) {
    if (key != '\r') return;
    key = 0;
    // Noise is taken over on Enter alone; a figure typed and left unconfirmed does not reach the
    // model.
    model_->ModelNoise = rtl::ValReal(rtl::TrimOf(Edit2->Text(), " "));
}

void TForm13::ComboBox1Change() {
    const std::string text = ComboBox1->Text();
    // Only the first eight characters are kept: "Samples2024" becomes "Samples2".
    model_->ModelSection = text.substr(0, std::min<std::size_t>(text.size(), 8));
}

// Works in two presses: the first opens the write panel, the second writes and closes it. With no
// model, or while a peak command waits for the mouse, it does nothing.
void TForm13::SpeedButton4Click() {
    ModelData& m = *model_;
    if (m.ModelState == ModelStateShown) {
        Panel3->Hide();
        Panel4->Show();
        Panel6->Hide();
        m.ModelState = ModelStateWritePanel;
        SetTopic();
    } else if (m.ModelState == ModelStateWritePanel) {
        // A bad row leaves the panel open, so the user can correct it and press again.
        if (!CheckedTable()) return;
        // The curve written is the table's as it stands now, edits in the table view included.
        GenerateModel(m);
        WriteModelChromatogram(m, WorkDir());
        CloseWritePanel();
    }
}

void TForm13::CloseWritePanel() {
    ModelData& m = *model_;
    Panel4->Hide();
    Panel6->Show();
    // Graph view alone is not enough: after a failed check in ShowGraph the flag is set while the
    // image is still hidden, and then its buttons stay hidden too.
    if (m.ModelGraphView && Image1->Visible()) Panel3->Show();
    // Set before SetTopic, which would otherwise still choose the write panel's topic.
    m.ModelState = ModelStateShown;
    SetTopic();
}

}  // namespace vd::proc
