// Host paths: names looked up and masks matched without regard to case, as on the original
// file system; the folder that stands for drive C:.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd::rtl {

namespace fs = std::filesystem;

// The system keeps every name in cp1251; the host names its files in UTF-8. These two are
// the only crossing between them, so a name typed or read from a settings file reaches the
// same file the listings showed.
fs::path HostPathOf(std::string_view cp1251);
// The cp1251 name of a host name or path. A host name with a character cp1251 lacks has no
// such name: Cp1251NameOf throws InOutError (EILSEQ) and TryCp1251NameOf gives nothing,
// rather than turn it into a '?' that could name some other file.
std::string Cp1251NameOf(const fs::path& host);
std::optional<std::string> TryCp1251NameOf(const fs::path& host);

// Names typed by the user and names read from settings files pass the same checks.
// A name of one entry inside a folder (cp1251): not empty, not "." and holding no "/", "\",
// "..", NUL or other control byte, so that it cannot name anything outside the folder it is
// used in, nor break the line of a list or table that shows it.
bool IsPlainName(std::string_view name);
// A path line (a folder the user chose, kept in a settings file): no NUL or other control
// byte, which would cut the path short or split its line.
bool IsCleanPath(std::string_view path);
// folder / name for a name read from a settings file; InOutError (BadName) naming what was
// read when the name is not plain. Found without regard to case, as Resolve.
fs::path EntryOf(const fs::path& folder, std::string_view cp1251Name);

// Finds an existing path whose components match p's without regard to case (exact path
// first). Returns nothing when some component is missing.
std::optional<fs::path> FindPath(const fs::path& p);
// The path to use for p: the existing one found without case, or p itself (to create it).
// When only the last component is missing, the found folder plus the given name.
fs::path Resolve(const fs::path& p);
bool Exists(const fs::path& p);  // Resolve-aware

// Mask match as the original on cp1251 name and mask: '*' any run, '?' one character,
// case-insensitive (Latin and Cyrillic), "*.*" matches every name, also one without a point.
bool MatchMask(std::string_view name, std::string_view mask);
// Host names (not paths) in a folder whose cp1251 names match a cp1251 mask, sorted without
// regard to case. A name cp1251 cannot spell is left out: the system could not name it;
// so are the temporaries of replacements (AtomicFile::TempPrefix).
std::vector<std::string> ListFolder(const fs::path& dir, std::string_view mask = "*.*",
                                    bool files = true, bool folders = false);

// Joining the original's "\" paths: "c:\vddoc" style text becomes a host path below drive C:,
// other text has "\" turned into "/"; the text is cp1251.
fs::path HostPath(std::string_view dosPath);

// Drive C: is a folder: VD_DRIVE_C, default ~/.local/share/vedalit/c (created when missing).
fs::path DriveC();
fs::path VdDocDir();      // c:\vddoc
fs::path BufAdrPath();    // C:\bufadr
fs::path AutoexecPath();  // c:\autoexec.bat

// Changes the current folder; throws InOutError when it cannot.
void ChDir(const fs::path& p);
fs::path CurrentDir();
// Makes the given (working) folder current again when the command that changed folders ends.
class DirGuard {
public:
    explicit DirGuard(fs::path back = CurrentDir()) : back_(std::move(back)) {}
    ~DirGuard();
    DirGuard(const DirGuard&) = delete;
    DirGuard& operator=(const DirGuard&) = delete;

private:
    fs::path back_;
};

// Path cuts of the original on "/" (and "\") without case: the folder part, the name part.
std::string FolderOf(std::string_view path);  // up to and without the last separator
std::string NameOf(std::string_view path);

}  // namespace vd::rtl
