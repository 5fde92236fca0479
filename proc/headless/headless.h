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
#include "proc/headless/frame.h"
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

// Runs of a batch at a time, at most.
inline constexpr int MaxJobs = 1024;

// The command line of vdproc, for its refusals.
inline constexpr const char* HeadlessUsage =
    "usage: vdproc   (the processing windows)\n"
    "       vdproc --process FILE.hrm [FILE.hrm ...] [--yes]   (processing without windows)\n"
    "              [--recalc average|normalize|modify|normal]   (then the table recalculated)\n"
    "              [--protocol TEMPLATE.htm] [--excel TEMPLATE.xlsx]\n"
    "              [--print-table OUT.pdf] [--print-picture OUT.pdf]\n"
    "              (the protocols, and the printouts into PDF files; their paths printed)\n"
    "              [--theme NAME]   (the result added to the database theme NAME)\n"
    "              [--json | --csv]   (the results for other programs instead of the table)\n"
    "              [--suitability]   (then the suitability table of the last chromatogram)\n"
    "              [--export-aia OUT.cdf]   (one chromatogram as an interchange file)\n"
    "       vdproc --import FILE.cdf [FOLDER]   (an interchange file into a section, by\n"
    "              default the section last chosen; the new file's path printed)\n"
    "       vdproc --batch FOLDER [--jobs N] [--json | --csv] [--yes]\n"
    "              (every chromatogram under FOLDER as its own run, N at a time)\n"
    "       vdproc --model FILE.mod OUT.hrm   (the model written as a chromatogram)\n"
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
    // --model FILE.mod OUT.hrm: the model's chromatogram, no processing.
    bool Model = false;
    std::filesystem::path ModelFile, ModelOut;
    std::string Theme;  // cp1251; empty: no theme is fed
    bool Json = false;                   // --json: the results as one JSON document
    bool Csv = false;                    // --csv: the results as a CSV table
    std::filesystem::path Batch;         // --batch: the folder of chromatograms to reprocess
    int Jobs = 0;                        // --jobs: runs at a time; 0 for one per core
    // Set by the batch for its runs: the name the results give the file, and no pictures.
    std::string FileLabel;
    bool Pictures = true;
    bool Suitability = false;            // --suitability: "suit.txt" after the table
    std::filesystem::path ExportAia;     // --export-aia: the run as an interchange file
    std::filesystem::path Import;        // --import: an interchange file to take in
    std::filesystem::path ImportFolder;  // its section; empty: the section last chosen
    bool Audit = false;                  // --audit: the log of changes listed and checked
    std::filesystem::path AuditFile;     // --audit FILE: of that file only
    std::string Error;  // UTF-8; not empty when the command line is refused
};
HeadlessArgs ParseHeadlessArgs(int argc, char** argv);

// Where the frames come from: called when the first frame is drawn, so that the command loads
// and starts its drawing toolkit only then and a run without pictures never maps it.
using FrameSource = std::function<const FrameToolkit&()>;

class PageStream;
// Prints one document into the PDF file pdf: draw gets the pages and the printer's
// resolution; returns the file written. The printer is the window toolkit's, so only the
// window program vdprocw, which links it, hands one in; vdproc passes a command that prints
// on to that program.
using PdfPrinter = std::function<fs::path(const fs::path& pdf, std::string_view titleCp1251,
                                          const std::function<void(PageStream&, int dpiX,
                                                                   int dpiY)>& draw)>;
// What only vdprocw can do, since it needs libraries the lean vdproc does not map (the
// toolkit's printer, the netCDF library): vdproc hands such a command line to vdprocw.
struct HeadlessExtras {
    PdfPrinter Print;
    // --import: the interchange file into its section; prints the new file's path on out.
    std::function<int(const HeadlessArgs&, std::ostream& out, std::ostream& err)> Import;
    // --export-aia: the processed chromatogram as an interchange file.
    std::function<void(ProcState&, const fs::path&)> ExportAia;
};
// Whether the command line asks for one of those (a printout, --import, --export-aia).
bool AsksForPrintout(int argc, char** argv);

// The boxes of the run: information to err (UTF-8), confirmations answered by yes.
class HeadlessUi : public RunUi {
public:
    HeadlessUi(std::ostream& err, bool yes, FrameSource frames)
        : err_(err), yes_(yes), frames_(std::move(frames)) {}
    void Info(const std::string& text) override;
    void TableWritten(ProcState& st) override;
    // Called with the records each time a table has been built.
    void CollectResults(std::function<void(ProcState&)> collect) { collect_ = std::move(collect); }
    bool Confirm(const std::string& text) override;
    PaintBoxGeometry PaintBox() override;
    // The frame drawn into an off-screen image of the paint box's size.
    pictures::Bitmap CapturePicture(ProcState& st) override;

private:
    std::ostream& err_;
    bool yes_;
    FrameSource frames_;
    std::function<void(ProcState&)> collect_;
};

// The paint box drawn off screen by the toolkit with the procedures of the main window's
// repaint.
pictures::Bitmap RenderPaintBox(const FrameToolkit& toolkit, ProcState& st, int width,
                                int height);

// The whole command in the current folder as the working folder; the table goes to out and
// every box and error to err, both UTF-8; frames gives the toolkit for the first frame.
int ProcessFiles(const HeadlessArgs& args, std::ostream& out, std::ostream& err,
                 const FrameSource& frames, const HeadlessExtras& extras = {});

// Entry from vdproc's main: runs ProcessFiles on stdout and stderr. The frame module beside
// the program is loaded when the settings tick a picture format (on a thread of its own,
// beside the run), and its application for the fonts made when the first picture is drawn;
// both come first of all when the command line may hold the toolkit's own options.
int RunHeadless(int argc, char** argv, const HeadlessExtras& extras = {});

// The folder of the running program, where its modules and the window program lie; throws
// rtl::InOutError when the system does not tell it.
fs::path ProgramFolder();

}  // namespace vd::proc
