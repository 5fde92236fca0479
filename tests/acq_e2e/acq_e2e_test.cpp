// Acquisition as a new user meets it: the board with scripted peaks, vdtsr resident, vdacq
// recording offscreen when the start buttons go active, and the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path Bin(const std::string& name) {
    const char* d = std::getenv("VD_BIN_DIR");
    return fs::path(d ? d : ".") / name;
}

pid_t Spawn(const std::vector<std::string>& argv, const fs::path& out) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

int Wait(pid_t pid) {
    int st = 0;
    if (pid <= 0 || waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int RunTool(const std::vector<std::string>& argv, const fs::path& out) {
    return Wait(Spawn(argv, out));
}

std::string Output(const std::vector<std::string>& argv, const fs::path& out, int& rc) {
    std::error_code ec;
    fs::remove(out, ec);
    rc = RunTool(argv, out);
    return vd::test::ReadBytes(out);
}

bool SharedMemoryWorks() {
    const std::string name = "/vd_acq_e2e_probe_" + std::to_string(getpid());
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    close(fd);
    shm_unlink(name.c_str());
    return true;
}

bool WaitFor(const fs::path& p, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(p)) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

std::vector<int16_t> Words(const fs::path& p) {
    const std::string b = vd::test::ReadBytes(p);
    std::vector<int16_t> w(b.size() / 2);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = int16_t(uint8_t(b[2 * i]) | (uint8_t(b[2 * i + 1]) << 8));
    return w;
}

void SetLine(const fs::path& p, std::size_t line, const std::string& text) {
    std::vector<std::string> l = vd::rtl::ReadLines(p);
    l.at(line - 1) = text;
    vd::rtl::WriteLines(p, l);
}

struct Peak {
    double minutes, mv;
};
// The peak rows of vdproc's table: number, time in minutes, height in mV, ...
std::vector<Peak> TablePeaks(const std::string& out) {
    std::vector<Peak> peaks;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int n = 0;
        double t = 0, h = 0;
        if (f >> n >> t >> h) peaks.push_back({t, h});
    }
    return peaks;
}

// The simulated PC restarted when the test is done: the resident driver ends with it.
struct Reboot {
    fs::path log;
    ~Reboot() { RunTool({Bin("vdboard"), "reboot"}, log); }
};

// A present board playing the scripts a.txt, b.txt ... of the channels named, and vdtsr
// resident on it.
void BoardAndDriver(const vd::test::ScratchSite& site, const fs::path& log,
                    const std::string& channels) {
    ASSERT_EQ(RunTool({Bin("vdboard"), "init"}, log), 0) << vd::test::ReadBytes(log);
    for (char ch : channels) {
        const std::string script = std::string(1, char(ch - 'A' + 'a')) + ".txt";
        ASSERT_EQ(RunTool({Bin("vdboard"), "signal", std::string(1, ch),
                           (site.Root() / script).string()},
                          log),
                  0);
    }
    int rc = 0;
    const std::string installed = Output({Bin("vdtsr")}, site.Root() / "tsr.txt", rc);
    ASSERT_EQ(rc, 0) << installed;
}

TEST(AcquisitionEndToEnd, StartButtonsRecordChromatogramsThatProcessingReads) {
    if (!SharedMemoryWorks()) GTEST_SKIP() << "POSIX shared memory is not available here";
    // A runner that ignores SIGCHLD would leave nothing to wait for.
    ::signal(SIGCHLD, SIG_DFL);
    vd::test::ScratchSite site;
    const fs::path log = site.Root() / "log.txt";
    const fs::path space = site.Site() / "space";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Channel A for 0.1 min, channel B for 0.5 min, both with three scripted peaks.
    SetLine(space / "rsv.dat", 6, "6");
    SetLine(space / "rsv.dat", 7, "30");
    // Channel B records into a data folder named in Russian (cp1251 in the settings).
    SetLine(space / "rsv.dat", 19, vd::rtl::W("Газ"));
    fs::create_directories(site.Site() / "data" / "Газ");
    vd::test::WriteBytes(site.Root() / "a.txt", "baseline 0.5\n1.5 40 0.6\n3 80 0.8\n4.5 20 0.7\n");
    const double scriptB[3] = {6, 14, 22};
    vd::test::WriteBytes(site.Root() / "b.txt", "baseline 0.5\n6 40 1.5\n14 80 2\n22 30 1.5\n");
    Reboot reboot{log};
    ASSERT_NO_FATAL_FAILURE(BoardAndDriver(site, log, "AB"));
    int rc = 0;

    const pid_t acq = Spawn({Bin("vdacq"), "--grab", (site.Root() / "vdacq.png").string(), "4000"},
                            site.Root() / "vdacq.txt");
    ASSERT_GT(acq, 0);
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(RunTool({Bin("vdboard"), "press", "1"}, log), 0);
    ASSERT_EQ(RunTool({Bin("vdboard"), "press", "2"}, log), 0);

    const fs::path a = site.Site() / "data" / "kanal_a" / "H1A.HRM";
    const fs::path b = site.Site() / "data" / "Газ" / "H1B.HRM";
    const bool gotA = WaitFor(a, 20s);
    const bool gotB = gotA && WaitFor(b, 45s);
    RunTool({Bin("vdboard"), "release", "1"}, log);
    RunTool({Bin("vdboard"), "release", "2"}, log);
    kill(acq, SIGTERM);
    EXPECT_EQ(Wait(acq), 0) << vd::test::ReadBytes(site.Root() / "vdacq.txt");
    // The picture of the recording window taken four seconds after the start.
    EXPECT_GT(fs::exists(site.Root() / "vdacq.png") ? fs::file_size(site.Root() / "vdacq.png") : 0,
              1000u);
    ASSERT_TRUE(gotA) << "no H1A.HRM; vdacq said: "
                      << vd::test::ReadBytes(site.Root() / "vdacq.txt");

    // Header from the site's conditions of channel A, 8 per second, ln 1 = 0, channel 1.
    const std::vector<int16_t> w = Words(a);
    const std::string note = vd::rtl::W("Проба газа 1");
    ASSERT_EQ(w.size(), 20u + 49 + note.size() + 1);
    const std::vector<int16_t> header(w.begin(), w.begin() + 20);
    EXPECT_EQ(header, (std::vector<int16_t>{
                          8,   2,  1, 1, 3, 150, 30, 300, 0, 0, 1, 1, 3, 1, int16_t(note.size()),
                          200, 30, 0, 0, 1}));
    for (std::size_t i = 0; i < note.size(); ++i)
        EXPECT_EQ(w[20 + 49 + i], int16_t(uint8_t(note[i])));
    EXPECT_EQ(w.back(), 300);
    // The 80 mV peak at 3 s is in the samples (80 mV is 16777 counts of the file).
    const auto top = std::max_element(w.begin() + 20, w.begin() + 69);
    EXPECT_GT(*top, 15000);
    EXPECT_NEAR((top - (w.begin() + 20)) / 8.0, 3.0, 0.5);
    // A start button still held after the run starts the next one at once.
    EXPECT_TRUE(fs::exists(site.Site() / "data" / "kanal_a" / "H2A.HRM"));

    ASSERT_TRUE(gotB) << "no H1B.HRM";
    EXPECT_EQ(Words(b).size(), 20u + 241 + 0 + 1);
    // vdproc treats a file of fewer than 100 words as empty, so the 0.1-minute run of A is
    // too short for it; the half-minute run of B carries the peaks it must find.
    if (!fs::exists(Bin("vdproc"))) {
        std::printf("vdproc is not built: the processing step is left out\n");
        return;
    }
    const std::string table =
        Output({Bin("vdproc"), "--process", b.string()}, site.Root() / "proc.txt", rc);
    ASSERT_EQ(rc, 0) << table;
    const std::vector<Peak> found = TablePeaks(table);
    for (double t : scriptB) {
        bool seen = false;
        for (const Peak& p : found) seen |= p.mv > 1 && std::abs(p.minutes * 60 - t) <= 1.0;
        EXPECT_TRUE(seen) << "no peak at " << t << " s in\n" << table;
    }
}

// vdacq killed with SIGKILL while channel A records: the run file stays under its temporary
// name and the resident driver goes on with the run. The next vdacq completes that file as a
// chromatogram and ends the driver's run rather than writing its rest as a second file.
TEST(AcquisitionEndToEnd, RunOfAKilledVdacqIsCompletedAtTheNextStart) {
    if (!SharedMemoryWorks()) GTEST_SKIP() << "POSIX shared memory is not available here";
    ::signal(SIGCHLD, SIG_DFL);
    vd::test::ScratchSite site;
    const fs::path log = site.Root() / "log.txt";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    SetLine(site.Site() / "space" / "rsv.dat", 6, "600");
    vd::test::WriteBytes(site.Root() / "a.txt", "baseline 0.5\n2 40 0.6\n");
    Reboot reboot{log};
    ASSERT_NO_FATAL_FAILURE(BoardAndDriver(site, log, "A"));
    const fs::path folder = site.Site() / "data" / "kanal_a";

    const pid_t first = Spawn({Bin("vdacq")}, site.Root() / "vdacq1.txt");
    ASSERT_GT(first, 0);
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(RunTool({Bin("vdboard"), "press", "1"}, log), 0);
    ASSERT_TRUE(WaitFor(folder / "HA.HR", 10s)) << vd::test::ReadBytes(site.Root() / "vdacq1.txt");
    std::this_thread::sleep_for(3500ms);
    RunTool({Bin("vdboard"), "release", "1"}, log);
    kill(first, SIGKILL);
    Wait(first);
    std::this_thread::sleep_for(1500ms);  // the driver records on meanwhile
    const std::size_t left = fs::file_size(folder / "HA.HR");
    ASSERT_GT(left, 2u * 20);

    const pid_t second = Spawn({Bin("vdacq")}, site.Root() / "vdacq2.txt");
    ASSERT_GT(second, 0);
    const bool numbered = WaitFor(folder / "H1A.HRM", 10s);
    std::this_thread::sleep_for(3000ms);
    kill(second, SIGTERM);
    EXPECT_EQ(Wait(second), 0) << vd::test::ReadBytes(site.Root() / "vdacq2.txt");
    ASSERT_TRUE(numbered) << vd::test::ReadBytes(site.Root() / "vdacq2.txt");
    const std::vector<int16_t> w = Words(folder / "H1A.HRM");
    const std::string note = vd::rtl::W("Проба газа 1");
    ASSERT_EQ(w.size(), left / 2 + note.size() + 1);
    EXPECT_EQ(w[14], int16_t(note.size()));
    for (std::size_t i = 0; i < note.size(); ++i)
        EXPECT_EQ(w[w.size() - 1 - note.size() + i], int16_t(uint8_t(note[i])));
    EXPECT_EQ(w.back(), 300);
    EXPECT_FALSE(fs::exists(folder / "H2A.HRM")) << "the driver's run became a second file";
    EXPECT_FALSE(fs::exists(folder / "HA.HR"));
}

}  // namespace
