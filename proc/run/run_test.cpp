// The processing run on a small working folder: what opening and the run write, the series,
// the run note, the inversion and the boxes on the way.
#include "proc/run/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "platform/pictures/pictures.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/numtext.h"
#include "proc/core/config.h"
#include "proc/core/hrm_file.h"
#include "proc/run/run_testing.h"
#include "tests/support/testsupport.h"

namespace {
// What the code under test waited for the disk for: folders by name, files by count (they are
// temporaries with names of their own at that moment).
struct Syncs {
    std::mutex lock;
    std::set<std::string> folders;
    int files = 0;
};
Syncs& Synced() {
    static Syncs s;
    return s;
}
}  // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    char name[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), name, sizeof name - 1);
    {
        std::lock_guard<std::mutex> g(Synced().lock);
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
            Synced().folders.insert(n > 0 ? std::string(name, std::size_t(n)) : std::string());
        else
            ++Synced().files;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace vd::proc {
namespace {

using runtest::RunSite;
using runtest::StandardPeaks;
using runtest::WriteChromatogram;

// Boxes answered as planned and remembered; the frame is a plain picture of the frame's size.
class FakeUi : public RunUi {
public:
    void Info(const std::string& text) override { infos.push_back(rtl::Cp1251ToUtf8(text)); }
    bool Confirm(const std::string& text) override {
        confirms.push_back(rtl::Cp1251ToUtf8(text));
        return answer;
    }
    PaintBoxGeometry PaintBox() override { return {800, 592, 36}; }
    pictures::Bitmap CapturePicture(ProcState& st) override {
        ++captures;
        return CropFrame(pictures::Bitmap(800, 592, 0x336699), st.view);
    }
    void Step(UiStep step, ProcState& st) override {
        steps.push_back(step);
        if (step == UiStep::LeaveEditor) st.view.ViewState = ViewShown;
    }

    std::vector<std::string> infos, confirms;
    std::vector<UiStep> steps;
    bool answer = false;
    int captures = 0;
};

struct Opened {
    std::unique_ptr<ProcState> st = std::make_unique<ProcState>();
    FakeUi ui;
};

// Start-up as the main window does it, then the chooser's hand-over of names.
std::unique_ptr<Opened> Open(RunSite& site, const std::vector<std::string>& names) {
    auto o = std::make_unique<Opened>();
    StartUpConfiguration(*o->st, site.Work());
    ProgramFiles& f = o->st->files;
    f.DataDir = site.Data().string();
    f.ChromFileName = names.front();
    f.BatchSize = static_cast<uint8_t>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) f.BatchNames[i + 1] = names[i];
    EXPECT_TRUE(AcceptChooserSelection(*o->st, o->ui));
    return o;
}

std::vector<std::string> Lines(const fs::path& p) {
    std::vector<std::string> out;
    for (const std::string& l : rtl::ReadLines(p)) out.push_back(rtl::Cp1251ToUtf8(l));
    return out;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ProcessingRun, SingleChromatogramWritesMarkingTablesAndPicture) {
    RunSite site;
    const fs::path chrom = site.Data() / "H1a.hrm";
    WriteChromatogram(chrom, StandardPeaks(), "проба 1");
    site.StandardCalibration("H1a.hrm");
    const auto before = rtl::GetFileTime(chrom);

    auto o = Open(site, {"H1a.hrm"});
    ProcState& st = *o->st;
    EXPECT_EQ(st.view.ViewState, ViewShown);
    EXPECT_EQ(st.view.HelpTopic, HelpChromatogram);
    ASSERT_EQ(st.peaks.Count, 3);
    EXPECT_EQ(rtl::Cp1251ToUtf8(st.peaks.Substance[1].str()), "Метан");
    EXPECT_EQ(rtl::Cp1251ToUtf8(st.peaks.Substance[3].str()), "Пропан");
    // The frame of an 800 x 592 paint box below the run-note line at 36.
    EXPECT_EQ(st.view.FrameTop, 66);
    EXPECT_EQ(st.view.FrameBottom, 584);
    EXPECT_EQ(st.view.PlotLeft, 17);
    EXPECT_EQ(st.view.PlotRight, 760);
    EXPECT_EQ(st.view.MouseColumn, 19);
    EXPECT_DOUBLE_EQ(st.view.VZoom, 1);
    // 600 s of samples, 5 a point; the 3 words left over in every record cost some points.
    EXPECT_EQ(st.chrom.Decimation, 5);
    EXPECT_GT(st.chrom.PointCount, 2990);
    // The duration counts the left-over words too: the whole 600 s.
    EXPECT_EQ(st.chrom.DurationSec, 600);
    // 50 degrees for 2 minutes, 10 per minute up to 150, held to the end.
    EXPECT_EQ(st.temp.FinalTemp, 150);
    EXPECT_EQ(st.temp.TempValues[0], 50);
    EXPECT_TRUE(fs::exists(site.Work() / "pasp.txt"));
    EXPECT_TRUE(fs::exists(site.Space() / "stt.dat"));
    EXPECT_EQ(o->ui.steps, (std::vector<UiStep>{UiStep::Opening, UiStep::Loaded, UiStep::Opened,
                                                UiStep::SingleShown}));
    EXPECT_FALSE(fs::exists(site.Work() / "tabl.txt"));

    const RunResult r = ProcessingRun(st, o->ui);
    EXPECT_EQ(r.Outcome, RunOutcome::Processed);
    EXPECT_EQ(r.PictureName, "gif");
    EXPECT_EQ(st.view.ViewState, ViewProcessed);
    EXPECT_EQ(st.view.HelpTopic, HelpPeakTable);
    EXPECT_TRUE(o->ui.infos.empty());
    EXPECT_TRUE(o->ui.confirms.empty());

    // The marking went into the file, whose date stays, and into the archive.
    const HrmFile h = ReadHrmFile(chrom);
    ASSERT_EQ(h.Marks.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(h.Marks[i - 1].Start, st.peaks.Start[i]);
        EXPECT_EQ(h.Marks[i - 1].End, st.peaks.End[i]);
        EXPECT_EQ(h.Marks[i - 1].Kind(), 'M');
    }
    EXPECT_EQ(h.TailFilterTime, 200);
    EXPECT_EQ(rtl::GetFileTime(chrom), before);
    EXPECT_EQ(Lines(site.Space() / "pics").size(), 4u);

    // The table: four header lines and a row per peak with its name.
    const auto tabl = Lines(site.Work() / "tabl.txt");
    ASSERT_EQ(tabl.size(), 7u);
    EXPECT_TRUE(EndsWith(tabl[4], "    Метан")) << tabl[4];
    EXPECT_TRUE(EndsWith(tabl[6], "    Пропан")) << tabl[6];
    for (int i = 1; i <= 3; ++i) EXPECT_GT(st.peaks.Area[i], 0);
    EXPECT_GT(st.peaks.Conc[2], 0);

    // Outside base mode the picture is "gif" in the ticked format only, the frame unchanged.
    EXPECT_EQ(o->ui.captures, 1);
    const pictures::Bitmap pic = pictures::ReadBmp(site.DocDir() / "gif.bmp");
    EXPECT_EQ(pic.Width, 784);
    EXPECT_EQ(pic.Height, 518);
    EXPECT_EQ(pic.At(0, 0), 0x336699u);
    EXPECT_FALSE(fs::exists(site.DocDir() / "gif.jpg"));
    EXPECT_FALSE(fs::exists(site.DocDir() / "gif.gif"));
    // The settings written only at the window's close are left alone.
    EXPECT_EQ(o->ui.steps.back(), UiStep::TableShown);
}

// A run waits for the disk for what it stores of the user's (the marking in the chromatogram,
// the archive of peaks); the table, the passport text, the picture, stt.dat and grad.dat are
// written again by the next run and are only renamed into place.
TEST(ProcessingRun, WaitsForTheDiskOnlyForTheMarkingAndTheArchive) {
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks(), "");
    site.StandardCalibration("H1a.hrm");
    auto o = Open(site, {"H1a.hrm"});
    {
        std::lock_guard<std::mutex> g(Synced().lock);
        Synced().folders.clear();
        Synced().files = 0;
    }
    ASSERT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::Processed);
    ASSERT_TRUE(fs::exists(site.DocDir() / "gif.bmp"));
    std::lock_guard<std::mutex> g(Synced().lock);
    EXPECT_EQ(Synced().folders, (std::set<std::string>{fs::canonical(site.Data()).string(),
                                                       fs::canonical(site.Space()).string()}));
    EXPECT_EQ(Synced().files, 2);
}

