#include "proc/run/steps.h"

#include <algorithm>

#include "proc/core/baseline.h"
#include "proc/core/peaks.h"

namespace vd::proc {

namespace {

void TakeMarking(ProcState& st, const Marking& m) {
    st.method.FilterTimeMs = m.FilterTimeMs;
    if (NamesForgotten(st.view)) ForgetNames(st.peaks, m.Located);
}

// Names go with the apexes located over the marking as it stands.
void ForgetShownNames(ProcState& st) {
    if (NamesForgotten(st.view)) ForgetNames(st.peaks, st.peaks.Count);
}

}  // namespace

bool MarkOpened(ProcState& st) {
    const Marking m = MarkPeaks(st);
    TakeMarking(st, m);
    return m.Notice;
}

bool CombineWithArchive(ProcState& st) {
    const Marking m = CombineMarking(st);
    TakeMarking(st, m);
    return m.Notice;
}

void PlaceApexes(ProcState& st) {
    LocateApexes(SignalOf(st.chrom), st.chrom.PointCount, st.peaks);
    ForgetShownNames(st);
}

void SubtractBaselines(ProcState& st) {
    st.view.VShift = 0;
    SubtractBaseline(SignalOf(st.chrom), st.chrom.PointCount, st.peaks);
}

int RebuildClipped(ProcState& st) {
    Chromatogram& c = st.chrom;
    const int left = RebuildClippedPeaks(SignalOf(c), c.PointCount, st.method.FilterTimeMs, st.peaks);
    ForgetShownNames(st);
    c.RangeExponent = static_cast<uint8_t>(std::min(255, c.RangeExponent + 1));
    st.view.VZoom *= 10;
    return left;
}

void ComputeAreas(ProcState& st) {
    if (st.method.AreaMethod == 1)
        AreaProportional(SignalOf(st.chrom), st.chrom.PointCount, st.peaks);
    else
        AreaPerpendicular(SignalOf(st.chrom), st.chrom.PointCount, st.peaks);
    ForgetShownNames(st);
}

}  // namespace vd::proc
