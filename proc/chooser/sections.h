// Sections (folders of chromatograms) and the chromatogram files in them, as the chooser
// manages them: creating, deleting, renaming and moving, and the texts of its questions.
// Every name here is one entry of a folder; a name that would reach outside it is refused.
// Names are cp1251, as the lists show them and the user types them; on disk they are UTF-8.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd::proc {

namespace fs = std::filesystem;

// A name the user typed (a new section, a file's new name) or a list entry taken as a name
// inside the current section: rtl::IsPlainName, the check names from settings files pass too.
bool IsPlainName(std::string_view name);
// The notice for a name that IsPlainName refuses (cp1251).
std::string BadNameText(std::string_view name);

// " файл ?", " файла ?" or " файлов ?" for a count of k files, and the whole question
// "Удалить <k><suffix>" (cp1251).
std::string FileCountSuffix(int k);
std::string DeleteFilesQuestion(int k);
std::string DeleteSectionQuestion(std::string_view sectionName);
std::string SectionExistsText(std::string_view name);
std::string FileExistsText(std::string_view name);
// A chromatogram the acquisition program is still recording (it keeps the file open marked
// as being written) is refused: processing would rewrite a file that is still growing.
bool BeingRecorded(const fs::path& file);
std::string BeingRecordedText(std::string_view name);
// The question before a moved file takes the name with "n".
std::string MoveRenameQuestion(std::string_view name, std::string_view newName);

// The folder of `dir` that holds the entry `name` (case aside), when there is one.
std::optional<fs::path> FindEntry(const fs::path& dir, std::string_view name);

// Creates the section `name` inside `dataDir`. False, and nothing made, when a folder of that
// name is already there. Throws rtl::InOutError when the name is not plain or the folder
// cannot be made.
bool CreateSection(const fs::path& dataDir, std::string_view name);

// Erases the ordinary files of the section `name` inside `dataDir`, then removes the folder.
// Hidden files (a leading ".") and sub-folders are left, and then the folder cannot be
// removed: InOutError, with the files erased before staying erased. A name that is not plain,
// a missing section and a section that is a link all throw before anything is erased.
void DeleteSection(const fs::path& dataDir, std::string_view name);

// Erases the named files of `dataDir`; stops with InOutError at the first that fails.
void DeleteFiles(const fs::path& dataDir, const std::vector<std::string>& names);

// Renames `oldName` to `newName` within `dataDir`. False, and nothing changed, when an entry
// named `newName` (case aside) is there. Throws InOutError for names that are not plain or a
// failed rename.
bool RenameFile(const fs::path& dataDir, std::string_view oldName, std::string_view newName);

// The name a moved file takes when its own is taken in the destination: "n" put before the
// first "." (at the end when there is none). "H3a.hrm" becomes "H3an.hrm".
std::string NameWithN(std::string_view name);

// Where a file named `name` goes in `destination`: its own name, or NameWithN when that is
// taken (case aside); `clash` tells which.
std::string MoveTargetName(const fs::path& destination, std::string_view name, bool& clash);

// Moves `name` from `dataDir` to `destination` / `newName` by a rename of the file system.
// Never replaces a file: a taken target, another file system or a missing file throw
// InOutError and leave the file where it is.
void MoveFile(const fs::path& dataDir, std::string_view name, const fs::path& destination,
              std::string_view newName);

// Where the folder list goes for choosing a destination: `dataDir` up to and including the
// first "data" (else "DATA"). Nothing when neither occurs or that prefix is no folder; the
// window then goes to the drive's root.
std::optional<fs::path> MoveBrowseFolder(std::string_view dataDir);

}  // namespace vd::proc
