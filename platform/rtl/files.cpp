#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "codepage.h"
#include "lock.h"
#include "numtext.h"

namespace vd::rtl {
namespace fs = std::filesystem;

namespace {

// A line longer than this is cut on reading and its rest skipped, so a garbage file without
// line ends cannot exhaust memory.
constexpr std::size_t kMaxLine = 64 * 1024;

std::string ErrorText(int code) {
    if (code == InOutError::ReadPastEnd) return "Read beyond end of file";
    if (code == InOutError::BadFormat) return "Invalid file format";
    char buf[256];
    // strerror_r of glibc (GNU form) returns the text, not always in buf.
    const char* t = strerror_r(code, buf, sizeof buf);
    return t ? std::string(t) : std::string("I/O error ") + std::to_string(code);
}

std::FILE* Open(const fs::path& p, const char* mode, const char* op) {
    std::FILE* f = std::fopen(p.c_str(), mode);
    if (!f) throw InOutError(p.string(), errno, op);
    return f;
}

int ErrnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

}  // namespace

namespace {
bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int extra = b < 0x80             ? 0
                          : (b & 0xE0) == 0xC0 ? 1
                          : (b & 0xF0) == 0xE0 ? 2
                          : (b & 0xF8) == 0xF0 ? 3
                                               : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Names the program made from its own texts are cp1251 bytes on disk; the message is shown as
// UTF-8, so such a name is converted for it (FileName() keeps the bytes).
std::string ShownName(const std::string& name) {
    return IsUtf8(name) ? name : Cp1251ToUtf8(name);
}
}  // namespace

InOutError::InOutError(std::string fileName, int errnoCode, std::string operation)
    : std::runtime_error(ShownName(fileName) + ": " + ErrorText(errnoCode)),
      file_(std::move(fileName)),
      code_(errnoCode),
      op_(std::move(operation)) {}

std::string InOutError::SystemText() const {
    return ErrorText(code_);
}

// ---- TextReader ---------------------------------------------------------------------------

TextReader::TextReader(const fs::path& p) : path_(p) {
    f_ = Open(p, "rb", "open");
    struct stat st {};
    if (::fstat(fileno(f_), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f_);
        f_ = nullptr;
        throw InOutError(p.string(), EISDIR, "open");
    }
}

TextReader::~TextReader() {
    if (f_) std::fclose(f_);
}

bool TextReader::Eof() {
    const int c = getc_unlocked(f_);
    if (c == EOF) {
        if (std::ferror(f_)) throw InOutError(path_.string(), ErrnoOr(EIO), "read");
        return true;
    }
    std::ungetc(c, f_);
    return false;
}

std::string TextReader::ReadLine() {
    return ReadLine(kMaxLine);
}

std::string TextReader::ReadLine(std::size_t capacity) {
    capacity = std::min(capacity, kMaxLine);
    std::string line;
    bool pendingCr = false;  // a CR is part of the line unless an LF follows it
    for (;;) {
        const int c = getc_unlocked(f_);
        if (c == EOF) {
            if (std::ferror(f_)) throw InOutError(path_.string(), ErrnoOr(EIO), "read");
            break;
        }
        if (c == '\n') break;
        if (pendingCr && line.size() < capacity) line += '\r';
        pendingCr = c == '\r';
        if (!pendingCr && line.size() < capacity) line += static_cast<char>(c);
    }
    return line;
}

int64_t TextReader::ReadInt() {
    return ValInt(ReadLine());
}
double TextReader::ReadReal() {
    return ValReal(ReadLine());
}

// ---- TextWriter ---------------------------------------------------------------------------

TextWriter::TextWriter(const fs::path& p, Mode m) : path_(p) {
    f_ = Open(p, m == Mode::Append ? "ab" : "wb", "open");
}

TextWriter::~TextWriter() {
    if (f_) std::fclose(f_);
}

void TextWriter::Write(std::string_view s) {
    if (!f_) throw InOutError(path_.string(), EBADF, "write");
    if (!s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size())
        throw InOutError(path_.string(), ErrnoOr(EIO), "write");
}

void TextWriter::WriteLine(std::string_view s) {
    Write(s);
    Write("\r\n");
}

void TextWriter::Close() {
    if (!f_) return;
    std::FILE* f = f_;
    f_ = nullptr;
    const bool bad = std::fflush(f) != 0 || std::ferror(f);
    const int err = errno;
    if (std::fclose(f) != 0 || bad) throw InOutError(path_.string(), err ? err : EIO, "close");
}

std::vector<std::string> ReadLines(const fs::path& p) {
    TextReader r(p);
    std::vector<std::string> lines;
    while (!r.Eof()) lines.push_back(r.ReadLine());
    return lines;
}

void WriteLines(const fs::path& p, const std::vector<std::string>& lines) {
    TextWriter w(p);
    for (const auto& l : lines) w.WriteLine(l);
    w.Close();
}

std::string ReadAll(const fs::path& p) {
    std::FILE* f = Open(p, "rb", "open");
    std::string out;
    char buf[65536];
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        out.append(buf, n);
        if (n < sizeof buf) break;
    }
    const bool bad = std::ferror(f);
    const int err = errno;
    std::fclose(f);
    if (bad) throw InOutError(p.string(), err ? err : EIO, "read");
    return out;
}

