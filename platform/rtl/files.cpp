#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "audit.h"
#include "codepage.h"
#include "lock.h"
#include "numtext.h"

namespace vd::rtl {
namespace fs = std::filesystem;

namespace {

// A line longer than this is cut on reading and its rest skipped, so a garbage file without
// line ends cannot exhaust memory.
constexpr std::size_t kMaxLine = 64 * 1024;

// The user reads these in the error box and on the command line: Russian, as every other
// text of the system, and not the host's locale.
std::string ErrorText(int code) {
    switch (code) {
        case InOutError::ReadPastEnd:
            return "Чтение за концом файла";
        case InOutError::BadFormat:
            return "Неверный формат файла";
        case InOutError::NotRegular:
            return "Это не обычный файл";
        case InOutError::Recording:
            return "Хроматограмма еще записывается";
        case InOutError::BadName:
            return "Недопустимое имя файла";
        case ENOENT:
            return "Нет такого файла или папки";
        case EACCES:
            return "Нет доступа";
        case EPERM:
            return "Операция не разрешена";
        case ENOSPC:
            return "Нет места на диске";
        case EDQUOT:
            return "Исчерпана квота диска";
        case EEXIST:
            return "Файл уже существует";
        case EISDIR:
            return "Это папка, а не файл";
        case ENOTDIR:
            return "Часть пути не является папкой";
        case ENOTEMPTY:
            return "Папка не пуста";
        case EROFS:
            return "Диск только для чтения";
        case EMFILE:
        case ENFILE:
            return "Открыто слишком много файлов";
        case ELOOP:
            return "Слишком много ссылок в пути";
        case ENAMETOOLONG:
            return "Слишком длинное имя";
        case EFBIG:
        case EOVERFLOW:
            return "Файл слишком велик";
        case EBUSY:
        case ETXTBSY:
            return "Файл занят";
        case EAGAIN:
            return "Файл занят, повторите позже";
        case EXDEV:
            return "Нельзя перенести на другой диск";
        case EIO:
            return "Ошибка чтения или записи на устройстве";
        case EINVAL:
            return "Недопустимые данные";
        case EILSEQ:
            return "В имени есть знаки, которых нет в кодировке 1251";
        case ENXIO:
        case ENODEV:
            return "Нет такого устройства";
        case ENOMEM:
            return "Недостаточно памяти";
        case EBADF:
            return "Файл не открыт";
        case ESPIPE:
            return "Файл нельзя читать вразбивку";
        case EINTR:
            return "Операция прервана";
        default:
            return "Ошибка ввода-вывода " + std::to_string(code);
    }
}

// The operation as the box names it; the programs give it as a short English word, and a
// longer one by its first word ("write workbook part x").
std::string OperationPhrase(std::string_view op) {
    static const struct {
        std::string_view op, text;
    } kOps[] = {
        {"read", "Чтение файла"},
        {"write", "Запись файла"},
        {"open", "Открытие файла"},
        {"create", "Создание файла"},
        {"close", "Закрытие файла"},
        {"rename", "Переименование файла"},
        {"erase", "Удаление файла"},
        {"backup", "Копирование файла"},
        {"sync", "Запись файла на диск"},
        {"fsync", "Запись файла на диск"},
        {"seek", "Переход в файле"},
        {"truncate", "Укорачивание файла"},
        {"size", "Размер файла"},
        {"get time", "Дата файла"},
        {"set time", "Установка даты файла"},
        {"access", "Доступ к файлу"},
        {"name", "Имя файла"},
        {"list", "Чтение папки"},
        {"mkdir", "Создание папки"},
        {"create folder", "Создание папки"},
        {"rmdir", "Удаление папки"},
        {"chdir", "Переход в папку"},
        {"change folder", "Переход в папку"},
        {"current folder", "Текущая папка"},
        {"working folder", "Рабочая папка"},
        {"start", "Запуск программы"},
        {"wait", "Ожидание программы"},
        {"chromatogram layout", "Чтение хроматограммы"},
    };
    for (const auto& o : kOps)
        if (op == o.op) return std::string(o.text);
    const std::string_view first = op.substr(0, op.find(' '));
    if (first.size() < op.size())
        for (const auto& o : kOps)
            if (first == o.op) return std::string(o.text);
    return "Файл";
}

std::FILE* Open(const fs::path& p, const char* mode, const char* op) {
    std::FILE* f = std::fopen(p.c_str(), mode);
    if (!f) throw InOutError(p.string(), errno, op);
    return f;
}

// Opens p only when it is a regular file. O_NONBLOCK keeps the open itself from waiting on a
// FIFO without a writer (or reader); fstat then tells what was opened.
std::FILE* OpenRegular(const fs::path& p, int flags, const char* mode, const char* op) {
    const int fd = ::open(p.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ENXIO && ::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw InOutError(p.string(), InOutError::NotRegular, op);
        throw InOutError(p.string(), err, op);
    }
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = InOutError::NotRegular;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    std::FILE* f = err ? nullptr : ::fdopen(fd, mode);
    if (!f) {
        if (!err) err = errno;
        ::close(fd);
        throw InOutError(p.string(), err, op);
    }
    return f;
}

std::FILE* OpenDuplicate(const fs::path& p, int fd, const char* mode) {
    const int d = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (d < 0) throw InOutError(p.string(), fd < 0 ? EBADF : errno, "open");
    std::FILE* f = ::fdopen(d, mode);
    if (!f) {
        const int err = errno;
        ::close(d);
        throw InOutError(p.string(), err, "open");
    }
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

}  // namespace

std::string ShownName(std::string_view name) {
    return IsUtf8(name) ? std::string(name) : Cp1251ToUtf8(name);
}

InOutError::InOutError(std::string fileName, int errnoCode, std::string operation)
    : std::runtime_error(OperationPhrase(operation) + " " + ShownName(fileName) + ": " +
                         ErrorText(errnoCode)),
      file_(std::move(fileName)),
      code_(errnoCode),
      op_(std::move(operation)) {}

std::string InOutError::SystemText() const {
    return ErrorText(code_);
}

std::string InOutError::OperationText() const {
    return OperationPhrase(op_);
}

// ---- TextReader ---------------------------------------------------------------------------

TextReader::TextReader(const fs::path& p) : path_(p) {
    f_ = OpenRegular(p, O_RDONLY, "rb", "open");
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

TextWriter::TextWriter(AtomicFile& temporary) : path_(temporary.TempPath()) {
    f_ = OpenDuplicate(path_, temporary.Descriptor(), "wb");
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
    std::FILE* f = OpenRegular(p, O_RDONLY, "rb", "open");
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
    const int flags = m == Mode::Read        ? O_RDONLY
                      : m == Mode::ReadWrite ? O_RDWR
                                             : O_RDWR | O_CREAT | O_TRUNC;
    f_ = OpenRegular(p, flags, mode, "open");
    // A file being made is marked while it is open, so that no reader takes a recording in
    // progress for a finished one.
    if (m == Mode::Create) MarkBeingWritten(fileno(f_));
}

WordFile::WordFile(AtomicFile& temporary) : path_(temporary.TempPath()) {
    f_ = OpenDuplicate(path_, temporary.Descriptor(), "r+b");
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

namespace {
// Moves size bytes at the file offset `at` by repeated steps (pread or pwrite of what is left),
// going on after a signal; a step that moves nothing ends it with `noProgress`.
template <class Step>
void WholeAt(const fs::path& p, const char* op, int noProgress, std::size_t size, int64_t at,
             Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t r = step(done, static_cast<off_t>(at + static_cast<int64_t>(done)));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw InOutError(p.string(), errno, op);
        }
        if (r == 0) throw InOutError(p.string(), noProgress, op);
        done += static_cast<std::size_t>(r);
    }
}
}  // namespace

void WordFile::Read(int16_t* dst, std::size_t n) {
    const int fd = Fd(f_, path_);
    std::vector<unsigned char> buf(n * 2);
    WholeAt(path_, "read", InOutError::ReadPastEnd, buf.size(), pos_ * 2,
            [&](std::size_t done, off_t at) {
                return ::pread(fd, buf.data() + done, buf.size() - done, at);
            });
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
    WholeAt(path_, "write", EIO, buf.size(), pos_ * 2, [&](std::size_t done, off_t at) {
        return ::pwrite(fd, buf.data() + done, buf.size() - done, at);
    });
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
    f_ = OpenRegular(p, O_RDONLY, "rb", "open");
}

RecordFile::~RecordFile() {
    if (f_) std::fclose(f_);
}

std::size_t RecordFile::ReadRecord(unsigned char* buf) {
    const std::size_t n = std::fread(buf, 1, RecordBytes, f_);
    if (n < RecordBytes && std::ferror(f_)) throw InOutError(path_.string(), ErrnoOr(EIO), "read");
    return n;
}

int64_t RecordFile::SizeBytes() {
    struct stat st {};
    if (::fstat(Fd(f_, path_), &st) != 0) throw InOutError(path_.string(), errno, "size");
    return static_cast<int64_t>(st.st_size);
}

void RecordFile::ReadAt(int64_t offset, unsigned char* buf, std::size_t n) {
    const int fd = Fd(f_, path_);
    WholeAt(path_, "read", InOutError::ReadPastEnd, n, offset, [&](std::size_t done, off_t at) {
        return ::pread(fd, buf + done, n - done, at);
    });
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

fs::path BakPath(const fs::path& target, AtomicFile::Backup backup) {
    fs::path b = target;
    if (backup == AtomicFile::Backup::ReplaceExtension)
        b.replace_extension(".bak");
    else
        b += ".bak";
    return b;
}

// The file a path names once its links are followed; a link to a missing file gives the
// missing file, which the replacement then creates.
fs::path FollowLinks(const fs::path& p) {
    fs::path cur = p;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return cur;
        std::error_code ec;
        const fs::path to = fs::read_symlink(cur, ec);
        if (ec) throw InOutError(cur.string(), ec.value(), "read link");
        cur = to.is_absolute() ? to : FolderOfTarget(cur) / to;
    }
    throw InOutError(p.string(), ELOOP, "open");
}

// True when the name p stands for the open file fd itself (not a link, not a file put in
// its place, not gone).
bool SameFile(int fd, const fs::path& p) {
    struct stat mine {};
    struct stat named {};
    return ::fstat(fd, &mine) == 0 && ::lstat(p.c_str(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

// A new, empty file of a name no one had, in dir: O_EXCL and O_NOFOLLOW make sure that no
// existing file and no link planted under the name is ever written. Not mkstemp: its 0600
// mode would pass to a new target on the rename.
int CreateTemporary(const fs::path& dir, fs::path& made, const fs::path& forWhom) {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::mt19937_64 rng((static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                        static_cast<uint64_t>(::getpid()));
    for (int attempt = 0;; ++attempt) {
        std::string name(AtomicFile::TempPrefix);
        for (int k = 0; k < 8; ++k) name += Letters[rng() % (sizeof Letters - 1)];
        const fs::path p = dir / name;
        const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Held while the replacement lives, so that a start-up clean-up of another
            // process never takes a temporary that is being written. Between the open and the
            // lock such a clean-up may have taken the new file for an orphan: it holds the lock
            // while it removes it, so once the lock is ours the name must still be our file, or
            // another name is tried.
            if (::flock(fd, LOCK_EX) != 0 || SameFile(fd, p)) {
                made = p;
                return fd;
            }
            ::close(fd);
            if (attempt >= 100) throw InOutError(forWhom.string(), ENOENT, "create");
            continue;
        }
        // The failure is the target's: its folder is missing or cannot be written.
        if (errno != EEXIST || attempt >= 100) throw InOutError(forWhom.string(), errno, "create");
    }
}

void CopyInto(const fs::path& from, int toFd, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) throw InOutError(from.string(), errno, "backup");
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(in);
            throw InOutError(from.string(), err, "backup");
        }
        if (n == 0) break;
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = ::write(toFd, buf + put, static_cast<std::size_t>(n - put));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                const int err = errno;
                ::close(in);
                throw InOutError(to.string(), err, "backup");
            }
            put += w;
        }
    }
    ::close(in);
}