TEST(ProcessingRun, NothingOpenOrNoPeaks) {
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", {});  // a flat line
    site.StandardCalibration("H1a.hrm");
    auto o = Open(site, {"H1a.hrm"});
    ASSERT_EQ(o->st->peaks.Count, 0);
    const auto marksBefore = ReadHrmFile(site.Data() / "H1a.hrm").Marks;

    EXPECT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::NoPeaks);
    EXPECT_EQ(o->ui.infos, (std::vector<std::string>{"Нет отмеченных пиков."}));
    EXPECT_EQ(o->st->view.ViewState, ViewShown);
    EXPECT_FALSE(fs::exists(site.Work() / "tabl.txt"));
    EXPECT_EQ(o->ui.captures, 0);
    EXPECT_EQ(ReadHrmFile(site.Data() / "H1a.hrm").Marks, marksBefore);

    o->st->view.ViewState = ViewNothing;
    EXPECT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::NotOpen);
    EXPECT_EQ(o->ui.infos.size(), 1u);
}

// Another program's run in the same working folder: the commands wait for it a while, then
// say the folder is busy and change nothing; the lock is the program's only while a command
// runs.
TEST(ProcessingRun, AFolderKeptByAnotherRunIsWaitedForThenBusy) {
    using namespace std::chrono_literals;
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks());
    site.StandardCalibration("H1a.hrm");
    auto o = Open(site, {"H1a.hrm"});
    EXPECT_TRUE(rtl::FileLock(rtl::FolderLockPath(site.Work()), 0ms).Held());
    const auto marksBefore = ReadHrmFile(site.Data() / "H1a.hrm").Marks;
    const std::string fileBefore = test::ReadBytes(site.Data() / "H1a.hrm");
    const std::vector<std::string> busy{"Папка занята другой обработкой"};
    {
        const rtl::FileLock other(rtl::FolderLockPath(site.Work()), 0ms);
        ASSERT_TRUE(other.Held());
        EXPECT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::Busy);
        EXPECT_EQ(o->ui.infos, busy);
        EXPECT_EQ(ReadHrmFile(site.Data() / "H1a.hrm").Marks, marksBefore);
        EXPECT_FALSE(fs::exists(site.Work() / "tabl.txt"));
        EXPECT_EQ(o->st->view.ViewState, ViewShown);
        EXPECT_FALSE(AcceptChooserSelection(*o->st, o->ui));
        EXPECT_FALSE(InvertChromatogram(*o->st, o->ui));
        EXPECT_EQ(o->ui.infos.size(), 3u);
        EXPECT_EQ(test::ReadBytes(site.Data() / "H1a.hrm"), fileBefore);
    }
    // A run that ends within the wait lets the command go on.
    auto other = std::make_unique<rtl::FileLock>(rtl::FolderLockPath(site.Work()), 0ms);
    std::thread release([&] {
        std::this_thread::sleep_for(500ms);
        other.reset();
    });
    EXPECT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::Processed);
    release.join();
    EXPECT_EQ(o->ui.infos.size(), 3u);
    EXPECT_TRUE(rtl::FileLock(rtl::FolderLockPath(site.Work()), 0ms).Held());
}

