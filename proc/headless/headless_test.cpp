// vdproc --process end to end: the program run in a working folder, its exit status, the
// table on standard output, the boxes on standard error and the files it leaves.
#include "proc/headless/headless.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/pictures/pictures.h"
#include "platform/rtl/audit.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/lock.h"
#include "proc/core/config.h"
#include "proc/core/hrm_file.h"
#include "proc/modeling/model.h"
#include "proc/run/run_testing.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

using runtest::RunSite;
using runtest::StandardPeaks;
using runtest::WriteChromatogram;

struct Result {
    int status = -1;
    std::string out, err;  // UTF-8
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

fs::path BinDir() {
    const char* env = std::getenv("VD_BIN_DIR");
    return env && *env ? fs::path(env) : fs::path(VD_TEST_BIN_DIR);
}

// Runs vdproc (or the given copy of it) in the current folder (the site's working folder).
Result Vdproc(const std::vector<std::string>& args, const fs::path& errFile,
              const fs::path& program = BinDir() / "vdproc", const std::string& env = "") {
    std::string cmd = env + Quote(program.string());
    for (const std::string& a : args) cmd += " " + Quote(a);
    cmd += " 2>" + Quote(errFile.string());
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = test::ReadBytes(errFile);
    return r;
}

std::string AsPrinted(const fs::path& table) {
    std::string s;
    for (const std::string& l : rtl::ReadLines(table)) s += rtl::Cp1251ToUtf8(l) + "\n";
    return s;
}

// The settings only the main window's close writes.
std::vector<std::string> Settings(const fs::path& space) {
    std::vector<std::string> bytes;
    for (const char* f : {"part", "pictfms", "metod", "treat.dat", "files.dat"}) {
        bytes.push_back(test::ReadBytes(space / f));
    }
    return bytes;
}
std::vector<std::string> Settings(const RunSite& site) {
    return Settings(site.Space());
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        WriteChromatogram(site.Data() / "H1a.hrm", StandardPeaks(), "проба");
        site.StandardCalibration("H1a.hrm");
        site.Settings([](ProcState& st) { st.pictures = {true, false, true}; });
    }
    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), "--process");
        return Vdproc(args, site.Work() / ".." / "stderr.txt");
    }
    RunSite site;
};

