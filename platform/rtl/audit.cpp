/*
 * Keeps a log of file changes and later compares it with the files on disk. A record is one line
 * of escaped, tab-ended fields closed by the leading digits of the SHA-256 of all that precedes
 * them. RecordChange works from the process-wide trail, which must have been set before, formats
 * the record and appends it under a file lock; with no trail set it does nothing. Reading goes the
 * other way: lines that fail the check are counted as damaged, and the review hashes each file
 * named in the log and flags it when the hash differs from its latest record. The last functions
 * turn that review into text.
 */
#include "audit.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <stdexcept>

#include "codepage.h"
#include "files.h"

namespace fs = std::filesystem;

namespace vd::rtl {

// ---- SHA-256 ------------------------------------------------------------------------------

namespace {

// The digest of the system's crypto library: it uses the processor's SHA instructions where
// there are some, and a run hashes a whole chromatogram before and after each change.
class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    ~Sha256() { EVP_MD_CTX_free(ctx_); }
    // A copy would free the same context a second time.
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Add(const unsigned char* p, std::size_t n) {
        // An empty view may carry a null pointer, so nothing is passed on for zero bytes.
        if (n > 0 && EVP_DigestUpdate(ctx_, p, n) != 1) throw std::runtime_error("SHA-256 failed");
    }
    // Finalizing ends the context: call this once, with no Add after it. The 32 bytes become 64
    // lower-case digits, the form IsHash expects; byte 0xA7 gives "a7".
    std::string HexDigest() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(ctx_, digest, &size) != 1 || size != 32)
            throw std::runtime_error("SHA-256 failed");
        static constexpr char kHex[] = "0123456789abcdef";
        std::string s;
        for (unsigned int i = 0; i < size; ++i) {
            s.push_back(kHex[digest[i] >> 4]);
            s.push_back(kHex[digest[i] & 15]);
        }
        return s;
    }

private:
    EVP_MD_CTX* ctx_;
};

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    Sha256 s;
    s.Add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return s.HexDigest();
}

