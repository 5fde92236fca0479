// vdacq's settings files that are plain lists of fields: in the folder "space", "pers" (the
// board and its calibration, also read by the driver), "regadc", "timer.dat" (the driver's),
// "uslow.dat", "regim.dat" and "regimc.dat", "rsv.dat" (the channels' run settings),
// "startbit" and the stored methods "metn"; in the working folder, "regn.txt". Their readers
// throw rtl::InOutError on a missing file or one that ends before its last field; a number
// that does not parse reads as 0. A reader that throws leaves in the record the fields it
// read before the end, and those of uslow.dat, regim.dat and metn count them in `Read`:
// vdacq takes them in order with the list items they point at, so that the first broken file
// in that order is the one reported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/files.h"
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
// "timer.dat": the driver's delay factor, the low byte of the number of its first line. The
// driver reads an empty file as 0; vdacq, which only checks the installation, refuses it.
struct TimerDat {
    uint8_t DelayFactor = 0;
};
uint8_t ReadTimerDat(const fs::path& file);
void ReadTimerDat(TimerDat& t, const fs::path& file);

// "regn.txt" of the working folder: the captions of the conditions grid's 19 rows.
struct RegnTxt {
    rtl::ShortString<32> Label[19];
};
void ReadRegnTxt(RegnTxt& r, const fs::path& file);

// "regadc": the board's rate select.
struct RegAdc {
    uint16_t RateSelect = 0;
};
void ReadRegAdc(RegAdc& r, const fs::path& file);
std::vector<std::string> RegAdcLines(const RegAdc& r);

// "uslow.dat": the name of each channel's conditions method.
struct UslowDat {
    rtl::ShortString<32> MethodName[4];
    int Read = 0;  // names read
};
void ReadUslowDat(UslowDat& u, const fs::path& file);
std::vector<std::string> UslowDatLines(const UslowDat& u);

// A regime value: a 16-bit word stored as its unsigned image, and the line it was read from,
// which the grid shows as it stands.
struct RegimeLine {
    int16_t Word = 0;
    std::string Text;
};
constexpr int RegimeCount = 12;

// "regim.dat" (channels A and B) and "regimc.dat" (C and D): per regime 1..12 the value of
// each channel of the pair. Written from the words.
struct RegimDat {
    RegimeLine Regime[RegimeCount][2];
    int Read = 0;  // lines read, regime by regime, channel by channel
};
void ReadRegimDat(RegimDat& d, const fs::path& file);
std::vector<std::string> RegimDatLines(const RegimDat& d);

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

// "startbit": the start button mask of each channel.
struct StartBit {
    uint8_t StartMask[4] = {64, 64, 64, 64};
};
void ReadStartBit(StartBit& s, const fs::path& file);
std::vector<std::string> StartBitLines(const StartBit& s);

// "metn": stored conditions methods, each "#" and its name, the 12 regimes as the grid
// shows them (list rows as their item number), the last one four times again, the channel
// factor, the duration in seconds and the polarity, the polarity four times again. The file
// ends with the "#" that the next stored method completes.
struct MetnEntry {
    std::string Name;
    RegimeLine Regime[RegimeCount];  // written from the texts
    double ChannelFactor = 0;
    std::string ChannelFactorText;  // the line read; written with one decimal
    uint16_t Duration = 0;
    uint8_t Polarity = 0;
    int Read = 0;  // lines read after the name
};
constexpr int MetnEntryLines = 23;  // after the name, a cut entry ends with the file
constexpr std::size_t MetnNameLimit = 64;
// The names of the stored methods, at most 64 (the file's last "#" gives an empty one).
std::vector<std::string> MetnNames(const fs::path& file);
// Reads the method e.Name; false when it is not stored.
bool ReadMetnEntry(MetnEntry& e, const fs::path& file);
// Adds e at the end of the file.
void AppendMetnEntry(const MetnEntry& e, const fs::path& file);
// Writes the file to out without the method `name` (every one of that name).
void CopyMetnWithout(const std::string& name, const fs::path& file, rtl::TextWriter& out);

}  // namespace vd::formats
