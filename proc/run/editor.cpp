// The manual marking editor's commands and clicks.
#include "proc/run/editor.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/numtext.h"
#include "proc/calib/identify.h"
#include "proc/core/baseline.h"
#include "proc/core/drawing.h"
#include "proc/core/loading.h"
#include "proc/core/peaks.h"
#include "proc/run/steps.h"

namespace vd::proc {

using rtl::W;

namespace {

bool EditorOn(const ViewStateRecord& v) {
    return v.ViewState == ViewEditor || v.ViewState == ViewGroups;
}

// The rows an unfinished insertion moved down go back up, so that abandoning it loses no
// peak and leaves no copy of one.
void AbandonInsertion(ProcState& st, EditorSession& ed) {
    if (!ed.InsertPending) return;
    ed.InsertPending = false;
    PeakTable& pk = st.peaks;
    if (pk.Count != ed.InsertCount || ed.Target < 1) return;
    for (int i = ed.Target; i <= pk.Count; ++i) {
        pk.Start[i] = pk.Start[i + 1];
        pk.End[i] = pk.End[i + 1];
    }
}

// The command waits for its next click in mode, with that click's prompt.
void AwaitClick(ViewStateRecord& v, uint8_t mode, EditorReply& r) {
    v.ClickMode = mode;
    r.Acted = true;
    r.Prompt = EditorPrompt(v);
}

// A new command ends whatever the last one was waiting for.
void StartCommand(ProcState& st, EditorSession& ed, uint8_t mode, EditorReply& r) {
    AbandonInsertion(st, ed);
    AwaitClick(st.view, mode, r);
}

// The peak whose Start is nearest to p (the first on ties); 0 when none is nearer than the
// length of the chromatogram.
int NearestStart(const ProcState& st, int p) {
    const PeakTable& pk = st.peaks;
    int best = 0;
    long bestDistance = st.chrom.PointCount;
    for (int i = 1; i <= pk.Count; ++i) {
        const long d = std::labs(long(pk.Start[i]) - p);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The last peak whose boundaries hold p; 0 when none does.
int LastContaining(const PeakTable& pk, int p) {
    int k = 0;
    for (int i = 1; i <= pk.Count; ++i)
        if (pk.Start[i] <= p && p <= pk.End[i]) k = i;
    return k;
}

// A boundary clicked beyond either end of the signal stands on its end point.
uint16_t OnSignal(const Chromatogram& c, int p) {
    return static_cast<uint16_t>(std::clamp(p, 1, std::max<int>(1, c.PointCount)));
}

void SetRight(PeakTable& pk, int k, uint16_t p) {
    pk.End[k] = p;
    if (pk.End[k] <= pk.Start[k]) pk.End[k] = static_cast<uint16_t>(pk.Start[k] + 2);
}

void DeletePeak(PeakTable& pk, int k) {
    for (int i = k; i < pk.Count; ++i) {
        pk.Start[i] = pk.Start[i + 1];
        pk.End[i] = pk.End[i + 1];
        pk.Apex[i] = pk.Apex[i + 1];
        pk.Kind[i] = pk.Kind[i + 1];
    }
    pk.Count = static_cast<uint8_t>(pk.Count - 1);
}

// Dissolving from the pointed peak up to the end of its group. A peak outside any group has
// no group to dissolve: the walk never runs on into the next group.
void Dissolve(PeakTable& pk, int k) {
    for (int i = k; i <= pk.Count; ++i) {
        if (i > k && pk.Kind[i] == 'B') break;
        const char was = pk.Kind[i];
        pk.Kind[i] = 'M';
        if (was == 'E') break;
    }
}

void FormGroup(PeakTable& pk, int f, int l) {
    if (!(f < l && l <= pk.Count)) return;
    pk.Kind[l] = 'E';
    for (int i = f + 1; i < l; ++i) pk.Kind[i] = 'G';
}

// The whole marking stretched in time so that the reference apex lands on the maximum of the
// signal near the clicked time. Returns false when there is nothing to stretch.
bool StretchOnReference(ProcState& st) {
    Chromatogram& c = st.chrom;
    PeakTable& pk = st.peaks;
    const int r = st.method.RefPeakNo == 0 ? 1 : st.method.RefPeakNo;
    if (r > pk.Count || c.AdcFrequency <= 0 || c.Decimation == 0 || c.PointCount == 0) return false;
    if (pk.Apex[r] <= 0) return false;
    const double P = PointUnderRuler(st);
    const int a = r == 1 ? 1 : (pk.Apex[r] - pk.Apex[r - 1]) / 4;
    const int b = r == pk.Count ? 1 : (pk.Apex[r + 1] - pk.Apex[r]) / 4;
    const long centre = static_cast<long>(rtl::Trunc(P));
    // The search stays on the signal; a window turned inside out by apexes out of order
    // finds nothing.
    const long lo = std::max<long>(1, centre - a), hi = std::min<long>(c.PointCount, centre + b);
    if (lo > hi) return false;
    long m = lo;
    for (long k = lo + 1; k <= hi; ++k)
        if (c.Signal[k] > c.Signal[m]) m = k;

    // The stretch is one of time; points and times differ where records leave words out.
    const double s = TimeSteps(c, m) / TimeSteps(c, pk.Apex[r]);
    auto scaled = [&](double x) {
        return OnSignal(c, static_cast<int>(rtl::Round(PointAtSteps(c, s * TimeSteps(c, x)))));
    };
    for (int i = 1; i <= pk.Count; ++i) {
        pk.Start[i] = scaled(pk.Start[i]);
        pk.StartLevel[i] = c.Signal[pk.Start[i]];
        pk.End[i] = scaled(pk.End[i]);
        pk.EndLevel[i] = c.Signal[pk.End[i]];
        pk.Apex[i] = static_cast<int16_t>(scaled(pk.Apex[i]));
    }
    return true;
}

// The end of every command: apexes, names, kinds in the editor, the title back in Label4.
void Finish(ProcState& st, EditorSession& ed, EditorReply& r) {
    AbandonInsertion(st, ed);
    ViewStateRecord& v = st.view;
    v.SecondLoad = false;
    PlaceApexes(st);
    if (v.ViewState == ViewEditor) ClassifyGroups(st.peaks);
    v.ClickMode = EditIdle;
    r.Acted = true;
    r.Redraw = true;
    r.Prompt = EditorPrompt(v);
    try {
        const IdentOutcome o = Identify(st);
        if (o != IdentOutcome::Done) r.Notices.push_back(IdentMessage(o));
    } catch (const rtl::InOutError&) {
        r.Failure = std::current_exception();
    }
}

}  // namespace

std::string EditorTitle() {
    return W("Исправление разметки");
}
std::string GroupsTitle() {
    return W("Группы пиков");
}

std::string EditorPrompt(const ViewStateRecord& v) {
    switch (v.ClickMode) {
        case EditDeletePeak:
        case EditCorrectPeak:
            return W("Укажите пик");
        case EditInsertPlace:
            return W("Укажите место");
        case EditInsertLeft:
        case EditCorrectLeft:
            return W("Левая граница");
        case EditInsertRight:
        case EditCorrectRight:
            return W("Правая граница");
        case EditDissolveFirst:
        case EditFormFirst:
            return W("Укажите первый пик");
        case EditFormLast:
            return W("Укажите последний пик");
        case EditReference:
            return W("Укажите опорный пик");
        default:
            return v.ViewState == ViewGroups ? GroupsTitle() : EditorTitle();
    }
}

int ClickedPoint(const ViewStateRecord& v) {
    return v.FirstShownPoint +
           static_cast<int>(rtl::Round(v.PointsPerPixel * (v.MouseColumn - v.PlotLeft)));
}

EditorReply LeaveEditor(ProcState& st, EditorSession& ed) {
    EditorReply r;
    ViewStateRecord& v = st.view;
    if (!EditorOn(v)) return r;
    AbandonInsertion(st, ed);
    PeakTable& pk = st.peaks;
    const std::string before(pk.Kind + 1, pk.Kind + 1 + pk.Count);
    CloseGroups(pk);
    v.ClickMode = EditIdle;
    v.ViewState = ViewShown;
    v.HelpTopic = HelpChromatogram;
    r.Acted = true;
    r.Panels = EditorPanels::Plain;
    r.Redraw = before != std::string(pk.Kind + 1, pk.Kind + 1 + pk.Count);
    return r;
}

EditorReply ToggleEditor(ProcState& st, EditorSession& ed) {
    ViewStateRecord& v = st.view;
    if (EditorOn(v)) return LeaveEditor(st, ed);
    EditorReply r;
    if (v.ViewState != ViewShown) return r;
    AbandonInsertion(st, ed);
    v.ClickMode = EditIdle;
    v.ViewState = ViewEditor;
    v.HelpTopic = HelpEditor;
    r.Acted = true;
    r.Panels = EditorPanels::Editor;
    r.Prompt = EditorTitle();
    return r;
}

EditorReply GroupMarking(ProcState& st, EditorSession& ed) {
    EditorReply r;
    ViewStateRecord& v = st.view;
    if (v.ViewState != ViewShown && v.ViewState != ViewEditor) return r;
    // A command of the editor still waiting for its clicks has no meaning among groups.
    StartCommand(st, ed, EditIdle, r);
    v.ViewState = ViewGroups;
    v.HelpTopic = HelpGroups;
    r.Panels = EditorPanels::Groups;
    r.Prompt = GroupsTitle();
    return r;
}

// D and I mean one thing in the editor and another among groups (and in the plain view).
static EditorReply TwoWayCommand(ProcState& st, EditorSession& ed, uint8_t inEditor,
                                 uint8_t otherwise) {
    EditorReply r;
    const uint8_t s = st.view.ViewState;
    if (s < ViewShown || s > ViewGroups) return r;
    StartCommand(st, ed, s == ViewEditor ? inEditor : otherwise, r);
    return r;
}

EditorReply DeleteCommand(ProcState& st, EditorSession& ed) {
    return TwoWayCommand(st, ed, EditDeletePeak, EditDissolveFirst);
}

EditorReply InsertCommand(ProcState& st, EditorSession& ed) {
    return TwoWayCommand(st, ed, EditInsertPlace, EditFormFirst);
}

EditorReply CorrectCommand(ProcState& st, EditorSession& ed) {
    EditorReply r;
    if (st.view.ViewState != ViewEditor) return r;
    StartCommand(st, ed, EditCorrectPeak, r);
    return r;
}

EditorReply ReferenceCommand(ProcState& st, EditorSession& ed) {
    EditorReply r;
    const uint8_t s = st.view.ViewState;
    if ((s != ViewShown && s != ViewEditor) || st.method.IdentCriterion != 1) return r;
    AbandonInsertion(st, ed);
    if (st.method.MarkingMode == MarkCombine) {
        // The stretch works on the archive's own marking, which it then stores back.
        ReadArchiveMarking(st);
        r.Redraw = true;
    }
    StartCommand(st, ed, EditReference, r);
    return r;
}

EditorReply EditorClick(ProcState& st, EditorSession& ed) {
    EditorReply r;
    ViewStateRecord& v = st.view;
    PeakTable& pk = st.peaks;
    if (v.ClickMode == ModelShown) return r;
    if (v.ViewState == ViewProcessed && v.ClickMode == ModelPick) {
        r.GroupModeling = true;
        return r;
    }
    r.HideSubstanceBox = true;
    if (!EditorOn(v) || v.ClickMode == EditIdle) return r;
    const uint8_t mode = v.ClickMode;
    if (mode >= EditDeletePeak && mode <= EditCorrectRight &&
        (v.MouseColumn < v.PlotLeft || v.MouseColumn > v.PlotRight)) {
        Finish(st, ed, r);
        return r;
    }
    const int p = ClickedPoint(v);
    switch (mode) {
        case EditDeletePeak: {
            if (const int k = NearestStart(st, p)) DeletePeak(pk, k);
            break;
        }
        case EditInsertPlace: {
            // The table has room for MaxPeaks; a full table takes no more.
            if (pk.Count >= MaxPeaks) break;
            int k = 1;
            for (int i = 1; i <= pk.Count; ++i)
                if (pk.End[i] < p) k = i + 1;
            for (int i = pk.Count; i >= k; --i) {
                pk.Start[i + 1] = pk.Start[i];
                pk.End[i + 1] = pk.End[i];
            }
            ed.Target = k;
            ed.InsertPending = true;
            ed.InsertCount = pk.Count;
            AwaitClick(v, EditInsertLeft, r);
            return r;
        }
        case EditInsertLeft:
        case EditCorrectLeft:
            pk.Start[ed.Target] = OnSignal(st.chrom, p);
            AwaitClick(v, static_cast<uint8_t>(mode + 1), r);
            return r;
        case EditInsertRight:
            SetRight(pk, ed.Target, OnSignal(st.chrom, p));
            ed.InsertPending = false;
            pk.Count = static_cast<uint8_t>(pk.Count + 1);
            break;
        case EditCorrectPeak: {
            const int k = NearestStart(st, p);
            if (k == 0) break;
            ed.Target = k;
            AwaitClick(v, EditCorrectLeft, r);
            return r;
        }
        case EditCorrectRight:
            SetRight(pk, ed.Target, OnSignal(st.chrom, p));
            break;
        case EditDissolveFirst: {
            if (const int k = LastContaining(pk, p)) Dissolve(pk, k);
            break;
        }
        case EditFormFirst: {
            const int f = LastContaining(pk, p);
            if (f == 0) break;
            pk.Kind[f] = 'B';
            ed.First = f;
            AwaitClick(v, EditFormLast, r);
            return r;
        }
        case EditFormLast:
            FormGroup(pk, ed.First, LastContaining(pk, p));
            break;
        case EditReference:
            if (StretchOnReference(st) && st.method.MarkingMode == MarkCombine) {
                WriteArchiveMarking(st);
                if (CombineWithArchive(st)) r.Notices.push_back(CombineNotice());
            }
            break;
        default:
            return r;  // a mode of another part of the program
    }
    Finish(st, ed, r);
    return r;
}

}  // namespace vd::proc
