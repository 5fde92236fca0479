/*
 * Reads a batch file, classifies each line and carries it out. ParseLine turns text into a
 * BootCommand; RunBatchFile acts on it, resolving "cd" through FolderOf and passing program names
 * to the caller's launcher. OwnFolder, ProgramBeside and RunProgram are the pieces from which such
 * a launcher can be built. The state that links the lines is the process's current folder: "cd"
 * changes it, relative folders start from it and spawned programs inherit it.
 */
#include "tools/vdboot/bootrunner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/rtl/rtl.h"

extern char** environ;

namespace vd::boot {

namespace {

// The batch file's blanks: the end-of-file mark of its editors among them.
constexpr std::string_view kBlanks = " \t\r\x1A";

bool Blank(char c) {
    return kBlanks.find(c) != std::string_view::npos;
}

std::string_view Trim(std::string_view s) {
    return rtl::TrimOf(s, kBlanks);
}

// Runs of blanks give no empty words, and quotes have no special meaning.
std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && Blank(s[i])) ++i;
        std::size_t j = i;
        while (j < s.size() && !Blank(s[j])) ++j;
        if (j > i) w.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

// A program name as a boot accepts it: letters, digits and "_-" with at most an ".exe" or
// ".com" extension; anything with a path, a switch or a redirection is no program of ours.
std::optional<std::string> StemOf(std::string_view name) {
    std::string lower = rtl::LowerCp1251(name);
    for (const char* ext : {".exe", ".com"}) {
        const std::size_t n = std::strlen(ext);
        // The strict comparison keeps a bare ".exe" whole, so its dot gets it refused. Only one
        // extension is removed: "a.com.exe" becomes "a.com" and is refused as well.
        if (lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0) {
            lower.resize(lower.size() - n);
            break;
        }
    }
    if (lower.empty()) return std::nullopt;
    for (char c : lower) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return std::nullopt;
    }
    return lower;
}

}  // namespace

BootCommand ParseLine(std::string_view line) {
    BootCommand cmd;
    std::string_view s = Trim(line);
    // One "@" is dropped and the rest trimmed again, so "@ rem x" is a remark and a lone "@" is a
    // blank line.
    if (!s.empty() && s.front() == '@') s = Trim(s.substr(1));
    if (s.empty()) return cmd;
    // Used for matching only; arguments are cut from s so that they keep their case.
    const std::string lower = rtl::LowerCp1251(s);
    // Matches whole words, so "rem x" is a remark but "remark.exe" is a program.
    auto startsWord = [&](std::string_view w) {
        return lower.compare(0, w.size(), w) == 0 &&
               (lower.size() == w.size() || Blank(lower[w.size()]));
    };
    if (startsWord("rem")) {
        cmd.kind = CommandKind::Remark;
        return cmd;
    }
    // "cd\dir" and "cd.." need no blank, as on DOS.
    if (lower.compare(0, 2, "cd") == 0 &&
        (lower.size() == 2 || Blank(lower[2]) || lower[2] == '\\' || lower[2] == '.')) {
        cmd.kind = CommandKind::ChangeFolder;
        cmd.argument = std::string(Trim(s.substr(2)));
        return cmd;
    }
    std::vector<std::string> words = Words(s);
    cmd.kind = CommandKind::Program;
    cmd.program = words.front();
    // An empty stem marks a name that must not be launched. The kind stays Program, so the runner
    // reports the line instead of dropping it silently.
    cmd.stem = StemOf(words.front()).value_or("");
    cmd.args.assign(words.begin() + 1, words.end());
    return cmd;
}

