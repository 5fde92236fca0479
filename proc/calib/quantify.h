// Concentrations of the named peaks from the calibration points of "grad.dat".
#pragma once
#include <string>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

// One entry of the concentration point list; entry 0 is the origin.
struct ConcPoint {
    std::string Name;
    double Conc = 0;
    double X = 0;  // reduced area
};

// The origin followed by the points of "grad.dat" lines; a repeated name and concentration
// keeps the later area.
std::vector<ConcPoint> ConcPointsFromGrad(const std::vector<std::string>& gradLines);
// Reads "grad.dat" of the calibration folder (a missing file gives the origin alone).
std::vector<ConcPoint> ReadConcPoints(const ProgramFiles& files);

// Reduced area of peak i: mV.s over the channel factor.
double ReducedPeakArea(const PeakTable& peaks, const Chromatogram& c, int i);

// Concentration of a reduced area x on the broken line of one substance through the origin,
// extended beyond the top point along the last segment. A name without any point gives 0.
double ConcentrationOf(const std::vector<ConcPoint>& points, std::string_view name, double x);

// Negative areas become 0; every named peak gets its Conc; peaks named "?" keep theirs.
void Quantify(PeakTable& peaks, const Chromatogram& c, const std::vector<ConcPoint>& points);
// The same with the points of "grad.dat".
void Quantify(ProcState& s);

// The run note with the internal standard's suffix " Cst=a/d" (7:3 each) in place of an
// earlier one.
std::string WithStandardSuffix(std::string_view note, const ProcessingMethod& m);

}  // namespace vd::proc
