// Opening, the chooser's hand-over, the run note, inversion and the processing run.
#include "proc/run/run.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/paths.h"
#include "proc/calib/calib_file.h"
#include "proc/calib/identify.h"
#include "proc/calib/quantify.h"
#include "proc/core/baseline.h"
#include "proc/core/config.h"
#include "proc/core/hrm_file.h"
#include "proc/core/lists.h"
#include "proc/core/loading.h"
#include "proc/core/peaks.h"
#include "proc/core/plot_frame.h"
#include "proc/reports/tables.h"
#include "proc/run/steps.h"
#include "proc/suitability/suit_table.h"

namespace vd::proc {

namespace {

// Shows what loading has to say; false when the file turned out empty.
bool Load(ProcState& st, RunUi& ui) {
    const LoadResult r = LoadChosen(st);
    for (const std::string& notice : r.Notices) ui.Info(notice);
    if (r.Status != LoadStatus::Loaded) return false;
    ui.Step(UiStep::Loaded, st);
    return true;
}

// The installation files the run goes on to read, looked at before the marking is saved, so
// that a missing one fails the run with the chromatogram and its archive untouched: the
// protocol settings, the calibration named in "part", and the channel's method when methods
// go by channel.
void CheckRunFiles(const ProcState& st) {
    const ProgramFiles& f = st.files;
    (void)ProtocolBaseMode(WorkDirPath(f));
    { rtl::TextReader calibration(CalibFilePath(f)); }
    if (!f.MethodsByChannel) return;
    const char letter = ChannelLetterOf(f.ChromFileName.str());
    const int channel = letter >= 'a' ? letter - 'a' + 1 : letter - 'A' + 1;
    if (channel < 1 || channel > 4 || f.ChannelMethods[channel].empty()) return;
    rtl::TextReader method(SpaceFile(WorkDirPath(f), f.ChannelMethods[channel].str()));
}

void Identification(ProcState& st, RunUi& ui) {
    const IdentOutcome o = Identify(st);
    if (o != IdentOutcome::Done) ui.Info(IdentMessage(o));
}

}  // namespace

std::string NoPeaksText() {
    return rtl::W("Нет отмеченных пиков.");
}
std::string RebuildClippedQuestion() {
    return rtl::W("Достраивать зашкаленные пики ?");
}
std::string FolderBusyText() {
    return rtl::W("Папка занята другой обработкой");
}

FolderGuard::FolderGuard(const fs::path& workDir, RunUi& ui) : ui_(ui) {
    if (ui.folderHolds_ == 0) {
        auto lock = std::make_unique<rtl::FileLock>(rtl::FolderLockPath(workDir), rtl::FolderWait);
        if (!lock->Held()) {
            ui.Info(FolderBusyText());
            return;
        }
        ui.folderLock_ = std::move(lock);
    }
    ++ui.folderHolds_;
    held_ = true;
}

FolderGuard::~FolderGuard() {
    if (held_ && --ui_.folderHolds_ == 0) ui_.folderLock_.reset();
}

void LoadTempProgram(ProcState& st) {
    Chromatogram& c = st.chrom;
    c.DurationSec = DurationSeconds(c);
    ParseTempProgram(st, ReadListLine(st, "temp", c.TempProgramIndex));
}

void MarkAndIdentify(ProcState& st, RunUi& ui) {
    const bool notice = MarkOpened(st);
    Identification(st, ui);
    ui.Step(UiStep::Opened, st);
    if (notice) ui.Info(CombineNotice());
}

bool OpenChromatogram(ProcState& st, RunUi& ui) {
    const FolderGuard hold(WorkDirPath(st.files), ui);
    if (!hold) return false;
    ui.Step(UiStep::Opening, st);
    rtl::RemoveLeftoverTemporaries(ChromPathOf(st.files).parent_path(),
                                   fs::file_time_type::clock::now());
    if (!Load(st, ui)) return false;
    // Whatever was shown before (a processed table, the editor), an opened file starts at
    // the plain view, where Enter and the marking keys work.
    st.view.ViewState = ViewShown;
    st.view.PassportChanged = false;
    LoadTempProgram(st);

    const PaintBoxGeometry pb = ui.PaintBox();
    StorePlotFrame(st.view, ComputePlotFrame(pb.Width, pb.Edit1Top + 30, pb.Height - 8));
    st.view.ViewFromSec = 0;
    st.view.MouseColumn = static_cast<uint16_t>(st.view.PlotLeft + 2);
    st.view.VZoom = 1;
    st.view.VShift = 0;

    MarkAndIdentify(st, ui);
    WritePassportText(st);
    return true;
}

bool AcceptChooserSelection(ProcState& st, RunUi& ui, std::string_view subtractedName) {
    const FolderGuard hold(WorkDirPath(st.files), ui);
    if (!hold) return false;
    ViewStateRecord& v = st.view;
    ProgramFiles& f = st.files;
    if (v.SecondLoad && !v.SubtractMode) {
        const bool loaded = Load(st, ui);
        if (loaded) ui.Step(UiStep::OverlayLoaded, st);
        v.SecondLoad = false;
        return loaded;
    }
    if (v.SecondLoad && v.SubtractMode) {
        SubtractChromatogram(ChromPathOf(f), st.chrom);
        f.ChromFileName = subtractedName;
        v.SecondLoad = false;
        v.SubtractMode = false;
        ui.Step(UiStep::Subtracted, st);
        return true;
    }
    if (f.BatchSize > 1) {
        f.BatchPos = 1;
        f.ChromFileName = f.BatchNames[1].str();
    }
    const uint8_t before = v.ViewState;
    v.ViewState = ViewShown;
    v.OverlayCount = 0;
    v.SecondLoad = false;
    v.HelpTopic = HelpChromatogram;
    if (!OpenChromatogram(st, ui)) {
        // Nothing of an empty file was taken: the view stays what it was (nothing open, or
        // the chromatogram still shown), so no command works on a signal that is not there.
        v.ViewState = before;
        return false;
    }
    if (f.BatchSize <= 1) ui.Step(UiStep::SingleShown, st);
    return true;
}

std::string ReadRunNote(const ProgramFiles& files) {
    return ReadRunNote(ChromPathOf(files));
}

void StoreRunNote(ProcState& st, std::string_view text) {
    st.chrom.RunNote = text;
    SaveRunNote(ChromPathOf(st.files), st.chrom.RunNote.str());
    st.view.ClickMode = ClickKeepNames;
    PlaceApexes(st);
}

void StoreRunNoteFromDos(ProcState& st, std::string_view text) {
    StoreRunNote(st, rtl::DosLettersToWin(text));
}

void StoreStandardSuffix(ProcState& st) {
    const fs::path path = ChromPathOf(st.files);
    const std::string note = WithStandardSuffix(ReadHrmFile(path).RunNote, st.method);
    SaveRunNote(path, note);
    st.chrom.RunNote = ReadHrmFile(path).RunNote;
}

bool InvertChromatogram(ProcState& st, RunUi& ui) {
    const FolderGuard hold(WorkDirPath(st.files), ui);
    if (!hold) return false;
    InvertHrmFile(ChromPathOf(st.files));
    st.view.ViewState = ViewShown;
    return OpenChromatogram(st, ui);
}

RunResult ProcessingRun(ProcState& st, RunUi& ui) {
    RunResult result;
    ViewStateRecord& v = st.view;
    PeakTable& pk = st.peaks;
    ProgramFiles& f = st.files;
    if (v.ViewState == ViewNothing) return result;
    const FolderGuard hold(WorkDirPath(f), ui);
    if (!hold) {
        result.Outcome = RunOutcome::Busy;
        return result;
    }
    if (v.ViewState == ViewEditor || v.ViewState == ViewGroups) {
        ui.Step(UiStep::LeaveEditor, st);
        // Whatever the window does to leave the editor, the run goes on from the plain view.
        if (v.ViewState == ViewEditor || v.ViewState == ViewGroups) v.ViewState = ViewShown;
    }
    if (pk.Count == 0) {
        ui.Info(NoPeaksText());
        result.Outcome = RunOutcome::NoPeaks;
        return result;
    }
    CheckRunFiles(st);

    for (int i = 1; i <= pk.Count; ++i) {
        if (pk.Kind[i] != 'B' && pk.Kind[i] != 'G' && pk.Kind[i] != 'E') pk.Kind[i] = 'M';
    }
    SaveMarking(ChromPathOf(f), pk, v.VZoom, st.method.FilterTimeMs);
    WriteArchiveMarking(st);

    v.ViewState = ViewProcessed;
    ui.Step(UiStep::Processing, st);
    result.PictureName = SaveRunPictures(st, ui);

    SubtractBaselines(st);
    int clipped = 0;
    for (int i = 1; i <= pk.Count; ++i) clipped += pk.Clipped[i] == 1;
    if (clipped > 0 && ui.Confirm(RebuildClippedQuestion())) RebuildClipped(st);
    ComputeAreas(st);
    Quantify(st);
    if (st.method.QuantMethod == 1) StoreStandardSuffix(st);
    WriteTable(st);
    WriteSuitabilityTable(st);
    ui.TableWritten(st);

    if (f.BatchSize <= 1) {
        v.HelpTopic = HelpPeakTable;
        ui.Step(UiStep::TableShown, st);
        result.Outcome = RunOutcome::Processed;
        return result;
    }

    UpdateSeriesArchive(f);
    if (f.BatchPos >= f.BatchSize) {
        WriteSummaryTable(f);
        f.BatchSize = 0;
        v.HelpTopic = HelpSeriesSummary;
        ui.Step(UiStep::SummaryShown, st);
        result.Outcome = RunOutcome::SeriesDone;
        return result;
    }

    const std::string processed = f.ChromFileName.str();
    f.BatchPos = static_cast<uint8_t>(f.BatchPos + 1);
    f.ChromFileName = f.BatchNames[f.BatchPos].str();
    if (!Load(st, ui)) {
        // Nothing of the empty file was taken: the processed chromatogram stays shown under
        // its own name and the series cannot go on.
        f.ChromFileName = processed;
        f.BatchSize = 0;
        result.Outcome = RunOutcome::NextEmpty;
        return result;
    }
    v.ViewState = ViewShown;
    LoadTempProgram(st);
    MarkAndIdentify(st, ui);
    ui.Step(UiStep::SeriesNext, st);
    result.Outcome = RunOutcome::SeriesNext;
    return result;
}

}  // namespace vd::proc
