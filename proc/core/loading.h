// Loading a chromatogram file into the working signal: header decoding, the saved marking,
// and the reduction of raw samples to working points by a trimmed mean per group.
#pragma once
#include <cstdint>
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
struct LoadResult {
    LoadStatus Status = LoadStatus::Loaded;
    std::vector<std::string> Notices;
};

// Reduces one record of raw words into Signal. The record holds validWords words (a last,
// partial record fewer than LoadRecordWords); groups reaching past them are not stored.
// b is the record's number from 0. subtract: Signal[j] -= value instead of Signal[j] = value.
// Returns the highest point index stored (0 when none).
int ReduceBlock(const int16_t* record, int validWords, int64_t b, int decimation, int16_t* signal,
                bool subtract);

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

// Reads files.DataDir / files.ChromFileName into chrom and the saved marking into peaks.
// With MethodsByChannel the channel letter of the name picks the method first, except for
// an overlay load (view.SecondLoad set). The caller refreshes the parameter and passport
// grids afterwards. Throws rtl::InOutError when a file cannot be read.
LoadResult LoadChromatogram(ProcState& st);

// Subtracts the working points of files.DataDir / files.ChromFileName, reduced with the open
// chromatogram's Decimation, from Signal. Nothing else of that file is taken.
void SubtractChromatogram(ProcState& st);

// The text of the notice shown when the decimation had to grow.
std::string TooLongNotice(int16_t filterTimeMs);
std::string EmptyFileNotice();

}  // namespace vd::proc
