// The start-up batch file run as a PC's boot runs it: "cd" changes the folder, a line naming
// one of the system's programs starts it in the current folder and waits for it, blank and
// "rem" lines are skipped, and every other command is skipped with a notice.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vd::boot {

namespace fs = std::filesystem;

enum class CommandKind { Blank, Remark, ChangeFolder, Program };

struct BootCommand {
    CommandKind kind = CommandKind::Blank;
    std::string argument;           // the folder of "cd" (cp1251, as written)
    std::string program;            // the name as written ("vdtsr.exe")
    std::string stem;               // the program it names, lower case ("vdtsr")
    std::vector<std::string> args;  // the words after the name
};

// What a line asks (cp1251). A leading "@" only hides the echo.
BootCommand ParseLine(std::string_view line);

// The folder "cd" names: "\" and "C:\" start at drive C:'s root as on the PC, "/" is a host
// path (as setup writes the working folder), anything else is below the current folder.
// Names are looked up without regard to case.
fs::path FolderOf(std::string_view argumentCp1251, const fs::path& current, const fs::path& driveC);

// Starts a program by its stem in the current folder and waits; the exit code, or nothing
// when the system has no such program.
using Launcher = std::function<std::optional<int>(const std::string& stem,
                                                  const std::vector<std::string>& args)>;

// Runs the batch file from drive C:'s root (the folder a boot starts in); notices for
// skipped lines, missing folders and failed programs go to `notices`. Throws rtl::InOutError
// when the batch file cannot be read. The current folder is left where the batch file left it.
void RunBatchFile(const fs::path& batchFile, const fs::path& driveC, const Launcher& launch,
                  std::ostream& notices);

// The folder of the running vdboot: the target of `selfLink` (/proc/self/exe), else argv[0]
// when it is a path (it holds a '/'). A bare name was found through PATH and says nothing of
// the folder, so then, as when nothing names it, the run fails (std::runtime_error) rather
// than starting programs from the current folder.
fs::path OwnFolder(const fs::path& selfLink, std::string_view argv0);

// The program of that stem beside the running vdboot (`binDir`), if there is one.
std::optional<fs::path> ProgramBeside(const fs::path& binDir, const std::string& stem);
// Runs it with the arguments in the current folder, waits, and returns its exit code (128 +
// the signal when a signal ended it).
int RunProgram(const fs::path& program, const std::vector<std::string>& args);

}  // namespace vd::boot
