// Chromatography interchange files: the netCDF files laboratories exchange runs in, one
// detector signal with its sampling and the peak table of its processing. This layer knows
// the file's names and layout only; the conversion to and from a chromatogram file is in
// aia_convert.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd::proc {

// One peak of the results table. Times in seconds, area in detector units x s, height in
// detector units; an amount the run could not compute is absent.
struct AiaPeak {
    double RetentionTime = 0;
    double StartTime = 0;
    double EndTime = 0;
    double Area = 0;
    double Height = 0;
    std::string Name;  // as the file holds it (UTF-8 when we write it)
    std::optional<double> Amount;
};

// What a file holds of one run. Texts are the file's bytes.
struct AiaRun {
    std::string SampleName;
    std::string InjectionStamp;  // "YYYYMMDDhhmmss+zzzz"
    std::string DatasetStamp;
    std::string SourceFile;
    std::string DetectorUnit = "mV";
    std::string PeakAmountUnit;
    double SamplingInterval = 0;  // seconds
    double DelayTime = 0;         // seconds from injection to the first value
    double RunTime = 0;           // seconds
    std::vector<double> Values;   // the detector signal, one per sampling interval
    std::vector<AiaPeak> Peaks;
    // The 20 header words of the chromatogram file a run was exported from, kept in a global
    // attribute of our own (other systems pass it over), so that an import of our own file
    // gets back the conditions the calibrations are chosen by.
    std::optional<std::array<int16_t, 20>> SourceHeader;
};
inline constexpr const char* AiaSourceHeaderAttribute = "vedalit_header_words";

// Why a file is not taken as a run.
enum class AiaRefusal {
    NotInterchange,    // not a netCDF file of the classic kind, or damaged
    TooLarge,          // more data than a chromatogram can hold
    NoRawData,         // no detector signal
    SeveralDetectors,  // more than one detector signal
    Irregular,         // samples not taken at one fixed interval
    BadValues,         // values that are no numbers, or a missing sampling interval
};

struct AiaReadResult {
    std::optional<AiaRun> Run;  // set when the file is taken
    AiaRefusal Refusal = AiaRefusal::NotInterchange;
    std::string Detail;  // the reason as the box names it (cp1251)
};

// Files and signals larger than these are refused before anything of their data is read:
// a signal that long could not be reduced to a chromatogram's working points anyway.
inline constexpr std::uint64_t AiaMaxFileBytes = 256u << 20;
inline constexpr std::uint64_t AiaMaxValues = 32768u * 255u;
inline constexpr std::uint64_t AiaMaxPeaks = 4096;

// Reads a file from memory (the bytes of a whole file). Never throws for its content.
AiaReadResult ReadAiaBytes(std::string_view bytes);
// Reads the file at path. A file that cannot be read throws rtl::InOutError; one larger than
// AiaMaxFileBytes is refused unread.
AiaReadResult ReadAiaFile(const std::filesystem::path& path);

// Where a classic netCDF file's header and the data it describes end; nothing when the
// header is damaged.
std::optional<std::uint64_t> AiaDataEnd(std::string_view bytes);

// The bytes of a netCDF file (classic format) holding the run, with its peak table when it
// has peaks.
std::string AiaBytes(const AiaRun& run);
// Writes them to path, replacing it as a whole (rtl::InOutError on failure).
void WriteAiaFile(const std::filesystem::path& path, const AiaRun& run);

}  // namespace vd::proc
