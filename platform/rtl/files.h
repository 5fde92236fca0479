// Files as the system uses them: CR LF text, 16-bit words, 4096-byte records.
// Every failed operation throws InOutError carrying the file name and the system's error text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vd::rtl {

class AtomicFile;

class InOutError : public std::runtime_error {
public:
    // Codes of failures that have no errno of their own.
    static constexpr int ReadPastEnd = -100;  // a read past the end of a file of words
    static constexpr int BadFormat = -101;    // the content does not fit its format
    static constexpr int NotRegular = -102;   // a FIFO, device or socket where a file belongs
    static constexpr int Recording = -103;    // a chromatogram the acquisition is still writing
    static constexpr int BadName = -104;      // a name leaving its folder, or with a control byte
    InOutError(std::string fileName, int errnoCode, std::string operation = {});
    // The host path as given (bytes); what() shows it in UTF-8, cp1251 names converted.
    // what() is the whole message in Russian (UTF-8), the same in the error box and on the
    // command line: OperationText(), the name, ": ", SystemText().
    const std::string& FileName() const { return file_; }
    int Code() const { return code_; }
    const std::string& Operation() const { return op_; }
    std::string SystemText() const;     // what Code() means, UTF-8
    std::string OperationText() const;  // what was being done, "Чтение файла", UTF-8

private:
    std::string file_;
    int code_;
    std::string op_;
};

// A host name as text for a person (UTF-8): names the program made from its own texts are
// cp1251 bytes on disk and are converted, others are shown as they are.
std::string ShownName(std::string_view name);

// Every reader opens regular files only: a FIFO, device or socket put where a chromatogram,
// script or settings file belongs is refused (NotRegular) instead of hanging the program on
// an endless or blocking read; a folder gives EISDIR.

// ---- CR LF text files -------------------------------------------------------------------
// Lines end in CR LF on writing; on reading LF, CR LF or a final unterminated line are all
// taken. Bytes are kept as they are (cp1251).
class TextReader {
public:
    explicit TextReader(const std::filesystem::path& p);  // throws InOutError when missing
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    bool Eof();
    // Next line without its ending; past the end returns "" (and Eof() is true).
    std::string ReadLine();
    // Next line cut to capacity, the rest of the line skipped. No line is taken longer than
    // 64 KiB, so a file without line ends cannot exhaust memory.
    std::string ReadLine(std::size_t capacity);
    // Next line read as a number (ValInt / ValReal of the whole line; 0 when not a number).
    int64_t ReadInt();
    double ReadReal();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::FILE* f_ = nullptr;
};

class TextWriter {
public:
    enum class Mode { Rewrite, Append };
    explicit TextWriter(const std::filesystem::path& p, Mode m = Mode::Rewrite);
    explicit TextWriter(AtomicFile& temporary);  // writes the replacement's temporary file
    ~TextWriter();  // closes; errors on close in the destructor are swallowed, call Close()
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void Write(std::string_view s);      // no line ending
    void WriteLine(std::string_view s);  // s + CR LF
    void Close();                        // flushes and closes, throws on failure
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::FILE* f_ = nullptr;
};

// Whole-file helpers.
std::vector<std::string> ReadLines(const std::filesystem::path& p);
void WriteLines(const std::filesystem::path& p, const std::vector<std::string>& lines);
std::string ReadAll(const std::filesystem::path& p);
void WriteAll(const std::filesystem::path& p, std::string_view bytes);

// ---- files of 16-bit little-endian words ------------------------------------------------
class WordFile {
public:
    // Create marks the file as being written while it is open (IsBeingWritten, lock.h).
    enum class Mode { Read, ReadWrite, Create };
    WordFile(const std::filesystem::path& p, Mode m);
    explicit WordFile(AtomicFile& temporary);  // the replacement's temporary, read and write
    ~WordFile();
    WordFile(const WordFile&) = delete;
    WordFile& operator=(const WordFile&) = delete;

    int64_t SizeWords();  // a trailing odd byte is not a word
    void Seek(int64_t word);
    int64_t Position() const { return pos_; }
    int16_t Read();  // throws InOutError at the end
    void Read(int16_t* dst, std::size_t n);
    void Write(int16_t w);
    void Write(const int16_t* src, std::size_t n);
    void Truncate();         // cut the file at the current position
    void Append(int16_t w);  // at the end, whatever the position
    void Close();

private:
    std::filesystem::path path_;
    std::FILE* f_ = nullptr;
    int64_t pos_ = 0;
};

// Files of 4096-byte records (2048 words): the last record is read as far as it goes.
class RecordFile {
public:
    static constexpr std::size_t RecordBytes = 4096;
    explicit RecordFile(const std::filesystem::path& p);  // read only
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    // Reads the next record into buf (4096 bytes); returns the bytes read, 0 at the end.
    std::size_t ReadRecord(unsigned char* buf);
    int64_t SizeBytes();
    // Exactly n bytes at a byte offset, leaving the position of ReadRecord as it is; a file
    // ending before them throws ReadPastEnd.
    void ReadAt(int64_t offset, unsigned char* buf, std::size_t n);

private:
    std::filesystem::path path_;
    std::FILE* f_ = nullptr;
};

