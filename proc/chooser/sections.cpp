// Sections and chromatogram files: the chooser's folder operations.
#include "sections.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "formats/change_kinds.h"
#include "platform/rtl/lock.h"
#include "platform/rtl/rtl.h"

namespace vd::proc {

using rtl::W;

namespace {

// Runs before a name is used to build a path that gets changed. Joining an absolute name with `/`
// would drop `dir` altogether, and ".." would climb out of it.
void RequirePlain(const fs::path& dir, std::string_view name) {
    if (!IsPlainName(name)) throw rtl::InOutError((dir / rtl::HostPathOf(name)).string(), EINVAL, "name");
}

bool EntryExists(const fs::path& p) {
    // lstat looks at the entry itself, so a link whose target is gone still counts as a taken
    // name.
    struct stat s {};
    return ::lstat(p.c_str(), &s) == 0;
}

// Erasing, renaming and moving chromatograms change the results too: the log of changes
// records the content that leaves a name and that arrives at one. Empty without a log.
std::string HashBeforeChange(const fs::path& p) {
    struct stat s {};
    // Must run before the unlink or rename, because afterwards the content can no longer be read
    // under this name. Links and folders give an empty hash, which the callers take as "write no
    // record".
    if (!rtl::CurrentAuditTrail() || ::lstat(p.c_str(), &s) != 0 || !S_ISREG(s.st_mode))
        return {};
    return rtl::Sha256OfFile(p);
}

void RecordMove(const fs::path& from, const fs::path& to, const std::string& hash) {
    if (hash.empty()) return;
    // One record for each name, so that either can be followed alone. Renaming H2a.hrm to H9a.hrm
    // logs H2a.hrm going from the hash to no file, and H9a.hrm going from no file to the same
    // hash.
    rtl::RecordChange(from, formats::ChangeKind::Moved, hash, rtl::NoFileHash);
    rtl::RecordChange(to, formats::ChangeKind::Moved, rtl::NoFileHash, hash);
}

void Erase(const fs::path& p) {
    const std::string hash = HashBeforeChange(p);
    // The record comes after the unlink has succeeded, so a failed erase leaves no entry in the
    // log. For a link, unlink removes the link and leaves its target.
    if (::unlink(p.c_str()) != 0) throw rtl::InOutError(p.string(), errno, "erase");
    if (!hash.empty()) rtl::RecordChange(p, formats::ChangeKind::Removed, hash, rtl::NoFileHash);
}

// A rename that never replaces what is at the target: where the file system cannot refuse
// a replacement itself, the target is looked at first.
void RenameNoReplace(const fs::path& from, const fs::path& to) {
    const std::string hash = HashBeforeChange(from);
#ifdef RENAME_NOREPLACE
    // The kernel tests the target and renames in one step; an entry already there comes back as
    // EEXIST and is thrown below.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        RecordMove(from, to, hash);
        return;
    }
    // EINVAL (the file system does not know the flag) and ENOSYS (the kernel does not know the
    // call) lead on to the plain rename. Other errors, such as EXDEV for a target on another file
    // system, end here with the file still in place.
    if (errno != EINVAL && errno != ENOSYS) throw rtl::InOutError(from.string(), errno, "rename");
#endif
    if (EntryExists(to)) throw rtl::InOutError(to.string(), EEXIST, "rename");
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw rtl::InOutError(from.string(), errno, "rename");
    RecordMove(from, to, hash);
}

// The existing file of dir named name (case aside); InOutError when there is none.
fs::path ExistingFile(const fs::path& dir, std::string_view name) {
    RequirePlain(dir, name);
    const auto found = FindEntry(dir, name);
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder passes as an entry that can be
    // erased or renamed, while a real folder is refused.
    if (!found || fs::is_directory(fs::symlink_status(*found, ec)))
        throw rtl::InOutError((dir / rtl::HostPathOf(name)).string(), ENOENT, "open");
    // The path has the spelling found on disk, so "h3A.HRM" gives the existing H3a.hrm.
    return *found;
}

}  // namespace

bool IsPlainName(std::string_view name) {
    return rtl::IsPlainName(name);
}

std::string BadNameText(std::string_view name) {
    return W("Недопустимое имя ") + std::string(name) +
           W(": имя не должно содержать \"/\", \"\\\" и \"..\".");
}

std::string FileCountSuffix(int k) {
    // The singular goes with 1 and 21, the second form with 2 to 4 and 22 to 24. Other counts, 11
    // to 14 and 31 among them, take the default.
    switch (k) {
        case 1:
        case 21:
            return W(" файл ?");
        case 2:
        case 3:
        case 4:
        case 22:
        case 23:
        case 24:
            return W(" файла ?");
        default:
            return W(" файлов ?");
    }
}

std::string DeleteFilesQuestion(int k) {
    return W("Удалить ") + std::to_string(k) + FileCountSuffix(k);
}

std::string DeleteSectionQuestion(std::string_view sectionName) {
    return W("Удалить раздел ") + std::string(sectionName) + W(" и все его содержимое ?");
}

std::string SectionExistsText(std::string_view name) {
    return W("Раздел ") + std::string(name) + W(" уже есть.");
}

std::string FileExistsText(std::string_view name) {
    return W("Файл ") + std::string(name) + W(" уже есть.");
}

