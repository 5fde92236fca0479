#include "quantify.h"

#include <cmath>
#include <filesystem>

#include "calib_file.h"
#include "platform/rtl/rtl.h"

namespace vd::proc {

namespace {

using rtl::Copy;

constexpr int None = -1;

}  // namespace

std::vector<ConcPoint> ConcPointsFromGrad(const std::vector<std::string>& gradLines) {
    std::vector<ConcPoint> pts(1);  // the origin: no name, x 0, C 0
    for (const std::string& line : gradLines) {
        ConcPoint p{std::string(Copy(line, 54)), rtl::ValReal(Copy(line, 29, 17)),
                    rtl::ValReal(Copy(line, 6, 23))};
        bool merged = false;
        for (std::size_t k = 1; k < pts.size() && !merged; ++k) {
            if (SameSubstance(pts[k].Name, p.Name) && pts[k].Conc == p.Conc) {
                pts[k].X = p.X;
                merged = true;
            }
        }
        if (!merged) pts.push_back(std::move(p));
    }
    return pts;
}

std::vector<ConcPoint> ReadConcPoints(const ProgramFiles& files) {
    std::filesystem::path p = rtl::Resolve(CalibFolder(files) / "grad.dat");
    if (!std::filesystem::exists(p)) return ConcPointsFromGrad({});
    return ConcPointsFromGrad(rtl::ReadLines(p));
}

double ReducedPeakArea(const PeakTable& peaks, const Chromatogram& c, int i) {
    if (!(c.AdcFrequency > 0)) return 0;
    double s = peaks.Area[i] * c.Decimation / c.AdcFrequency * 10000.0 / 32768.0 / 64.0 *
               (std::pow(10.0, c.RangeExponent) * c.Attenuation);
    // A loaded chromatogram's factor is exp() of its word, so positive; an unloaded one reads
    // as the neutral factor rather than dividing by zero.
    double v = c.ChannelFactor > 0 ? c.ChannelFactor : 1.0;
    return s / v;
}

double ConcentrationOf(const std::vector<ConcPoint>& pts, std::string_view name, double x) {
    int lo = None, hi = None, cnt = 0;
    for (int k = 1; k < static_cast<int>(pts.size()); ++k) {
        if (!SameSubstance(pts[k].Name, name)) continue;
        ++cnt;
        double xk = pts[k].X;
        if (xk <= x && (lo == None || x - xk < x - pts[lo].X)) lo = k;
        if (xk >= x && (hi == None || xk - x < pts[hi].X - x)) hi = k;
    }
    if (cnt == 0) return 0;  // a hand-given name without calibration points
    if (hi == None) {
        hi = lo;
        lo = None;
        if (cnt >= 2) {
            // the next lower point, so the top segment is extended
            for (int k = 1; k < static_cast<int>(pts.size()); ++k)
                if (SameSubstance(pts[k].Name, name) && pts[k].X < pts[hi].X &&
                    (lo == None || pts[k].X > pts[lo].X))
                    lo = k;
        }
    }
    if (hi == None) return 0;  // x not comparable (not a number)
    if (lo == None || lo == hi) lo = 0;
    const ConcPoint& a = pts[lo];
    const ConcPoint& b = pts[hi];
    // Two points at one area (or a point at the origin's area) span no line: the upper
    // point's concentration is the one measured there.
    if (b.X == a.X) return b.Conc;
    return a.Conc + (x - a.X) * (b.Conc - a.Conc) / (b.X - a.X);
}

void Quantify(PeakTable& peaks, const Chromatogram& c, const std::vector<ConcPoint>& points) {
    for (int i = 1; i <= peaks.Count; ++i) {
        if (peaks.Area[i] < 0) peaks.Area[i] = 0;
        if (peaks.Substance[i] == "?") continue;
        peaks.Conc[i] =
            ConcentrationOf(points, peaks.Substance[i].str(), ReducedPeakArea(peaks, c, i));
    }
}

void Quantify(ProcState& s) {
    Quantify(s.peaks, s.chrom, ReadConcPoints(s.files));
}

std::string WithStandardSuffix(std::string_view note, const ProcessingMethod& m) {
    std::string n(note);
    if (auto at = n.find(" Cst="); at != std::string::npos) n.erase(at);
    n += " Cst=";
    n += rtl::Str(m.StdAmount, 7, 3);
    n += "/";
    n += rtl::Str(m.StdDivisor, 7, 3);
    return n;
}

}  // namespace vd::proc
