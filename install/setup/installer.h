// What setup does to the PC: the start-up batch file that starts the resident driver, the
// computer's speed class in "comput.dat" and the driver's delay factor in "timer.dat".
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vd::setup {

namespace fs = std::filesystem;

// The clock frequency as entered: a number of MHz as an unsigned 16-bit value; 0, an empty
// or a non-numeric entry counts as 150.
uint16_t ClockMHz(std::string_view edit2);
// The driver's pause factor for a clock of m MHz; the last applicable band wins.
uint16_t DelayFactor(uint16_t m);

// The batch file's lines with the driver's three lines inserted before the first line
// containing "mode con" (exact case), or at the end. The folder line names at most 83
// characters of workDir (cp1251).
std::vector<std::string> InsertDriverLines(const std::vector<std::string>& lines,
                                           std::string_view workDirCp1251);

// Lines of a text as the batch file holds them: LF or CR LF ends a line, a last line may
// lack its end; no line is cut.
std::vector<std::string> SplitLines(std::string_view text);

// Edits drive C:'s "autoexec.bat": its old content is kept as "autoexec.bak", then the new
// text replaces it in one rename, so at no moment is the batch file missing or half written.
// A missing batch file, or one over 1 MiB, is the input/output error, and nothing is changed.
void EditAutoexec(const fs::path& autoexec, std::string_view workDirCp1251);

struct ComputerSettings {
    std::string type;  // up to 32 characters, cp1251
    uint16_t mhz = 150;
};
// "comput.dat" in the folder space: line 1 the type, line 2 the clock.
ComputerSettings ReadComput(const fs::path& space);
// Writes "comput.dat" and "timer.dat" in the folder space.
void WriteSettings(const fs::path& space, std::string_view typeCp1251, uint16_t mhz);

}  // namespace vd::setup
