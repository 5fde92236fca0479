// The passport's texts: list files of "space" (detectors, gases, columns, temperature
// programs, mixtures), the row captions of "regn.txt", the temperature program of a "temp"
// line, the passport text "pasp.txt" and the sample passport "paspo.txt".
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

namespace fs = std::filesystem;

inline constexpr int PassportRows = 17;
using PassportTexts = std::array<std::string, PassportRows>;

// Line n (1..255) of the list file listName in workDir/space, read from its start; a line
// beyond the end is empty, and so is n = 0 (an index never set). A missing list throws
// rtl::InOutError.
std::string ReadListLine(const fs::path& workDir, std::string_view listName, int n);
std::string ReadListLine(const ProcState& st, std::string_view listName, int n);

// The items a list offers for choice: its first ListChoiceSlots lines (a longer list does
// not fit the choice box).
inline constexpr int ListChoiceSlots = 64;
std::vector<std::string> ReadListItems(const fs::path& workDir, std::string_view listName);

// The temperature program of a "temp" line for a chromatogram of durationSec seconds.
// Segments beyond the eleventh do not fit the program and are left out.
TempProgram ParseTempProgram(std::string_view text, uint16_t durationSec);
// Fills st.temp from text with st.chrom.DurationSec.
void ParseTempProgram(ProcState& st, std::string_view text);

// Captions of the 17 passport rows: "regn.txt" lines 2-14 and 16-17, then "Частота АЦП" and
// "Отмечено пиков". Missing lines are empty; a missing file throws rtl::InOutError.
PassportTexts ReadPassportCaptions(const fs::path& workDir);

// Duration of the open chromatogram in minutes (0 while no frequency is known).
double DurationMinutes(const Chromatogram& c);

// The value texts of the 17 passport rows as the passport grid shows them; the list rows
// are read from their list files.
PassportTexts PassportValues(const ProcState& st);

// PassportValues as the passport grid is filled: also sets DurationSec from the duration.
PassportTexts FillPassportValues(ProcState& st);

// "pasp.txt" in WorkDir: each caption padded to 28 characters, then its value; the range row
// as exponent:attenuation without blanks.
std::vector<std::string> PassportTextLines(const ProcState& st, const PassportTexts& captions);
void WritePassportText(const ProcState& st);

// "paspo.txt" in WorkDir: the passport fields of the chromatogram, 12 lines.
std::vector<std::string> SamplePassportLines(const Chromatogram& c);
void SaveSamplePassport(const ProcState& st);
// Takes the 12 lines back into the chromatogram's passport fields; sets PassportChanged.
void ApplySamplePassport(ProcState& st);

}  // namespace vd::proc