void WriteAll(const fs::path& p, std::string_view bytes) {
    TextWriter w(p);
    w.Write(bytes);
    w.Close();
}

// ---- WordFile -----------------------------------------------------------------------------
// Positioned reads and writes on the descriptor keep reading and writing free to alternate.

WordFile::WordFile(const fs::path& p, Mode m) : path_(p) {
    const char* mode = m == Mode::Read ? "rb" : m == Mode::ReadWrite ? "r+b" : "w+b";
    f_ = Open(p, mode, "open");
    // A file being made is marked while it is open, so that no reader takes a recording in
    // progress for a finished one.
    if (m == Mode::Create) MarkBeingWritten(fileno(f_));
}

WordFile::~WordFile() {
    if (f_) std::fclose(f_);
}

namespace {
int Fd(std::FILE* f, const fs::path& p) {
    if (!f) throw InOutError(p.string(), EBADF, "access");
    return fileno(f);
}
}  // namespace

int64_t WordFile::SizeWords() {
    struct stat st {};
    if (::fstat(Fd(f_, path_), &st) != 0) throw InOutError(path_.string(), errno, "size");
    return static_cast<int64_t>(st.st_size) / 2;
}

void WordFile::Seek(int64_t word) {
    if (word < 0) throw InOutError(path_.string(), EINVAL, "seek");
    pos_ = word;
}

int16_t WordFile::Read() {
    int16_t w = 0;
    Read(&w, 1);
    return w;
}

void WordFile::Read(int16_t* dst, std::size_t n) {
    const int fd = Fd(f_, path_);
    std::vector<unsigned char> buf(n * 2);
    std::size_t got = 0;
    while (got < buf.size()) {
        const ssize_t r = ::pread(fd, buf.data() + got, buf.size() - got,
                                  static_cast<off_t>(pos_ * 2 + static_cast<int64_t>(got)));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw InOutError(path_.string(), errno, "read");
        }
        if (r == 0) throw InOutError(path_.string(), InOutError::ReadPastEnd, "read");
        got += static_cast<std::size_t>(r);
    }
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = static_cast<int16_t>(buf[2 * i] | (buf[2 * i + 1] << 8));
    pos_ += static_cast<int64_t>(n);
}

void WordFile::Write(int16_t w) {
    Write(&w, 1);
}

void WordFile::Write(const int16_t* src, std::size_t n) {
    const int fd = Fd(f_, path_);
    std::vector<unsigned char> buf(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        const auto u = static_cast<uint16_t>(src[i]);
        buf[2 * i] = static_cast<unsigned char>(u & 0xFF);
        buf[2 * i + 1] = static_cast<unsigned char>(u >> 8);
    }
    std::size_t put = 0;
    while (put < buf.size()) {
        const ssize_t r = ::pwrite(fd, buf.data() + put, buf.size() - put,
                                   static_cast<off_t>(pos_ * 2 + static_cast<int64_t>(put)));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw InOutError(path_.string(), errno, "write");
        }
        put += static_cast<std::size_t>(r);
    }
    pos_ += static_cast<int64_t>(n);
}

void WordFile::Truncate() {
    if (::ftruncate(Fd(f_, path_), static_cast<off_t>(pos_ * 2)) != 0)
        throw InOutError(path_.string(), errno, "truncate");
}

void WordFile::Append(int16_t w) {
    // A stray odd byte at the end is not a word; the new word takes its place so that the
    // file stays made of whole words.
    pos_ = SizeWords();
    Write(w);
}

void WordFile::Close() {
    if (!f_) return;
    std::FILE* f = f_;
    f_ = nullptr;
    if (std::fclose(f) != 0) throw InOutError(path_.string(), errno, "close");
}

// ---- RecordFile ---------------------------------------------------------------------------

RecordFile::RecordFile(const fs::path& p) : path_(p) {
    f_ = Open(p, "rb", "open");
}

RecordFile::~RecordFile() {
    if (f_) std::fclose(f_);
}

std::size_t RecordFile::ReadRecord(unsigned char* buf) {
    const std::size_t n = std::fread(buf, 1, RecordBytes, f_);
    if (n < RecordBytes && std::ferror(f_)) throw InOutError(path_.string(), ErrnoOr(EIO), "read");
    return n;
}