TEST(ProcessingRun, EnterInTheEditorLeavesItFirst) {
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks());
    site.StandardCalibration("H1a.hrm");
    auto o = Open(site, {"H1a.hrm"});
    o->st->view.ViewState = ViewEditor;
    // A kind letter the editor left behind becomes a single peak.
    o->st->peaks.Kind[2] = 'x';
    EXPECT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::Processed);
    auto& steps = o->ui.steps;
    EXPECT_EQ(std::count(steps.begin(), steps.end(), UiStep::LeaveEditor), 1);
    EXPECT_EQ(ReadHrmFile(site.Data() / "H1a.hrm").Marks.at(1).Kind(), 'M');
}

TEST(ProcessingRun, BaseModeNumbersThePictures) {
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks());
    site.StandardCalibration("H1a.hrm");
    RunSite::Text(site.Work() / "prot.dat", {"prot", "", "base1.htm"});
    RunSite::Text(site.DocDir() / "7.gif", {"x"});
    RunSite::Text(site.DocDir() / "12.bmp", {"x"});
    site.Settings([](ProcState& st) { st.pictures = {true, true, true}; });

    auto o = Open(site, {"H1a.hrm"});
    EXPECT_EQ(ProcessingRun(*o->st, o->ui).PictureName, "13");
    for (const char* ext : {".bmp", ".jpg", ".gif"}) {
        EXPECT_TRUE(fs::exists(site.DocDir() / (std::string("13") + ext))) << ext;
    }
    EXPECT_EQ(pictures::ReadGif(site.DocDir() / "13.gif").Width, 784);

    // With no format ticked the name still advances for the protocol, but nothing is written.
    o->st->pictures = {};
    o->st->view.ViewState = ViewShown;
    EXPECT_EQ(ProcessingRun(*o->st, o->ui).PictureName, "14");
    EXPECT_EQ(NextPictureNumber(site.DocDir()), 14);
}

