// Calibration files ".grd", the conditions line of a chromatogram, "stt.dat" and the list
// files of the calibration folder.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "proc/core/conditions.h"
#include "proc/core/state.h"

namespace vd::proc {

namespace fs = std::filesystem;

// Written into columns 40-47 of every calibration line and 46-53 of "grad.dat"; read by none.
inline constexpr std::string_view CalibFiller = " 1  0.00";

// WorkDir, or the current folder when no working folder was recorded.
fs::path WorkFolder(const ProgramFiles& files);
// The subfolder "space" of the working folder (found without regard to case).
fs::path CalibFolder(const ProgramFiles& files);
// CalibFileName + ".grd" in the calibration folder.
fs::path CalibFilePath(const ProgramFiles& files);
fs::path CalibFilePath(const ProgramFiles& files, std::string_view baseName);

// Equal conditions: the first 48 characters are equal (a shorter line equals only a line of
// the same short length).
bool SameConditions(std::string_view a, std::string_view b);

// "stt.dat": the conditions line of the chromatogram last identified.
void WriteStt(const ProgramFiles& files, std::string_view conditions);
// The first line of "stt.dat", or "" when there is none yet.
std::string ReadStt(const ProgramFiles& files);

inline bool IsHeaderLine(std::string_view line) {
    return !line.empty() && line[0] == '#';
}

// One data line of a calibration table, read by fixed columns; short or garbage fields
// read as 0 and an absent name as "".
struct CalibLine {
    int64_t Seconds = 0;  // columns 1-5
    double Area = 0;      // columns 6-22, mV.s x 6.404832
    double Conc = 0;      // columns 23-39
    std::string Name;     // column 48 on, without the switch-off mark
    bool Off = false;     // last character "-"
};
CalibLine ParseCalibLine(std::string_view line);
std::string FormatCalibLine(int64_t seconds, double area, double conc, std::string_view name,
                            bool off);

// The channel factor (columns 49-58) and the range divisor exponent (columns 59-60) of a
// table header, as the reduced areas of its points need them.
struct HeaderScale {
    double ChannelFactor = 1;
    int64_t RangeGroups = 4;
};
HeaderScale ParseHeaderScale(std::string_view header);
// x = S_file x 10 / V_hdr / 4^(g - 1).
double ReducedCalibArea(double fileArea, const HeaderScale& scale);

// List files ("detect", "gas", "kolon", "temp", "sm") of the calibration folder, read
// whole; a missing list throws InOutError.
std::vector<std::string> ReadList(const ProgramFiles& files, std::string_view name);
// Item n (1-based) of a list; "" beyond its end or for n < 1.
std::string ListItem(const std::vector<std::string>& list, int64_t n);
// 1-based position of an item, or the list's line count + 1 when it is not there.
int64_t ListIndexOf(const std::vector<std::string>& list, std::string_view item);

}  // namespace vd::proc
