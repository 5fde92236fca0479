// vdacq's settings files of the folder "space" that are plain lists of fields: "pers" (the
// board and its calibration, also read by the driver), "timer.dat" (the driver's) and
// "rsv.dat" (the channels' run settings). Their readers
// throw rtl::InOutError on a missing file or one that ends before its last field; a number
// that does not parse reads as 0.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/shortstring.h"

namespace vd::formats {

namespace fs = std::filesystem;

// "pers": 17 lines, and the board line 18 that a calibration adds.
struct PersFile {
    double RefVoltage = 0;
    int16_t ChannelNumber[4] = {0, 0, 0, 0};
    double Kept[4] = {0, 0, 0, 0};  // lines 6 to 9, written back unchanged
    double ZeroTerm[4] = {0, 0, 0, 0};
    double RefGain[2] = {0, 0};
    bool HasBoardLine = false;
    rtl::ShortString<32> BoardLine;  // read; a calibration writes "5F"
};
void ReadPers(PersFile& p, const fs::path& file);  // a file of 17 lines has no board line
std::vector<std::string> PersLines(const PersFile& p);

// What the driver takes from pers: its last line cut to 32 characters ("?" for an empty
// file), which tells the board's clock.
std::string PersLastLine(const fs::path& file);
// "timer.dat": the driver's delay factor, the low byte of the number of its first line.
uint8_t ReadTimerDat(const fs::path& file);

// "rsv.dat": the active pair, then per channel A..D the run note, the duration in seconds,
// the polarity, the channel factor and the data folder.
struct RsvDat {
    uint8_t ActivePair = 0;  // any value but 1 reads as 0
    rtl::ShortString<80> RunNote[4];
    uint16_t Duration[4] = {0, 0, 0, 0};
    uint8_t Polarity[4] = {0, 0, 0, 0};
    double ChannelFactor[4] = {1, 1, 1, 1};
    rtl::ShortString<8> DataFolder[4];
};
void ReadRsvDat(RsvDat& r, const fs::path& file);
std::vector<std::string> RsvDatLines(const RsvDat& r);

}  // namespace vd::formats