std::string Sha256OfDescriptor(int fd, const fs::path& nameForErrors) {
    Sha256 s;
    unsigned char buf[65536];
    for (off_t at = 0;;) {
        // pread takes its own offset, so the hash starts at the beginning whatever the
        // descriptor's position is, and leaves that position unmoved. An interrupted call is
        // repeated at the same offset.
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw InOutError(nameForErrors.string(), errno, "read");
        if (n == 0) break;
        s.Add(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return s.HexDigest();
}

std::string Sha256OfFile(const fs::path& file) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here; this way it opens and
    // the type test below refuses it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a result, not an error: NoFileHash can stand in a record as the state
        // before or after a change.
        if (errno == ENOENT) return std::string(NoFileHash);
        throw InOutError(file.string(), errno, "open");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : InOutError::NotRegular;
        ::close(fd);
        throw InOutError(file.string(), err, "open");
    }
    try {
        // The descriptor belongs to this function, so it is closed on the normal path and when the
        // reading throws.
        std::string h = Sha256OfDescriptor(fd, file);
        ::close(fd);
        return h;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// ---- records ------------------------------------------------------------------------------

namespace {

// Must match the number of fields FormatAuditRecord writes.
constexpr std::size_t kFields = 7;
constexpr std::size_t kCheckDigits = 16;
// Longer lines are not records of this system: a path escaped byte by byte stays far below.
constexpr std::size_t kMaxLine = 64 * 1024;

// Only printable ASCII other than the backslash stays as it is. A tab becomes \x09 and a newline
// \x0A, so neither can occur inside a field, and splitting lines and fields on them is
// unambiguous.
std::string Escape(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out.push_back(s[i]);
            continue;
        }
        // The last character needed is at i + 3, so an escape cut short at the end, such as \x4,
        // is refused.
        if (i + 3 >= s.size() || s[i + 1] != 'x') return std::nullopt;
        const int hi = HexValue(s[i + 2]), lo = HexValue(s[i + 3]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Together with the loop's own step this passes the four characters of the escape.
        i += 3;
    }
    return out;
}

bool IsHash(std::string_view s) {
    if (s == NoFileHash) return true;
    return s.size() == 64 &&
           std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string UtcNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The one setting shared by the whole process, made on the first call.
std::optional<AuditTrail>& TrailSetting() {
    static std::optional<AuditTrail> trail;
    return trail;
}

}  // namespace

std::string FormatAuditRecord(const AuditRecord& r) {
    std::string line;
    // The order here is the order ParseAuditRecord reads back. The last field gets its tab too,
    // and the check digits cover that tab.
    for (const std::string* f : {&r.Time, &r.Program, &r.User, &r.Kind, &r.Before, &r.After, &r.File}) {
        line += Escape(*f);
        line.push_back('\t');
    }
    return line + Sha256Hex(line).substr(0, kCheckDigits);
}

std::optional<AuditRecord> ParseAuditRecord(std::string_view line) {
    // More than kCheckDigits characters are required, so body is not empty and back() is valid.
    if (line.size() <= kCheckDigits || line.size() > kMaxLine) return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - kCheckDigits);
    if (body.back() != '\t' ||
        Sha256Hex(body).substr(0, kCheckDigits) != line.substr(body.size()))
        return std::nullopt;
    std::vector<std::string> fields;
    std::size_t from = 0;
    // Each field ends at a tab and body ends with one, so nothing is left over after the loop.
    for (std::size_t tab; (tab = body.find('\t', from)) != std::string_view::npos; from = tab + 1) {
        std::optional<std::string> f = Unescape(body.substr(from, tab - from));
        if (!f) return std::nullopt;
        fields.push_back(std::move(*f));
    }
    // The count is tested first; the indexing after it relies on that.
    if (fields.size() != kFields || !IsHash(fields[4]) || !IsHash(fields[5]) || fields[6].empty())
        return std::nullopt;
    return AuditRecord{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
}

void AppendAuditRecord(const fs::path& log, const AuditRecord& r) {
    std::string line = FormatAuditRecord(r) + "\n";
    // Reading is needed as well as appending, for the look at the last byte. O_NOFOLLOW refuses a
    // log whose last path component is a symbolic link.
    const int fd =
        ::open(log.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw InOutError(log.string(), errno, "open");
    // The error number is passed by value, so close() cannot change it. Closing also gives up the
    // lock if it is held.
    auto fail = [&](int err, const char* op) {
        ::close(fd);
        throw InOutError(log.string(), err, op);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(errno, "open");
    if (!S_ISREG(st.st_mode)) fail(InOutError::NotRegular, "open");
    // Programs that append at the same time take turns, so that the look at the last byte and
    // the record after it belong together.
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) fail(errno, "lock");
    // The size is taken again because another program may have appended while this one waited for
    // the lock.
    if (::fstat(fd, &st) != 0) fail(errno, "open");
    if (st.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) != 1) fail(errno, "read");
        // A last line without its newline was cut short. The added newline ends it, so the new
        // record starts on a line of its own and only the old one counts as damaged.
        if (last != '\n') line.insert(0, "\n");
    }
    for (;;) {
        const ssize_t w = ::write(fd, line.data(), line.size());
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) fail(errno, "write");
        // A short write leaves a damaged line that the next record closes.
        if (static_cast<std::size_t>(w) != line.size()) fail(ENOSPC, "write");
        break;
    }
    // The caller gets control back only after the record is synced. If this fails, the line may
    // already be in the log although an error is thrown.
    if (::fsync(fd) != 0) fail(errno, "sync");
    ::close(fd);
}

AuditLog ReadAuditLog(const fs::path& log) {
    AuditLog out;
    const int fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return out;
        throw InOutError(log.string(), errno, "open");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw InOutError(log.string(), InOutError::NotRegular, "open");
    }
    std::string line;
    bool tooLong = false;
    // Ends one line: an empty one is ignored, an overlong one counts as a single damaged record
    // however long it was.
    auto take = [&] {
        if (tooLong) {
            ++out.Damaged;
        } else if (!line.empty()) {
            if (auto r = ParseAuditRecord(line))
                out.Records.push_back(std::move(*r));
            else
                ++out.Damaged;
        }
        line.clear();
        tooLong = false;
    };
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw InOutError(log.string(), err, "read");
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                take();
            } else if (line.size() < kMaxLine) {
                line.push_back(buf[i]);
            } else {
                // The rest of the line is dropped up to its newline, which bounds the memory a
                // broken log can take.
                tooLong = true;
            }
        }
    }
    ::close(fd);
    // The log may end without a newline; a last record that lacks only that is still accepted.
    take();
    return out;
}

// ---- the trail of the program ---------------------------------------------------------------

void SetAuditTrail(std::optional<AuditTrail> trail) {
    TrailSetting() = std::move(trail);
}

// The pointer leads into the shared setting, so it must not be kept across a call of
// SetAuditTrail.
const AuditTrail* CurrentAuditTrail() {
    const std::optional<AuditTrail>& t = TrailSetting();
    return t ? &*t : nullptr;
}

