// Zoom, time window, overview, inversion of the shown signal, fragment and setting.
#include "proc/core/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/rtl/numtext.h"
#include "proc/core/drawing.h"
#include "proc/core/loading.h"
#include "proc/core/plot_frame.h"

namespace vd::proc {

using rtl::Round;

namespace {

// Clamping comes before the cast because a double outside 0..65535 has no defined conversion to
// uint16_t. The cast cuts off a fraction, so callers that need the nearest second call Round
// first.
uint16_t Seconds(double s) {
    return static_cast<uint16_t>(std::clamp<double>(s, 0, 65535));
}

}  // namespace

void ForgetOverlays(ViewStateRecord& v) {
    v.OverlayCount = 0;
    v.SecondLoad = false;
}

void ZoomIn(ViewStateRecord& v) {
    // At the cap a step cannot be undone exactly: 600 goes up to 1024, and ZoomOut then gives 512.
    v.VZoom = std::min(1024.0, v.VZoom * 2);
    ForgetOverlays(v);
}

void ZoomOut(ViewStateRecord& v) {
    v.VZoom = std::max(0.5, v.VZoom / 2);
    ForgetOverlays(v);
}

void OriginalScale(ViewStateRecord& v) {
    v.VZoom = 1;
    v.VShift = 0;
    v.BaseRow = static_cast<int16_t>(ComputeBaseRow(v.PlotTop, v.PlotBottom));
    ForgetOverlays(v);
}

void WindowLeft(ViewStateRecord& v) {
    const int span = int(v.ViewToSec) - v.ViewFromSec;
    // The start is stopped at 0 first and the end is built from it, so a window near the start
    // moves less but keeps its width.
    v.ViewFromSec = Seconds(std::max(0, int(v.ViewFromSec) - span));
    v.ViewToSec = Seconds(double(v.ViewFromSec) + span);
    ForgetOverlays(v);
}

void WindowRight(ViewStateRecord& v) {
    const int span = int(v.ViewToSec) - v.ViewFromSec;
    // The old end must become the start before the end itself moves. Near 65535 the end is
    // clamped, so here the span can shrink.
    v.ViewFromSec = v.ViewToSec;
    v.ViewToSec = Seconds(double(v.ViewToSec) + span);
    ForgetOverlays(v);
}

void Overview(ProcState& st) {
    const Chromatogram& c = st.chrom;
    st.view.ViewFromSec = 0;
    // Without a positive frequency points have no time, and the window becomes 0..0.
    st.view.ViewToSec = c.AdcFrequency > 0 ? Seconds(Round(PointSeconds(c, c.PointCount))) : 0;
    st.view.FragmentShown = false;
    ForgetOverlays(st.view);
}

void InvertShown(Chromatogram& c) {
    for (int k = 1; k <= c.PointCount; ++k) {
        // Negating in int avoids overflow: -32768 becomes 32768, which is held at 32767. Inverting
        // twice therefore leaves -32767 at such a point.
        c.Signal[k] = static_cast<int16_t>(std::clamp(-int(c.Signal[k]), -32768, 32767));
    }
}

void ShiftToRuler(ProcState& st) {
    const Chromatogram& c = st.chrom;
    if (!(c.AdcFrequency > 0) || c.Decimation == 0) return;
    const int64_t idx = Round(PointUnderRuler(st));
    // A ruler off the signal reads as level 0, which also clears an earlier shift.
    const int s = idx >= 1 && idx <= c.PointCount ? c.Signal[idx] : 0;
    st.view.VShift = static_cast<int16_t>(std::clamp(-s, -32768, 32767));
}

void ApplyFragment(ViewStateRecord& v, int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const double width = v.PlotRight - v.PlotLeft;
    if (width > 0) {
        // The old start and span are copied because ViewFromSec is overwritten before the second
        // edge is converted. With columns 20..620 showing 0..120 s, column 170 gives 150 / 600 *
        // 120 = 30 s.
        const double from = v.ViewFromSec;
        const double span = double(v.ViewToSec) - v.ViewFromSec;
        v.ViewFromSec = Seconds(Round((x1 - v.PlotLeft) / width * span + from));
        v.ViewToSec = Seconds(Round((x2 - v.PlotLeft) / width * span + from));
        if (v.ViewToSec < v.ViewFromSec + 1) v.ViewToSec = Seconds(v.ViewFromSec + 1.0);
    }
    // The new zoom builds on the current one. The product is a double before the division, so no
    // fraction is lost; a rectangle without height leaves the zoom alone.
    if (y2 > y1) v.VZoom = v.VZoom * (v.PlotBottom - v.PlotTop - 1) / (y2 - y1);
    v.FragmentShown = true;
}

void ApplySetting(ProcState& st, const AxisScale& scale, int x1, int y1, int x2, int y2) {
    const ViewStateRecord& v = st.view;
    const Chromatogram& c = st.chrom;
    ProcessingMethod& m = st.method;
    const double width = v.PlotRight - v.PlotLeft;
    if (width > 0) {
        const double span = double(v.ViewToSec) - v.ViewFromSec;
        // The absolute value makes the drawing direction irrelevant: 150 of 600 columns over 120 s
        // are 30 s either way, which gives 750 ms.
        const double w = std::fabs((x2 - x1) / width * span);
        // Tф is 2.5 % of the marked peak's width, in ms.
        int64_t t = Round(w * 0.025 * 1000);
        // The filter time never goes below one raw sample.
        if (c.AdcFrequency > 0) t = std::max<int64_t>(t, Round(1000 / c.AdcFrequency));
        // The lower limit matters because DetectPeaks takes a filter time of 0 as unset and puts
        // in one of its own.
        m.FilterTimeMs = static_cast<int16_t>(std::clamp<int64_t>(t, 1, 32767));
    }
    // Without a tick height there is nothing to divide by, and the old MinPeakMv stays. For
    // example, 28 rows at 14 per tick are 2 ticks; with 0.01 V per tick, range 0 and attenuation 1
    // that is 20 mV.
    if (c.RangeExponent <= 4 && scale.TickPixels > 0) {
        // Ticks of the marked height x the tick's volts x the range, in mV (10^3).
        m.MinPeakMv = std::abs(y2 - y1) / double(scale.TickPixels) * scale.Unit * c.Attenuation *
                      std::pow(10.0, 3 + c.RangeExponent);
    }
}

}  // namespace vd::proc
