// The archive reprocessed: one child process per chromatogram, each in a working folder of
// its own. The run code works in the current folder and keeps its tables, the marking archive
// and the calibration's results there, so runs at the same time must be processes, and each
// starts from the same copy of the site's settings, so that its results do not depend on which
// files ran before it or beside it.
#include "proc/headless/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <thread>

#include "platform/rtl/audit.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "proc/core/config.h"
#include "proc/headless/results.h"

namespace vd::proc {

namespace {

// lstat looks at the name itself, so a symbolic link is not a regular file here, and neither is a
// name that cannot be examined.
bool IsRegular(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Collects paths relative to root, in the order of the listing; ArchiveFiles sorts them
// afterwards.
void ListArchive(const fs::path& root, const fs::path& rel, std::vector<fs::path>& files) {
    const fs::path dir = root / rel;
    for (const std::string& name : rtl::ListFolder(dir, "*.hrm"))
        if (IsRegular(dir / name)) files.push_back(rel / name);
    // IsFolder refuses links, so a link back to a parent folder cannot make the recursion endless.
    for (const std::string& name : rtl::ListFolder(dir, "*.*", false, true))
        if (IsFolder(dir / name)) ListArchive(root, rel / name, files);
}

// A folder that already exists is an error too, so the caller knows it starts empty. Only the
// owner has access.
void MakeFolder(const fs::path& p) {
    if (::mkdir(p.c_str(), 0700) != 0) throw rtl::InOutError(p.string(), errno, "mkdir");
}

// A regular file copied without following a link at either end; its time is kept, as the
// settings it copies may be told apart by their dates.
void CopyRegular(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) throw rtl::InOutError(from.string(), errno, "open");
    // The open descriptor is examined and not the path, so the file checked is the one that is
    // read.
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        throw rtl::InOutError(from.string(), rtl::InOutError::NotRegular, "open");
    }
    // O_EXCL makes an existing target an error instead of overwriting it.
    const int outFd =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (outFd < 0) {
        // Saved first, because close may change errno.
        const int e = errno;
        ::close(in);
        throw rtl::InOutError(to.string(), e, "create");
    }
    char buf[65536];
    int failure = 0;
    const char* failed = nullptr;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = errno;
            failed = "read";
            break;
        }
        if (n == 0) break;
        // write may take only part of the block: after 4096 of 65536 bytes the next call begins at
        // buf + 4096 with 61440 left.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(outFd, buf + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                failure = errno;
                failed = "write";
                break;
            }
            done += w;
        }
        // A failure leaves by the common end below, where both descriptors are closed.
        if (failed) break;
    }
    // Set after the last write, which would change the modification time again.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (!failed && ::futimens(outFd, times) != 0) {
        failure = errno;
        failed = "utime";
    }
    ::close(in);
    // close can be the first to report a failed write; an earlier failure keeps precedence.
    if (::close(outFd) != 0 && !failed) {
        failure = errno;
        failed = "write";
    }
    // Of the three words only "read" begins with r, and it alone concerns the source. A partly
    // written target stays for the caller to remove.
    if (failed)
        throw rtl::InOutError(failed[0] == 'r' ? from.string() : to.string(), failure, failed);
}

// The target must not exist yet. Links and special files are left out, since they are neither
// regular files nor folders.
void CopyTree(const fs::path& from, const fs::path& to) {
    MakeFolder(to);
    for (const std::string& name : rtl::ListFolder(from, "*.*", true, true)) {
        const fs::path p = from / name;
        if (IsRegular(p))
            CopyRegular(p, to / name);
        else if (IsFolder(p))
            CopyTree(p, to / name);
    }
}