// ---- times --------------------------------------------------------------------------------

fs::file_time_type GetFileTime(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) throw InOutError(p.string(), ec.value(), "get time");
    return t;
}

void SetFileTime(const fs::path& p, fs::file_time_type t) {
    std::error_code ec;
    fs::last_write_time(p, t, ec);
    if (ec) throw InOutError(p.string(), ec.value(), "set time");
}

KeepFileTime::KeepFileTime(const fs::path& p) : path_(p), t_(GetFileTime(p)) {}

KeepFileTime::~KeepFileTime() {
    if (done_) return;
    std::error_code ec;
    if (fs::exists(path_, ec)) fs::last_write_time(path_, t_, ec);
}

void KeepFileTime::Restore() {
    done_ = true;
    SetFileTime(path_, t_);
}

// ---- AtomicFile ---------------------------------------------------------------------------

namespace {

fs::path FolderOfTarget(const fs::path& target) {
    fs::path dir = target.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

void SyncFile(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw InOutError(p.string(), errno, "sync");
    const int r = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (r != 0) throw InOutError(p.string(), err, "sync");
}

void SyncFolder(const fs::path& dir) {
    // Makes the rename itself durable; a folder that cannot be opened is not worth failing
    // the save for once the data file is on disk.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

fs::path BakPath(const fs::path& target, bool replaceExtension) {
    if (replaceExtension) {
        fs::path b = target;
        b.replace_extension(".bak");
        return b;
    }
    fs::path b = target;
    b += ".bak";
    return b;
}

}  // namespace

AtomicFile::AtomicFile(const fs::path& target, bool keepBak, std::string_view tempName)
    : AtomicFile(target, keepBak, tempName, false) {}

AtomicFile::AtomicFile(const fs::path& target, bool keepBak, std::string_view tempName,
                       bool bakReplacesExtension)
    : target_(target), keepBak_(keepBak), bakReplacesExtension_(bakReplacesExtension) {
    const fs::path dir = FolderOfTarget(target);
    if (!tempName.empty()) {
        temp_ = dir / fs::path(std::string(tempName));
        return;
    }
    // Not mkstemp: its 0600 mode would pass to the target on the rename; a plain create
    // gives the permissions any new file of the user gets.
    std::random_device rd;
    std::mt19937_64 rng((static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                        static_cast<uint64_t>(::getpid()));
    for (int attempt = 0;; ++attempt) {
        const std::string name =
            "." + target.filename().string() + "." + std::to_string(rng() % 1000000000);
        const fs::path p = dir / name;
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temp_ = p;
            return;
        }
        if (errno != EEXIST || attempt >= 100) throw InOutError(p.string(), errno, "create");
    }
}

AtomicFile::~AtomicFile() {
    if (done_) return;
    std::error_code ec;
    fs::remove(temp_, ec);
}

void AtomicFile::Commit() {
    if (done_) return;
    SyncFile(temp_);
    std::error_code ec;
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::chmod(temp_.c_str(), old.st_mode & 07777);  // the replacement keeps the mode
    if (keepBak_ && fs::exists(target_, ec)) {
        // The old file is copied, not moved, so the target never goes missing: if the rename
        // below fails the old content is still in place.
        const fs::path bak = BakPath(target_, bakReplacesExtension_);
        fs::copy_file(target_, bak, fs::copy_options::overwrite_existing, ec);
        if (ec) throw InOutError(bak.string(), ec.value(), "backup");
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw InOutError(target_.string(), errno, "rename");
    done_ = true;
    SyncFolder(FolderOfTarget(target_));
}

void ReplaceFileAtomically(const fs::path& target, std::string_view bytes, bool keepBak) {
    AtomicFile a(target, keepBak);
    WriteAll(a.TempPath(), bytes);
    a.Commit();
}

// ---- dates --------------------------------------------------------------------------------

std::time_t ToTimeT(fs::file_time_type t) {
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
}

namespace {
std::string Date(std::time_t t, bool fullYear) {
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return "00.00.00";
    const int year = tm.tm_year + 1900;
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string s = two(tm.tm_mday) + "." + two(tm.tm_mon + 1) + ".";
    if (fullYear) {
        std::string y = std::to_string(year);
        if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
        s += y;
    } else {
        s += two(((year % 100) + 100) % 100);
    }
    return s;
}
}  // namespace

std::string DateDDMMYYYY(std::time_t t) {
    return Date(t, true);
}
std::string DateDDMMYYYY(fs::file_time_type t) {
    return Date(ToTimeT(t), true);
}
std::string ShortDate(std::time_t t) {
    return Date(t, false);
}
std::string ShortDate(fs::file_time_type t) {
    return Date(ToTimeT(t), false);
}

}  // namespace vd::rtl
