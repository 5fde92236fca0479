// Each program run with an option it does not know: its usage on standard error and exit
// status 3, and nothing started. There is no display, so a window program that went on would
// fail to open its windows instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testsupport.h"

extern char** environ;

namespace vd {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status, or -1 when killed or not started
    std::string err;
};

// Runs the program in dir without any display, drive C: and simulated PC of its own.
Outcome RunProgram(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string name = v.substr(0, v.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
            name != "VD_DRIVE_C" && name != "VD_PC")
            env.push_back(v);
    }
    env.push_back("VD_DRIVE_C=" + (dir / "c").string());
    env.push_back("VD_PC=options-e2e-" + std::to_string(::getpid()));
    env.push_back("VD_PORTS=sim");
    std::vector<char*> envp, argv;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> a = args;
    for (std::string& v : a) argv.push_back(v.data());
    argv.push_back(nullptr);

    const fs::path errFile = dir / "stderr.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    Outcome r;
    const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return r;
    // A program that took the option for nothing may go on running; it is stopped.
    int st = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    r.err = test::ReadBytes(errFile);
    return r;
}

TEST(CommandLine, EveryProgramRefusesAnUnknownOptionWithItsUsage) {
    const char* binEnv = std::getenv("VD_BIN_DIR");
    const fs::path bin = binEnv && *binEnv ? binEnv : VD_BUILD_BIN_DIR;
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"vdproc", "--no-such-option", "x"}, "unknown option --no-such-option"},
        {{"vdproc", "--process", "H1a.hrm", "--no-such-option"}, "unknown option --no-such-option"},
        {{"vdproc", "x.hrm"}, "unexpected argument x.hrm"},
        {{"vdacq", "--bogus"}, "unknown option --bogus"},
        {{"vdacq", "--grab", "a.png"}, "--grab takes 2 values"},
        {{"vdtsr", "--bogus"}, "unknown option --bogus"},
        {{"vdports", "-x"}, "unknown option -x"},
        {{"setup", "--bogus"}, "unknown option --bogus"},
        {{"vdcheck", "-platform", "offscreen", "--bogus"}, "unknown option --bogus"},
        {{"vdboard", "--bogus"}, "unknown option --bogus"},
        {{"vdboot", "--bogus"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        test::TempDir dir;
        std::vector<std::string> args = c.args;
        args[0] = (bin / args[0]).string();
        const Outcome r = RunProgram(dir.path(), args);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: " + c.args[0]), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "c")) << "drive C: was touched";
    }
}

}  // namespace
}  // namespace vd
