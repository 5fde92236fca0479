// Baselines under peaks and groups, areas by perpendicular drop or proportional division,
// and the rebuild of peaks whose tops the converter cut off.
#pragma once
#include <span>

#include "proc/core/state.h"

namespace vd::proc {

// Makes the kind letters describe whole groups: a group is a 'B', the 'G' peaks after it
// and the 'E' that follows them. A 'B' left without its 'E' ends at its last 'G' (a 'B'
// alone becomes 'M'); a 'G' or 'E' outside a group becomes 'M'; any other letter 'M'.
void CloseGroups(PeakTable& pk);

// Draws the baseline under every peak and group and subtracts it from y[1..n], so that every
// peak stands on zero. Closes open groups first.
void SubtractBaseline(std::span<int16_t> y, int n, PeakTable& pk);

// Areas of the peaks on y[1..n], after locating their apexes (see LocateApexes).
void AreaPerpendicular(std::span<const int16_t> y, int n, PeakTable& pk);
void AreaProportional(std::span<const int16_t> y, int n, PeakTable& pk);

// Divides y[1..n] by 10 and rebuilds every peak with Clipped set from the crossings of its
// flanks with 30 % and 90 % of its apex. A peak whose flanks do not give the four crossings,
// or give no apex between its boundaries, is left as it is with Clipped still set. Returns
// the number of peaks so left. The caller moves the factor 10 into RangeExponent.
int RebuildClippedPeaks(std::span<int16_t> y, int n, int16_t filterTimeMs, PeakTable& pk);

}  // namespace vd::proc