std::string LoginName() {
    // The name comes from the user database by the real user id, not from the environment; an id
    // without an entry is recorded as its number.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return pw->pw_name;
    return std::to_string(::getuid());
}

void StartAuditTrail(std::string_view program, const fs::path& workDir) {
    // The path is made absolute now, so a later change of the working directory does not move the
    // log.
    SetAuditTrail(AuditTrail{std::string(program), fs::absolute(workDir) / AuditLogName,
                             LoginName()});
}

std::string AuditPathOf(const fs::path& file) {
    std::error_code ec;
    // The existing part of the path has its links resolved and the rest need not exist, so this
    // also serves deleted files. Different spellings of one path thus give one name, which the
    // review needs to group records.
    fs::path p = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec) p = fs::absolute(file, ec).lexically_normal();
    return p.string();
}

void RecordChange(const fs::path& file, std::string_view kind, std::string_view beforeHash,
                  std::string_view afterHash) {
    const AuditTrail* t = CurrentAuditTrail();
    if (!t) return;
    const std::string path = AuditPathOf(file);
    if (!t->Unrecorded.empty()) {
        // The slash keeps the match to whole folder names: with /work/tmp unrecorded, /work/tmp/a
        // is skipped but /work/tmp2/a is recorded.
        const std::string below = AuditPathOf(t->Unrecorded) + "/";
        if (path.starts_with(below)) return;
    }
    AppendAuditRecord(t->Log, AuditRecord{UtcNow(), t->Program, t->User,
                                          std::string(kind.empty() ? UnnamedChange : kind),
                                          std::string(beforeHash), std::string(afterHash), path});
}

// ---- the review ---------------------------------------------------------------------------

AuditReview ReviewAuditLog(const fs::path& log, const std::string& onlyFile) {
    AuditLog l = ReadAuditLog(log);
    AuditReview out;
    out.Damaged = l.Damaged;
    std::map<std::string, bool> seen;
    // Newest first, so the first record met for a file is its latest.
    for (auto it = l.Records.rbegin(); it != l.Records.rend(); ++it) {
        // The comparison is exact, so onlyFile has to be in the form AuditPathOf gives. The count
        // of damaged lines still covers the whole log.
        if (!onlyFile.empty() && it->File != onlyFile) continue;
        AuditEntry e{std::move(*it)};
        // emplace reports an insertion only the first time a file is met, so each file is hashed
        // once and its older records are not compared.
        if (seen.emplace(e.Record.File, true).second) {
            e.Last = true;
            try {
                e.Current = Sha256OfFile(e.Record.File);
            } catch (const InOutError&) {
                e.Current = "?";  // there, but not readable: not what the record says either
            }
            // A recorded deletion agrees with a file that is still absent, as both sides are
            // NoFileHash; a file that has since reappeared is flagged.
            e.Flagged = e.Current != e.Record.After;
            if (e.Flagged) ++out.FlaggedFiles;
        }
        out.Entries.push_back(std::move(e));
    }
    return out;
}

namespace {
std::string Shown(std::string_view bytes) {
    return ShownName(bytes);
}
std::string ShortHash(std::string_view h) {
    return std::string(h.substr(0, 12));
}
}  // namespace

std::string AuditEntryLine(const AuditEntry& e) {
    const AuditRecord& r = e.Record;
    std::string mark = "  ";
    // "! " marks a file that is gone, "* " one that differs or cannot be read. All marks are two
    // characters wide, so the times line up.
    if (e.Flagged) mark = e.Current == NoFileHash ? "! " : "* ";
    return mark + r.Time + "  " + Shown(r.Program) + "  " + Shown(r.User) + "  " + r.Kind +
           "  " + Shown(r.File) + "  " + ShortHash(r.Before) + " -> " + ShortHash(r.After);
}

std::vector<std::string> AuditReviewLines(const AuditReview& review) {
    std::vector<std::string> lines;
    for (const AuditEntry& e : review.Entries) lines.push_back(AuditEntryLine(e));
    // A second pass puts the flagged files together after the full list.
    for (const AuditEntry& e : review.Entries) {
        if (!e.Flagged) continue;
        lines.push_back(
            (e.Current == NoFileHash ? "Файла нет: " : "Изменён вне системы: ") +
            Shown(e.Record.File) + (e.Current == NoFileHash ? "" : " (" + ShortHash(e.Current) + ")"));
    }
    if (review.Damaged > 0)
        lines.push_back("Повреждённых записей пропущено: " + std::to_string(review.Damaged));
    return lines;
}

}  // namespace vd::rtl
