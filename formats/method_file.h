// Processing parameters on disk: the named methods ".trp" (13 lines) and "treat.dat" (19
// lines, the method in effect with the values the processing program carries across runs).
// One list of fields drives the reading and the writing of both.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/shortstring.h"

namespace vd::formats {

namespace fs = std::filesystem;
using rtl::ShortString;

// The processing parameters.
struct ProcessingMethod {
    int16_t FilterTimeMs = 0;
    double MinPeakMv = 0;
    int16_t MarkingMode = 0;     // 0 "Авто", 1 "Архив", 2 "Файл", 3 "Комбин"
    uint8_t IdentCriterion = 0;  // 0 "t абс", 1 "t отн"
    double RtTolerancePct = 0;
    uint8_t RefPeakNo = 0;  // 0 taken as 1
    ShortString<32> RefSubstance;
    uint8_t QuantMethod = 0;  // 0 "АбсГр", 1 "ВнутрСт"
    uint8_t StdPeakNo = 0;    // 0 taken as 1
    double StdAmount = 0;
    double StdDivisor = 0;
    uint8_t AreaMethod = 0;      // 0 "Перпендик", 1 "ДемокрРазд"
    ShortString<12> MethodName;  // "?" after an edit not yet saved
};

// "treat.dat": the method (its name included) and what the program keeps beside it.
struct TreatDat {
    ProcessingMethod Method;
    ShortString<255> DataDir;  // read cut to 128 characters, as the original's path
    int32_t Carried = 0;       // an integer kept for the next writing
    ShortString<80> ChromName;
    bool ShowTemperature = false;
};

// Readers fill the record from the file's lines (a missing file throws rtl::InOutError,
// missing or garbage lines give 0 and ""); fields the file does not hold are left as they
// are. Peak numbers 0 are read as 1.
void ReadMethodFile(ProcessingMethod& m, const fs::path& file);
void ReadTreatDat(TreatDat& t, const fs::path& file);
// The lines of the file (numbers in the processing program's forms, reals as 23-wide
// exponents).
std::vector<std::string> MethodFileLines(const ProcessingMethod& m);
std::vector<std::string> TreatDatLines(const TreatDat& t);

}  // namespace vd::formats
