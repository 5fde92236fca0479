// The engine's operations on the program's state. Each calls its core on the open
// chromatogram and makes, here and nowhere else, the writes to the method and the view that
// the operation brings: the method a channel picks, the filter time loading and detection
// settle, the time window of a fresh file, the names the plain view starts
// afresh, the vertical shift a baseline resets, the zoom and range a rebuild moves.
#pragma once
#include "proc/core/loading.h"
#include "proc/core/state.h"

namespace vd::proc {

// Loads files.DataDir / files.ChromFileName (see LoadChromatogram). With MethodsByChannel the
// channel letter of the name picks the method first, except for an overlay load
// (view.SecondLoad set); the method takes the filter time the file asks for, and a
// chromatogram not shown over another (OverlayCount 0) is shown whole. The caller refreshes
// the parameter and passport grids afterwards.
LoadResult LoadChosen(ProcState& st);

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
