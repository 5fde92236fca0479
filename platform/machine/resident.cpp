#include "platform/machine/resident.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace vd::machine {

namespace {
// Set from the signal handler of the resident process; signal state is per process anyway.
std::atomic<bool> g_stop{false};
void OnTerm(int) {
    g_stop.store(true);
}

void Detach() {
    int fd = ::open("/dev/null", O_RDWR);
    if (fd >= 0) {
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (fd > 2) ::close(fd);
    }
}
}  // namespace

bool StayResident(Pc& pc, uint16_t segment,
                  const std::function<void(const std::atomic<bool>& stop,
                                           const std::function<void()>& up)>& resident) {
    int fds[2];
    if (::pipe(fds) != 0) {
        pc.ReleaseResidency();
        return false;
    }
    std::fflush(nullptr);
    pid_t first = ::fork();
    if (first < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        pc.ReleaseResidency();
        return false;
    }
    if (first == 0) {
        // Twice forked, so the resident part belongs to no one's process tree and is reaped
        // by the system when it ends.
        ::close(fds[0]);
        ::setsid();
        pid_t second = ::fork();
        if (second != 0) ::_exit(second < 0 ? 1 : 0);
        Detach();
        struct sigaction sa {};
        sa.sa_handler = OnTerm;
        ::sigemptyset(&sa.sa_mask);
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
        ::signal(SIGHUP, SIG_IGN);
        pc.SetResident(::getpid(), segment);
        int wfd = fds[1];
        std::function<void()> up = [&wfd] {
            if (wfd >= 0) {
                char ok = 1;
                (void)!::write(wfd, &ok, 1);
                ::close(wfd);
                wfd = -1;
            }
        };
        try {
            resident(g_stop, up);
        } catch (...) {
            // Nothing above fork may run in this copy of the process: no unwinding into the
            // installer's code, the PC freed for the next one.
            if (pc.State().residentPid.load() == ::getpid()) pc.ReleaseResidency();
            ::_exit(1);
        }
        if (wfd >= 0) ::close(wfd);
        if (pc.State().residentPid.load() == ::getpid()) pc.ReleaseResidency();
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    char ok = 0;
    ssize_t got;
    while ((got = ::read(fds[0], &ok, 1)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    if (got == 1 && ok == 1) return true;
    if (pc.State().residentPid.load() <= 0 || pc.ResidentPid() == 0) pc.ReleaseResidency();
    return false;
}

}  // namespace vd::machine