bool BeingRecorded(const fs::path& file) {
    return rtl::IsBeingWritten(file);
}

std::string BeingRecordedText(std::string_view name) {
    return W("Файл ") + std::string(name) + W(" еще записывается.");
}

std::string MoveRenameQuestion(std::string_view name, std::string_view newName) {
    return W("Файл ") + std::string(name) + W(" уже есть. Переменовать в ") + std::string(newName) +
           " ?";
}

std::optional<fs::path> FindEntry(const fs::path& dir, std::string_view name) {
    // A bad name is reported here as "not found"; callers that must tell the two apart call
    // RequirePlain first.
    if (!IsPlainName(name)) return std::nullopt;
    const fs::path exact = dir / rtl::HostPathOf(name);
    // The exact spelling wins where the disk holds several names that differ only in case; the
    // search without regard to case comes second.
    if (EntryExists(exact)) return exact;
    const auto found = rtl::FindPath(exact);
    if (found && EntryExists(*found)) return found;
    return std::nullopt;
}

bool CreateSection(const fs::path& dataDir, std::string_view name) {
    RequirePlain(dataDir, name);
    std::error_code ec;
    const auto found = FindEntry(dataDir, name);
    // is_directory follows links, so a link to a folder counts as an existing section. A file of
    // exactly this name goes on to mkdir, which fails with EEXIST and throws.
    if (found && fs::is_directory(*found, ec)) return false;
    const fs::path dir = dataDir / rtl::HostPathOf(name);
    if (::mkdir(dir.c_str(), 0777) != 0) throw rtl::InOutError(dir.string(), errno, "mkdir");
    return true;
}

void DeleteSection(const fs::path& dataDir, std::string_view name) {
    RequirePlain(dataDir, name);
    const auto found = FindEntry(dataDir, name);
    const fs::path shown = dataDir / rtl::HostPathOf(name);
    if (!found) throw rtl::InOutError(shown.string(), ENOENT, "rmdir");
    std::error_code ec;
    const auto status = fs::symlink_status(*found, ec);
    // Through a link the erasing would reach files that are not this section's.
    if (fs::is_symlink(status)) throw rtl::InOutError(shown.string(), ENOTDIR, "rmdir");
    if (!fs::is_directory(status)) throw rtl::InOutError(shown.string(), ENOTDIR, "rmdir");
    for (const std::string& file : rtl::ListFolder(*found, "*.*", true, false)) {
        if (file.empty() || file[0] == '.') continue;
        const fs::path p = *found / file;
        Erase(p);
    }
    // rmdir removes only an empty folder, so it also serves as the check that nothing was skipped
    // above.
    if (::rmdir(found->c_str()) != 0) throw rtl::InOutError(found->string(), errno, "rmdir");
}

void DeleteFiles(const fs::path& dataDir, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Each name is looked up just before its own erasing, not all in advance. With H4a.hrm,
        // gone.hrm and H2a.hrm, the first is erased, the second throws and the third stays. A name
        // listed twice throws at its second turn.
        const fs::path p = ExistingFile(dataDir, name);
        Erase(p);
    }
}

bool RenameFile(const fs::path& dataDir, std::string_view oldName, std::string_view newName) {
    RequirePlain(dataDir, newName);
    // Case is ignored, so a new name that differs from the old one only in case finds the file
    // itself and gives false. A taken new name also gives false before the old name is looked up.
    if (FindEntry(dataDir, newName)) return false;
    const fs::path from = ExistingFile(dataDir, oldName);
    RenameNoReplace(from, dataDir / rtl::HostPathOf(newName));
    return true;
}

std::string NameWithN(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::string(name) + "n";
    // For "a.b.hrm" the first dot is at 1, so "a", "n" and ".b.hrm" join to "an.b.hrm".
    return std::string(name.substr(0, dot)) + "n" + std::string(name.substr(dot));
}

std::string MoveTargetName(const fs::path& destination, std::string_view name, bool& clash) {
    clash = FindEntry(destination, name).has_value();
    // The name with "n" is not looked up here; if it is taken too, MoveFile throws EEXIST.
    return clash ? NameWithN(name) : std::string(name);
}

void MoveFile(const fs::path& dataDir, std::string_view name, const fs::path& destination,
              std::string_view newName) {
    RequirePlain(destination, newName);
    const fs::path from = ExistingFile(dataDir, name);
    const fs::path to = destination / rtl::HostPathOf(newName);
    // Catches a name that differs only in case, which the rename itself would accept on a
    // case-sensitive file system.
    if (FindEntry(destination, newName)) throw rtl::InOutError(to.string(), EEXIST, "rename");
    RenameNoReplace(from, to);
}

std::optional<fs::path> MoveBrowseFolder(std::string_view dataDir) {
    std::size_t at = dataDir.find("data");
    if (at == std::string_view::npos) at = dataDir.find("DATA");
    if (at == std::string_view::npos) return std::nullopt;
    // The 4 is the length of "data". In "/prog/data/oil" the word starts at 6, so the first 10
    // characters give "/prog/data". "/lab/database/x" is cut to "/lab/data", which has to be a
    // real folder to count.
    const fs::path p = rtl::HostPathOf(dataDir.substr(0, at + 4));
    std::error_code ec;
    if (!fs::is_directory(p, ec)) return std::nullopt;
    return p;
}

}  // namespace vd::proc
