/*
 * Runs the signal cores on one shared ProcState and carries their side results into its method,
 * view and chromatogram. LoadChosen comes first, because the later steps work on the chromatogram
 * and peaks it hands to the loader. Marking results pass through TakeMarking, while apex, rebuild
 * and area steps drop names through ForgetShownNames; baseline subtraction leaves names alone.
 */
#include "proc/run/steps.h"

#include <algorithm>

#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "proc/core/baseline.h"
#include "proc/core/hrm_file.h"
#include "proc/core/method.h"
#include "proc/core/peaks.h"
#include "proc/run/run.h"

namespace vd::proc {

namespace {

// Picks the channel's method by the letter before the first "." of the file name.
void MethodByChannel(ProcState& st) {
    char letter = ChannelLetterOf(st.files.ChromFileName.str());
    int channel = 0;
    switch (letter) {
        case 'A':
        case 'a':
            channel = 1;
            break;
        case 'B':
        case 'b':
            channel = 2;
            break;
        case 'C':
        case 'c':
            channel = 3;
            break;
        case 'D':
        case 'd':
            channel = 4;
            break;
        default:
            return;
    }
    // Channels index the slots directly: "H1a.hrm" gives letter a and slot 1. Other letters have
    // returned above with the method unchanged.
    st.method.MethodName = st.files.ChannelMethods[channel];
    const std::string& name = st.method.MethodName.str();
    if (name.empty()) return;
    // When the file is missing the method keeps the slot's full name, but its parameters stay as
    // they were.
    if (!rtl::Exists(WorkDirPath(st.files) / "space" / rtl::HostPathOf(name))) return;
    // Cuts at the first dot, so "m1.x" becomes "m1"; a name without a dot stays whole.
    st.method.MethodName = name.substr(0, name.find('.'));
    LoadMethod(st);
}

// The filter time is taken over in every case, the names only when the view asks for it, and with
// the marking's own Located count rather than the full peak count.
void TakeMarking(ProcState& st, const Marking& m) {
    st.method.FilterTimeMs = m.FilterTimeMs;
    if (NamesForgotten(st.view)) ForgetNames(st.peaks, m.Located);
}

// Names go with the apexes located over the marking as it stands.
void ForgetShownNames(ProcState& st) {
    if (NamesForgotten(st.view)) ForgetNames(st.peaks, st.peaks.Count);
}

}  // namespace

LoadResult LoadChosen(ProcState& st) {
    if (st.files.MethodsByChannel && !st.view.SecondLoad) MethodByChannel(st);
    LoadResult r = LoadChromatogram(ChromPathOf(st.files), st.method, st.chrom, st.peaks);
    // A failed load leaves the filter time and window alone, though a method picked by channel
    // stays picked.
    if (r.Status != LoadStatus::Loaded) return r;
    st.method.FilterTimeMs = r.FilterTimeMs;
    if (st.view.OverlayCount == 0) {
        st.view.ViewFromSec = 0;
        st.view.ViewToSec = r.FileSeconds;
    }
    return r;
}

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
    // The cap keeps the 8-bit exponent from wrapping to 0 after 255. Exponent and zoom move on
    // every call, whatever number of peaks is left.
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
