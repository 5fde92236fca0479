// Advisory locks of the kernel: one run per working folder, and a file being written marked
// as such. The kernel drops them when the process ends, however it ends, so a killed program
// never leaves a folder or a file locked and no stale marker has to be cleaned up.
#pragma once
#include <chrono>
#include <filesystem>

namespace vd::rtl {

// The exclusive lock of a lock file (created empty when missing, never followed when it is a
// link). Another process that holds it is waited for, polling, at most `wait`; then Held()
// is false. Throws InOutError when the lock file cannot be opened or made.
class FileLock {
public:
    FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The lock file of a working folder, held by every run of the processing program and by the
// acquisition program while it names a finished run, and how long either waits for the other.
std::filesystem::path FolderLockPath(const std::filesystem::path& workDir);
inline constexpr std::chrono::milliseconds FolderWait{3000};

// Marks the open file of `fd` as being written by this process, for as long as it stays open.
// False when another process has it marked already.
bool MarkBeingWritten(int fd);

// True when another process keeps the file open marked as being written. A file that cannot
// be opened is not marked: its reader reports it.
bool IsBeingWritten(const std::filesystem::path& p);

}  // namespace vd::rtl
