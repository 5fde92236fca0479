// The audit trail: every change the programs make to a file holding the user's results or
// settings appends one record to "audit.log" in the working folder, saying when, which program,
// which user, which file, what kind of change, and the SHA-256 of the file before and after.
//
// The log is text, one record per line, in plain ASCII: every byte of a field outside the
// printable range (a cp1251 name, a tab) is written as \xNN, so the file reads the same in any
// code page. A record is tab-separated and ends with a check of its own (the first 16 hex
// digits of the SHA-256 of the line before it); a line whose check fails, such as the half
// record of a program killed while writing it, is counted and passed over by the reader, and
// the next record starts on a line of its own.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd::rtl {

// The kind of a change whose writer names none; the writers' own kinds are the programs'
// business.
inline constexpr std::string_view UnnamedChange = "changed";

inline constexpr std::string_view AuditLogName = "audit.log";
// What the hash fields hold for a file that did not exist.
inline constexpr std::string_view NoFileHash = "-";

// SHA-256 as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);
// Of a file's content; NoFileHash when there is no such file. Throws InOutError when it exists
// but cannot be read.
std::string Sha256OfFile(const std::filesystem::path& file);
// Of the whole content of an open file, read from its start (the file position is not used).
std::string Sha256OfDescriptor(int fd, const std::filesystem::path& nameForErrors);

struct AuditRecord {
    std::string Time;  // UTC, "2026-12-20T19:38:01Z"
    std::string Program;
    std::string User;
    std::string Kind;
    std::string Before;  // hash, or NoFileHash
    std::string After;
    std::string File;  // the host path as written, absolute
};

// The record as its line in the log (with the check, without the line end) and back.
std::string FormatAuditRecord(const AuditRecord& r);
std::optional<AuditRecord> ParseAuditRecord(std::string_view line);

// Appends one record as one write, then flushes it to the disk. A log whose last line was cut
// off gets a line end first, so the cut record stays one damaged line. Throws InOutError.
void AppendAuditRecord(const std::filesystem::path& log, const AuditRecord& r);

struct AuditLog {
    std::vector<AuditRecord> Records;  // in the order written, oldest first
    int Damaged = 0;                   // lines passed over
};
// A missing log is an empty one. Throws InOutError when the log cannot be read.
AuditLog ReadAuditLog(const std::filesystem::path& log);

// Who writes the records of this program. Set once by each program's main before its first
// change; this is the one process-wide setting of the system, since the changes it records
// are made deep in the file layer by every subsystem alike. Without it nothing is recorded
// (tests, tools, the installer).
struct AuditTrail {
    std::string Program;
    std::filesystem::path Log;
    std::string User;
    // Changes of files below this folder are not recorded (a batch run's private copy of the
    // settings, removed when the run ends); empty: every change is.
    std::filesystem::path Unrecorded;
};
void SetAuditTrail(std::optional<AuditTrail> trail);
const AuditTrail* CurrentAuditTrail();
// The trail of a program in its working folder, the user being the login name of the process.
void StartAuditTrail(std::string_view program, const std::filesystem::path& workDir);
std::string LoginName();

// The path a record names for a file: absolute, with "." and ".." taken out and links followed
// as far as they exist, so that one file has one name in the log.
std::string AuditPathOf(const std::filesystem::path& file);

// Records one change of `file` in the current trail, if there is one.
void RecordChange(const std::filesystem::path& file, std::string_view kind,
                  std::string_view beforeHash, std::string_view afterHash);

// The files of a log checked against their last records, newest first.
struct AuditEntry {
    AuditRecord Record;
    bool Last = false;       // the newest record of its file
    bool Flagged = false;    // Last, and the file is no longer what the record says
    std::string Current;     // for Last: the file's hash now (NoFileHash when gone)
};
struct AuditReview {
    std::vector<AuditEntry> Entries;  // newest first
    int Damaged = 0;
    int FlaggedFiles = 0;
};
// `onlyFile` empty: every record; else only those of that file (named as AuditPathOf names it).
AuditReview ReviewAuditLog(const std::filesystem::path& log, const std::string& onlyFile = {});
// The review as text lines (UTF-8, names decoded from the log's escapes), as --audit prints it
// and the viewer lists it.
std::vector<std::string> AuditReviewLines(const AuditReview& review);
// One line of the review: flag mark ("* " changed, "! " gone), time, program, user, kind,
// file, the first digits of the hashes before and after.
std::string AuditEntryLine(const AuditEntry& e);

}  // namespace vd::rtl
