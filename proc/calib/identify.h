// Naming the peaks after the substances of the active calibration tables by retention time.
#pragma once
#include <string>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

// One point of the active tables as identification uses it.
struct IdentPoint {
    ShortString<32> Name;
    double Seconds = 0;
};

// The active tables of the calibration file, read once per identification.
struct ActivePoints {
    std::vector<IdentPoint> Points;      // in file order, switched-off lines left out
    std::vector<std::string> GradLines;  // the "grad.dat" lines of the same points
};

// Reads the calibration file and keeps the data lines of the tables whose header has the
// given conditions.
ActivePoints ReadActivePoints(const ProgramFiles& files, std::string_view conditions);

// Why identification stopped early; the caller shows the information box.
enum class IdentOutcome { Done, NoRefSubstance, BadRefPeakNo };
// The box text of an outcome (cp1251), "" for Done.
std::string IdentMessage(IdentOutcome o);

// Writes "stt.dat" and "grad.dat" and names the peaks by IdentCriterion; sets Clipped
// unless the relative criterion could not start. Names are reset to "?" first while the
// chromatogram is not processed (ViewState below 4). Throws InOutError when the calibration
// file is missing (the names then stay "?" and "grad.dat" is empty).
IdentOutcome Identify(ProcState& s);

// The two criteria on ready points (no files touched).
void IdentifyAbsolute(PeakTable& peaks, const Chromatogram& c, double tolerancePct,
                      const std::vector<IdentPoint>& points);
IdentOutcome IdentifyRelative(PeakTable& peaks, const Chromatogram& c, const ProcessingMethod& m,
                              const std::vector<IdentPoint>& points);
// Clipped := apex level beyond +-32000.
void SetClipped(PeakTable& peaks);

}  // namespace vd::proc