fs::path FolderOf(std::string_view argumentCp1251, const fs::path& current,
                  const fs::path& driveC) {
    std::string arg = rtl::HostPathOf(argumentCp1251).string();
    for (char& c : arg)
        if (c == '\\') c = '/';
    // Leading slashes must go, because joining a path with an absolute one discards the left side.
    // With drive C at /c, "C:\DOS" gives "/DOS", then "DOS", then /c/DOS.
    auto belowC = [&](std::string rest) {
        while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
        return driveC / rest;
    };
    fs::path p;
    if (arg.size() >= 2 && (arg[0] == 'c' || arg[0] == 'C') && arg[1] == ':') {
        // Without a backslash the path still starts at the root: "C:dos" is the same as "C:\dos".
        p = belowC(arg.substr(2));
    } else if (!arg.empty() && argumentCp1251[0] == '\\') {
        // The original text is tested because arg has had its backslashes replaced, which would
        // make "\dos" look like the host path "/dos".
        p = belowC(arg);
    } else if (!arg.empty() && arg[0] == '/') {
        p = arg;
    } else {
        p = current / arg;
    }
    return rtl::Resolve(p.lexically_normal());
}

void RunBatchFile(const fs::path& batchFile, const fs::path& driveC, const Launcher& launch,
                  std::ostream& notices) {
    // The whole file is read before any command runs, so a relative batchFile is opened before the
    // folder changes, and a program that rewrites the file does not affect this run.
    std::vector<std::string> lines;
    {
        rtl::TextReader in(batchFile);
        while (!in.Eof()) lines.push_back(in.ReadLine());
    }
    rtl::ChDir(driveC);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string shown = rtl::Cp1251ToUtf8(lines[n]);
        auto notice = [&](const std::string& what) {
            notices << "vdboot: line " << n + 1 << ": " << what << ": " << shown << "\n";
        };
        const BootCommand cmd = ParseLine(lines[n]);
        switch (cmd.kind) {
            case CommandKind::Blank:
            case CommandKind::Remark:
                break;
            case CommandKind::ChangeFolder: {
                if (cmd.argument.empty()) break;  // only shows the folder
                const fs::path dir = FolderOf(cmd.argument, rtl::CurrentDir(), driveC);
                // After a failed change the folder stays as it was, and the following lines run
                // there.
                if (::chdir(dir.c_str()) != 0) notice("no such folder, skipped");
                break;
            }
            case CommandKind::Program: {
                // Empty means nothing was started, which covers both a refused name and a stem the
                // launcher does not know. A non-zero code is reported and the run goes on, but an
                // exception from the launcher ends it.
                std::optional<int> rc;
                if (!cmd.stem.empty()) rc = launch(cmd.stem, cmd.args);
                if (!rc) {
                    notice("not a program of this system, skipped");
                } else if (*rc != 0) {
                    notice(cmd.program + " ended with code " + std::to_string(*rc));
                }
                break;
            }
        }
    }
}

fs::path OwnFolder(const fs::path& selfLink, std::string_view argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink(selfLink, ec);
    if (!ec && self.is_absolute()) return self.parent_path();
    if (argv0.find('/') != std::string_view::npos) {
        // weakly_canonical accepts a path whose last parts do not exist, so the file check after
        // it is what rejects a wrong argv[0].
        const fs::path p = fs::weakly_canonical(fs::absolute(fs::path(std::string(argv0))), ec);
        if (!ec && fs::is_regular_file(p, ec)) return p.parent_path();
    }
    throw std::runtime_error(
        "cannot tell the folder of vdboot (no " + selfLink.string() +
        "); start it by its path, e.g. /usr/lib/vd/vdboot, so its programs are found");
}

std::optional<fs::path> ProgramBeside(const fs::path& binDir, const std::string& stem) {
    const fs::path p = binDir / stem;
    std::error_code ec;
    // Refusing "vdboot" keeps a batch file from starting its own runner again without end. The
    // file type is checked too, since a folder can also pass the X_OK test.
    if (stem == "vdboot" || !fs::is_regular_file(p, ec) || ::access(p.c_str(), X_OK) != 0)
        return std::nullopt;
    return p;
}

int RunProgram(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv0 = {program.string()};
    argv0.insert(argv0.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of argv0, so that vector must be complete before this
    // loop and outlive the spawn.
    for (std::string& a : argv0) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno. With no file actions
    // given, the child shares this process's streams and current folder.
    const int err = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) throw rtl::InOutError(program.string(), err, "start");
    int status = 0;
    // A signal handled during the wait interrupts it with EINTR; giving up then would leave the
    // child unreaped.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw rtl::InOutError(program.string(), errno, "wait");
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program killed by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace vd::boot
