/*
 * Puts marked peaks on a zero baseline, measures their areas and rebuilds cut-off tops, with
 * signal and PeakTable both counted from 1. CloseGroups settles the kind letters first:
 * SubtractBaseline needs them to draw one line per group, AreaProportional to know where a group
 * ends. SubtractBaseline rereads StartLevel and EndLevel after the subtraction, and
 * AreaProportional draws its chords between those fields. The area methods sum the signal as it
 * stands and take no baseline off themselves. RebuildClippedPeaks calls none of these and rewrites
 * the signal in place.
 */
#include "proc/core/baseline.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/rtl.h"
#include "proc/core/peaks.h"

namespace vd::proc {

namespace {

using rtl::Clamp16;

bool Inner(char kind) {
    return kind == 'G' || kind == 'E';
}

// The last peak of the group that peak b opens (b itself for a single peak).
int GroupEnd(const PeakTable& pk, int b) {
    if (pk.Kind[b] != 'B') return b;
    int e = b + 1;
    while (e <= pk.Count && pk.Kind[e] != 'E') ++e;
    return std::min<int>(e, pk.Count);
}

// Boundaries stay on the signal whatever edited them.
void KeepOnSignal(int n, PeakTable& pk) {
    // At least 1, so that the clamp range stays valid even for an empty signal.
    const int last = std::max<int>(1, n);
    for (int i = 1; i <= pk.Count; ++i) {
        pk.Start[i] = static_cast<uint16_t>(std::clamp<int>(pk.Start[i], 1, last));
        pk.End[i] = static_cast<uint16_t>(std::clamp<int>(pk.End[i], 1, last));
    }
}

double SumOver(std::span<const int16_t> y, int from, int to) {
    double s = 0;
    for (int k = from; k <= to; ++k) s += y[k];
    return s;
}

void Totals(PeakTable& pk) {
    pk.TotalArea = 0;
    for (int i = 1; i <= pk.Count; ++i) {
        // Zeroed before adding, so that TotalArea equals the sum of the stored areas.
        if (pk.Area[i] < 0) pk.Area[i] = 0;
        pk.TotalArea += pk.Area[i];
    }
}

}  // namespace

void CloseGroups(PeakTable& pk) {
    const int n = pk.Count;
    int i = 1;
    while (i <= n) {
        if (pk.Kind[i] != 'B') {
            pk.Kind[i] = 'M';
            ++i;
            continue;
        }
        int j = i + 1;
        while (j <= n && pk.Kind[j] == 'G') ++j;
        if (j <= n && pk.Kind[j] == 'E') {
            i = j + 1;
            continue;
        }
        if (j - 1 == i)
            pk.Kind[i] = 'M';
        else
            pk.Kind[j - 1] = 'E';
        // Goes on at j itself, since the letter that broke the group may open the next one: in
        // "BBE" the first 'B' becomes 'M' and the second still gets its 'E'.
        i = j;
    }
}

void SubtractBaseline(std::span<int16_t> y, int points, PeakTable& pk) {
    const int n = pk.Count;
    if (n == 0) return;
    CloseGroups(pk);
    KeepOnSignal(points, pk);

    for (int i = 2; i <= n; ++i)
        if (Inner(pk.Kind[i])) {
            // An inner peak starts on its predecessor's end, so no gap is left inside a group.
            // Peak 1 is never inner once the groups are closed.
            pk.Start[i] = pk.End[i - 1];
            pk.StartLevel[i] = y[pk.Start[i]];
        }

    if (pk.Start[1] >= 2) {
        // Copied before the loop overwrites point 10. With level 102 and a start at point 40 on
        // 110, the slope is 0.2 and point 39 loses 102 + 8.
        const int level = y[10];
        const double slope = double(y[pk.Start[1]] - level) / pk.Start[1];
        for (int k = 1; k <= pk.Start[1] - 1; ++k)
            y[k] = Clamp16(int64_t(y[k]) - level - rtl::RoundInline(slope * k));
    }

    int lineStart = 0;
    double level = 0, slope = 0;
    for (int i = 1; i <= n; ++i) {
        const bool inner = Inner(pk.Kind[i]);
        if (i > 1 && !inner) {
            const int a = pk.End[i - 1] + 1, b = pk.Start[i] - 1;
            if (b >= a) {
                // The gap's line runs through its own first and last points, which both become 0;
                // a gap of one point just loses its level.
                const int gapLevel = y[a];
                const double gapSlope = b == a ? 0.0 : double(y[b] - gapLevel) / (b - a);
                for (int k = a; k <= b; ++k)
                    y[k] = Clamp16(int64_t(y[k]) - gapLevel - rtl::RoundInline(gapSlope * (k - a)));
            }
        }
        if (!inner) {
            // A group's line is drawn once, from the signal before any of it is subtracted.
            lineStart = pk.Start[i];
            level = pk.StartLevel[i];
            const int lineEnd = pk.End[GroupEnd(pk, i)];
            slope = lineEnd == lineStart
                        ? 0.0
                        : double(y[lineEnd] - y[lineStart]) / (lineEnd - lineStart);
        }
        // The start of an inner peak is the previous peak's end and has already lost the line;
        // taking it off again would lower the valley.
        const int first = inner ? pk.Start[i] + 1 : pk.Start[i];
        for (int k = first; k <= pk.End[i]; ++k) {
            int64_t v =
                int64_t(y[k]) - rtl::RoundInline(level) - rtl::RoundInline(slope * (k - lineStart));
            // A point under the line is folded up: 45 under a level of 50 becomes 5.
            y[k] = Clamp16(v < 0 ? -v : v);
        }
        // Levels are now heights above the line: a valley of 30 over a group line at 20 gives 10
        // on both sides of the boundary.
        pk.StartLevel[i] = y[pk.Start[i]];
        pk.EndLevel[i] = y[pk.End[i]];
    }

    if (pk.End[n] < points) {
        const int tail = y[pk.End[n] + 1];
        for (int k = pk.End[n] + 1; k <= points; ++k) y[k] = Clamp16(int64_t(y[k]) - tail);
    }
}

void AreaPerpendicular(std::span<const int16_t> y, int n, PeakTable& pk) {
    LocateApexes(y, n, pk);
    // Both boundaries count, so a point shared by two peaks of a group enters both areas.
    for (int i = 1; i <= pk.Count; ++i) pk.Area[i] = SumOver(y, pk.Start[i], pk.End[i]);
    Totals(pk);
}

void AreaProportional(std::span<const int16_t> y, int n, PeakTable& pk) {
    LocateApexes(y, n, pk);
    CloseGroups(pk);
    int b = 1;
    double shared = 0;
    for (int i = 1; i <= pk.Count; ++i) {
        if (pk.Kind[i] == 'M') {
            pk.Area[i] = SumOver(y, pk.Start[i], pk.End[i]);
            continue;
        }
        if (pk.Kind[i] == 'B') {
            b = i;
            shared = 0;
        }
        double d = pk.EndLevel[i] - pk.StartLevel[i];
        // Equal end levels still get a rise of 1: from 0 to 0 over a width of 10 the chord climbs
        // 0.1 a point.
        if (d == 0) d = 1;
        const int width = pk.End[i] - pk.Start[i];
        const double slope = width == 0 ? 0.0 : d / width;
        pk.Area[i] = 0;
        for (int k = pk.Start[i]; k <= pk.End[i]; ++k) {
            const double chord = slope * (k - pk.Start[i]) + pk.StartLevel[i];
            const int64_t v = rtl::Trunc(y[k] - chord);
            // A point at or under the chord adds no area, but its chord height still goes into the
            // group's shared sum.
            if (v > 0) pk.Area[i] += double(v);
            shared += chord;
        }
        if (pk.Kind[i] == 'E') {
            double t = 0;
            for (int j = b; j <= i; ++j) t += pk.Area[j];
            if (t == 0) t = 1;
            // Each peak gets shared area in proportion to its own area above the chord. With 340
            // and 285 above and 550 shared, they end at 639.2 and 535.8. When nothing lies above
            // the chords, all stay 0.
            for (int j = b; j <= i; ++j) pk.Area[j] += shared * pk.Area[j] / t;
        }
    }
    Totals(pk);
}

int RebuildClippedPeaks(std::span<int16_t> y, int n, int16_t filterTimeMs, PeakTable& pk) {
    // A tenth of the signal leaves room for the rebuilt apexes (the caller puts the range one
    // decade up).
    for (int k = 1; k <= n; ++k) y[k] = static_cast<int16_t>(y[k] / 10);
    LocateApexes(y, n, pk);
    const double tf = filterTimeMs;
    int left = 0;
    for (int i = 1; i <= pk.Count; ++i) {
        if (pk.Clipped[i] != 1) continue;
        const int s = pk.Start[i], e = pk.End[i];
        // Crossing levels on both flanks: 90 % and 30 % of the apex level.
        const int64_t high = rtl::Round(pk.ApexLevel[i] * 0.1 * 9);
        const int64_t low = high / 3;
        // The four searches share k, each going on where the last one stopped, so the crossings
        // come in order along the signal. 0 can mean "not found" because positions start at 1.
        int k = s;
        auto next = [&](auto crosses) {
            while (k <= e && !crosses(y[k])) ++k;
            return k <= e ? k : 0;
        };
        const int k1 = next([&](int v) { return v >= low; });
        const int k2 = k1 ? next([&](int v) { return v >= high; }) : 0;
        const int k3 = k2 ? next([&](int v) { return v <= high; }) : 0;
        const int k4 = k3 ? next([&](int v) { return v <= low; }) : 0;
        const int divisor = k4 + k2 - k3 - k1;
        if (!k4 || divisor == 0) {
            ++left;
            continue;
        }
        // The straight lines through the two crossings of each flank meet here: crossings 10, 12,
        // 18 and 20 give 2 x 10 / 4 + 10 = 15.
        const double meet = double(k2 - k1) * (k4 - k1) / divisor + k1;
        if (!(meet > s && meet < e)) {
            ++left;
            continue;
        }
        const int x0 = static_cast<int>(rtl::Round(meet));
        // Rounding can still land on a boundary; x0 strictly inside keeps both widths above zero
        // for the divisions below.
        if (x0 <= s || x0 >= e) {
            ++left;
            continue;
        }
        // Gaussian flanks: a quarter of each side is its width; 1.09 scales the mean amplitude.
        const double wl = (x0 - s) * 0.25, wr = (e - x0) * 0.25;
        const double a1 = y[k2] / std::exp(-double(k2 - x0) * (k2 - x0) * 0.5 / (wl * wl));
        const double a2 = y[k3] / std::exp(-double(x0 - k3) * (x0 - k3) * 0.5 / (wr * wr));
        const double amp = (a1 + a2) * 0.5 * 1.09;
        if (!std::isfinite(amp)) {
            ++left;
            continue;
        }
        const double a = double(rtl::Round(std::clamp(amp, -1e9, 1e9)));
        auto flank = [&](int j, double w, double factor) {
            // factor / 500 x FilterTimeMs: a longer filter time makes the flank steeper.
            const double v = a * std::exp(-double(j - x0) * (j - x0) / w * factor / 500 * tf);
            return Clamp16(rtl::Round(std::clamp(std::min(32767.0, v), -32768.0, 32767.0)));
        };
        pk.Apex[i] = static_cast<int16_t>(x0);
        // The points s and e keep their divided values. At equal width the right flank's exponent
        // is half the left's, so it falls more slowly.
        for (int j = s + 1; j <= x0; ++j) y[j] = flank(j, wl, 0.05);
        for (int j = x0 + 1; j <= e - 1; ++j) y[j] = flank(j, wr, 0.025);
        pk.Clipped[i] = 0;
    }
    return left;
}

}  // namespace vd::proc
