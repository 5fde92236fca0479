// The processing run's files under a hard stop and under a second run: vdproc --process on a
// scratch copy of the site, killed with SIGKILL at random moments of its run, and started twice
// at once. Every file of the site and of drive C: must afterwards be as it was before the run
// or as the uninterrupted run leaves it, a file that neither state knows (a temporary) must be
// gone after the next start, and two runs must end as one after the other would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/audit.h"
#include "tests/support/testsupport.h"

extern char** environ;

namespace vd::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every regular file below a folder, by its path relative to it. The log of changes is no
// replaced file but one that only grows, by records with their times: it is looked at apart.
using Files = std::map<fs::path, std::string>;
const fs::path kAuditLog = fs::path("site") / "audit.log";

Files Snapshot(const fs::path& root) {
    Files files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_symlink() || !e.is_regular_file()) continue;
        if (fs::relative(e.path(), root) == kAuditLog) continue;
        files[fs::relative(e.path(), root)] = ReadBytes(e.path());
    }
    return files;
}

// Puts the folder back as `to` holds it, writing only what differs.
void Restore(const fs::path& root, const Files& to) {
    const Files now = Snapshot(root);
    for (const auto& [path, bytes] : now)
        if (!to.count(path)) fs::remove(root / path);
    for (const auto& [path, bytes] : to) {
        const auto it = now.find(path);
        if (it == now.end() || it->second != bytes) WriteBytes(root / path, bytes);
    }
}

// The files in which two states differ.
std::set<fs::path> Differing(const Files& x, const Files& y) {
    std::set<fs::path> d;
    for (const auto& [path, bytes] : x) {
        const auto it = y.find(path);
        if (it == y.end() || it->second != bytes) d.insert(path);
    }
    for (const auto& kv : y)
        if (!x.count(kv.first)) d.insert(kv.first);
    return d;
}

std::string Describe(const std::set<fs::path>& paths) {
    std::string s;
    for (const fs::path& p : paths) s += " " + p.string();
    return s;
}

struct Outcome {
    int status = -1;  // the exit status, or -1 when killed
    std::string out, err;
};

