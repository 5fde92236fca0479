// The engine's operations on the program's state. Each calls its core on the open
// chromatogram and makes, here and nowhere else, the writes to the method and the view that
// the operation brings: the filter time detection settles, the names the plain view starts
// afresh, the vertical shift a baseline resets, the zoom and range a rebuild moves.
#pragma once
#include "proc/core/state.h"

namespace vd::proc {

// Marks the freshly loaded chromatogram (see MarkPeaks); true when the caller shows
// CombineNotice().
bool MarkOpened(ProcState& st);
// Combines the archive's marking with the detected one (see CombineMarking); true when the
// user should check the result.
bool CombineWithArchive(ProcState& st);
// Locates the apexes of the marking (see LocateApexes).
void PlaceApexes(ProcState& st);
// Subtracts the baseline (see SubtractBaseline); the picture is shown unshifted after it.
void SubtractBaselines(ProcState& st);
// Rebuilds the clipped peaks (see RebuildClippedPeaks); the signal's factor 10 goes into
// RangeExponent and the zoom, so the picture keeps its size. Returns the peaks left as they
// were.
int RebuildClipped(ProcState& st);
// The areas by the method's AreaMethod: 1 proportional division, else perpendicular drop.
void ComputeAreas(ProcState& st);

}  // namespace vd::proc
