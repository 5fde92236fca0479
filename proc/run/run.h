// The command layer for one chromatogram: opening it (loading, marking, identification), the
// hand-over from the chooser, the run note, the inversion, and the processing run that turns
// the marking into areas, concentrations and the tables, one file or a series. The window
// program and the headless run share this code; everything that needs a window goes through
// RunUi.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/lock.h"
#include "proc/run/pictures_run.h"
#include "proc/core/state.h"

namespace vd::proc {

// The paint box the frame is laid out in, and the top of the run-note line above it.
struct PaintBoxGeometry {
    int Width = 0;
    int Height = 0;
    int Edit1Top = 0;
};

// Window-side steps of the commands, for the window to set its controls; the engine has
// already changed the records when a step is announced.
enum class UiStep {
    Opening,        // before loading: buttons enabled, caption with the file name
    Loaded,         // a file was loaded (opened, overlaid, next of a series): the
                    // parameters and passport grids show what it brought
    Opened,         // marked and identified: table panel closed, name, run note, repaint
    OverlayLoaded,  // draw the overlaid curve over the picture without clearing it
    Subtracted,     // redraw all layers
    SingleShown,    // chooser hand-over of one file: panels shown, run note in Edit1
    LeaveEditor,    // the marking editor or group marking must be left (ViewState 2, 3)
    Processing,     // ViewState became 4: splitter enabled
    TableShown,     // a single chromatogram's run ended: buttons, peak grid, Panel3 120
    SeriesNext,     // the next file of a series is loaded and marked: repaint
    SummaryShown,   // the series ended: buttons, summary grid, Panel3 120
};

class RunUi : public FrameCapture {
public:
    // An information box with OK (cp1251 text).
    virtual void Info(const std::string& text) = 0;
    // A confirmation box with OK and Cancel; true for OK.
    virtual bool Confirm(const std::string& text) = 0;
    virtual PaintBoxGeometry PaintBox() = 0;
    virtual void Step(UiStep step, ProcState& st) {}
    // The table of the open chromatogram has just been written, before a series moves on.
    virtual void TableWritten(ProcState& st) {}

private:
    friend class FolderGuard;
    std::unique_ptr<rtl::FileLock> folderLock_;
    int folderHolds_ = 0;
};

// The lock of the working folder's shared files ("tabl.txt", "stt.dat", "grad.dat", "space",
// the chromatograms being rewritten) for one command of the program whose boxes `ui` shows.
// The outermost command takes it and the commands it calls keep it; when another program
// keeps the folder past rtl::FolderWait the busy box is shown and the guard is false: the command
// must change nothing.
class FolderGuard {
public:
    FolderGuard(const fs::path& workDir, RunUi& ui);
    ~FolderGuard();
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    explicit operator bool() const { return held_; }

private:
    RunUi& ui_;
    bool held_ = false;
};

// Line TempProgramIndex of "temp" parsed for the open chromatogram, and DurationSec.
void LoadTempProgram(ProcState& st);

// Opens ChromFileName: load, temperature program, plot frame, marking with identification,
// "pasp.txt". Returns false when the file was empty or the folder busy (the box has been
// shown, nothing else happened).
bool OpenChromatogram(ProcState& st, RunUi& ui);

// Marking and identification of a freshly loaded chromatogram, as opening and the next file
// of a series do it.
void MarkAndIdentify(ProcState& st, RunUi& ui);

// The chooser has set ChromFileName, or BatchNames and BatchSize: overlay, subtraction, one
// file or a series. subtractedName is the name kept when the subtraction was asked for.
// Returns false when a file to open was empty; the view state is then left as it was.
bool AcceptChooserSelection(ProcState& st, RunUi& ui, std::string_view subtractedName = {});

enum class RunOutcome {
    NotOpen,     // ViewState 0: nothing happened
    NoPeaks,     // "Нет отмеченных пиков."
    Processed,   // a single chromatogram: "tabl.txt" written
    SeriesNext,  // a file of a series processed, the next one loaded and marked
    SeriesDone,  // the last file of a series processed, "tabsum.txt" written
    NextEmpty,   // the next file of a series was empty: the series ends there
    Busy,        // another program's run keeps the working folder: nothing happened
};

struct RunResult {
    RunOutcome Outcome = RunOutcome::NotOpen;
    std::string PictureName;  // the pictures of this run ("gif" or a number), for the protocol
};

// Enter: the processing run of the open chromatogram.
RunResult ProcessingRun(ProcState& st, RunUi& ui);

// The internal standard's suffix " Cst=a/d" written into the file's run note in place of an
// earlier one, and the note read back.
void StoreStandardSuffix(ProcState& st);

// The run note typed into Edit1 (cut to 255) goes into the file; the apexes are located
// again, names kept.
void StoreRunNote(ProcState& st, std::string_view text);
// The same after turning DOS letters into their Windows codes ("Конвертирование текста").
void StoreRunNoteFromDos(ProcState& st, std::string_view text);
// The run note of ChromFileName, read as ReadRunNote(path) reads it.
std::string ReadRunNote(const ProgramFiles& files);

// "Инвертировать": the file's samples negated, the marking dropped, and the file reopened.
bool InvertChromatogram(ProcState& st, RunUi& ui);

// Box texts (cp1251).
std::string NoPeaksText();
std::string RebuildClippedQuestion();
std::string FolderBusyText();

}  // namespace vd::proc