// A file the run needs after the marking save is looked for first: when one is missing the
// run fails with the chromatogram, the marking archive and the tables as they were.
TEST(ProcessingRun, MissingInstallationFilesFailTheRunBeforeAnythingChanges) {
    const struct {
        const char* what;
        std::function<void(RunSite&, ProcState&)> breakIt;
    } cases[] = {
        {"protocol settings", [](RunSite& s, ProcState&) { fs::remove(s.Work() / "prot.dat"); }},
        {"calibration of part", [](RunSite& s, ProcState&) { fs::remove(s.Space() / "cal.grd"); }},
        {"channel's method",  // "Методика ЖЕСТКО" on, channel A's method not installed
         [](RunSite&, ProcState& st) {
             st.files.MethodsByChannel = true;
             st.files.ChannelMethods[1] = "gone.trp";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunSite site;
        WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks());
        site.StandardCalibration("H1a.hrm");
        const std::string before = vd::test::ReadBytes(site.Data() / "H1a.hrm");
        auto o = Open(site, {"H1a.hrm"});
        ASSERT_GT(o->st->peaks.Count, 0);
        const std::string pics = vd::test::ReadBytes(site.Space() / "pics");
        c.breakIt(site, *o->st);
        EXPECT_THROW(ProcessingRun(*o->st, o->ui), rtl::InOutError);
        EXPECT_TRUE(vd::test::ReadBytes(site.Data() / "H1a.hrm") == before);
        EXPECT_TRUE(vd::test::ReadBytes(site.Space() / "pics") == pics);
        EXPECT_FALSE(fs::exists(site.Work() / "tabl.txt"));
    }
}

TEST(ProcessingRun, ClippedPeaksAreRebuiltOnlyAfterOk) {
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        RunSite site;
        // The middle peak runs into the converter's top and is cut flat there.
        WriteChromatogram(site.Data() / "H1a.hrm",
                          {{100, 3, 5000}, {250, 6, 60000}, {400, 5, 6000}}, "", -2000);
        site.StandardCalibration("H1a.hrm");
        auto o = Open(site, {"H1a.hrm"});
        ASSERT_EQ(o->st->peaks.Count, 3);
        ASSERT_EQ(o->st->peaks.Clipped[2], 1);
        const uint8_t range = o->st->chrom.RangeExponent;
        o->ui.answer = answer;
        EXPECT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::Processed);
        EXPECT_EQ(o->ui.confirms, (std::vector<std::string>{"Достраивать зашкаленные пики ?"}));
        // The rebuild moves a factor of ten of the signal into the range.
        EXPECT_EQ(o->st->chrom.RangeExponent, answer ? range + 1 : range);
    }
}

