// The headless processing command: the configuration as at start, the chooser's hand-over of
// the named files, the processing run of each, the table on standard output.
#include "proc/headless/headless.h"
#include "proc/headless/report_steps.h"
#include "proc/headless/batch.h"
#include "proc/headless/results.h"
#include "proc/headless/audit_list.h"

#include <charconv>
#include <exception>
#include <ostream>
#include <system_error>
#include <type_traits>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "proc/chooser/sections.h"
#include "proc/core/config.h"
#include "proc/core/hrm_file.h"
#include "proc/core/loading.h"
#include "proc/headless/model_command.h"
#include "proc/database/theme.h"

namespace vd::proc {

namespace {

// Turns a vdproc command line into HeadlessArgs and carries it out, with text on the two streams
// it is given and an exit status as the result. ParseHeadlessArgs leaves a refusal in Error, and
// ProcessFiles checks that first, then picks the model, batch, import, processing or audit
// command. RunFiles does the processing: one ProcState is configured, given the chosen files, and
// passed to ProcessingRun until no further file of the series is due. HeadlessUi stands in for the
// program's boxes, and its TableWritten hook gathers results while the records still hold the run
// just made. Tables and box texts are kept in cp1251 and become UTF-8 on the way out.
std::string Utf8(std::string_view cp1251) {
    return rtl::Cp1251ToUtf8(cp1251);
}

// The same words as the window's error box: the operation, the file and the failure.
std::string InOutText(const rtl::InOutError& e) {
    return e.what();
}

// The table is taken from the text file in the working folder, not from memory, so the file must
// be complete before this is called. The flush puts the table out before any later report or
// message.
void PrintTable(const fs::path& file, std::ostream& out) {
    for (const std::string& line : rtl::ReadLines(file)) out << Utf8(line) << '\n';
    out.flush();
}

// Words must match exactly and in lower case. Anything else, the empty string included, gives
// nullopt, which the parser turns into a refusal.
std::optional<Recalculation> ParseRecalculation(std::string_view word) {
    if (word == "average") return Recalculation::Average;
    if (word == "normalize") return Recalculation::Normalize;
    if (word == "modify") return Recalculation::Modify;
    if (word == "normal") return Recalculation::NormalConditions;
    return std::nullopt;
}

// The table of the run recalculated as its menu item does it, still within the run's hold
// of the folder; the recalculated table is what is printed.
int RecalculateAfterRun(Recalculation r, const ProgramFiles& files, HeadlessUi& ui,
                        std::ostream& out) {
    const RecalcResult result = RecalculateAsOffered(files, r);
    // On a refusal nothing goes to out. The caller returns this status at once, so the reports and
    // the theme are skipped too.
    if (!result) {
        ui.Info(result.Refusal);
        return ExitDeclined;
    }
    PrintTable(rtl::Resolve(WorkDirPath(files) / "tabl.txt"), out);
    return ExitOk;
}

// The run's suitability table follows the table printed, when asked for.
void PrintSuitability(const HeadlessArgs& args, const fs::path& workDir, std::ostream& out) {
    if (args.Suitability) PrintTable(rtl::Resolve(workDir / "suit.txt"), out);
}

// The section of the named files; a series must come from one section, as the chooser
// picks it, and its names must fit the series list.
bool ChooseFiles(const HeadlessArgs& args, ProcState& st, std::ostream& err) {
    ProgramFiles& f = st.files;
    std::error_code ec;
    // Files must not be empty, since front() is taken unchecked; ProcessFiles calls RunFiles only
    // when files were named. A bare name such as "a.hrm" has an empty parent, which stands for the
    // current folder.
    fs::path folder = args.Files.front().parent_path();
    if (folder.empty()) folder = ".";
    fs::path absolute = fs::absolute(folder, ec).lexically_normal();
    // The system keeps folder and file names in cp1251; a host name it cannot spell would
    // come back as another name.
    const auto spelled = [&](const fs::path& p) {
        auto name = rtl::TryCp1251NameOf(p);
        if (!name)
            err << "vdproc --process: the name has characters the program cannot keep: "
                << p.string() << '\n';
        return name;
    };
    auto cp = spelled(absolute);
    if (!cp) return false;
    std::string dir = *cp;
    // Normalizing can leave a slash at the end: "." in /w becomes "/w/" and is stored as "/w". The
    // size test keeps the root folder "/" from becoming empty.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // An absolute name too long for the field is replaced by the folder as it was typed, which may
    // be shorter. If that does not fit either, the command is refused rather than the name cut.
    if (dir.size() > decltype(f.DataDir)::Capacity) dir = spelled(folder).value_or(dir);
    if (dir.size() > decltype(f.DataDir)::Capacity) {
        err << "vdproc --process: the folder name is longer than " << decltype(f.DataDir)::Capacity
            << " characters: " << folder.string() << '\n';
        return false;
    }
    for (const fs::path& p : args.Files) {
        fs::path other = p.parent_path();
        if (other.empty()) other = ".";
        // Folders are compared as normalized text, without asking the file system about links. In
        // /w, "d/a.hrm" and "d/../d/b.hrm" both give "/w/d" and may form a series.
        if (fs::absolute(other, ec).lexically_normal() != absolute) {
            err << "vdproc --process: the files of a series must lie in one folder: " << p.string()
                << '\n';
            return false;
        }
        const auto spelledName = spelled(p.filename());
        if (!spelledName) return false;
        const std::string& name = *spelledName;
        // A series is limited by the name field of its list, a single file by the field for the
        // chromatogram's name. The capacities come from the field types, so the check and its
        // message follow a change of either.
        const std::size_t cap = args.Files.size() > 1
                                    ? std::remove_reference_t<decltype(f.BatchNames[1])>::Capacity
                                    : decltype(f.ChromFileName)::Capacity;
        if (name.empty() || name.size() > cap) {
            err << "vdproc --process: the file name must have 1 to " << cap
                << " characters: " << p.string() << '\n';
            return false;
        }
    }
    // The records are written only from here on, after the folder and each name have passed, so a
    // refusal above leaves st.files as it was.
    f.DataDir = dir;
    f.ChromFileName = rtl::Cp1251NameOf(args.Files.front().filename());
    f.BatchSize = static_cast<uint8_t>(args.Files.size());
    // The list counts from 1: Files[0] goes to BatchNames[1]. Loops over it therefore run from 1
    // to BatchSize inclusive.
    for (std::size_t i = 0; i < args.Files.size(); ++i) {
        f.BatchNames[i + 1] = rtl::Cp1251NameOf(args.Files[i].filename());
    }
    return true;
}

// --theme: the run's result into the database theme, as its window's "A" adds it.
int FeedTheme(const HeadlessArgs& args, const ProcState& st, HeadlessUi& ui) {
    // No theme asked for counts as success, so callers can return this status directly as that of
    // the whole command.
    if (args.Theme.empty()) return ExitOk;
    const AddOutcome o = AddRunToTheme(WorkDirPath(st.files), DataDirPath(st.files),
                                       st.files.ChromFileName.str(), args.Theme);
    // The match text is told whether or not the run was added. A run that is not added gives
    // status 1, although its table has been printed by then.
    ui.Info(o.MatchText);
    if (o.Added) return ExitOk;
    ui.Info(NotThisThemeText());
    return ExitEmptyFile;
}

// One file's results as its object; a series' as the list of its runs and the summary.
void PrintResults(const HeadlessArgs& args, const std::vector<RunResults>& runs, bool series,
                  std::ostream& out) {
    // CSV has one form for a single file and a series: the header once, then the rows of each run
    // in the order they were collected.
    if (args.Csv) {
        out << CsvHeader();
        for (const RunResults& r : runs) out << CsvRows(r);
    } else if (!series && runs.size() == 1) {
        out << RunJson(runs.front()) << '\n';
    } else {
        std::vector<std::string> objects;
        std::size_t peaks = 0;
        for (const RunResults& r : runs) {
            objects.push_back(RunJson(r, 4));
            peaks += r.Peaks.size();
        }
        // The summary counts runs and adds up their peaks: two runs with 3 and 5 peaks give files
        // 2 and peaks 8.
        out << RunsJson(objects, {{"files", double(runs.size())}, {"peaks", double(peaks)}});
    }
    out.flush();
}

}  // namespace

// A fault in a single option ends the parse at once with Error set, so the first one met is
// reported. Whether the options go together is judged after the loop, when all words are known and
// their order no longer matters.
HeadlessArgs ParseHeadlessArgs(int argc, char** argv) {
    HeadlessArgs a;
    bool process = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view s = argv[i];
        if (s == "--process") {
            process = true;
        } else if (s == "--yes") {
            a.Yes = true;
        } else if (s == "--suitability") {
            a.Suitability = true;
        } else if (s == "--audit") {
            a.Audit = true;
            // The file name is optional, so the next word is taken unless it starts with "--". In
            // "--audit a.hrm" the name limits the log; in "--audit --process a.hrm" it is a file
            // to process.
            if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
                a.AuditFile = argv[++i];
        } else if (s == "--recalc") {
            // A missing word is passed on as the empty string, so it ends in the same refusal as
            // an unknown one.
            a.Recalc = ParseRecalculation(i + 1 < argc ? argv[++i] : "");
            if (!a.Recalc) {
                a.Error = "vdproc --recalc: say average, normalize, modify or normal\n" +
                          std::string(HeadlessUsage);
                return a;
            }
        } else if (s == "--protocol" || s == "--excel" || s == "--print-table" ||
                   s == "--print-picture") {
            if (i + 1 >= argc) {
                a.Error = "vdproc " + std::string(s) + ": the file name is missing\n" +
                          std::string(HeadlessUsage);
                return a;
            }
            // The conditional picks the field itself, not a copy, so the assignment below stores
            // into a. The last case needs no test, as only --print-picture is left.
            fs::path& value = s == "--protocol"      ? a.Protocol
                              : s == "--excel"       ? a.Excel
                              : s == "--print-table" ? a.PrintTable
                                                     : a.PrintPicture;
            value = argv[++i];
        } else if (s == "--model") {
            // The option needs two words after it: in "vdproc --model a.mod b.hrm" argc is 4 and i
            // is 1, which leaves exactly 3. A second --model is refused as well.
            if (a.Model || argc - i < 3) {
                a.Error = "usage: vdproc --model FILE.mod OUT.hrm";
                return a;
            }
            a.Model = true;
            a.ModelFile = argv[++i];
            a.ModelOut = argv[++i];
        } else if (s == "--theme") {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--")) {
                a.Error = "vdproc --process: --theme needs the theme's name\n" + std::string(HeadlessUsage);
                return a;
            }
            a.Theme = rtl::Utf8ToCp1251(argv[++i]);
            // The length is checked after conversion, in cp1251 bytes, one for each character.
            // Sixteen Cyrillic letters pass, though they take 32 bytes in UTF-8.
            if (a.Theme.size() > 16 || !rtl::IsPlainName(a.Theme)) {
                a.Error = "vdproc --process: a theme's name is a file name of 1 to 16 characters: " +
                          std::string(argv[i]);
                return a;
            }
        } else if (s == "--json") {
            a.Json = true;
        } else if (s == "--csv") {
            a.Csv = true;
        } else if (s == "--batch") {
            if (i + 1 >= argc) {
                a.Error = "vdproc --batch: the folder is missing\n" + std::string(HeadlessUsage);
                return a;
            }
            a.Batch = argv[++i];
        } else if (s == "--jobs") {
            const std::string_view n = i + 1 < argc ? argv[++i] : "";
            int jobs = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), jobs);
            // The number must use up the whole word: "8" passes, while "8x" stops early and "" or
            // "+8" yields no number at all. Values below 1 are refused too, which leaves Jobs == 0
            // to mean that the option was not given.
            if (ec != std::errc() || end != n.data() + n.size() || jobs < 1 || jobs > MaxJobs) {
                a.Error = "vdproc --jobs: say a number of runs from 1 to " +
                          std::to_string(MaxJobs) + "\n" + std::string(HeadlessUsage);
                return a;
            }
            a.Jobs = jobs;
        } else if (s == "--export-aia") {
            if (i + 1 >= argc) {
                a.Error = "vdproc --export-aia: the file name is missing\n" +
                          std::string(HeadlessUsage);
                return a;
            }
            a.ExportAia = argv[++i];
        } else if (s == "--import") {
            if (i + 1 >= argc) {
                a.Error = "vdproc --import: the file name is missing\n" + std::string(HeadlessUsage);
                return a;
            }
            a.Import = argv[++i];
            if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
                a.ImportFolder = argv[++i];
        } else if (s.size() > 2 && s.substr(0, 2) == "--") {
            a.Error = "vdproc --process: unknown option " + std::string(s) + "\n" + HeadlessUsage;
            return a;
        } else {
            // Whatever is not a known option and does not start with "--" is a file, including a
            // word with a single dash. The order given here is the order of the series.
            a.Files.emplace_back(std::string(s));
        }
    }
    // These options ask for something to be made from one run's or series' result, which is why
    // --batch refuses them below.
    const bool reports = a.Recalc || !a.Protocol.empty() || !a.Excel.empty() ||
                         !a.PrintTable.empty() || !a.PrintPicture.empty() || !a.Theme.empty() ||
                         !a.ExportAia.empty();
    // The first branch that fits decides, so the order matters. This one comes first to let
    // --audit stand without --process, which a later branch would report as missing.
    if (a.Audit && !process && a.Files.empty() && a.Batch.empty() && a.Import.empty() &&
        !a.Model) {
        // The log alone.
    } else if (!a.Import.empty()) {
        if (process || !a.Files.empty())
            a.Error = "vdproc --import: takes one interchange file and a section folder, "
                      "without --process\n" + std::string(HeadlessUsage);
    } else if (a.Model) {
        if (process || !a.Files.empty() || a.Yes)
            a.Error = "vdproc --model: the model is written alone\n" + std::string(HeadlessUsage);
    } else if (a.Json && a.Csv) {
        a.Error = "vdproc: say --json or --csv, not both";
    } else if ((a.Json || a.Csv) && a.Recalc) {
        // The recalculated table exists only as its text; the results are the run's records.
        a.Error = "vdproc: --json and --csv give the run's own table, not with --recalc";
    } else if (!a.Batch.empty()) {
        if (process || !a.Files.empty() || reports)
            a.Error = "vdproc --batch: only --jobs, --json, --csv and --yes go with it\n" +
                      std::string(HeadlessUsage);
    } else if (a.Jobs > 0) {
        a.Error = "vdproc --jobs: goes with --batch only";
    } else if (!process) {
        a.Error = "vdproc: --process is missing";
    } else if (a.Files.empty()) {
        a.Error = "usage: vdproc --process FILE.hrm [FILE.hrm ...] [--yes]";
    } else if (!a.ExportAia.empty() && a.Files.size() > 1) {
        a.Error = "vdproc --export-aia: an interchange file holds one chromatogram";
    } else if (a.Files.size() > std::size_t(MaxBatch)) {
        // This limit keeps the file count within the series list that ChooseFiles fills.
        a.Error = "vdproc --process: a series holds at most " + std::to_string(MaxBatch) +
                  " chromatograms, " + std::to_string(a.Files.size()) + " were given";
    }
    return a;
}

