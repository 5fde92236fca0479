#include "lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "files.h"
#include "paths.h"

namespace vd::rtl {

namespace {
// Often enough that a waiting run starts soon after the other ends; seldom enough to cost
// nothing.
constexpr std::chrono::milliseconds kPoll{50};
}  // namespace

FileLock::FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw InOutError(lockFile.string(), errno, "open");
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        const int e = errno;
        if (e != EWOULDBLOCK && e != EINTR) {
            ::close(fd);
            throw InOutError(lockFile.string(), e, "lock");
        }
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(kPoll);
    }
    ::close(fd);
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path FolderLockPath(const std::filesystem::path& workDir) {
    // In "space": both programs write there, so it is writable wherever either works.
    return Resolve(workDir / "space") / ".vdlock";
}

bool MarkBeingWritten(int fd) {
    // A reader's question holds the file for an instant: a few tries get past it, a real
    // writer elsewhere is not waited for.
    for (int i = 0; i < 20; ++i) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool IsBeingWritten(const std::filesystem::path& p) {
    // Not blocking: a FIFO of that name must not hang the question.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace vd::rtl