TEST(ProcessingRun, InternalStandardKeepsOneSuffixInTheRunNote) {
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks(), "проба 1 Cst=  9.000/  9.000");
    site.StandardCalibration("H1a.hrm");
    site.Settings([](ProcState& st) {
        st.method.QuantMethod = 1;
        st.method.StdPeakNo = 2;
        st.method.StdAmount = 2.5;
        st.method.StdDivisor = 4;
    });
    auto o = Open(site, {"H1a.hrm"});
    for (int run = 0; run < 2; ++run) {
        o->st->view.ViewState = ViewShown;
        EXPECT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::Processed);
        EXPECT_EQ(rtl::Cp1251ToUtf8(ReadRunNote(o->st->files)), "проба 1 Cst=  2.500/  4.000");
        EXPECT_EQ(rtl::Cp1251ToUtf8(o->st->chrom.RunNote.str()), "проба 1 Cst=  2.500/  4.000");
    }
    // The suffix does not touch the marking saved before it.
    EXPECT_EQ(ReadHrmFile(site.Data() / "H1a.hrm").Marks.size(), 3u);
}

TEST(ProcessingRun, SeriesOfThreeNeedsThreeRunsAndEndsWithTheSummary) {
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks());
    WriteChromatogram(site.Data() / "H2a.hrm", {{100, 3, 5000}, {250, 4, 8000}});
    WriteChromatogram(site.Data() / "H3a.hrm", StandardPeaks());
    site.StandardCalibration("H1a.hrm");
    auto o = Open(site, {"H1a.hrm", "H2a.hrm", "H3a.hrm"});
    ProcState& st = *o->st;
    EXPECT_EQ(st.files.BatchPos, 1);
    EXPECT_EQ(st.files.ChromFileName, "H1a.hrm");

    const RunOutcome expect[] = {RunOutcome::SeriesNext, RunOutcome::SeriesNext,
                                 RunOutcome::SeriesDone};
    const char* next[] = {"H2a.hrm", "H3a.hrm", "H3a.hrm"};
    const char* processed[] = {"H1a.hrm", "H2a.hrm", "H3a.hrm"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ProcessingRun(st, o->ui).Outcome, expect[k]);
        EXPECT_EQ(st.files.ChromFileName, next[k]);
        EXPECT_EQ(st.view.ViewState, k < 2 ? ViewShown : ViewProcessed);
        EXPECT_FALSE(ReadHrmFile(site.Data() / processed[k]).Marks.empty());
        if (k < 2) {
            EXPECT_TRUE(ReadHrmFile(site.Data() / next[k]).Marks.empty());
        }
        EXPECT_EQ(fs::exists(site.Work() / "tabsum.txt"), k == 2);
    }
    EXPECT_EQ(st.files.BatchSize, 0);
    EXPECT_EQ(st.view.HelpTopic, HelpSeriesSummary);
    EXPECT_EQ(ReadHrmFile(site.Data() / "H3a.hrm").Marks.size(), 3u);

    // "arc.txt": the table's header once (lines 2..4), then 3 + 2 + 3 rows.
    const auto arc = Lines(site.Work() / "arc.txt");
    ASSERT_EQ(arc.size(), 3u + 8u);
    const auto tabl = Lines(site.Work() / "tabl.txt");
    EXPECT_EQ(arc[0], tabl[1]);
    EXPECT_EQ(arc.back(), tabl.back());
    const auto sum = Lines(site.Work() / "tabsum.txt");
    EXPECT_EQ(sum.size(), 3u + 8u);
    EXPECT_EQ(sum[0], "Суммарная таблица");
    EXPECT_EQ(o->ui.steps.back(), UiStep::SummaryShown);
}

TEST(ProcessingRun, EmptyFilesAreNotOpened) {
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks());
    site.StandardCalibration("H1a.hrm");
    rtl::WriteAll(site.Data() / "H9a.hrm", std::string(198, '\0'));  // 99 words
    {
        auto o = std::make_unique<Opened>();
        StartUpConfiguration(*o->st, site.Work());
        o->st->files.DataDir = site.Data().string();
        o->st->files.ChromFileName = "H9a.hrm";
        o->st->files.BatchSize = 1;
        EXPECT_FALSE(AcceptChooserSelection(*o->st, o->ui));
        EXPECT_EQ(o->ui.infos, (std::vector<std::string>{"Файл пустой"}));
        EXPECT_EQ(o->st->view.ViewState, ViewNothing);
        EXPECT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::NotOpen);
        EXPECT_FALSE(fs::exists(site.Work() / "pasp.txt"));
        EXPECT_FALSE(fs::exists(site.Space() / "stt.dat"));
    }
    // An empty file inside a series ends the series after the file before it.
    auto o = Open(site, {"H1a.hrm", "H9a.hrm", "H1a.hrm"});
    EXPECT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::NextEmpty);
    EXPECT_EQ(o->ui.infos.back(), "Файл пустой");
    EXPECT_EQ(o->st->files.BatchSize, 0);
    EXPECT_EQ(o->st->files.ChromFileName, "H1a.hrm");
    EXPECT_EQ(o->st->view.ViewState, ViewProcessed);
}

