// Interchange files and chromatogram files: a file of another system becomes a chromatogram
// of a section, and a processed run goes out as an interchange file with its peak table.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/hrm_file.h"
#include "proc/core/state.h"
#include "proc/interchange/aia_file.h"

namespace vd::proc {

// Lowest and highest sampling rates word 0 can name (millihertz in a signed word).
inline constexpr double AiaMinFrequency = 0.051;
inline constexpr double AiaMaxFrequency = 32.767;

// A run as a chromatogram file's parts: the frequency word from the sampling interval, the
// signal in counts with the power-of-two divisor in the attenuation word, the sample name
// and injection date as the run note, the tail word of a recorded file. Refused (the reason
// in cp1251) when the rate cannot be named by word 0 closely enough to keep the run's length
// within half a sample, or the signal exceeds the largest attenuation.
struct HrmConversion {
    std::optional<std::string> Refusal;
    formats::HrmParts Parts;
    std::vector<int16_t> Samples;  // Parts.Samples points here
};
HrmConversion ToHrm(const AiaRun& run);

// The run note of an imported file: the sample name and the injection date (cp1251).
std::string ImportedRunNote(const AiaRun& run);

// What an import ends with: the name of the new chromatogram in the section (cp1251), or the
// text of the box that refuses the file.
struct ImportResult {
    std::string FileName;
    std::string Refusal;
    explicit operator bool() const { return Refusal.empty(); }
};
// Reads the interchange file and writes the chromatogram into the section folder under a
// fresh name ("H" + number + "a.hrm"); an existing file is never replaced. Failures of the
// file system throw rtl::InOutError.
ImportResult ImportAia(const std::filesystem::path& cdf, const std::filesystem::path& section);

// The open chromatogram as an interchange run: its raw samples in mV at their sampling
// interval, and, once processed, its peak table (times in s, area in mV x s, height in mV,
// the substance and its concentration where it was found).
AiaRun ExportRun(ProcState& st);
// Writes ExportRun to out.
void ExportAia(ProcState& st, const std::filesystem::path& out);

// The box texts (cp1251).
std::string ImportRefusedText(const std::filesystem::path& cdf, std::string_view reason);
std::string ImportedText(std::string_view fileName);
std::string ExportedText(const std::filesystem::path& out);

}  // namespace vd::proc