// A folder of the site by its name, whatever its case.
std::optional<fs::path> SiteFolder(const fs::path& workDir, const char* name) {
    // The path returned keeps the spelling found on disk, which the copy then takes over.
    for (const std::string& found : rtl::ListFolder(workDir, name, false, true))
        if (IsFolder(workDir / found)) return workDir / found;
    return std::nullopt;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// A file that cannot be opened reads as empty text, which Finish treats as a run without output.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of a run object as it stands inside the list of runs.
std::string IndentedRun(const std::string& json) {
    // Only lines after the first are indented: "{", "x", "}" become "{", "    x", "    }".
    std::string s;
    for (char c : Trimmed(json)) {
        s += c;
        if (c == '\n') s += "    ";
    }
    return s;
}

// A child's file, and its folder: the private site, and what the run printed.
struct Job {
    // The place of the file in files_ and of its result in outcomes_.
    std::size_t Index = 0;
    fs::path Dir;
};

struct Outcome {
    bool Failed = false;
    int Code = ExitOk;
    std::string Result;  // the run's JSON object (indented for the list) or CSV rows
    std::string Error;   // UTF-8
};

// Keeps up to the allowed number of children running. Start forks one, Run waits for any to end,
// Finish reads what it left in its folder, and Record stores the outcome under the file's index.
// The order of the output thus follows files_ and not the order in which children end.
class BatchRun {
public:
    BatchRun(const HeadlessArgs& args, std::ostream& err, const FrameSource& frames)
        : args_(args), err_(err), frames_(frames), tty_(::isatty(STDERR_FILENO) == 1) {}

    int Run(const fs::path& workDir, std::ostream& out);

private:
    [[noreturn]] void Child(const fs::path& workDir, const fs::path& jobDir, const fs::path& file,
                            const std::string& label);
    void Start(const fs::path& workDir, const fs::path& tmp, std::size_t index);
    void Finish(pid_t pid, int status);
    void Record(std::size_t index, Outcome o);
    void Progress();
    // The batch folder as it was given, joined with the relative path and tidied: "./arc" and
    // "a/x.hrm" give "arc/a/x.hrm".
    std::string Label(std::size_t index) const {
        return (args_.Batch / files_[index]).lexically_normal().generic_string();
    }

    const HeadlessArgs& args_;
    std::ostream& err_;
    const FrameSource& frames_;
    const bool tty_;
    fs::path folder_;
    std::vector<fs::path> files_;
    // As long as files_ and in the same order; Record fills each place.
    std::vector<Outcome> outcomes_;
    std::map<pid_t, Job> running_;
    std::size_t processed_ = 0, failed_ = 0;
};

// Runs in the forked process and ends it, so control does not return to the parent's loop.
void BatchRun::Child(const fs::path& workDir, const fs::path& jobDir, const fs::path& file,
                     const std::string& label) {
    int code = ExitInOut;
    // Files rather than pipes: the parent reads only after the child has ended, and a full pipe
    // would block the child before that.
    std::ofstream out(jobDir / "out", std::ios::binary);
    std::ofstream err(jobDir / "err", std::ios::binary);
    try {
        // Made here rather than in the parent: the copies of all the runs go on at once.
        const PrivateSite site(workDir, jobDir / "site");
        // The site's log keeps the changes of the archive's chromatograms, not of the copy.
        if (const rtl::AuditTrail* trail = rtl::CurrentAuditTrail()) {
            rtl::AuditTrail own = *trail;
            own.Unrecorded = jobDir;
            rtl::SetAuditTrail(own);
        }
        HeadlessArgs a;
        a.Files = {file};
        a.Yes = args_.Yes;
        a.Csv = args_.Csv;
        a.Json = !args_.Csv;
        a.FileLabel = label;
        // Pictures of a batch would overwrite one another under the same names; none are made.
        a.Pictures = false;
        ::setenv("VD_DRIVE_C", site.DriveC().c_str(), 1);
        // The environment and the current folder change for this process alone. The chromatogram's
        // path is absolute and stays valid after the move.
        fs::current_path(site.Work());
        code = ProcessFiles(a, out, err, frames_);
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        code = ExitInOut;
    } catch (...) {
        // Nothing may escape, or the child would unwind into its copy of the parent's code.
        code = ExitInOut;
    }
    // Closing writes out what is still buffered, so a full disk shows in the check below and turns
    // the run into a failure.
    out.close();
    err.close();
    if (!out || !err) code = ExitInOut;
    // Leaves without running the exit handlers and static destructors inherited from the parent.
    // The private site is already removed, at the end of the try block.
    std::_Exit(code);
}

void BatchRun::Start(const fs::path& workDir, const fs::path& tmp, std::size_t index) {
    Job job;
    job.Index = index;
    job.Dir = tmp / std::to_string(index);
    try {
        MakeFolder(job.Dir);
    } catch (const rtl::InOutError& e) {
        // A run that cannot start is recorded like one that failed, and the batch goes on.
        Record(index, {true, ExitInOut, {}, e.what()});
        return;
    }
    const std::string label = Label(index);
    const fs::path file = folder_ / files_[index];
    // Written out before the fork, so that the child does not inherit pending text.
    err_.flush();
    const pid_t pid = ::fork();
    if (pid == 0) Child(workDir, job.Dir, file, label);
    if (pid < 0) {
        // Kept for the message, since removing the folder may change errno.
        const int e = errno;
        std::error_code ec;
        fs::remove_all(job.Dir, ec);
        Record(index, {true, ExitInOut, {}, std::string("fork: ") + std::strerror(e)});
        return;
    }
    running_.emplace(pid, std::move(job));
}

void BatchRun::Finish(pid_t pid, int status) {
    auto it = running_.find(pid);
    if (it == running_.end()) return;
    const Job job = std::move(it->second);
    // Frees the place, so that Run can start the next file.
    running_.erase(it);
    Outcome o;
    // Both texts must be read before the job's folder is removed.
    const std::string text = ReadText(job.Dir / "out");
    std::string errors = Trimmed(ReadText(job.Dir / "err"));
    std::error_code ec;
    fs::remove_all(job.Dir, ec);
    // A child that ended by itself gives its own code; one ended by a signal has none and counts
    // as ExitInOut, with the signal's number added to its messages.
    if (WIFEXITED(status)) {
        o.Code = WEXITSTATUS(status);
    } else {
        o.Code = ExitInOut;
        if (WIFSIGNALED(status))
            errors += (errors.empty() ? "" : "\n") + std::string("killed by signal ") +
                      std::to_string(WTERMSIG(status));
    }
    // A successful status with nothing printed counts as a failure, so the list has no empty entry
    // in its place.
    if (o.Code == ExitOk && Trimmed(text).empty()) {
        o.Code = ExitInOut;
        errors += (errors.empty() ? "" : "\n") + std::string("the run gave no results");
    }
    o.Failed = o.Code != ExitOk;
    if (o.Failed) {
        // A run that failed silently still gets a text, such as "exit status 3" for code 3.
        o.Error = errors.empty() ? "exit status " + std::to_string(o.Code) : errors;
    } else if (args_.Csv) {
        // Each child prints its own CSV header; it is cut off here because Run writes one for the
        // whole list.
        const std::size_t header = text.find('\n');
        o.Result = header == std::string::npos ? std::string() : text.substr(header + 1);
    } else {
        o.Result = IndentedRun(text);
    }
    Record(job.Index, std::move(o));
}

void BatchRun::Record(std::size_t index, Outcome o) {
    if (o.Failed) {
        // A failed file also gets a result made from its name and error, so it appears in the list
        // beside the others.
        ++failed_;
        RunResults r;
        r.File = Label(index);
        r.Error = o.Error;
        o.Result = args_.Csv ? CsvRows(r) : RunJson(r, 4);
        std::string oneLine = o.Error;
        // Only the message on err is flattened to one line; the result keeps the line breaks.
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        // On a terminal the return and erase codes clear the progress line first.
        err_ << (tty_ ? "\r\x1b[K" : "") << "vdproc --batch: " << r.File << ": " << oneLine << '\n';
    } else {
        ++processed_;
    }
    outcomes_[index] = std::move(o);
    Progress();
}

void BatchRun::Progress() {
    // Files still running count as left: of 10 with 3 processed and 1 failed, 6 are left.
    const std::size_t left = files_.size() - processed_ - failed_;
    // A terminal shows one line rewritten in place, ended only when nothing is left; elsewhere
    // each report is a line of its own.
    err_ << (tty_ ? "\r\x1b[K" : "") << "vdproc --batch: " << processed_ << " processed, "
         << failed_ << " failed, " << left << " left" << (tty_ && left > 0 ? "" : "\n")
         << std::flush;
}

int BatchRun::Run(const fs::path& workDir, std::ostream& out) {
    // Made absolute because each child moves to another current folder before it opens its file.
    folder_ = fs::absolute(args_.Batch).lexically_normal();
    if (!IsFolder(folder_)) {
        err_ << "vdproc --batch: not a folder: " << args_.Batch.string() << '\n';
        return ExitInOut;
    }
    files_ = ArchiveFiles(folder_);
    outcomes_.assign(files_.size(), {});
    unsigned jobs = args_.Jobs > 0 ? unsigned(args_.Jobs) : std::thread::hardware_concurrency();
    // The number of processors may be reported as 0. No child could then start, and the loop below
    // would turn without end.
    if (jobs == 0) jobs = 1;

    // mkdtemp writes the final name over the X characters, so the string must be modifiable.
    std::string pattern = (fs::temp_directory_path() / "vdbatch-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw rtl::InOutError(pattern, errno, "mkdir");
    const fs::path tmp = pattern;
    std::size_t next = 0;
    // Goes on until every file has been started and every child collected.
    while (next < files_.size() || !running_.empty()) {
        while (next < files_.size() && running_.size() < jobs) Start(workDir, tmp, next++);
        // Every Start of this round may have failed without leaving a child, so there is nothing
        // to wait for.
        if (running_.empty()) continue;
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            // A signal interrupted the wait; no child has been collected yet.
            if (errno == EINTR) continue;
            break;  // no children left to wait for: every one has been counted
        }
        Finish(pid, status);
    }
    std::error_code ec;
    fs::remove_all(tmp, ec);
    // Otherwise Record reports progress; an empty archive has no records and would end in silence.
    if (files_.empty()) Progress();

    int worst = ExitOk;
    std::vector<std::string> results;
    for (const Outcome& o : outcomes_) {
        // The batch ends with the highest code of its files, so one failure is enough to show in
        // the status.
        worst = std::max(worst, o.Code);
        results.push_back(o.Result);
    }
    if (args_.Csv) {
        out << CsvHeader();
        for (const std::string& rows : results) out << rows;
    } else {
        out << RunsJson(results, {{"files", double(files_.size())},
                                  {"processed", double(processed_)},
                                  {"failed", double(failed_)}});
    }
    out.flush();
    return worst;
}

}  // namespace