TEST(ProcessingRun, FileCutAfterItsMarkingStillRunsOnWhatFits) {
    RunSite site;
    const fs::path chrom = site.Data() / "H1a.hrm";
    WriteChromatogram(chrom, StandardPeaks());
    site.StandardCalibration("H1a.hrm");
    {
        auto o = Open(site, {"H1a.hrm"});
        ASSERT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::Processed);
    }
    // Cut by a few words, the marks and the tail word slide: the saved marking is garbage.
    for (int cut : {1, 5, 8}) {
        SCOPED_TRACE(cut);
        std::string bytes = test::ReadBytes(chrom);
        bytes.resize(bytes.size() - 2 * cut);
        test::WriteBytes(chrom, bytes);
        site.Settings([](ProcState& st) { st.method.MarkingMode = MarkFile; });
        auto o = Open(site, {"H1a.hrm"});
        const RunOutcome out = ProcessingRun(*o->st, o->ui).Outcome;
        EXPECT_TRUE(out == RunOutcome::Processed || out == RunOutcome::NoPeaks);
        for (const MarkRecord& m : ReadHrmFile(chrom).Marks) {
            EXPECT_LT(m.Start, m.End);
            EXPECT_LE(m.End, o->st->chrom.PointCount);
        }
    }
}

TEST(RunNote, TypedAndConvertedNotesGoIntoTheFile) {
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks(), "old");
    site.StandardCalibration("H1a.hrm");
    auto o = Open(site, {"H1a.hrm"});
    ProcState& st = *o->st;
    EXPECT_EQ(st.chrom.RunNote, "old");
    const std::string named = st.peaks.Substance[1].str();

    StoreRunNote(st, std::string(300, 'a'));
    EXPECT_EQ(ReadRunNote(st.files), std::string(255, 'a'));
    EXPECT_EQ(st.view.ClickMode, ClickKeepNames);
    EXPECT_EQ(st.peaks.Substance[1].str(), named);

    // DOS letters А, п, р, я and their neighbours; digits and Latin stay.
    StoreRunNoteFromDos(st, "\x80\xAF\xE0\xEF 12 ab \xF0");
    EXPECT_EQ(ReadRunNote(st.files), "\xC0\xEF\xF0\xFF 12 ab \xF0");
    EXPECT_EQ(ReadHrmFile(site.Data() / "H1a.hrm").SampleCount,
              int32_t(runtest::FixtureHz * runtest::FixtureSeconds));
}

TEST(Inversion, NegatesTheFileDropsTheMarkingAndReopens) {
    RunSite site;
    WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks());
    site.StandardCalibration("H1a.hrm");
    auto o = Open(site, {"H1a.hrm"});
    ASSERT_EQ(ProcessingRun(*o->st, o->ui).Outcome, RunOutcome::Processed);
    ASSERT_EQ(ReadHrmFile(site.Data() / "H1a.hrm").Marks.size(), 3u);
    const HrmFile before = ReadHrmFile(site.Data() / "H1a.hrm", true);

    EXPECT_TRUE(InvertChromatogram(*o->st, o->ui));
    const HrmFile after = ReadHrmFile(site.Data() / "H1a.hrm", true);
    EXPECT_TRUE(after.Marks.empty());
    ASSERT_EQ(after.Samples.size(), before.Samples.size());
    EXPECT_EQ(after.Samples[2500], -before.Samples[2500]);
    EXPECT_EQ(o->st->view.ViewState, ViewShown);
    // The reopened signal points down at the middle peak's apex (250 s, 5 samples a point).
    EXPECT_LT(o->st->chrom.Signal[1250], -7000);
}

}  // namespace
}  // namespace vd::proc
