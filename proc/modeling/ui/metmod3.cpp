// TForm15: the group modeling window.
#include "metmod3.h"

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"
#include "proc/calib/identify.h"
#include "proc/calib/quantify.h"
#include "proc/modeling/group.h"
#include "proc/reports/tables.h"

namespace vd::proc {

using rtl::W;

namespace {

// Pixels. Two panels of 114 with gaps of 2 make up the width: 2 + 114 + 2 + 114 + 2 = 234.
constexpr int kClientWidth = 234;
constexpr int kClientHeight = 193;
constexpr int kPanelTop = 44;
constexpr int kPanelWidth = 114;
constexpr int kBarPitch = 24;

// The bars of each panel top to bottom: Время 1, Высота 1, Ширина 1, Время 2, Высота 2,
// Ширина 2.
constexpr int kLeftBars[6] = {7, 2, 1, 9, 10, 3};
// The numbers index TrackBar. Both lists together must name each of 1 to 12 once: SetupTrackBars
// uses the bars without a null check, and a number left out would stay null.
constexpr int kRightBars[6] = {8, 5, 4, 12, 11, 6};
constexpr const char* kBarHints[6] = {"Время 1", "Высота 1", "Ширина 1",
                                      "Время 2", "Высота 2", "Ширина 2"};

void Colour(vcl::TLabel* l, vcl::TColor c) {
    vcl::TFont f = l->Font();
    f.Color = c;
    l->SetFont(f);
}

}  // namespace

TForm15::TForm15(ProcState& state, ProcWindows& windows, GroupModelingView& view)
    : vcl::TForm("Form15", W("Моделирование пиков")), st_(state), windows_(windows), view_(view) {
    SetClientWidth(kClientWidth);
    SetClientHeight(kClientHeight);
    SetBorderFixed(true);
    SetStaysOnTop(true);

    // The prompt and the tail direction on top, the pair's labels and buttons above the panels.
    Label1 = new vcl::TLabel(this, "Label1", PickFirstPeakText());
    Label1->SetWordWrap(true);
    Label1->SetBounds(6, 2, 114, 32);
    Colour(Label1, vcl::clMaroon);
    Label4 = new vcl::TLabel(this, "Label4", ">1");
    Label4->SetBounds(124, 6, 20, 16);
    Colour(Label4, vcl::clNavy);
    Label4->SetHint(W("пики вытянуты вправо"));
    SpeedButton5 = new vcl::TSpeedButton(this, "SpeedButton5", "K ass");
    SpeedButton5->SetHint(W("Переключение"));
    SpeedButton5->SetBounds(146, 2, 50, 22);
    SpeedButton1 = new vcl::TSpeedButton(this, "SpeedButton1", "?");
    SpeedButton1->SetBounds(208, 2, 24, 22);
    Label2 = new vcl::TLabel(this, "Label2");
    Label2->SetBounds(6, 26, 54, 16);
    Colour(Label2, vcl::clNavy);
    SpeedButton2 = new vcl::TSpeedButton(this, "SpeedButton2", "<");
    SpeedButton2->SetBounds(62, 24, 20, 19);
    SpeedButton3 = new vcl::TSpeedButton(this, "SpeedButton3", ">");
    SpeedButton3->SetBounds(84, 24, 20, 19);
    SpeedButton4 = new vcl::TSpeedButton(this, "SpeedButton4", "ok");
    SpeedButton4->SetBounds(106, 24, 28, 19);
    Label3 = new vcl::TLabel(this, "Label3");
    Label3->SetBounds(2 + kPanelWidth + 22, 26, 70, 16);
    Colour(Label3, vcl::clNavy);
    HideChoiceControls();

    Panel1 = new vcl::TPanel(this, "Panel1");
    Panel1->SetBounds(2, kPanelTop, kPanelWidth, kClientHeight - kPanelTop - 2);
    Panel2 = new vcl::TPanel(this, "Panel2");
    Panel2->SetBounds(2 + kPanelWidth + 2, kPanelTop, kPanelWidth, kClientHeight - kPanelTop - 2);
    for (int k = 0; k < 6; ++k) {
        // Row k of both panels is built in one pass, so the two bars of a row share their hint and
        // height on the form.
        for (const auto& [panel, bars] :
             {std::pair{Panel1, kLeftBars}, std::pair{Panel2, kRightBars}}) {
            const int n = bars[k];
            auto* bar = new vcl::TTrackBar(panel, "TrackBar" + std::to_string(n));
            bar->SetHint(W(kBarHints[k]));
            // Row k starts at 2 + 24k and is 22 high. The last one, k = 5, covers 122 to 144 and
            // fits the panel's height of 193 - 44 - 2 = 147.
            bar->SetBounds(3, 2 + kBarPitch * k, kPanelWidth - 6, kBarPitch - 2);
            // n is captured by value, so each bar keeps reporting its own number after the loop
            // has ended.
            bar->OnChange = [this, n] { TrackBarChange(n); };
            TrackBar[n] = bar;
        }
    }

    SpeedButton1->OnClick = [this] {
        if (windows_.Form2) windows_.Form2->ShowTopic(st_.view.HelpTopic);
    };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
    SpeedButton4->OnClick = [this] { AcceptGroupModel(); };
    SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
}

// The labels and buttons of a chosen group.
void TForm15::HideChoiceControls() {
    Label2->Hide();
    Label3->Hide();
    SpeedButton2->Hide();
    SpeedButton3->Hide();
    SpeedButton4->Hide();
}

void TForm15::StartGroupModeling() {
    // A model still drawn goes before a new group is asked for.
    if (st_.view.ClickMode == ModelShown) DrawGroupModel();
    ChooseTailDirection();
    Label4->Show();
    SpeedButton5->Show();
    Show();
    st_.view.ClickMode = ModelPick;
}

void TForm15::ChooseTailDirection() {
    std::vector<std::string> cells;
    // Grid rows count from 1 here, so cells[0] holds row 1 of column 4. With no peaks the list is
    // empty.
    for (int r = 1; r <= st_.peaks.Count; ++r) cells.push_back(view_.PeakGridCell(4, r));
    // Label4 always shows TailLeft, so a direction kept leaves the label as it was.
    st_.group.TailLeft = TailFromAsymmetry(cells, st_.group.TailLeft);
    ShowTailDirection();
}

void TForm15::ShowTailDirection() {
    const bool left = st_.group.TailLeft;
    Label4->SetCaption(left ? "<1" : ">1");
    Colour(Label4, left ? vcl::clMaroon : vcl::clNavy);
    Label4->SetHint(W(left ? "пики вытянуты влево" : "пики вытянуты вправо"));
}

// ChooseGroup hides this button once a group is chosen and StartGroupModeling shows it again, so
// the direction is settled before StartingValues runs.
void TForm15::SpeedButton5Click() {
    st_.group.TailLeft = !st_.group.TailLeft;
    ShowTailDirection();
}

void TForm15::ChooseGroup() {
    // The proc:: is needed: inside the class the bare name finds this method, not the free
    // function. The same holds for ComputeGroupModel and DrawGroupModel below.
    const GroupChoice choice = proc::ChooseGroup(st_, st_.view.MouseColumn);
    if (choice == GroupChoice::TooMany) vcl::Dialogs::Information(TooManyPeaksText());
    // Without a group the method leaves ClickMode and the controls alone, so another click can try
    // again.
    if (choice != GroupChoice::Chosen) return;
    const GroupModelState& g = st_.group;
    Label1->SetCaption(PeakCountText(GroupCount(g)));
    SpeedButton2->Show();
    SpeedButton3->Show();
    SpeedButton4->Show();
    Label2->Show();
    Label3->Show();
    Label4->Hide();
    SpeedButton5->Hide();
    // The starting values come first because the bar ranges are read from st_.group.
    StartingValues(st_);
    SetupTrackBars();
    PlaceModel(st_);
    ComputeGroupModel();
    DrawGroupModel();
    // Set only after the first drawing: ModelShown means that a curve is on the canvas, which the
    // next DrawGroupModel takes away.
    st_.view.ClickMode = ModelShown;
}

void TForm15::ShowPairLabels() {
    // The pair is two neighbouring peaks: GroupFirst 3 with PairIndex 1 labels peaks 4 and 5.
    const int left = st_.group.GroupFirst + st_.group.PairIndex;
    Label2->SetCaption(PeakLabelText(left));
    Label3->SetCaption(PeakLabelText(left + 1));
}

void TForm15::SetupTrackBars() {
    // The program's own settings are no move of the user's.
    settingBars_ = true;
    // All minimums drop to 0 first, so that a new maximum does not meet a higher old minimum.
    // Going from 50..80 to 10..30, a maximum of 30 would otherwise be set while the minimum is
    // still 50. The position follows once both limits are in place.
    for (int n = 1; n <= GroupTrackBars; ++n) TrackBar[n]->SetMin(0);
    for (int n = 1; n <= GroupTrackBars; ++n) {
        const TrackBarRange r = TrackBarRangeOf(st_.group, n);
        TrackBar[n]->SetMax(r.Max);
        TrackBar[n]->SetMin(r.Min);
        TrackBar[n]->SetPosition(r.Position);
        TrackBar[n]->SetFrequency(r.Frequency);
    }
    // After a change of pair ClickMode is ModelShown, so this flag alone keeps TrackBarChange from
    // redrawing and writing half-set bars into the group.
    settingBars_ = false;
    ShowPairLabels();
}

void TForm15::ComputeGroupModel() {
    // A failed computation is only reported; the callers go on to draw.
    if (!proc::ComputeGroupModel(st_)) vcl::Dialogs::Information(ReduceFilterText());
}

// Acts as a toggle: a second call with unchanged state removes the curve. Calls must therefore
// pair up around every change of the model.
void TForm15::DrawGroupModel() {
    proc::DrawGroupModel(view_.ViewCanvas(), st_);
    view_.ViewDrawn();
}

// The old curve goes by drawing it again; only the group's columns are drawn.
void TForm15::TrackBarChange(int bar) {
    if (settingBars_ || st_.view.ClickMode != ModelShown) return;
    DrawGroupModel();
    // The parameter may change only after the erasing draw above, which needs the values the curve
    // was drawn with.
    SetTrackBarParameter(st_.group, bar, TrackBar[bar]->Position());
    ComputeGroupModel();
    DrawGroupModel();
}

void TForm15::SpeedButton2Click() {
    PreviousPair(st_.group);
    SetupTrackBars();
}

void TForm15::SpeedButton3Click() {
    NextPair(st_.group);
    SetupTrackBars();
}

void TForm15::AcceptGroupModel() {
    if (st_.view.ClickMode != ModelShown) return;
    // Identification rewrites "stt.dat" and "grad.dat" and the table goes to "tabl.txt".
    const FolderGuard hold(WorkDirPath(st_.files), view_.Ui());
    // Leaving here keeps the curve and ModelShown, so "ok" can be pressed again. Otherwise the
    // guard lives to the end of the method, over all the file writing.
    if (!hold) return;
    ViewStateRecord& v = st_.view;
    // From here on bar moves and further "ok" clicks are ignored.
    v.ClickMode = EditIdle;
    v.HelpTopic = v.SavedHelpTopic;
    // Removes the model curve before the accepted areas are put on the same canvas.
    DrawGroupModel();
    AcceptGroupAreas(view_.ViewCanvas(), st_);
    view_.ViewDrawn();
    const IdentOutcome o = Identify(st_);
    // A failed identification is reported but does not stop the rest: the areas are already
    // accepted, so quantities, table and grid still follow.
    if (o != IdentOutcome::Done) vcl::Dialogs::Information(IdentMessage(o));
    Quantify(st_);
    WriteTable(st_);
    view_.ShowPeakTable();
}

void TForm15::FormActivate() {
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = HelpGroupModel;
}

void TForm15::FormDeactivate() {
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

void TForm15::FormDestroy() {
    // SavedHelpTopic is not cleared on restoring, so doing this again after FormDeactivate or
    // FormClose gives the same topic.
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

void TForm15::FormClose(vcl::TCloseAction&) {
    // With the mode idle, the next StartGroupModeling does not toggle a curve that RepaintView has
    // already removed.
    st_.view.ClickMode = EditIdle;
    Label1->SetCaption(PickFirstPeakText());
    Label1->Show();
    HideChoiceControls();
    view_.RepaintView();
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

}  // namespace vd::proc