void TakeOwnerAndMode(int fd, const struct stat& old) {
    // Giving a file away needs privileges a user seldom has; the group alone often works.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

void SyncFolder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool IsTemporaryName(std::string_view name) {
    return name.substr(0, AtomicFile::TempPrefix.size()) == AtomicFile::TempPrefix;
}

AtomicFile::AtomicFile(const fs::path& target, bool keepBak, std::string_view,
                       bool bakReplacesExtension)
    : AtomicFile(target, Durability::Flush,
                 !keepBak               ? Backup::None
                 : bakReplacesExtension ? Backup::ReplaceExtension
                                        : Backup::AddBak) {}

AtomicFile::AtomicFile(const fs::path& target, Durability durability, Backup backup)
    : target_(FollowLinks(target)), durability_(durability), backup_(backup) {
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) throw InOutError(target_.string(), EISDIR, "open");
        if (!S_ISREG(old.st_mode))
            throw InOutError(target_.string(), InOutError::NotRegular, "open");
        // The permission bits are looked at too: the superuser passes access() on any file,
        // yet a file without a write bit is one its owner made read-only.
        if ((old.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)
            throw InOutError(target_.string(), EACCES, "open");
    }
    fd_ = CreateTemporary(FolderOfTarget(target_), temp_, target_);
    if (exists) TakeOwnerAndMode(fd_, old);
}

