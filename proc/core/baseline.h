// Baselines under peaks and groups, areas by perpendicular drop or proportional division,
// and the rebuild of peaks whose tops the converter cut off.
#pragma once
#include "proc/core/state.h"

namespace vd::proc {

// Makes the kind letters describe whole groups: a group is a 'B', the 'G' peaks after it
// and the 'E' that follows them. A 'B' left without its 'E' ends at its last 'G' (a 'B'
// alone becomes 'M'); a 'G' or 'E' outside a group becomes 'M'; any other letter 'M'.
void CloseGroups(PeakTable& pk);

// Draws the baseline under every peak and group and subtracts it from Signal, so that every
// peak stands on zero. Closes open groups first.
void SubtractBaseline(ProcState& st);

void AreaPerpendicular(ProcState& st);
void AreaProportional(ProcState& st);

// Divides the signal by 10 (moving that factor into RangeExponent) and rebuilds every peak
// with Clipped set from the crossings of its flanks with 30 % and 90 % of its apex. A peak
// whose flanks do not give the four crossings, or give no apex between its boundaries, is
// left as it is with Clipped still set. Returns the number of peaks so left.
int RebuildClippedPeaks(ProcState& st);

}  // namespace vd::proc
