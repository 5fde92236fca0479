// System suitability of a processed chromatogram: retention factor, plate number, resolution,
// tailing and asymmetry of every peak, measured on the baseline-corrected working points
// within the peak's marks; and the dead time they are measured against, kept in "suit.dat" of
// the folder "space" (no method file or "treat.dat" carries it, so those stay as other
// installations read them).
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

// One peak's values; nullopt where the value cannot be had (no dead time for k', the level
// of a width not reached inside the marks, a clipped top, the first peak's resolution).
struct PeakSuitability {
    double RetentionMin = 0;               // apex time from the injection
    std::optional<double> HalfWidthSec;    // width at half height
    std::optional<double> KPrime;          // (tR - t0) / t0
    std::optional<double> Plates;          // 5.54 (tR / w0.5)^2
    std::optional<double> Resolution;      // 1.18 (tR2 - tR1) / (w0.5,1 + w0.5,2)
    std::optional<double> Tailing;         // w0.05 / 2f
    std::optional<double> Asymmetry;       // b / a at 10 %
};

// The signal must be the corrected one the processing run leaves (every peak standing on
// its baseline), peaks 1..Count; entry i-1 belongs to peak i. A dead time of 0 or less gives
// no k'.
std::vector<PeakSuitability> ComputeSuitability(const Chromatogram& c, const PeakTable& pk,
                                                double deadTimeMin);
std::vector<PeakSuitability> ComputeSuitability(const ProcState& st);

// The values of one peak by their machine-readable names, in this order: "k_prime",
// "plates", "resolution", "tailing", "asymmetry".
using SuitabilityPair = std::pair<std::string_view, std::optional<double>>;
std::array<SuitabilityPair, 5> SuitabilityPairs(const PeakSuitability& p);
// Per peak of the open chromatogram's table, after a run.
std::vector<std::array<SuitabilityPair, 5>> SuitabilityOfRun(const ProcState& st);

// "suit.dat": the dead time in minutes. A missing, unreadable, oversized or malformed file,
// or a value that is negative or not finite, reads as 0.
double ReadDeadTime(const std::filesystem::path& workDir);
void WriteDeadTime(const std::filesystem::path& workDir, double minutes);
// A typed or stored dead time as the system keeps it: 0 unless finite and positive.
double SaneDeadTime(double minutes);

}  // namespace vd::proc