// ---- modification time and atomic replacement --------------------------------------------
std::filesystem::file_time_type GetFileTime(const std::filesystem::path& p);
void SetFileTime(const std::filesystem::path& p, std::filesystem::file_time_type t);
// Keeps a file's modification time across a rewrite: taken at construction, set back by
// Restore() (or the destructor when Restore was not called and the file exists).
class KeepFileTime {
public:
    explicit KeepFileTime(const std::filesystem::path& p);
    ~KeepFileTime();
    void Restore();

private:
    std::filesystem::path path_;
    std::filesystem::file_time_type t_;
    bool done_ = false;
};

// Replaces a file as a whole: the new content goes into a temporary file created exclusively
// (never an existing name, never through a link) in the target's folder under TempPrefix,
// is flushed to disk, and is renamed over the target on Commit(), so there is never a moment
// without either the old or the new file. Without Commit the temporary file is removed.
// The target is respected: a target that is a link is rewritten at the file it points to
// (the link stays a link); the replacement gets the old file's mode and, where permitted,
// its owner and group; a read-only target (no write permission) is refused with EACCES
// before anything is written, as is anything but a regular file (NotRegular).
// With a backup the old file is kept as name + ".bak" (".bak" replacing the extension).
//
// Each writer says what the file is worth. Durability::Flush is for what only the user can
// make again (chromatograms, calibrations, methods, settings, the archive): the content and
// the rename reach the disk before Commit returns. Durability::Derived is for what every run
// writes anew from those (tables, pictures, stt.dat, grad.dat): still replaced by a rename,
// so a reader or a killed program sees the old file or the new one and never half of one,
// but nobody waits for the disk; after a power loss such a file may be the old one, and the
// next run writes it again.
enum class Durability { Flush, Derived };

class AtomicFile {
public:
    enum class Backup { None, AddBak, ReplaceExtension };
    static constexpr std::string_view TempPrefix = ".vdtmp-";
    AtomicFile(const std::filesystem::path& target, Durability durability,
               Backup backup = Backup::None);
    // Older form, always flushed: a temporary's name is no longer taken from the caller, since
    // a fixed name may be a user's file or a link; the name given is ignored.
    AtomicFile(const std::filesystem::path& target, bool keepBak, std::string_view ignoredName = {},
               bool bakReplacesExtension = false);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    const std::filesystem::path& TempPath() const { return temp_; }
    // The file that Commit replaces: the target with its links followed.
    const std::filesystem::path& Target() const { return target_; }
    int Descriptor() const { return fd_; }  // the open temporary file (read and write)
    // What the replacement changes, for the audit trail (rtl/audit.h), which records every
    // committed Durability::Flush replacement; without it the change is UnnamedChange.
    void SetChangeKind(std::string_view kind) { kind_ = kind; }
    // Renames the temporary file over the target; with Durability::Flush after an fsync of
    // it, and the folder synced after the rename.
    void Commit();

private:
    std::filesystem::path target_, temp_;
    Durability durability_;
    Backup backup_;
    std::string kind_;
    int fd_ = -1;
    bool done_ = false;
};
// Puts the first `bytes` bytes of `source` at the start of the open file `toFd` without
// passing them through the program: the file system's shared blocks where it has them (a
// reflink, then cut to length), else a copy inside the kernel, else (another file system, an
// old kernel) a plain read and write. A source shorter than `bytes` throws (ReadPastEnd).
void CopyFileStart(const std::filesystem::path& source, int toFd, int64_t bytes,
                   const std::filesystem::path& toName);
// Makes a rename into `dir` durable. A folder that cannot be opened is passed over: the file
// itself is on disk by then, and a save is not worth failing for its name alone.
void SyncFolder(const std::filesystem::path& dir);
// Temporaries of replacements left in `dir` by a run that was killed: files named with
// TempPrefix that were last written before `startedAt` and that no live replacement holds.
// Removes them and returns how many; a folder that cannot be read is left alone.
int RemoveLeftoverTemporaries(const std::filesystem::path& dir,
                              std::filesystem::file_time_type startedAt);
bool IsTemporaryName(std::string_view name);
// Text shortcut: whole content replaced atomically.
void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           Durability durability, bool keepBak = false,
                           std::string_view changeKind = {});

// ---- file dates -------------------------------------------------------------------------
std::string DateDDMMYYYY(std::filesystem::file_time_type t);  // "05.03.2003"
std::string DateDDMMYYYY(std::time_t t);
std::string ShortDate(std::filesystem::file_time_type t);  // system short date: "05.03.03"
std::string ShortDate(std::time_t t);
std::time_t ToTimeT(std::filesystem::file_time_type t);

}  // namespace vd::rtl