TEST_F(Headless, OneFileWritesWhatTheRunWritesAndPrintsTheTable) {
    const auto settings = Settings(site);
    const Result r = Run({"data/H1a.hrm"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    const auto tabl = rtl::ReadLines(site.Work() / "tabl.txt");
    ASSERT_EQ(tabl.size(), 7u);
    EXPECT_EQ(r.out, AsPrinted(site.Work() / "tabl.txt"));
    EXPECT_NE(r.out.find("Этан"), std::string::npos);

    EXPECT_EQ(ReadHrmFile(site.Data() / "H1a.hrm").Marks.size(), 3u);
    for (const fs::path& p :
         {site.Work() / "pasp.txt", site.Space() / "stt.dat", site.Space() / "grad.dat"}) {
        EXPECT_TRUE(fs::exists(p)) << p;
    }
    EXPECT_GT(rtl::ReadLines(site.Space() / "pics").size(), 1u);
    EXPECT_EQ(Settings(site), settings);

    // The frame as the main window of its designed size shows it: white inside the frame,
    // the navy plot rectangle at (9, 16) of the frame, the blue curve on the zero row.
    const pictures::Bitmap bmp = pictures::ReadBmp(site.DocDir() / "gif.bmp");
    ASSERT_EQ(bmp.Width, HeadlessPaintBoxWidth - 16);
    ASSERT_EQ(bmp.Height, 518);
    EXPECT_EQ(bmp.At(1, 1), 0xFFFFFFu);
    EXPECT_EQ(bmp.At(9, 300), 0x000080u);
    EXPECT_EQ(bmp.At(200, 16), 0x000080u);
    int blue = 0;
    for (uint32_t px : bmp.Pixels) blue += px == 0x0000FFu;
    EXPECT_GT(blue, 700);
    EXPECT_EQ(pictures::ReadGif(site.DocDir() / "gif.gif").Width, bmp.Width);
    EXPECT_FALSE(fs::exists(site.DocDir() / "gif.jpg"));
}

TEST_F(Headless, ARunWithoutPicturesNeverStartsTheToolkit) {
    // No picture format ticked: a platform the toolkit cannot start must not matter, and the
    // run prints and writes what it does with a usable one.
    site.Settings([](ProcState& st) { st.pictures = {}; });
    const Result normal = Run({"data/H1a.hrm"});
    ASSERT_EQ(normal.status, ExitOk) << normal.err;
    const std::string table = test::ReadBytes(site.Work() / "tabl.txt");
    const char* old = std::getenv("QT_QPA_PLATFORM");
    const std::string saved = old ? old : "";
    ::setenv("QT_QPA_PLATFORM", "no-such-platform", 1);
    const Result r = Run({"data/H1a.hrm"});
    old ? ::setenv("QT_QPA_PLATFORM", saved.c_str(), 1) : ::unsetenv("QT_QPA_PLATFORM");
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, normal.out);
    EXPECT_EQ(test::ReadBytes(site.Work() / "tabl.txt"), table);
    EXPECT_FALSE(fs::exists(site.DocDir() / "gif.gif"));
}

TEST_F(Headless, OnlyPicturesAndWindowsNeedTheFilesBesideTheProgram) {
    const fs::path program = BinDir() / "vdproc";
    const fs::path errFile = site.Work() / ".." / "stderr.txt";
    // The program itself needs no window toolkit from the system.
    const Result libs = Vdproc({}, errFile, program, "LD_TRACE_LOADED_OBJECTS=1 ");
    ASSERT_NE(libs.out.find("libc.so"), std::string::npos) << libs.out;
    EXPECT_EQ(libs.out.find("libQt"), std::string::npos) << libs.out;

    // A copy of it alone processes without pictures; the frames and the windows are refused
    // with the file that is missing.
    fs::create_directories(site.Work() / ".." / "alone");
    const fs::path alone = fs::canonical(site.Work() / ".." / "alone");
    fs::copy_file(program, alone / "vdproc");
    site.Settings([](ProcState& st) { st.pictures = {}; });
    const Result plain = Vdproc({"--process", "data/H1a.hrm"}, errFile, alone / "vdproc");
    ASSERT_EQ(plain.status, ExitOk) << plain.err;
    EXPECT_EQ(plain.out, AsPrinted(site.Work() / "tabl.txt"));

    site.Settings([](ProcState& st) { st.pictures = {true, false, false}; });
    const Result frames = Vdproc({"--process", "data/H1a.hrm"}, errFile, alone / "vdproc");
    EXPECT_EQ(frames.status, ExitInOut);
    EXPECT_NE(frames.err.find((alone / "vdframe.so").string()), std::string::npos) << frames.err;
    EXPECT_FALSE(fs::exists(site.DocDir() / "gif.bmp"));

    const Result windows = Vdproc({"--no-such-option"}, errFile, alone / "vdproc");
    EXPECT_EQ(windows.status, ExitInOut);
    EXPECT_NE(windows.err.find((alone / "vdprocw").string()), std::string::npos) << windows.err;
}

TEST_F(Headless, SeriesPrintsTheSummary) {
    WriteChromatogram(site.Data() / "H2a.hrm", {{100, 3, 5000}, {250, 4, 8000}});
    const Result r = Run({"data/H1a.hrm", "data/H2a.hrm", "data/H1a.hrm"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.out, AsPrinted(site.Work() / "tabsum.txt"));
    EXPECT_EQ(rtl::ReadLines(site.Work() / "arc.txt").size(), 3u + 8u);
    EXPECT_EQ(ReadHrmFile(site.Data() / "H2a.hrm").Marks.size(), 2u);
}

TEST_F(Headless, ExitStatuses) {
    rtl::WriteAll(site.Data() / "H9a.hrm", std::string(198, '\0'));
    WriteChromatogram(site.Data() / "H3a.hrm", {});
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // a part of standard error
    };
    std::vector<std::string> many(33, "data/H1a.hrm");
    const std::vector<Case> cases = {
        {{"data/H9a.hrm"}, ExitEmptyFile, "Файл пустой"},
        {{"data/H1a.hrm", "data/H9a.hrm"}, ExitEmptyFile, "Файл пустой"},
        {{"data/H0a.hrm"}, ExitInOut, "Нет указанного файла или раздела."},
        {{"data/H3a.hrm"}, ExitOk, "Нет отмеченных пиков."},
        {many, ExitRefused, "at most 32"},
        {{}, ExitRefused, "usage"},
        {{"data/H1a.hrm", "H1a.hrm"}, ExitRefused, "one folder"},
        {{"data/H1a.hrm", "--fast"}, ExitRefused, "unknown option"},
        {{"data/H1a.hrm", "--json", "--csv"}, ExitRefused, "not both"},
        {{"data/H1a.hrm", "--json", "--recalc", "average"}, ExitRefused, "not with --recalc"},
        {{"data/H1a.hrm", "--jobs", "4"}, ExitRefused, "with --batch only"},
        {{"--batch", "data", "--jobs", "0"}, ExitRefused, "from 1 to"},
        {{"--batch", "data", "--protocol", "p.htm"}, ExitRefused, "only --jobs"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(testing::PrintToString(tc.args));
        const Result r = Run(tc.args);
        EXPECT_EQ(r.status, tc.status) << r.err;
        EXPECT_NE(r.err.find(tc.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");  // no table in any of these
    }
    // A folder that is not a working folder has no settings to start with.
    fs::current_path(site.Data());
    const Result noSettings = Run({"H1a.hrm"});
    fs::current_path(site.Work());
    EXPECT_EQ(noSettings.status, ExitInOut);
    EXPECT_NE(noSettings.err.find("part"), std::string::npos) << noSettings.err;
    // A calibration that cannot be read is the file error of the run.
    fs::remove(site.Space() / "cal.grd");
    const Result r = Run({"data/H1a.hrm"});
    EXPECT_EQ(r.status, ExitInOut);
    EXPECT_NE(r.err.find("cal.grd"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// A model written as a chromatogram is processed as a recorded one: its peaks are found at the
// times the model gives them.
TEST_F(Headless, ModelChromatogramIsProcessedWithItsPeaksAtTheirTimes) {
    const fs::path siteSpace = fs::path(std::getenv("VD_SITE_DIR")) / "space";
    for (const char* f : {"rsv.dat", "regim.dat"})
        fs::copy_file(siteSpace / f, site.Space() / f, fs::copy_options::overwrite_existing);
    ModelFile m;
    m.Length = 600;
    m.Interval = 300;
    m.Note = "three";
    m.Noise = 0.02;
    m.Peaks = {{2, 30, 1.5, 20}, {4.5, 30, 1, 50}, {7.25, 40, 2, 30}};
    WriteModelFile(site.Work() / "three.mod", m);

    const fs::path err = site.Work() / ".." / "stderr.txt";
    const Result written = Vdproc({"--model", "three.mod", "data/H5A.HRM"}, err);
    ASSERT_EQ(written.status, ExitOk) << written.err;
    EXPECT_EQ(written.out + written.err, "");
    const HrmFile f = ReadHrmFile(site.Data() / "H5A.HRM");
    EXPECT_EQ(f.SampleCount, 1923 * 5);
    EXPECT_EQ(f.TailFilterTime, 312);
    // The same model gives the same chromatogram, noise included.
    ASSERT_EQ(Vdproc({"--model", "three.mod", "again.hrm"}, err).status, ExitOk);
    EXPECT_EQ(rtl::ReadAll(site.Work() / "again.hrm"), rtl::ReadAll(site.Data() / "H5A.HRM"));
    fs::remove(site.Work() / "again.hrm");

    // The file repeats each model point for its samples: a filter time of at least a point
    // keeps the steps between them out of the detection's slope test.
    site.Settings([](ProcState& st) { st.method.FilterTimeMs = 400; });
    const Result r = Run({"data/H5A.HRM"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    // Peak rows: number, t in minutes, h in mV.
    std::vector<std::pair<double, double>> found;
    for (const std::string& line : rtl::ReadLines(site.Work() / "tabl.txt")) {
        std::istringstream row(line);
        int n;
        double t, h;
        if (row >> n >> t >> h) found.emplace_back(t, h);
    }
    ASSERT_EQ(found.size(), 3u) << r.out;
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(found[k].first, m.Peaks[k].Time, 0.015) << r.out;
        // The noise lies above the curve by up to 0.02 mV.
        EXPECT_NEAR(found[k].second, m.Peaks[k].Height, 0.1) << r.out;
    }

    // What cannot be written is told, and nothing is left.
    m.Peaks[1].Height = 0;
    WriteModelFile(site.Work() / "bad.mod", m);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--model", "bad.mod", "data/H6A.HRM"}, ExitEmptyFile, "Исправьте строку 2 таблицы"},
        {{"--model", "none.mod", "data/H6A.HRM"}, ExitInOut, "none.mod"},
        {{"--model", "three.mod", "nofolder/H6A.HRM"}, ExitInOut, "H6A.HRM"},
        {{"--model", "three.mod"}, ExitRefused, "usage"},
        {{"--model", "three.mod", "data/H6A.HRM", "--process", "data/H5A.HRM"}, ExitRefused,
         "alone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result bad = Vdproc(c.args, err);
        EXPECT_EQ(bad.status, c.status);
        EXPECT_NE(bad.err.find(c.err), std::string::npos) << bad.err;
    }
    EXPECT_FALSE(fs::exists(site.Data() / "H6A.HRM"));
}

TEST_F(Headless, ExportedInterchangeFileImportsIntoTheSectionAndGivesTheSameTable) {
    const Result first = Run({"data/H1a.hrm", "--export-aia", "out.cdf"});
    ASSERT_EQ(first.status, ExitOk) << first.err;
    const std::string table = AsPrinted(site.Work() / "tabl.txt");
    EXPECT_EQ(first.out, table + "out.cdf\n");
    ASSERT_TRUE(fs::exists(site.Work() / "out.cdf"));

    // By default into the section last chosen; a folder named takes it instead.
    const Result imported = Vdproc({"--import", "out.cdf"}, site.Work() / ".." / "stderr.txt");
    ASSERT_EQ(imported.status, ExitOk) << imported.err;
    EXPECT_EQ(imported.out, (rtl::Resolve(site.Data()) / "H2a.hrm").string() + "\n");
    fs::create_directories(site.Data() / "other");
    const Result named =
        Vdproc({"--import", "out.cdf", "data/other"}, site.Work() / ".." / "stderr.txt");
    ASSERT_EQ(named.status, ExitOk) << named.err;
    EXPECT_TRUE(fs::exists(site.Data() / "other" / "H1a.hrm"));

    const Result again = Run({"data/H2a.hrm"});
    ASSERT_EQ(again.status, ExitOk) << again.err;
    const auto rows = [](const std::string& t) { return t.substr(t.find("\n  1 ")); };
    EXPECT_EQ(rows(again.out), rows(table));

    rtl::WriteAll(site.Work() / "bad.cdf", "garbage");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--import", "bad.cdf"}, ExitDeclined, "Файл bad.cdf не принят: это не файл netCDF"},
        {{"--import", "missing.cdf"}, ExitInOut, "missing.cdf"},
        {{"--import"}, ExitRefused, "the file name is missing"},
        {{"--import", "out.cdf", "--process", "data/H1a.hrm"}, ExitRefused, "without --process"},
        {{"--process", "data/H1a.hrm", "data/H2a.hrm", "--export-aia", "x.cdf"}, ExitRefused,
         "one chromatogram"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(testing::PrintToString(tc.args));
        const Result r = Vdproc(tc.args, site.Work() / ".." / "stderr.txt");
        EXPECT_EQ(r.status, tc.status) << r.err;
        EXPECT_NE(r.err.find(tc.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(site.Data() / "H3a.hrm"));
}

// Files another program is busy with: the folder kept by another run (waited for, then
// refused), a chromatogram still being recorded. Nothing is written either way.
TEST_F(Headless, BusyFolderAndRecordingInProgressAreRefused) {
    using namespace std::chrono_literals;
    const std::string chrom = test::ReadBytes(site.Data() / "H1a.hrm");
    fs::copy_file(site.Data() / "H1a.hrm", site.Data() / "HA.HRM");
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder);
        std::optional<rtl::FileLock> otherRun;
        std::optional<rtl::WordFile> recording;
        if (folder) {
            otherRun.emplace(rtl::FolderLockPath(site.Work()), 0ms);
            ASSERT_TRUE(otherRun->Held());
        } else {
            recording.emplace(site.Data() / "HA.HRM", rtl::WordFile::Mode::Create);
            recording->Write(reinterpret_cast<const int16_t*>(chrom.data()), chrom.size() / 2);
        }
        const Result r = Run({"data/H1a.hrm", folder ? "data/H1a.hrm" : "data/ha.hrm"});
        EXPECT_EQ(r.status, ExitInOut) << r.err;
        EXPECT_EQ(r.err,
                  folder ? "Папка занята другой обработкой\n" : "Файл ha.hrm еще записывается.\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(test::ReadBytes(site.Data() / "H1a.hrm"), chrom);
        EXPECT_EQ(test::ReadBytes(site.Data() / "HA.HRM"), chrom);
        for (const char* f : {"tabl.txt", "arc.txt", "pasp.txt", "space/grad.dat"})
            EXPECT_FALSE(fs::exists(site.Work() / f)) << f;
    }
    // Once the other program is done, the same command runs.
    EXPECT_EQ(Run({"data/H1a.hrm", "data/ha.hrm"}).status, ExitOk);
}

TEST_F(Headless, ConfirmationsAreCancelledUnlessYes) {
    WriteChromatogram(site.Data() / "H1a.hrm", {{100, 3, 5000}, {250, 6, 60000}, {400, 5, 6000}},
                      "", -2000);
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        const Result r = yes ? Run({"data/H1a.hrm", "--yes"}) : Run({"data/H1a.hrm"});
        EXPECT_EQ(r.status, ExitOk) << r.err;
        EXPECT_EQ(r.err,
                  std::string("Достраивать зашкаленные пики ?") + (yes ? " OK" : " Cancel") + "\n");
        EXPECT_EQ(r.out, AsPrinted(site.Work() / "tabl.txt"));
    }
}

TEST_F(Headless, FirstRunCreatesTheDocumentsFolder) {
    fs::remove_all(site.DocDir());
    fs::create_directories(site.Work() / "doc");
    pictures::WriteGif(pictures::Bitmap(4, 4, 0xFF0000), site.Work() / "doc" / "lab3.gif");
    const Result r = Run({"data/H1a.hrm"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_TRUE(fs::exists(site.DocDir() / "lab3.gif"));
    EXPECT_TRUE(fs::exists(site.DocDir() / "gif.bmp"));
}

// The installed sample site, as `./vd demo` runs it without a display.
TEST(HeadlessSite, SampleChromatogramOnAScratchCopyOfTheSite) {
    test::ScratchSite site;
    const fs::path space = site.Site() / "space";
    const std::vector<std::string> settings = Settings(space);
    const PictureFormats formats = ParsePictFormats(rtl::ReadLines(space / "pictfms").at(0));
    const Result r = Vdproc({"--process", "data/samples/H5a.hrm"}, site.Root() / "stderr.txt");
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.out, AsPrinted(site.Site() / "tabl.txt"));
    EXPECT_NE(r.out.find("Хроматограмма H5a.hrm"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("бензол"), std::string::npos) << r.out;
    const HrmFile h = ReadHrmFile(site.Site() / "data/samples/H5a.hrm");
    EXPECT_EQ(rtl::ReadLines(site.Site() / "tabl.txt").size(), 4 + h.Marks.size());
    EXPECT_FALSE(h.Marks.empty());
    for (const fs::path& p : {site.Site() / "pasp.txt", space / "stt.dat", space / "grad.dat"}) {
        EXPECT_TRUE(fs::exists(p)) << p;
    }
    EXPECT_EQ(Settings(space), settings);
    // First run on this machine: the documents folder is made, with the pictures asked for.
    const fs::path doc = site.DriveC() / "vddoc";
    EXPECT_TRUE(fs::exists(doc / "lab3.gif"));
    EXPECT_EQ(fs::exists(doc / "gif.bmp"), formats.Bmp);
    EXPECT_EQ(fs::exists(doc / "gif.jpg"), formats.Jpg);
    EXPECT_EQ(fs::exists(doc / "gif.gif"), formats.Gif);

    // A series of three samples ends with the summary on standard output.
    const Result s = Vdproc(
        {"--process", "data/samples/H1a.hrm", "data/samples/H3a.hrm", "data/samples/H4a.hrm"},
        site.Root() / "stderr.txt");
    ASSERT_EQ(s.status, ExitOk) << s.err;
    EXPECT_EQ(s.out, AsPrinted(site.Site() / "tabsum.txt"));
    EXPECT_TRUE(fs::exists(site.Site() / "arc.txt"));
    EXPECT_EQ(Settings(space), settings);
}

// --recalc on the installed samples: the run, then the recalculation its menu item makes,
// and the recalculated table printed.
TEST(HeadlessSite, RecalculationsAfterTheRun) {
    test::ScratchSite site;
    const fs::path samples = site.Site() / "data" / "samples";
    fs::copy_file(samples / "H5a.hrm", samples / "H7a.hrm");
    const std::vector<std::string> series = {"data/samples/H5a.hrm", "data/samples/H3a.hrm",
                                             "data/samples/H7a.hrm"};
    struct Case {
        std::vector<std::string> files;
        const char* recalc;
        const char* title;  // the end of the table's first line
    };
    const Case cases[] = {
        {series, "average", "H7a.hrm (усреднение)"},
        {{"data/samples/H5a.hrm"}, "normalize", "H5a.hrm (нормализация)"},
        {{"data/samples/H5a.hrm"}, "modify", "H5a.hrm (модификация    1.000*C/   1.000)"},
        {series, "normal", "H7a.hrm (нормальные условия)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--process"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        args.insert(args.end(), {"--recalc", c.recalc});
        const Result r = Vdproc(args, site.Root() / "stderr.txt");
        ASSERT_EQ(r.status, ExitOk) << c.recalc << r.err;
        EXPECT_EQ(r.out, AsPrinted(site.Site() / "tabl.txt")) << c.recalc;
        const std::vector<std::string> tabl = rtl::ReadLines(site.Site() / "tabl.txt");
        const std::string title = rtl::W(c.title);
        ASSERT_EQ(tabl.size(), 9u) << c.recalc;  // five peaks each
        EXPECT_EQ(tabl[0].substr(tabl[0].size() - std::min(tabl[0].size(), title.size())), title);
        EXPECT_FALSE(fs::exists(site.Site() / "tablr.txt"));
    }

    // The sample series of 4, 5 and 2 peaks cannot be averaged: the last run's table stays.
    const Result refused = Vdproc({"--process", "data/samples/H1a.hrm", "data/samples/H3a.hrm",
                                   "data/samples/H4a.hrm", "--recalc", "average"},
                                  site.Root() / "stderr.txt");
    EXPECT_EQ(refused.status, ExitDeclined);
    EXPECT_EQ(refused.err, "Некорректные данные: некратное число строк\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(rtl::ReadLines(site.Site() / "tabl.txt").at(0), rtl::W("Хроматограмма H4a.hrm"));

    for (const char* word : {"averages", ""}) {
        const Result r =
            Vdproc({"--process", "data/samples/H5a.hrm", "--recalc", word}, site.Root() / "e.txt");
        EXPECT_EQ(r.status, ExitRefused) << word;
        EXPECT_NE(r.err.find("--recalc"), std::string::npos) << r.err;
    }
}

// --theme: the run's result joins a database theme when the theme's substances stand in the
// table in its order; otherwise nothing is written and the refusal is the exit status 1.
TEST(HeadlessSite, ThemeTakesTheResultOfTheRun) {
    test::ScratchSite site;
    const fs::path theme = site.Site() / "space" / "uvs.db";
    const std::vector<std::string> before = rtl::ReadLines(theme);
    const Result r = Vdproc({"--process", "data/samples/H5a.hrm", "--theme", "uvs"},
                            site.Root() / "stderr.txt");
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_NE(r.err.find("Совпадений  5 из  5 веществ"), std::string::npos) << r.err;
    const std::vector<std::string> after = rtl::ReadLines(theme);
    ASSERT_EQ(after.size(), before.size() + 1);
    const std::string date = rtl::DateDDMMYYYY(rtl::GetFileTime(site.Site() / "data/samples/H5a.hrm"));
    EXPECT_EQ(after.back(), "    5 " + date + " 12:00   0.120   0.250   0.310   0.180   0.150");

    // The same substances in another order.
    std::vector<std::string> reversed = {"0", "d", "  1.0", rtl::W("бензол"), rtl::W("гексан"),
                                         "-------------------"};
    rtl::WriteLines(site.Site() / "space" / "rev.db", reversed);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{"--theme", "rev"}, ExitEmptyFile, "Объект не по теме"},
        {{"--theme", "none"}, ExitInOut, "none.db"},
        {{"--theme"}, ExitRefused, "--theme needs"},
        {{"--theme", "../uvs"}, ExitRefused, "a theme's name"},
        {{"--theme", "abcdefghijklmnopq"}, ExitRefused, "a theme's name"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--process", "data/samples/H5a.hrm"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result x = Vdproc(args, site.Root() / "stderr.txt");
        EXPECT_EQ(x.status, c.status) << x.err;
        EXPECT_NE(x.err.find(c.err), std::string::npos) << x.err;
    }
    EXPECT_EQ(rtl::ReadLines(site.Site() / "space" / "rev.db"), reversed);
    EXPECT_EQ(rtl::ReadLines(theme), after);
}

// --suitability prints the run's suitability table after its table, with the dead time of
// "suit.dat"; without the option the output is the table alone, though the file is written.
TEST(HeadlessSite, SuitabilityTableFollowsTheTable) {
    test::ScratchSite site;
    const fs::path suit = site.Site() / "suit.txt";
    const Result plain = Vdproc({"--process", "data/samples/H5a.hrm"}, site.Root() / "e.txt");
    ASSERT_EQ(plain.status, ExitOk) << plain.err;
    EXPECT_EQ(plain.out, AsPrinted(site.Site() / "tabl.txt"));
    ASSERT_TRUE(fs::exists(suit));
    EXPECT_EQ(rtl::ReadLines(suit).at(1), rtl::W("Время удерживания несорбируемого, мин 0.000"));

    vd::test::WriteBytes(site.Site() / "space" / "suit.dat", "0.5\r\n");
    const Result r =
        Vdproc({"--process", "data/samples/H5a.hrm", "--suitability"}, site.Root() / "e.txt");
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.out, AsPrinted(site.Site() / "tabl.txt") + AsPrinted(suit));
    const std::vector<std::string> lines = rtl::ReadLines(suit);
    EXPECT_EQ(lines.at(1), rtl::W("Время удерживания несорбируемого, мин 0.500"));
    EXPECT_EQ(lines.size(), rtl::ReadLines(site.Site() / "tabl.txt").size() + 1);
    EXPECT_NE(r.out.find("k'"), std::string::npos);
}

// Chemists name their sections and chromatograms in Russian: the host keeps such names in
// UTF-8, the program in cp1251.
TEST(HeadlessSite, RussianSectionAndFileNames) {
    test::ScratchSite site;
    const fs::path section = site.Site() / "data" / "Нефть";
    fs::create_directories(section);
    const fs::path sample = site.Site() / "data" / "samples" / "H5a.hrm";
    fs::copy_file(sample, section / "H7a.hrm");
    fs::copy_file(sample, section / "Проба.hrm");
    fs::copy_file(sample, section / "日本.hrm");
    const struct {
        const char* arg;        // as typed, UTF-8
        const char* processed;  // the file that gets its marking, below the section
        const char* title;      // the table's first line
    } cases[] = {
        {"data/Нефть/H7a.hrm", "H7a.hrm", "Хроматограмма H7a.hrm"},
        {"data/НЕФТЬ/проба.HRM", "Проба.hrm", "Хроматограмма проба.HRM"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ReadHrmFile(section / c.processed).Marks.empty()) << c.arg;
        const Result r = Vdproc({"--process", c.arg}, site.Root() / "stderr.txt");
        ASSERT_EQ(r.status, ExitOk) << c.arg << ": " << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.title) << c.arg;
        EXPECT_FALSE(ReadHrmFile(section / c.processed).Marks.empty()) << c.arg;
    }
    // A name cp1251 cannot spell is refused, not taken for some other file.
    const Result r = Vdproc({"--process", "data/Нефть/日本.hrm"}, site.Root() / "stderr.txt");
    EXPECT_EQ(r.status, ExitRefused);
    EXPECT_NE(r.err.find("日本.hrm"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadHrmFile(section / "日本.hrm").Marks.empty());
}

// The chooser's hand-over of a Russian-named file from a Russian-named section, in a working
// folder with a Russian name, and the settings written back as the main window's close does.
TEST(HeadlessSite, ChooserHandOverInRussianFoldersAndFilesDatInCp1251) {
    test::ScratchSite site;
    const fs::path work = site.Root() / "Лаборатория";
    fs::copy(site.Site(), work, fs::copy_options::recursive);
    fs::current_path(work);
    const fs::path section = work / "data" / "Нефть";
    fs::create_directories(section);
    fs::copy_file(work / "data" / "samples" / "H5a.hrm", section / "Проба.hrm");

    // The frame for the pictures is drawn off screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "vdproc";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    ProcState st;
    StartUpConfiguration(st, rtl::CurrentDir());
    EXPECT_EQ(st.files.WorkDir.str(), rtl::W(work.string()));
    // The chooser keeps the section and the file as its lists show them.
    st.files.DataDir = rtl::W(section.string());
    st.files.ChromFileName = rtl::W("Проба.hrm");
    std::ostringstream err;
    HeadlessUi ui(err, true, LinkedFrameToolkit);
    ASSERT_TRUE(AcceptChooserSelection(st, ui)) << err.str();
    EXPECT_EQ(ProcessingRun(st, ui).Outcome, RunOutcome::Processed) << err.str();
    EXPECT_FALSE(ReadHrmFile(section / "Проба.hrm").Marks.empty());
    EXPECT_CP1251_EQ(rtl::ReadLines(work / "tabl.txt").at(0), rtl::W("Хроматограмма Проба.hrm"));

    WriteConfiguration(st, work);
    EXPECT_TRUE(test::Cp1251FileEquals(
        work / "space" / "files.dat",
        rtl::W(section.string()) + "\r\n" + rtl::W("Проба.hrm") + "\r\n"));
    ProcState again;
    ReadConfiguration(again, work);
    EXPECT_EQ(ChromPathOf(again.files), section / "Проба.hrm");
}

}  // namespace
}  // namespace vd::proc

namespace vd::proc {
namespace {

// The reports of the command line are those of the buttons: the HTML protocol of the sample
// mixture names the one limit it exceeds, and a base template adds one row to "protb.htm".
TEST(HeadlessReports, ProtocolOfTheSampleMixture) {
    test::ScratchSite site;
    const fs::path doc = site.DriveC() / "vddoc";
    const Result r = Vdproc({"--process", "data/samples/H5a.hrm", "--protocol", "doc/prot1.htm"},
                            site.Root() / "stderr.txt");
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), (doc / "prot.htm").string() + "\n");
    const std::string page = rtl::Cp1251ToUtf8(test::ReadBytes(doc / "prot.htm"));
    EXPECT_NE(page.find("Протокол анализа N 1<"), std::string::npos) << page;
    EXPECT_NE(page.find("концентраций по 1 веществу."), std::string::npos) << page;
    EXPECT_NE(page.find("<td>бензол</td>"), std::string::npos) << page;
    EXPECT_EQ(rtl::ReadLines(site.Site() / "prot.dat").at(3), "1");

    test::WriteBytes(doc / "protb.htm", "<table>\r\n</table>\r\n");
    const Result b = Vdproc({"--process", "data/samples/H5a.hrm", "--protocol", "doc/base1.htm"},
                            site.Root() / "stderr.txt");
    ASSERT_EQ(b.status, ExitOk) << b.err;
    const auto rows = rtl::ReadLines(doc / "protb.htm");
    ASSERT_EQ(rows.size(), 12u);  // <table>, <tr>, title, note, 5 substances, picture, </tr>, </table>
    EXPECT_EQ(rows[2], "<td align=\"center\"><font face=\"Times New Roman CE\">H5a.hrm</font></td>");
    EXPECT_EQ(rtl::ReadLines(site.Site() / "prot.dat").at(3), "1");
}

}  // namespace
}  // namespace vd::proc

namespace vd::proc {
namespace {

// The text of a PDF file page by page, as pdftotext lays it out.
std::vector<std::string> PdfPages(const fs::path& pdf) {
    const fs::path txt = pdf.string() + ".txt";
    const std::string cmd = "pdftotext -layout " + Quote(pdf.string()) + " " + Quote(txt.string());
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> pages;
    std::string text = test::ReadBytes(txt), page;
    for (char c : text) {
        if (c == '\f') {
            pages.push_back(page);
            page.clear();
        } else {
            page += c;
        }
    }
    return pages;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(HeadlessReports, PrintoutsIntoPdfFiles) {
    test::ScratchSite site;
    const fs::path table = site.Root() / "table.pdf", picture = site.Root() / "picture.pdf";
    const Result r = Vdproc({"--process", "data/samples/H5a.hrm", "--print-table", table.string(),
                             "--print-picture", picture.string()},
                            site.Root() / "stderr.txt");
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_NE(r.out.find(table.string() + "\n" + picture.string() + "\n"), std::string::npos)
        << r.out;
    const auto t = PdfPages(table);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NE(t[0].find("Хроматограмма H5a.hrm"), std::string::npos) << t[0];
    EXPECT_NE(t[0].find("0.250    бензол"), std::string::npos) << t[0];
    EXPECT_NE(t[0].find("Паспорт"), std::string::npos) << t[0];
    EXPECT_NE(t[0].find("Газ-носитель"), std::string::npos) << t[0];
    const auto p = PdfPages(picture);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].find("H5a.hrm целиком"), std::string::npos) << p[0];
    EXPECT_EQ(Count(p[0], " бензол"), 1) << p[0];
}

// Fifteen runs of five peaks: 75 rows in "arc.txt" below its three header lines. Its lines up
// to 69 (rows 1 to 66) fill page 1; page 2 goes on from line 70.
TEST(HeadlessReports, SeventyFiveRowSummaryOnTwoPages) {
    test::ScratchSite site;
    std::vector<std::string> args = {"--process"};
    for (int i = 1; i <= 15; ++i) {
        const std::string name = "S" + std::to_string(10 + i) + ".hrm";
        fs::copy_file(site.Site() / "data/samples/H5a.hrm", site.Site() / "data/samples" / name);
        args.push_back("data/samples/" + name);
    }
    const fs::path table = site.Root() / "summary.pdf";
    args.insert(args.end(), {"--print-table", table.string()});
    const Result r = Vdproc(args, site.Root() / "stderr.txt");
    ASSERT_EQ(r.status, ExitOk) << r.err;
    ASSERT_EQ(rtl::ReadLines(site.Site() / "arc.txt").size(), 78u);
    const auto pages = PdfPages(table);
    ASSERT_EQ(pages.size(), 2u);
    const char* names[] = {"гексан", "бензол", "толуол", "этилбензол", "о-ксилол"};
    int first = 0, second = 0;
    for (const char* n : names) {
        first += Count(pages[0], std::string("    ") + n + "\n");
        second += Count(pages[1], std::string("    ") + n + "\n");
    }
    EXPECT_EQ(first, 66) << pages[0];
    EXPECT_EQ(second, 9) << pages[1];
    // the series has ended: the passport of its last chromatogram follows the summary
    EXPECT_NE(pages[1].find("Паспорт"), std::string::npos);
    // row 67 is the second peak of the fourteenth run
    EXPECT_EQ(pages[1].find_first_not_of(" \n"), pages[1].find("2"));
    EXPECT_LT(pages[1].find("бензол"), pages[1].find("толуол"));
}

}  // namespace
}  // namespace vd::proc

namespace vd::proc {
namespace {

// The first sheet of a workbook as the desktop's spreadsheet program reads it, as rows of
// UTF-8 lines; nothing when the program is not installed.
std::optional<std::vector<std::string>> SheetAsCsv(const fs::path& book, const fs::path& scratch) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) return std::nullopt;
    const fs::path out = scratch / "csv";
    const std::string cmd = "soffice --headless -env:UserInstallation=file://" +
                            (scratch / "profile").string() +
                            " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
                            Quote(out.string()) + " " + Quote(book.string()) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> rows;
    std::istringstream in(test::ReadBytes(out / (book.stem().string() + ".csv")));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

// Each layout of the sample templates written by --excel and read back by the spreadsheet
// program.
TEST(HeadlessReports, SpreadsheetLayoutsReadBackBySpreadsheetProgram) {
    test::ScratchSite site;
    rtl::WriteLines(site.Site() / "protex.dat", {"prot1.xlsx", "5", "op"});
    const auto excel = [&](const char* templ) {
        const Result r = Vdproc({"--process", "data/samples/H5a.hrm", "--excel", templ},
                                site.Root() / "stderr.txt");
        EXPECT_EQ(r.status, ExitOk) << r.err;
        return fs::path(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1,
                                     r.out.size() - r.out.rfind('\n', r.out.size() - 2) - 2));
    };
    const fs::path table = excel("doc/prot1.xlsx");
    EXPECT_EQ(table, site.DriveC() / "vddoc" / "prot1.xlsx");
    excel("doc/journal.xlsx");
    excel("doc/journal.xlsx");
    excel("doc/zreestr.xlsx");
    EXPECT_EQ(rtl::ReadLines(site.Site() / "protex.dat").at(1), "6");
    const std::string date =
        rtl::ShortDate(rtl::GetFileTime(site.Site() / "data/samples/H5a.hrm"));

    const auto t = SheetAsCsv(table, site.Root());
    if (!t) GTEST_SKIP() << "no spreadsheet program to read the workbooks back";
    ASSERT_GE(t->size(), 14u);
    EXPECT_EQ((*t)[5], "№,Вещество,\"t, мин\",\"h, мВ\",\"S, мВ.с\",\"C, 1/ml\"");
    EXPECT_EQ((*t)[7], "2,бензол,2,61.994,224.291,0.25");
    EXPECT_EQ((*t)[12], "H5a.hrm " + date + ",,,,,");
    const auto j = SheetAsCsv(site.Site() / "doc/journal.xlsx", site.Root());
    ASSERT_GE(j->size(), 5u);
    for (int row : {3, 4}) {
        EXPECT_EQ((*j)[row].substr(0, 17), "H5a.hrm," + date + ",") << row;
        EXPECT_NE((*j)[row].find(",0.12,0.25,0.31,0.18,0.15"), std::string::npos) << (*j)[row];
    }
    const auto z = SheetAsCsv(site.Site() / "doc/zreestr.xlsx", site.Root());
    ASSERT_GE(z->size(), 5u);
    EXPECT_EQ((*z)[4], ",,радуировочная,Г,смесь," + date + ",0,0.12,0.25,0.31,0.18,0.15");
}

}  // namespace
}  // namespace vd::proc

namespace vd::proc {
namespace {

// The log the program keeps of its changes, listed and checked by --audit.
TEST_F(Headless, AuditListsTheRunsChangesAndFlagsAChromatogramChangedByHand) {
    ASSERT_EQ(Run({"data/H1a.hrm"}).status, ExitOk);
    const fs::path err = site.Work() / ".." / "stderr.txt";
    const Result all = Vdproc({"--audit"}, err);
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("marking"), std::string::npos) << all.out;
    EXPECT_EQ(all.out.find("Изменён вне системы"), std::string::npos) << all.out;

    const fs::path chrom = site.Data() / "H1a.hrm";
    std::string bytes = test::ReadBytes(chrom);
    bytes[300] ^= 1;
    test::WriteBytes(chrom, bytes);
    const Result one = Vdproc({"--audit", "data/H1a.hrm"}, err);
    EXPECT_EQ(one.status, 1) << one.err;
    const std::string flagged = "Изменён вне системы: " + rtl::AuditPathOf(chrom);
    EXPECT_NE(one.out.find(flagged), std::string::npos) << one.out;
    // Only the chromatogram's records: its marking, newest first, marked as changed since.
    EXPECT_EQ(one.out.rfind("* ", 0), 0u) << one.out;
    EXPECT_EQ(one.out.find("pics"), std::string::npos) << one.out;

    // Both in one command: the run's own marking record makes the file agree again.
    const Result both = Vdproc({"--process", "data/H1a.hrm", "--audit", "data/H1a.hrm"}, err);
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out.find("Изменён вне системы"), std::string::npos) << both.out;
}

}  // namespace
}  // namespace vd::proc
