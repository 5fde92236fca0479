// vdproc --process FILE.hrm [FILE.hrm ...] [--yes]: the processing run without windows, for
// users who process files in batches and for acceptance tests. The frame for the pictures is
// drawn off screen as the main window of its designed size would show it.
#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "proc/calib/recalc.h"
#include "proc/run/run.h"

namespace vd::proc {

// The main window as the headless run pretends it: an 800 x 600 client area whose paint box
// keeps all of it but the 4-pixel table panel and the 4-pixel splitter below, with the run
// note line at the designed top 36. The frame is then 784 x 518 pixels.
inline constexpr int HeadlessClientWidth = 800;
inline constexpr int HeadlessClientHeight = 600;
inline constexpr int HeadlessPaintBoxWidth = 800;
inline constexpr int HeadlessPaintBoxHeight = 592;
inline constexpr int HeadlessEdit1Top = 36;

// Exit statuses.
inline constexpr int ExitOk = 0;
inline constexpr int ExitEmptyFile = 1;  // "Файл пустой"
inline constexpr int ExitInOut = 2;      // an input/output error, the file is not there or
                                         // still recorded, or the folder is busy
inline constexpr int ExitRefused = 3;    // the command line asks for what cannot be done
inline constexpr int ExitDeclined = 1;   // the system declines the data ("Некорректные данные")

// The command line of vdproc, for its refusals.
inline constexpr const char* HeadlessUsage =
    "usage: vdproc   (the processing windows)\n"
    "       vdproc --process FILE.hrm [FILE.hrm ...] [--yes]   (processing without windows)\n"
    "              [--recalc average|normalize|modify|normal]   (then the table recalculated)\n"
    "              [--protocol TEMPLATE.htm] [--excel TEMPLATE.xlsx]\n"
    "              [--print-table OUT.pdf] [--print-picture OUT.pdf]\n"
    "              (the protocols, and the printouts into PDF files; their paths printed)\n"
    "       vdproc --audit [FILE]   (the log of changes, newest first, of FILE or of all files;\n"
    "              exit 1 when a file was changed outside the programs)";

struct HeadlessArgs {
    std::vector<std::filesystem::path> Files;
    bool Yes = false;
    std::optional<Recalculation> Recalc;  // --recalc: after the run, as the menu item does
    std::filesystem::path Protocol;      // --protocol: the template of the HTML protocol
    std::filesystem::path Excel;         // --excel: the template of the spreadsheet protocol
    std::filesystem::path PrintTable;    // --print-table: the table and passport printout
    std::filesystem::path PrintPicture;  // --print-picture: the picture printout
    bool Audit = false;                  // --audit: the log of changes listed and checked
    std::filesystem::path AuditFile;     // --audit FILE: of that file only
    std::string Error;  // UTF-8; not empty when the command line is refused
};
HeadlessArgs ParseHeadlessArgs(int argc, char** argv);

// The boxes of the run: information to err (UTF-8), confirmations answered by yes.
// Called before the first frame is drawn; the command makes its drawing toolkit only then,
// so that a run without pictures never starts it.
using PrepareDrawing = std::function<void()>;

class HeadlessUi : public RunUi {
public:
    HeadlessUi(std::ostream& err, bool yes, PrepareDrawing prepare = {})
        : err_(err), yes_(yes), prepare_(std::move(prepare)) {}
    void Info(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    PaintBoxGeometry PaintBox() override;
    // The frame drawn into an off-screen image of the paint box's size.
    pictures::Bitmap CapturePicture(ProcState& st) override;

private:
    std::ostream& err_;
    bool yes_;
    PrepareDrawing prepare_;
};

// The paint box drawn off screen with the procedures of the main window's repaint.
pictures::Bitmap RenderPaintBox(ProcState& st, int width, int height);

// The whole command in the current folder as the working folder; the table goes to out and
// every box and error to err, both UTF-8. prepare runs before the first frame is drawn.
int ProcessFiles(const HeadlessArgs& args, std::ostream& out, std::ostream& err,
                 const PrepareDrawing& prepare = {});

// Entry from vdproc's main: runs ProcessFiles on stdout and stderr, with a Qt GUI application
// for the fonts of the off-screen drawing (platform "offscreen" unless one is chosen) made
// when the first picture is drawn.
int RunHeadless(int argc, char** argv);

}  // namespace vd::proc
