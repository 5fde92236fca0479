#include "proc/core/peaks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "formats/pics_file.h"
#include "platform/rtl/rtl.h"
#include "proc/core/baseline.h"
#include "proc/core/loading.h"

namespace vd::proc {

namespace {

namespace fs = std::filesystem;

// Round(10^RangeExponent) x Attenuation: counts to the scale of the converter.
double ScaleFactor(const HeaderFields& h) {
    return std::nearbyint(std::pow(10.0, h.RangeExponent)) * h.Attenuation;
}

// Signal at an index that may come from a file; points off the signal read as 0.
int16_t SignalAt(const Chromatogram& c, int64_t k) {
    return (k >= 1 && k <= c.PointCount) ? c.Signal[k] : int16_t(0);
}

bool FitsSignal(const Chromatogram& c, const PeakTable& pk, int i) {
    return pk.Start[i] >= 1 && pk.Start[i] < pk.End[i] && pk.End[i] <= c.PointCount;
}

}  // namespace

void KeepFittingPeaks(const Chromatogram& c, PeakTable& pk) {
    int keep = 0;
    while (keep < pk.Count && FitsSignal(c, pk, keep + 1)) ++keep;
    pk.Count = static_cast<uint8_t>(keep);
}

fs::path ArchivePath(const ProgramFiles& files) {
    return rtl::Resolve(WorkDirPath(files) / "space" / "pics");
}

int64_t PointToArchiveTime(const Chromatogram& c, int point) {
    return rtl::Round(TimeSteps(c, point) * c.Decimation * 100.0 / c.AdcFrequency);
}

int64_t ArchiveTimeToPoint(const Chromatogram& c, double time) {
    double p = PointAtSteps(c, time * 0.01 / c.Decimation * c.AdcFrequency);
    if (!(std::fabs(p) < 1e9)) return -1;
    return rtl::Round(p);
}

std::string CombineNotice() {
    return rtl::W("Настройте..");
}

int16_t DetectPeaks(std::span<const int16_t> y, int n, const HeaderFields& h,
                    const ProcessingMethod& m, PeakTable& pk) {
    int16_t filterTimeMs = m.FilterTimeMs;
    const double s = ScaleFactor(h);
    // A zero or overflowing scale (a hand-edited passport) gives no threshold to compare with:
    // no peaks rather than a division by zero.
    if (n < 4 || s == 0 || !std::isfinite(s)) {
        pk.Count = 0;
        return filterTimeMs;
    }
    // Rise threshold: 1 % of the smallest peak, from mV to counts per point.
    const double rise = m.MinPeakMv * 0.01 * 0.0001 * 32768 * 64 / s;
    const double fall = rise / 2;
    enum { Searching, Rising, Falling } state = Searching;
    int i = 1;
    for (int k = 2; k <= n - 2; ++k) {
        const int d = y[k + 1] - y[k];
        if (state == Searching && d > rise) {
            pk.Start[i] = static_cast<uint16_t>(k - 1);
            pk.StartLevel[i] = y[std::max(1, k - 10)];
            pk.ApexLevel[i] = pk.StartLevel[i];
            // The level ten points back may stand above the whole peak (a peak on the
            // tail of its predecessor); the apex then is not left from an older peak.
            pk.Apex[i] = static_cast<int16_t>(k - 1);
            state = Rising;
        }
        if (state == Rising) {
            if (pk.ApexLevel[i] < y[k]) {
                pk.ApexLevel[i] = y[k];
                pk.Apex[i] = static_cast<int16_t>(k);
            }
            if (d < 0) state = Falling;
        }
        if (state == Falling && -d < fall) {
            pk.End[i] = static_cast<uint16_t>(k - 1);
            pk.EndLevel[i] = y[k - 1];
            state = Searching;
            const double height = pk.ApexLevel[i] - std::min(pk.StartLevel[i], pk.EndLevel[i]);
            if (filterTimeMs == 0)
                filterTimeMs = static_cast<int16_t>(rtl::Round(1000 / h.AdcFrequency));
            const int64_t minWidth = filterTimeMs == 0 ? 0 : rtl::Round(1000.0 / filterTimeMs);
            // The height in mV, and a peak at least 1000 / FilterTimeMs points wide.
            if (height * 10000 / 32768 / 64 * s >= m.MinPeakMv &&
                pk.End[i] - pk.Start[i] >= minWidth) {
                if (++i > MaxPeaks) break;
            }
        }
    }
    pk.Count = static_cast<uint8_t>(i - 1);
    ClassifyGroups(pk);
    return filterTimeMs;
}

void ClassifyGroups(PeakTable& pk) {
    const int n = pk.Count;
    for (int i = 1; i <= n; ++i) pk.Kind[i] = 'M';
    for (int i = 2; i <= n; ++i)
        if (int(pk.Start[i]) - int(pk.End[i - 1]) < 2) pk.Kind[i] = 'G';
    for (int i = 2; i <= n; ++i) {
        if (pk.Kind[i] == 'G' && (pk.Kind[i - 1] == 'M' || pk.Kind[i - 1] == 'E'))
            pk.Kind[i - 1] = 'B';
        if (pk.Kind[i - 1] == 'G' && pk.Kind[i] == 'M') pk.Kind[i - 1] = 'E';
        if (pk.Kind[i] == 'G' && i == n) pk.Kind[i] = 'E';
    }
    // A valley under the straight line of the group's outer levels separates the peaks.
    for (int i = 1; i <= n; ++i) {
        if (pk.Kind[i] != 'B') continue;
        const int b = i;
        int e = b + 1;
        while (e <= n && pk.Kind[e] != 'E') ++e;
        if (e > n) break;
        const int span = int(pk.End[e]) - int(pk.Start[b]);
        const double slope = span == 0 ? 0.0 : double(pk.EndLevel[e] - pk.StartLevel[b]) / span;
        for (int j = b + 1; j <= e; ++j) {
            const int64_t y =
                rtl::Round(slope * (int(pk.Start[j]) - int(pk.Start[b])) + pk.StartLevel[b]);
            if (pk.StartLevel[j] >= y) continue;
            const char before = pk.Kind[j - 1] == 'G' ? 'E' : 'M';
            if (pk.Kind[j] == 'G') {
                pk.Kind[j] = 'B';
                pk.Kind[j - 1] = before;
            } else if (pk.Kind[j] == 'E') {
                pk.Kind[j] = 'M';
                pk.Kind[j - 1] = before;
            }
        }
        i = e;
    }
}

void LocateApexes(std::span<const int16_t> y, int n, PeakTable& pk) {
    const int last = std::max<int>(1, n);
    for (int i = 1; i <= pk.Count; ++i) {
        // Boundaries set by hand may run off the signal; they are kept on it.
        pk.Start[i] = static_cast<uint16_t>(std::clamp<int>(pk.Start[i], 1, last));
        pk.End[i] = static_cast<uint16_t>(std::clamp<int>(pk.End[i], 1, last));
        const int s = pk.Start[i], e = pk.End[i];
        pk.StartLevel[i] = y[s];
        pk.EndLevel[i] = y[e];
        const int mid = static_cast<int>(rtl::Round((s + e) * 0.5));
        const bool positive = y[mid] > std::min(pk.StartLevel[i], pk.EndLevel[i]);
        int apex = s;
        for (int k = s + 1; k <= e; ++k)
            if (positive ? y[k] > y[apex] : y[k] < y[apex]) apex = k;
        pk.Apex[i] = static_cast<int16_t>(apex);
        pk.ApexLevel[i] = y[apex];
    }
}

void ForgetNames(PeakTable& pk, int upTo) {
    for (int i = 1; i <= upTo; ++i) pk.Substance[i] = "?";
}

void ReadArchiveMarking(ProcState& st) {
    Chromatogram& c = st.chrom;
    PeakTable& pk = st.peaks;
    pk.Count = 0;
    const bool combine = st.method.MarkingMode == MarkCombine;
    int n = 0;
    const auto take = [&](const formats::PicsPeak& line) {
        const int i = n + 1;
        const int64_t start = ArchiveTimeToPoint(c, line.Start);
        const int64_t apex = ArchiveTimeToPoint(c, line.Apex);
        const int64_t end = ArchiveTimeToPoint(c, line.End);
        pk.Start[i] = rtl::ClampU16(start);
        pk.Apex[i] = rtl::Clamp16(apex);
        pk.End[i] = rtl::ClampU16(end);
        pk.Area[i] = line.Height;
        // A line off this signal (a shorter run) ends the taken marking; the combination
        // only needs the lines' times and takes them all.
        if (!combine && !(start >= 1 && start < end && end <= c.PointCount)) return false;
        pk.StartLevel[i] = SignalAt(c, start);
        pk.EndLevel[i] = SignalAt(c, end);
        pk.Kind[i] = line.Kind;
        n = i;
        return n < MaxPeaks;
    };
    formats::ReadPicsSection(ArchivePath(st.files), ConditionsLine(c), take);
    pk.Count = static_cast<uint8_t>(n);
}

void WriteArchiveMarking(const ProcState& st) {
    const Chromatogram& c = st.chrom;
    const PeakTable& pk = st.peaks;
    const double mv = MvPerCount(c);
    std::vector<formats::PicsPeak> lines(pk.Count);
    for (int i = 1; i <= pk.Count; ++i) {
        const int apexLevel = SignalAt(c, pk.Apex[i]);
        const int height =
            std::max(apexLevel - SignalAt(c, pk.Start[i]), apexLevel - SignalAt(c, pk.End[i]));
        lines[i - 1] = {double(PointToArchiveTime(c, pk.Start[i])),
                        double(PointToArchiveTime(c, pk.Apex[i])),
                        double(PointToArchiveTime(c, pk.End[i])), pk.Kind[i], height * mv};
    }
    formats::WritePicsSection(ArchivePath(st.files), ConditionsLine(c), lines);
}

namespace {

// The combination with the method's filter time as an earlier detection of the same marking
// left it.
Marking CombineFrom(ProcState& st, int16_t filterTimeMs) {
    const Chromatogram& c = st.chrom;
    PeakTable& pk = st.peaks;
    Marking out;
    out.FilterTimeMs = filterTimeMs;
    bool& notice = out.Notice;
    ReadArchiveMarking(st);
    if (pk.Count < std::max<int>(1, st.method.RefPeakNo)) {
        KeepFittingPeaks(c, pk);
        CloseGroups(pk);
        return out;
    }
    ProcessingMethod detection = st.method;
    detection.FilterTimeMs = filterTimeMs;
    out.FilterTimeMs = DetectPeaks(SignalOf(c), c.PointCount, HeaderOf(c), detection, pk);
    // Placement goes by the true apexes of the detected peaks, not by the provisional ones
    // of the scan.
    LocateApexes(SignalOf(c), c.PointCount, pk);
    const int m = pk.Count;
    out.Located = m;
    // The detected peaks are read while rows of the same table are being filled.
    std::vector<uint16_t> dStart(pk.Start, pk.Start + m + 1), dEnd(pk.End, pk.End + m + 1);
    std::vector<int16_t> dApex(pk.Apex, pk.Apex + m + 1);

    int n = 0;
    int j0 = 1;
    bool placing = m > 0;
    const auto take = [&](const formats::PicsPeak& line) {
        if (!placing || n == MaxPeaks) {
            notice = true;  // archive peaks left without a place
            return false;
        }
        const int64_t p = ArchiveTimeToPoint(c, line.Apex);
        int best = j0;
        for (int j = j0 + 1; j <= m; ++j)
            if (std::llabs(dApex[j] - p) < std::llabs(dApex[best] - p)) best = j;
        j0 = best;
        bool taken = false;
        for (int row = 1; row <= n; ++row) taken = taken || pk.Apex[row] == dApex[j0];
        // Two archive peaks on one detected peak: the second is left out, not counted,
        // so no row keeps a stale detected peak.
        if (!taken) {
            ++n;
            pk.Start[n] = dStart[j0];
            pk.Apex[n] = dApex[j0];
            pk.End[n] = dEnd[j0];
            pk.Kind[n] = line.Kind;
        }
        if (j0 == m) placing = false;
        return true;
    };
    formats::ReadPicsSection(ArchivePath(st.files), ConditionsLine(c), take);
    pk.Count = static_cast<uint8_t>(n);
    LocateApexes(SignalOf(c), c.PointCount, pk);
    out.Located = std::max<int>(out.Located, pk.Count);
    for (int i = 2; i <= pk.Count; ++i)
        if (pk.Apex[i] <= pk.Apex[i - 1]) notice = true;
    // A line left out or not reached may take a group's 'B' or 'E' with it; the marking is
    // saved into the file and the archive before any baseline closes it, so it is closed here.
    CloseGroups(pk);
    return out;
}

}  // namespace

Marking CombineMarking(ProcState& st) {
    return CombineFrom(st, st.method.FilterTimeMs);
}

Marking MarkPeaks(ProcState& st) {
    const Chromatogram& c = st.chrom;
    const int mode = st.method.MarkingMode;
    Marking out;
    out.FilterTimeMs = st.method.FilterTimeMs;
    if (mode == MarkArchive) ReadArchiveMarking(st);
    if (mode == MarkAuto || st.peaks.Count == 0)
        out.FilterTimeMs = DetectPeaks(SignalOf(c), c.PointCount, HeaderOf(c), st.method, st.peaks);
    if (mode == MarkCombine) out = CombineFrom(st, out.FilterTimeMs);
    LocateApexes(SignalOf(c), c.PointCount, st.peaks);
    out.Located = std::max<int>(out.Located, st.peaks.Count);
    return out;
}

}  // namespace vd::proc