AtomicFile::~AtomicFile() {
    if (!done_ && !temp_.empty()) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

void AtomicFile::Commit() {
    if (done_) return;
    const bool flush = durability_ == Durability::Flush;
    if (flush && ::fsync(fd_) != 0) throw InOutError(temp_.string(), errno, "sync");
    // The name must still be the file written: one put in its place is not renamed over the
    // target.
    if (!SameFile(fd_, temp_)) throw InOutError(temp_.string(), ENOENT, "rename");
    const bool audited = flush && CurrentAuditTrail();
    const std::string before = audited ? Sha256OfFile(target_) : std::string();
    const std::string after = audited ? Sha256OfDescriptor(fd_, temp_) : std::string();
    struct stat old {};
    if (backup_ != Backup::None && ::stat(target_.c_str(), &old) == 0) {
        // The old file is copied, not moved, so the target never goes missing: if the rename
        // below fails the old content is still in place. The copy replaces the backup as any
        // file is replaced (a backup that is a link is rewritten where it points).
        const fs::path bak = FollowLinks(BakPath(target_, backup_));
        fs::path bakTemp;
        const int b = CreateTemporary(FolderOfTarget(bak), bakTemp, bak);
        try {
            CopyInto(target_, b, bak);
            TakeOwnerAndMode(b, old);
            if (flush && ::fsync(b) != 0) throw InOutError(bak.string(), errno, "backup");
            if (std::rename(bakTemp.c_str(), bak.c_str()) != 0)
                throw InOutError(bak.string(), errno, "backup");
        } catch (...) {
            ::unlink(bakTemp.c_str());
            ::close(b);
            throw;
        }
        ::close(b);
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw InOutError(target_.string(), errno, "rename");
    done_ = true;
    ::close(fd_);
    fd_ = -1;
    if (flush) SyncFolder(FolderOfTarget(target_));
    if (audited) RecordChange(target_, kind_, before, after);
}

void CopyFileStart(const fs::path& source, int toFd, int64_t bytes, const fs::path& toName) {
    std::FILE* f = OpenRegular(source, O_RDONLY, "rb", "read");
    const int in = fileno(f);
    auto fail = [&](const fs::path& name, int err) {
        std::fclose(f);
        throw InOutError(name.string(), err, name == source ? "read" : "write");
    };
    struct stat st {};
    if (::fstat(in, &st) != 0) fail(source, errno);
    if (st.st_size < bytes) fail(source, InOutError::ReadPastEnd);
    // A clone shares the blocks of the whole file; the part past `bytes` is cut off again.
    if (::ioctl(toFd, FICLONE, in) == 0) {
        if (::ftruncate(toFd, static_cast<off_t>(bytes)) != 0) fail(toName, errno);
        std::fclose(f);
        return;
    }
    off_t from = 0, to = 0;
    bool inKernel = true;
    while (from < bytes) {
        const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(bytes - from, 1 << 30));
        ssize_t n = -1;
        if (inKernel) {
            n = ::copy_file_range(in, &from, toFd, &to, want, 0);
            if (n < 0 && errno == EINTR) continue;
            // Refused before anything was copied for reasons of the file systems or the
            // kernel, not of the files: the same bytes go the ordinary way.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EINVAL || errno == EPERM)) {
                inKernel = false;
                continue;
            }
            if (n < 0) fail(toName, errno);
        } else {
            char buf[65536];
            n = ::pread(in, buf, std::min(want, sizeof buf), from);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(source, errno);
            for (ssize_t put = 0; put < n;) {
                const ssize_t w =
                    ::pwrite(toFd, buf + put, static_cast<std::size_t>(n - put), to + put);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) fail(toName, errno);
                put += w;
            }
            from += n;
            to += n;
        }
        if (n == 0) fail(source, InOutError::ReadPastEnd);  // cut meanwhile
    }
    std::fclose(f);
}

void ReplaceFileAtomically(const fs::path& target, std::string_view bytes, Durability durability,
                           bool keepBak, std::string_view changeKind) {
    AtomicFile a(target, durability,
                 keepBak ? AtomicFile::Backup::AddBak : AtomicFile::Backup::None);
    a.SetChangeKind(changeKind);
    TextWriter w(a);
    w.Write(bytes);
    w.Close();
    a.Commit();
}

int RemoveLeftoverTemporaries(const fs::path& dir, fs::file_time_type startedAt) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        if (!IsTemporaryName(e->d_name)) continue;
        const fs::path p = dir / e->d_name;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::error_code ec;
        const auto written = fs::last_write_time(p, ec);
        if (ec || written >= startedAt) continue;
        const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A live replacement holds its lock: only the orphans of killed runs are free. The name
        // is removed only while it is still the file locked here.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, p) && ::unlink(p.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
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
