// Sample chromatograms made from peak tables. A table is the ground truth of its sample: the
// header values the acquisition program would have written, the baseline and noise, and one
// line per peak (retention time, height, width at half height, asymmetry).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vd::gensamples {

namespace fs = std::filesystem;

struct Peak {
    double RetentionSec = 0;  // apex time from injection
    double HeightMv = 0;      // negative for a negative peak
    double WidthSec = 0;      // full width at half height
    double Asymmetry = 1;     // trailing over leading half-width at half height
    double Conc = 0;          // concentration for the calibration (0: not calibrated)
    std::string Substance;    // cp1251; empty when the peak is not calibrated
};

// A second calibration level: every calibrated peak again at AreaFactor of its area with
// ConcFactor of its concentration.
struct CalibrationLevel {
    double AreaFactor = 0;
    double ConcFactor = 0;
};

struct SampleTable {
    std::string FileName;  // "H5a.hrm"
    double FrequencyHz = 8;
    double DurationSec = 600;
    int Detector = 1, Gas = 1, Column = 1, TempProgram = 1, Sm = 1, Channel = 1;
    int Word5 = 0, Word6 = 0, Word7 = 0, Word8 = 0, Word15 = 0, Word16 = 0;
    int RangeExponent = 0;
    int Attenuation = 1;
    double ChannelFactor = 1;
    std::string Note;  // cp1251, at most 80 characters as the acquisition program keeps it
    double BaselineMv = 0;
    double DriftMvPerMin = 0;
    double NoiseMv = 0;  // standard deviation of the white noise
    uint64_t Seed = 1;
    bool Calibration = false;  // its named peaks make a table of the site's calibration
    std::vector<CalibrationLevel> ExtraLevels;
    std::vector<Peak> Peaks;
};

// Parses a table; throws std::runtime_error naming the table and the line of any fault.
SampleTable ParseSampleTable(std::string_view utf8Text, const std::string& tableName);
SampleTable ReadSampleTable(const fs::path& p);
// All tables of a folder (*.txt), sorted by name.
std::vector<SampleTable> ReadSampleTables(const fs::path& dir);

// Millivolts of one peak at time t (a bi-Gaussian: each side a Gaussian of its own width).
double PeakMv(const Peak& p, double t);
// Area of a peak in mV*s: height x width x sqrt(pi / (4 ln 2)), whatever the asymmetry.
double TrueAreaMvS(const Peak& p);
// The detector signal of the table at time t without noise: baseline, drift and peaks.
double SignalMv(const SampleTable& t, double sec);

// Millivolts per count of the table's amplifier range and attenuation.
double MvPerCount(const SampleTable& t);
// The raw sample count: the acquisition program stops on the sample after Round(duration x
// frequency), so it writes one more. Sample k (from 0) is taken at (k + 1) / f s.
int SampleCount(const SampleTable& t);
// A sample word as acquisition makes it: the amplifier divides the detector signal by
// Round(10^range) x attenuation, the converter gives volts x 32767 x 0.1 x 64, limited to the
// word and truncated toward zero.
int16_t SampleWord(const SampleTable& t, double mv);
// The whole chromatogram file as the acquisition program writes it, word by word.
std::vector<int16_t> ChromatogramWords(const SampleTable& t);
void WriteChromatogram(const SampleTable& t, const fs::path& file);

// Word 0 as acquisition writes it: the frequency truncated (6 for 6.25).
int16_t FrequencyCode(double hz);
// The conditions line of the calibration tables and the marking archive for this header.
std::string ConditionsLine(const SampleTable& t);

}  // namespace vd::gensamples
