/*
 * Measures how well each marked peak of a chromatogram is shaped and separated, and keeps the dead
 * time those figures need in a small text file. A first pass over the peak table turns marks and
 * signal levels into widths in seconds and derives the single-peak figures from them. A second
 * pass compares neighbours, so it needs the half widths of the first. Dead times pass through one
 * filter when computed with, read or written, so zero is the only form of "none".
 */
#include "suitability.h"

#include <cmath>
#include <system_error>

#include "platform/rtl/rtl.h"
#include "proc/core/config.h"
#include "proc/core/loading.h"

namespace vd::proc {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeadTimeFile = "suit.dat";
// One short line; anything longer is not a file this program wrote.
constexpr std::uintmax_t kDeadTimeFileLimit = 256;

// Where the signal, walking out from the apex towards `end` (exclusive of the apex, inclusive
// of the mark), first comes down to `level`; the point between the two working points that
// bracket it, on the straight line joining them. None when the mark is reached above it.
std::optional<double> Crossing(std::span<const int16_t> y, int apex, int end, double level) {
    // With the mark on the apex itself the step is 1 and the loop never runs, so the result is
    // none.
    const int step = end < apex ? -1 : 1;
    for (int k = apex + step; step < 0 ? k >= end : k <= end; k += step) {
        if (y[k] > level) continue;
        const double inner = y[k - step], outer = y[k];
        // The apex and each point passed so far lie above the level and this one does not, so the
        // divisor is positive. From 100 at point 10 to 40 at point 11, level 50 is crossed at 10 +
        // 50/60 = 10.83.
        return k - step + step * (inner - level) / (inner - outer);
    }
    return std::nullopt;
}

struct Edges {
    double Left = 0, Right = 0;  // in seconds
};

}  // namespace

std::vector<PeakSuitability> ComputeSuitability(const Chromatogram& c, const PeakTable& pk,
                                                double deadTimeMin) {
    std::vector<PeakSuitability> out(pk.Count);
    const std::span<const int16_t> y = SignalOf(c);
    // Seconds per time step: 8 Hz with two samples a point gives 0.25. Zero marks an unusable rate
    // and stops the widths below.
    const double sp = c.AdcFrequency > 0 ? c.Decimation / c.AdcFrequency : 0;
    const double t0 = SaneDeadTime(deadTimeMin);
    const auto seconds = [&](double j) { return TimeSteps(c, j) * sp; };
    for (int i = 1; i <= pk.Count; ++i) {
        PeakSuitability& r = out[static_cast<std::size_t>(i - 1)];
        // The peak table counts from 1, the result from 0.
        const int s = pk.Start[i], e = pk.End[i], a = pk.Apex[i];
        const double tA = seconds(a);
        r.RetentionMin = tA / 60.0;
        if (t0 > 0) r.KPrime = (r.RetentionMin - t0) / t0;
        // A marking that does not hold its apex, or runs off the signal, has no widths.
        const bool marked = s >= 1 && s <= a && a <= e && e <= c.PointCount;
        // Retention and k' are already set and stay; only the figures taken from widths are
        // skipped. A positive apex also keeps every level below it, as Crossing needs.
        if (!marked || sp <= 0 || pk.Clipped[i] == 1 || y[a] <= 0) continue;
        const auto edges = [&](double fraction) -> std::optional<Edges> {
            const double level = fraction * y[a];
            const auto l = Crossing(y, a, s, level), rr = Crossing(y, a, e, level);
            if (!l || !rr) return std::nullopt;
            return Edges{seconds(*l), seconds(*rr)};
        };
        if (const auto half = edges(0.5)) {
            r.HalfWidthSec = half->Right - half->Left;
            if (*r.HalfWidthSec > 0) r.Plates = 5.54 * std::pow(tA / *r.HalfWidthSec, 2);
        }
        // The front must be longer than zero, as it divides. A front of 8 s and a back of 12 s
        // give 20 / 16 = 1.25 here; the same sides at 10 % would give an asymmetry of 1.5.
        if (const auto at5 = edges(0.05); at5 && tA > at5->Left)
            r.Tailing = (at5->Right - at5->Left) / (2 * (tA - at5->Left));
        if (const auto at10 = edges(0.10); at10 && tA > at10->Left)
            r.Asymmetry = (at10->Right - tA) / (tA - at10->Left);
    }
    // Starts at the second peak, each measured against the one before it. Retention is in minutes
    // and widths in seconds, hence the 60: peaks 0.5 min apart, each 10 s wide, give 1.18 * 30 /
    // 20 = 1.77.
    for (std::size_t i = 1; i < out.size(); ++i) {
        const PeakSuitability &p = out[i - 1], &q = out[i];
        if (!p.HalfWidthSec || !q.HalfWidthSec) continue;
        const double sum = *p.HalfWidthSec + *q.HalfWidthSec;
        if (sum > 0) out[i].Resolution = 1.18 * (q.RetentionMin - p.RetentionMin) * 60.0 / sum;
    }
    return out;
}

std::vector<PeakSuitability> ComputeSuitability(const ProcState& st) {
    return ComputeSuitability(st.chrom, st.peaks, st.DeadTimeMin);
}

std::array<SuitabilityPair, 5> SuitabilityPairs(const PeakSuitability& p) {
    return {{{"k_prime", p.KPrime},
             {"plates", p.Plates},
             {"resolution", p.Resolution},
             {"tailing", p.Tailing},
             {"asymmetry", p.Asymmetry}}};
}

std::vector<std::array<SuitabilityPair, 5>> SuitabilityOfRun(const ProcState& st) {
    std::vector<std::array<SuitabilityPair, 5>> out;
    for (const PeakSuitability& p : ComputeSuitability(st)) out.push_back(SuitabilityPairs(p));
    return out;
}

double SaneDeadTime(double minutes) {
    return std::isfinite(minutes) && minutes > 0 ? minutes : 0;
}

double ReadDeadTime(const fs::path& workDir) {
    try {
        const fs::path file = SpaceFile(workDir, kDeadTimeFile);
        std::error_code ec;
        // The error code keeps these queries from throwing a filesystem error, which the catch
        // below would not take.
        if (!fs::is_regular_file(file, ec)) return 0;
        const std::uintmax_t size = fs::file_size(file, ec);
        if (ec || size > kDeadTimeFileLimit) return 0;
        const std::string text = rtl::ReadAll(file);
        // Without a line end the search gives npos and the whole text is taken; later lines are
        // ignored.
        const std::string_view line = std::string_view(text).substr(0, text.find_first_of("\r\n"));
        return SaneDeadTime(rtl::TryValReal(rtl::TrimOf(line, " \t")).value_or(0));
    } catch (const rtl::InOutError&) {
        return 0;
    }
}

// Four decimals are kept, so 2.375 is stored as 2.3750. A failed write is not caught here, unlike
// a failed read.
void WriteDeadTime(const fs::path& workDir, double minutes) {
    RewriteTextFile(SpaceFile(workDir, kDeadTimeFile), {rtl::Str(SaneDeadTime(minutes), 0, 4)},
                    rtl::Durability::Flush);
}

}  // namespace vd::proc
