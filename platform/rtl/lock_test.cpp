/*
 * Checks the lock file and the being-written mark by their effects: who gets a lock, how long a
 * loser waits, what frees it. Each test works in its own TempDir. Conflicts show up inside one
 * process because flock ties a lock to one opening of the file, not to the process; only the
 * killed holder needs a forked child.
 */
#include "lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files.h"
#include "tests/support/testsupport.h"

namespace vd::rtl {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::WriteBytes;

TEST(FileLock, OneHolderAtATimeAndTheWaiterGivesUp) {
    TempDir t;
    const auto p = t / ".lock";
    {
        FileLock first(p, 0ms);
        ASSERT_TRUE(first.Held());
        const auto start = std::chrono::steady_clock::now();
        FileLock second(p, 300ms);
        EXPECT_FALSE(second.Held());
        // The deadline is looked at only after a refused try, with 50 ms between tries, so giving
        // up may take longer than 300 ms but never less.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    }
    EXPECT_TRUE(FileLock(p, 0ms).Held());
}

// A holder that dies without a word leaves the lock free: the point of a kernel lock.
TEST(FileLock, AKilledHolderReleasesIt) {
    TempDir t;
    const auto p = t / ".lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileLock held(p, 0ms);
        const char c = held.Held() ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for the lock; otherwise the parent could get it first.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    EXPECT_FALSE(FileLock(p, 100ms).Held());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(FileLock(p, 1000ms).Held());
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(FileLock, ALinkInPlaceOfTheLockFileIsNotFollowed) {
    TempDir t;
    WriteBytes(t / "outside", "keep");
    std::filesystem::create_symlink(t / "outside", t / ".lock");
    EXPECT_THROW(FileLock(t / ".lock", 0ms), InOutError);
    EXPECT_EQ(test::ReadBytes(t / "outside"), "keep");
}

TEST(BeingWritten, AWordFileIsMarkedWhileItIsMade) {
    TempDir t;
    const auto p = t / "HA.HR";
    {
        WordFile f(p, WordFile::Mode::Create);
        f.Write(int16_t(8));
        EXPECT_TRUE(IsBeingWritten(p));
        // Opened for reading or rewriting it marks nothing.
        WordFile r(p, WordFile::Mode::ReadWrite);
        f.Close();
        EXPECT_FALSE(IsBeingWritten(p));
    }
    ASSERT_EQ(::mkfifo((t / "fifo.hrm").c_str(), 0600), 0);
    // HA.HR lost its mark on closing, the FIFO has no writer and would hang a blocking open, and
    // the missing name fails to open.
    for (const char* name : {"HA.HR", "fifo.hrm", "missing.hrm"})
        EXPECT_FALSE(IsBeingWritten(t / name)) << name;
}

}  // namespace
}  // namespace vd::rtl