// Without --json or --csv no collector is set, and a written table needs nothing more here.
void HeadlessUi::TableWritten(ProcState& st) {
    if (collect_) collect_(st);
}

void HeadlessUi::Info(const std::string& text) {
    err_ << Utf8(text) << '\n' << std::flush;
}

// The question is written together with the answer given for the user, so err shows what was
// decided: " OK" with --yes, " Cancel" without it.
bool HeadlessUi::Confirm(const std::string& text) {
    err_ << Utf8(text) << (yes_ ? " OK" : " Cancel") << '\n' << std::flush;
    return yes_;
}

// Fixed numbers stand in for a window: the height of 592 is the 600 of the client area less the
// 4-pixel panel and the 4-pixel splitter.
PaintBoxGeometry HeadlessUi::PaintBox() {
    return {HeadlessPaintBoxWidth, HeadlessPaintBoxHeight, HeadlessEdit1Top};
}

// The toolkit is asked for here, not in the constructor, so a run that captures no picture never
// calls frames_. The whole paint box is drawn first and then cut down to the frame by the view in
// st.
pictures::Bitmap HeadlessUi::CapturePicture(ProcState& st) {
    return CropFrame(RenderPaintBox(frames_(), st, HeadlessPaintBoxWidth, HeadlessPaintBoxHeight),
                     st.view);
}

