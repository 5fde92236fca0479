// Loading a chromatogram file into the working signal: header decoding, the saved marking,
// and the reduction of raw samples to working points by a trimmed mean per group.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

// Raw words per record of the streamed read.
inline constexpr int LoadRecordWords = 2048;

enum class LoadStatus {
    Loaded,
    Empty,  // "Файл пустой": nothing of the file was taken, the previous data stay
};

// What loading tells the user. The engine shows no windows: the caller puts every text of
// Notices (cp1251) into an information box, in order.
// What the file asks of the method and the view is the caller's to take: FilterTimeMs is the
// filter time the method holds after a load (a saved marking's, or one grown for a file too
// long for the signal), FileSeconds the length of the file's samples, the time window of a
// chromatogram not shown over another.
struct LoadResult {
    LoadStatus Status = LoadStatus::Loaded;
    std::vector<std::string> Notices;
    int16_t FilterTimeMs = 0;
    uint16_t FileSeconds = 0;
};

// Reduces one record of raw words into signal (indexed as Signal). The record holds its valid
// words (a last, partial record fewer than LoadRecordWords); groups reaching past them are not
// stored. b is the record's number from 0. subtract: signal[j] -= value instead of
// signal[j] = value. Returns the highest point index stored (0 when none).
int ReduceBlock(std::span<const int16_t> record, int64_t b, int decimation,
                std::span<int16_t> signal, bool subtract);

// Where working point j stands in time, in steps of D raw samples (its time in seconds is
// the result x Decimation / AdcFrequency). Every record leaves its last 2048 mod D words out
// of the points, so a point of record b stands b x (2048 mod D) / D steps after j; where D
// divides 2048 this is j itself. A fractional j lies on the straight line between its
// neighbours. Every time shown, stored or compared is taken from a point through it.
double TimeSteps(const Chromatogram& c, double j);
// Its inverse: the (fractional) point standing at the given steps; a time that falls in the
// words left out between two records lies proportionally between their points.
double PointAtSteps(const Chromatogram& c, double steps);
// The time of point j in seconds (0 without a time scale) and the point at t seconds.
double PointSeconds(const Chromatogram& c, double j);
double SecondsToPoint(const Chromatogram& c, double seconds);
// DataDir / ChromFileName as a host path, found without regard to case.
std::filesystem::path ChromPathOf(const ProgramFiles& files);
// The run's length in whole seconds as the duration word holds it: the time of its last point.
uint16_t DurationSeconds(const Chromatogram& c);

// The value of one group of D raw words: its last word for D <= 2, else the mean of the
// words left after dropping the first minimum and the first maximum, truncated.
int16_t GroupValue(const int16_t* group, int d);

// Reads the chromatogram file at path into c and its saved marking into pk, reduced by the
// decimation the method's filter time and MarkingMode give. An empty or damaged file leaves
// c and pk as they were. Throws rtl::InOutError when the file cannot be read.
LoadResult LoadChromatogram(const std::filesystem::path& path, const ProcessingMethod& m,
                            Chromatogram& c, PeakTable& pk);

// Subtracts the working points of the file at path, reduced with c's Decimation, from c's
// Signal. Nothing else of that file is taken.
void SubtractChromatogram(const std::filesystem::path& path, Chromatogram& c);

// The text of the notice shown when the decimation had to grow.
std::string TooLongNotice(int16_t filterTimeMs);
std::string EmptyFileNotice();

}  // namespace vd::proc
