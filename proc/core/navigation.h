// Moving through the shown chromatogram: vertical zoom and shift, the time window, the
// overview, the inversion of the shown signal, and the two rectangles (a fragment to show,
// a small peak whose size sets the filter time and the smallest peak height).
#pragma once
#include "proc/core/drawing.h"
#include "proc/core/state.h"

namespace vd::proc {

// Every navigation but the temperature toggle and the double click starts afresh with the
// shown chromatogram alone.
void ForgetOverlays(ViewStateRecord& v);

void ZoomIn(ViewStateRecord& v);         // x 2, at most 1024
void ZoomOut(ViewStateRecord& v);        // / 2, at least 0.5
void OriginalScale(ViewStateRecord& v);  // zoom 1, no shift, zero row back; window kept
void WindowLeft(ViewStateRecord& v);     // one span earlier, not before 0
void WindowRight(ViewStateRecord& v);    // one span later
void Overview(ProcState& st);            // the whole chromatogram
// The same on the whole state, as the window's commands take it.
inline void ZoomIn(ProcState& st) {
    ZoomIn(st.view);
}
inline void ZoomOut(ProcState& st) {
    ZoomOut(st.view);
}
inline void OriginalScale(ProcState& st) {
    OriginalScale(st.view);
}
inline void WindowLeft(ProcState& st) {
    WindowLeft(st.view);
}
inline void WindowRight(ProcState& st) {
    WindowRight(st.view);
}
// The shown signal negated in memory only.
void InvertShown(Chromatogram& c);
inline void InvertShown(ProcState& st) {
    InvertShown(st.chrom);
    ForgetOverlays(st.view);
}
// Double click: the signal at the ruler moves to the zero row.
void ShiftToRuler(ProcState& st);

// Fragment rectangle with corners (x1, y1), (x2, y2) in paint-box pixels.
void ApplyFragment(ViewStateRecord& v, int x1, int y1, int x2, int y2);
// Setting rectangle: the marked peak's width gives FilterTimeMs (2.5 % of it), its height
// MinPeakMv through the axis scale it was drawn with. Ranges above 4 keep MinPeakMv.
void ApplySetting(ProcState& st, const AxisScale& scale, int x1, int y1, int x2, int y2);

}  // namespace vd::proc