// One vdproc --process in the current folder, its standard output and error in files of
// `io` (outside the site, so that they are no part of it).
class Vdproc {
public:
    Vdproc(const fs::path& io, const std::string& file, int n) : io_(io), n_(n) {
        const char* env = std::getenv("VD_BIN_DIR");
        const std::string bin = (fs::path(env ? env : "") / "vdproc").string();
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, Out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, Err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> args{bin, "--process", file};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, bin.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    bool Started() const { return pid_ > 0; }
    void Kill() { ::kill(pid_, SIGKILL); }
    Outcome Wait() {
        int st = 0;
        ::waitpid(pid_, &st, 0);
        Outcome o;
        o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        o.out = ReadBytes(Out());
        o.err = ReadBytes(Err());
        return o;
    }

private:
    fs::path Out() const { return io_ / ("out" + std::to_string(n_)); }
    fs::path Err() const { return io_ / ("err" + std::to_string(n_)); }
    fs::path io_;
    int n_;
    pid_t pid_ = -1;
};

TEST(KillHarness, RunsKilledAtRandomMomentsLeaveOldOrNewFilesAndNoTemporary) {
    ScratchSite site;
    TempDir io;
    const fs::path root = site.Root();
    const std::string file = "data/samples/H5a.hrm";
    const Files before = Snapshot(root);

    const auto start = Clock::now();
    const Outcome whole = Vdproc(io.path(), file, 0).Wait();
    const auto runTime = Clock::now() - start;
    ASSERT_EQ(whole.status, 0) << whole.err;
    const Files after = Snapshot(root);
    ASSERT_NE(before, after);

    std::set<fs::path> known;
    for (const Files* f : {&before, &after})
        for (const auto& kv : *f) known.insert(kv.first);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // The moments follow the run's real length: a run that ended before its kill shortens
    // them, a kill that landed lets them grow back, so a machine busier or idler than at the
    // measured run still has its runs killed while they write.
    const double measured =
        double(std::chrono::duration_cast<std::chrono::microseconds>(runTime).count());
    double longest = measured * 1.1;

    // Bounded by count and by time, whichever ends first.
    constexpr int kKills = 300;
    const auto budget = Clock::now() + 25s;
    int tries = 0, killed = 0, halfway = 0;
    std::map<fs::path, int> torn;
    std::set<fs::path> leftAfterKill, leftAfterNextStart;
    for (; tries < kKills && Clock::now() < budget; ++tries) {
        Restore(root, before);
        Vdproc p(io.path(), file, 0);
        ASSERT_TRUE(p.Started());
        std::uniform_real_distribution<double> moment(0, longest);
        std::this_thread::sleep_for(std::chrono::microseconds(long(moment(rng))));
        p.Kill();
        const Outcome o = p.Wait();
        killed += o.status == -1;
        longest = o.status == -1 ? std::min(longest * 1.02, measured * 3) : longest * 0.9;

        const Files now = Snapshot(root);
        bool someOld = false, someNew = false;
        for (const fs::path& path : known) {
            const auto n = now.find(path), b = before.find(path), a = after.find(path);
            const std::optional<std::string> state =
                n == now.end() ? std::nullopt : std::optional(n->second);
            const std::optional<std::string> old =
                b == before.end() ? std::nullopt : std::optional(b->second);
            const std::optional<std::string> made =
                a == after.end() ? std::nullopt : std::optional(a->second);
            // A file the run leaves as it was must stay so too.
            if (state != old && state != made) {
                ++torn[path];
            } else if (old != made) {
                (state == old ? someOld : someNew) = true;
            }
        }
        halfway += someOld && someNew;
        std::set<fs::path> left;
        for (const auto& kv : now)
            if (!known.count(kv.first)) left.insert(kv.first);
        leftAfterKill.insert(left.begin(), left.end());
        // The next start must clear what the killed run left; a run to its end shows it.
        if (!left.empty() || tries % 16 == 0) {
            const Outcome next = Vdproc(io.path(), file, 0).Wait();
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(next.out, whole.out);
            for (const auto& kv : Snapshot(root))
                if (!known.count(kv.first)) leftAfterNextStart.insert(kv.first);
        }
    }
    std::cout << tries << " runs, " << killed << " killed, " << halfway
              << " stopped between two files\n";
    std::string tornText;
    for (const auto& [path, n] : torn)
        tornText += " " + path.string() + " (" + std::to_string(n) + ")";
    EXPECT_TRUE(torn.empty()) << "neither old nor new after a kill:" << tornText;
    // Each kill may cut one record of the log; the runs after it still append whole ones.
    const rtl::AuditLog log = rtl::ReadAuditLog(root / kAuditLog);
    EXPECT_LE(log.Damaged, killed);
    EXPECT_GT(log.Records.size(), std::size_t(tries - killed));
    EXPECT_TRUE(leftAfterNextStart.empty())
        << "left after the next start:" << Describe(leftAfterNextStart)
        << "; after the kills:" << Describe(leftAfterKill);
    // The kills must have hit the run while it wrote, or the harness proves nothing.
    EXPECT_GE(tries, 50);
    EXPECT_GE(killed, 30) << tries << " tries";
    EXPECT_GE(halfway, 1) << tries << " tries";
}

TEST(KillHarness, TwoRunsAtOnceEndAsOneAfterTheOther) {
    ScratchSite site;
    TempDir io;
    const fs::path root = site.Root();
    // Two chromatograms of different conditions: each run's calibration points and tables
    // differ, so a mixed-up run shows.
    const std::string a = "data/samples/H5a.hrm", b = "data/samples/H1a.hrm";
    const Files before = Snapshot(root);
    const auto serial = [&](const std::vector<std::string>& files) {
        Restore(root, before);
        std::vector<std::string> tables;
        for (const std::string& f : files) {
            const Outcome o = Vdproc(io.path(), f, 0).Wait();
            EXPECT_EQ(o.status, 0) << f << ": " << o.err;
            tables.push_back(o.out);
        }
        return std::pair(Snapshot(root), tables);
    };
    const auto [onlyA, tablesA] = serial({a});
    const auto [onlyB, tablesB] = serial({b});
    const auto [aThenB, tablesAb] = serial({a, b});
    const auto [bThenA, tablesBa] = serial({b, a});
    ASSERT_NE(tablesA.at(0), tablesB.at(0));
    ASSERT_NE(aThenB, bThenA);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    int both = 0, busy = 0;
    constexpr int kPairs = 30;
    for (int i = 0; i < kPairs; ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        Restore(root, before);
        const bool aFirst = rng() & 1;
        Vdproc first(io.path(), aFirst ? a : b, 1);
        Vdproc second(io.path(), aFirst ? b : a, 2);
        ASSERT_TRUE(first.Started() && second.Started());
        const Outcome o1 = first.Wait(), o2 = second.Wait();
        const Outcome& oa = aFirst ? o1 : o2;
        const Outcome& ob = aFirst ? o2 : o1;
        for (const Outcome* o : {&oa, &ob}) {
            ASSERT_TRUE(o->status == 0 || o->status == 2) << o->status << ": " << o->err;
            if (o->status == 2) {
                ++busy;
                EXPECT_EQ(o->err, "Папка занята другой обработкой\n");
            }
        }
        if (oa.status == 0) EXPECT_EQ(oa.out, tablesA.at(0)) << oa.err;
        if (ob.status == 0) EXPECT_EQ(ob.out, tablesB.at(0)) << ob.err;
        const Files now = Snapshot(root);
        if (oa.status == 0 && ob.status == 0) {
            ++both;
            EXPECT_TRUE(now == aThenB || now == bThenA)
                << "not as one after the other:" << Describe(Differing(now, aThenB)) << " /"
                << Describe(Differing(now, bThenA));
        } else if (oa.status == 0) {
            EXPECT_TRUE(now == onlyA) << Describe(Differing(now, onlyA));
        } else if (ob.status == 0) {
            EXPECT_TRUE(now == onlyB) << Describe(Differing(now, onlyB));
        } else {
            ADD_FAILURE() << "both runs said the folder was busy";
        }
        if (HasFailure()) break;
    }
    std::cout << both << " pairs both ran, " << busy << " runs found the folder busy\n";
}

}  // namespace
}  // namespace vd::test