// Looks at the raw words without parsing them, so the choice of program can be made before any
// option is checked.
bool AsksForPrintout(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view s = argv[i];
        if (s == "--print-table" || s == "--print-picture" || s == "--import" ||
            s == "--export-aia")
            return true;
    }
    return false;
}

namespace {

int RunFiles(const HeadlessArgs& args, std::ostream& out, std::ostream& err,
             const FrameSource& frames, const HeadlessExtras& extras) {
    // The records are large; one instance for the command.
    auto state = std::make_unique<ProcState>();
    // The same records serve each run of a series, so what is wanted from one run must be taken
    // before the next begins.
    ProcState& st = *state;
    HeadlessUi ui(err, args.Yes, frames);
    const bool results = args.Json || args.Csv;
    std::vector<RunResults> runs;
    const auto label = [&](int position) {
        // A batch sets FileLabel so that results carry its own name for the file. Otherwise the
        // path is given as typed: position 2 means Files[1], and a position below 1 is taken as
        // the first file.
        if (!args.FileLabel.empty()) return args.FileLabel;
        return args.Files[std::size_t(std::max(position, 1) - 1)].string();
    };
    if (results) {
        // Collecting happens inside ProcessingRun, through TableWritten. The lambda keeps
        // references to runs and label, so ui must not be used after they are gone.
        ui.CollectResults([&](ProcState& s) {
            const bool series = s.files.BatchSize > 1;
            runs.push_back(CollectRunResults(s, label(series ? s.files.BatchPos : 1), series));
        });
    }
    try {
        const fs::path workDir = rtl::CurrentDir();
        StartUpConfiguration(st, workDir);
        // Must come after StartUpConfiguration, so that the picture settings are cleared last and
        // a batch run draws none.
        if (!args.Pictures) st.pictures = {};
        if (!ChooseFiles(args, st, err)) return ExitRefused;
        // The whole command is one run of the folder: a series' files, "arc.txt" and
        // "grad.dat" must not mix with another program's.
        const FolderGuard hold(workDir, ui);
        // The guard is a named object that lives to the end of the try block. The reports and the
        // theme step below thus still work within the hold; a temporary would give the folder up
        // at once.
        if (!hold) return ExitInOut;
        if (!rtl::FindPath(ChromPathOf(st.files))) {
            ui.Info(rtl::W("Нет указанного файла или раздела."));
            return ExitInOut;
        }
        // Each file of the series is checked before the first one is processed, so one still being
        // recorded stops the command before any table is made.
        for (int i = 1; i <= st.files.BatchSize; ++i) {
            const std::string name = st.files.BatchNames[i].str();
            if (BeingRecorded(rtl::Resolve(DataDirPath(st.files) / rtl::HostPathOf(name)))) {
                ui.Info(BeingRecordedText(name));
                return ExitInOut;
            }
        }
        if (!AcceptChooserSelection(st, ui)) return ExitEmptyFile;

        RunResult r = ProcessingRun(st, ui);
        while (r.Outcome == RunOutcome::SeriesNext) r = ProcessingRun(st, ui);
        // Only these two outcomes leave a table to recalculate. With any other, --recalc is passed
        // over and the switch below gives the status.
        const bool tabled =
            r.Outcome == RunOutcome::Processed || r.Outcome == RunOutcome::SeriesDone;
        if (args.Recalc && tabled) {
            // The reports then come from the recalculated table, as after the menu item.
            const int code = RecalculateAfterRun(*args.Recalc, st.files, ui, out);
            if (code != ExitOk) return code;
            PrintSuitability(args, workDir, out);
            // The report paths can go to out here because the parser refuses --recalc together
            // with --json or --csv, so no results document is being written there.
            RunReportSteps(args, st, r, r.Outcome == RunOutcome::SeriesDone, out, frames, extras);
            return FeedTheme(args, st, ui);
        }
        // A single file without marked peaks has results all the same: no peaks.
        if (results && r.Outcome == RunOutcome::NoPeaks && args.Files.size() == 1)
            runs.push_back(CollectRunResults(st, label(1), false));
        // The paths of the reports must not mix with the results on standard output.
        std::ostream& paths = results ? err : out;
        switch (r.Outcome) {
            // The table or results go out first, then the reports, then the theme. A theme that
            // does not take the run changes the exit status but not what has been printed.
            case RunOutcome::Processed:
                if (results) {
                    PrintResults(args, runs, false, out);
                } else {
                    PrintTable(rtl::Resolve(workDir / "tabl.txt"), out);
                    PrintSuitability(args, workDir, out);
                }
                RunReportSteps(args, st, r, false, paths, frames, extras);
                return FeedTheme(args, st, ui);
            case RunOutcome::SeriesDone:
                if (results) {
                    PrintResults(args, runs, true, out);
                } else {
                    // A series prints its summary table, "tabsum.txt", where a single file prints
                    // "tabl.txt".
                    PrintTable(rtl::Resolve(workDir / "tabsum.txt"), out);
                    PrintSuitability(args, workDir, out);
                }
                RunReportSteps(args, st, r, true, paths, frames, extras);
                return FeedTheme(args, st, ui);
            case RunOutcome::NextEmpty:
                return ExitEmptyFile;
            case RunOutcome::NoPeaks:
                // runs is filled only for --json or --csv, so a plain run prints nothing on out
                // here. With them, a single file still gets its entry, and the status is 0 because
                // having no peaks is not a failure.
                if (!runs.empty() && args.Files.size() == 1) PrintResults(args, runs, false, out);
                return ExitOk;
            default:
                // "Нет отмеченных пиков." has been told; there is no table of this file.
                return ExitOk;
        }
    } catch (const rtl::InOutError& e) {
        err << InOutText(e) << '\n';
        return ExitInOut;
    } catch (const std::exception& e) {
        // Any other failure of the run is reported the same way: the command did not finish.
        err << e.what() << '\n';
        return ExitInOut;
    }
}

}  // namespace

int ProcessFiles(const HeadlessArgs& args, std::ostream& out, std::ostream& err,
                 const FrameSource& frames, const HeadlessExtras& extras) {
    // The parser has already refused commands that do not go together, so the tests below can take
    // them one at a time. A refused line does no work at all.
    if (!args.Error.empty()) {
        err << args.Error << '\n';
        return ExitRefused;
    }
    if (args.Model) return WriteModelCommand(args.ModelFile, args.ModelOut, err);
    if (!args.Batch.empty()) return RunBatch(args, out, err, frames);
    if (!args.Import.empty()) {
        // An empty function means that this program was built without the import, so the command
        // is turned down with a hint instead of calling it.
        if (!extras.Import) {
            err << "vdproc: --import is done by the window program vdprocw\n";
            return ExitInOut;
        }
        return extras.Import(args, out, err);
    }
    if (!args.Files.empty()) {
        const int code = RunFiles(args, out, err, frames, extras);
        // The log follows only a successful run; after a failure, say status 2, that status is
        // returned and no log is printed. With success the final status is the log's own.
        if (code != ExitOk || !args.Audit) return code;
    }
    return PrintAuditReview(rtl::CurrentDir(), args.AuditFile, out, err);
}

}  // namespace vd::proc