std::vector<fs::path> ArchiveFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    ListArchive(folder, {}, files);
    // Sorting makes the order of the results independent of the order in which the folders are
    // listed.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.generic_string() < b.generic_string();
    });
    return files;
}

// The folders come first, since CopyRegular does not create them.
PrivateSite::PrivateSite(const fs::path& workDir, const fs::path& under) : root_(under) {
    MakeFolder(root_);
    try {
        MakeFolder(Work());
        MakeFolder(DriveC());
        // Regular files of the top level only; of the subfolders just the two named below are
        // copied, and a missing one is passed over.
        for (const std::string& name : rtl::ListFolder(workDir, "*.*")) {
            if (IsRegular(workDir / name)) CopyRegular(workDir / name, Work() / name);
        }
        for (const char* name : {"space", "doc"}) {
            if (auto found = SiteFolder(workDir, name))
                CopyTree(*found, Work() / found->filename());
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the partial copy is removed
        // here.
        std::error_code ec;
        fs::remove_all(root_, ec);
        throw;
    }
}

PrivateSite::~PrivateSite() {
    // With an error code remove_all reports a failure there and does not throw it out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

int RunBatch(const HeadlessArgs& args, std::ostream& out, std::ostream& err,
             const FrameSource& frames) {
    try {
        const fs::path workDir = rtl::CurrentDir();
        {
            // A folder without the site's settings would fail every file the same way.
            auto st = std::make_unique<ProcState>();
            ReadConfiguration(*st, workDir);
        }
        // The chromatograms are rewritten with their marking: no run of this site may take
        // them at the same time.
        HeadlessUi ui(err, args.Yes, frames);
        // Held until the batch has returned, so the folder stays taken for as long as any child is
        // being waited for.
        const FolderGuard hold(workDir, ui);
        if (!hold) return ExitInOut;
        BatchRun run(args, err, frames);
        return run.Run(workDir, out);
    } catch (const rtl::InOutError& e) {
        err << e.what() << '\n';
        return ExitInOut;
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return ExitInOut;
    }
}

}  // namespace vd::proc
