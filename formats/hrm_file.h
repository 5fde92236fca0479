// The chromatogram file ".hrm": 16-bit little-endian words only. A 20-word header, N raw
// samples, the run note (one character per word), M mark records of 3 words and the tail
// word holding the filter time constant the marking was made with.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/files.h"

namespace vd::formats {

namespace fs = std::filesystem;

inline constexpr int HrmHeaderWords = 20;
inline constexpr int HrmMinWords = 100;  // shorter files are empty
inline constexpr int HrmRecordWords = 2048;
inline constexpr int16_t AcquisitionTailTime = 300;

// The header words by name. Words 5..8, 15 and 16 hold regime values the passport shows in
// the rows their names give.
enum HrmWord : int {
    WordFrequencyCode = 0,
    WordDetectorIndex = 1,
    WordGasIndex = 2,
    WordColumnIndex = 3,
    WordTempProgramIndex = 4,
    WordPassportRow5 = 5,
    WordPassportRow8 = 6,
    WordPassportRow9 = 7,
    WordPassportRow10 = 8,
    WordChannelFactor = 9,
    WordAttenuation = 10,
    WordKept = 11,
    WordSmIndex = 12,
    WordChannelNumber = 13,
    WordNoteLength = 14,
    WordPassportRow6 = 15,
    WordPassportRow7 = 16,
    WordRangeExponent = 17,
    WordMarkCount = 18,
    WordZoomAtSave = 19,
};

// Peak slots of a marking: the low byte of word 18 counts them.
inline constexpr int MaxMarks = 255;

// One saved peak: boundaries in working points and the kind letter in the low byte of the
// third word. Kept as raw words so rewrites copy them unchanged.
struct MarkRecord {
    uint16_t Start = 0;
    uint16_t End = 0;
    uint16_t KindWord = 0;
    char Kind() const { return static_cast<char>(KindWord & 0xFF); }
    friend bool operator==(const MarkRecord&, const MarkRecord&) = default;
};

enum class HrmStatus {
    Ok,
    TooShort,      // fewer than HrmMinWords words
    BadLayout,     // words 14 and 18 do not fit the file's length
    BadFrequency,  // word 0 gives no positive sampling frequency
};

// What a reader finds in a chromatogram file. A file that is not Ok is empty: nothing of it
// may be loaded (the header words that exist are still shown for diagnosis).
struct HrmFile {
    HrmStatus Status = HrmStatus::TooShort;
    bool Empty = true;
    int32_t FileWords = 0;
    int16_t Header[HrmHeaderWords] = {};
    double AdcFrequency = 0;
    int32_t NoteLength = 0;   // L, word 14
    int32_t MarkCount = 0;    // M, low byte of word 18
    int32_t SampleCount = 0;  // N = FileWords - 21 - L - 3M
    std::string RunNote;      // low byte of each note word (cp1251)
    std::vector<MarkRecord> Marks;
    int16_t TailFilterTime = 0;
    std::vector<int16_t> Samples;  // only when asked for

    // Word positions of the sections.
    int64_t NoteStart() const { return int64_t(FileWords) - NoteLength - 3 * MarkCount - 1; }
    int64_t MarksStart() const { return int64_t(FileWords) - 3 * MarkCount - 1; }
};

// Word 0 to Hz: above 50 the word holds millihertz; 12, 6 and 3 stand for 12.5, 6.25, 3.125.
double DecodeFrequency(int16_t code);
// Hz to word 0: the rates of the acquisition program as their truncated value, any other
// rate in millihertz (limited to what a signed word holds).
int16_t EncodeFrequency(double hz);

// Word 9 holds ln(factor) x 1000. The two writers of the system keep their own rounding of it:
// the acquisition program truncates toward zero, the passport copy rounds (ties to even).
enum class FactorRounding { Trunc, Round };
// A factor with no logarithm (0, negative, NaN) gets 0, read back as the factor 1; values
// beyond a signed word are limited to it. An infinite factor the acquisition program cannot
// take either (0); the passport copy limits it like any large one.
int16_t ChannelFactorWord(double factor, FactorRounding rounding);
// The factor word 9 stands for.
double DecodeChannelFactor(int16_t word);

// Reads the header, the run note, the marks and the tail word (and the samples when asked).
// A missing or unreadable file, one longer than 32-bit word counts address (EFBIG) and a run
// vdacq is still recording (".HR") throw rtl::InOutError; a damaged one comes back Empty.
HrmFile ReadHrmFile(const fs::path& path, bool withSamples = false);

// A chromatogram file opened once and read once: the header, note, marks and tail word come
// from the first record and the file's end, read at construction (with the errors of
// ReadHrmFile); NextRecord then streams the file from its start in 4096-byte records from the
// same descriptor, the records already read handed out of memory. What is held is bounded by
// the longest note and marking (about 70 KB), whatever the number of samples.
class HrmReader {
public:
    static constexpr std::size_t RecordBytes = rtl::RecordFile::RecordBytes;
    explicit HrmReader(const fs::path& path);
    HrmFile& File() { return h_; }
    // The next record into buf (RecordBytes); returns its bytes, the last one as far as the
    // file goes, 0 after the end.
    std::size_t NextRecord(unsigned char* buf);

private:
    rtl::RecordFile in_;
    HrmFile h_;
    int64_t size_ = 0;
    int64_t next_ = 0;             // byte offset of the next record
    int64_t endStart_ = INT64_MAX;  // where the kept end of the file begins (a record start)
    unsigned char first_[RecordBytes];
    // The note, marks and tail and the last record, from a record start.
    std::vector<unsigned char> end_;
};

// The run note alone, as the chooser shows it: words 14 and 18 place it, and reading stops
// at the end of the file. A file whose note would start inside the header, or before its
// beginning, throws rtl::InOutError.
std::string ReadRunNote(const fs::path& path);

// Writer 1: replaces the run note (cut to 255 characters), keeping marks and tail word.
void SaveRunNote(const fs::path& path, std::string_view note);
// Writer 2: stores the marking (at most MaxMarks records) with the filter time constant it was
// made with; word 19 gets the integer part of the zoom (at least 1). Replaces the file
// atomically.
void SaveMarking(const fs::path& path, std::span<const MarkRecord> marks, double vZoom,
                 int16_t filterTimeMs);
// Writer 3: negates every sample and drops the marking. Replaces the file atomically.
void InvertHrmFile(const fs::path& path);

// Writer 4 (the passport copy): target gets the header as given, the first sampleCount
// samples of source, the note, the marks and the tail word; built in a temporary beside
// target (the samples copied by the kernel) and renamed into place.
void WriteHrmCopy(const fs::path& source, const fs::path& target,
                  const int16_t (&header)[HrmHeaderWords], int64_t sampleCount,
                  std::string_view note, std::span<const MarkRecord> marks, int16_t tail);

// A complete chromatogram file from its parts; word 14 and word 18 are taken from the note
// and the marks. The file is written beside its target and renamed into place.
struct HrmParts {
    int16_t Header[HrmHeaderWords] = {};
    std::span<const int16_t> Samples;
    std::string RunNote;  // one word per character, cut to 255
    std::vector<MarkRecord> Marks;
    int16_t TailFilterTime = AcquisitionTailTime;
};
void WriteHrmFile(const fs::path& path, const HrmParts& parts);

// File names: "H" + number + channel letter + ".HRM".
// The channel letter is the character before the first "." (0 when there is none).
char ChannelLetterOf(std::string_view name);
// The number taken from characters 2 .. (position of ".") - 2; 0 when it is not a number.
int64_t FileNumberOf(std::string_view name);
// The name of a new copy in dir: "H" + (largest number of its *.HRM files + 1) + "a.hrm".
std::string NextCopyName(const fs::path& dir);

}  // namespace vd::formats
