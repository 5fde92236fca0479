#include "identify.h"

#include <cmath>

#include "calib_file.h"
#include "platform/rtl/rtl.h"
#include "proc/core/loading.h"

namespace vd::proc {

namespace {

// The name is free when none of the peaks before peak i carries it.
bool NameFree(const PeakTable& peaks, int i, const ShortString<32>& name) {
    for (int j = 1; j < i; ++j)
        if (SameSubstance(peaks.Substance[j].str(), name.str())) return false;
    return true;
}

// Both criteria pick, per peak, the point nearest to it within its window; later points win
// ties and a name is given once.
template <class Distance>
void NameNearest(PeakTable& peaks, const std::vector<IdentPoint>& points, int i, double window,
                 Distance distance) {
    double best = 1E29;
    for (const IdentPoint& p : points) {
        double d = distance(p);
        if (d <= best && d < window && NameFree(peaks, i, p.Name)) {
            peaks.Substance[i] = p.Name;
            best = d;
        }
    }
}

}  // namespace

ActivePoints ReadActivePoints(const ProgramFiles& files, std::string_view conditions) {
    ActivePoints a;
    rtl::TextReader r(CalibFilePath(files));
    bool active = false;
    HeaderScale scale;
    while (!r.Eof()) {
        std::string line = r.ReadLine();
        if (!line.empty() && line.back() == '-') continue;
        if (IsHeaderLine(line)) {
            active = SameConditions(line, conditions);
            scale = ParseHeaderScale(line);
            continue;
        }
        if (!active) continue;
        CalibLine l = ParseCalibLine(line);
        a.Points.push_back({l.Name, static_cast<double>(l.Seconds)});
        std::string g(line.substr(0, 5));
        g += rtl::ExpStr(ReducedCalibArea(l.Area, scale), 23);
        if (line.size() > 22) g += line.substr(22);
        a.GradLines.push_back(std::move(g));
    }
    return a;
}

std::string IdentMessage(IdentOutcome o) {
    switch (o) {
        case IdentOutcome::NoRefSubstance:
            return rtl::W("Нет указанного вещества");
        case IdentOutcome::BadRefPeakNo:
            return rtl::W("Неверен номер опорного пика");
        case IdentOutcome::Done:
            break;
    }
    return {};
}

void IdentifyAbsolute(PeakTable& peaks, const Chromatogram& c, double tolerancePct,
                      const std::vector<IdentPoint>& points) {
    if (!(c.AdcFrequency > 0)) return;  // no time scale, nothing to compare
    for (int i = 1; i <= peaks.Count; ++i) {
        double t = PointSeconds(c, peaks.Apex[i]);
        double w = t * tolerancePct / 100.0;
        NameNearest(peaks, points, i, w,
                    [t](const IdentPoint& p) { return std::fabs(p.Seconds - t); });
    }
}

IdentOutcome IdentifyRelative(PeakTable& peaks, const Chromatogram& c, const ProcessingMethod& m,
                              const std::vector<IdentPoint>& points) {
    double tRef = 0;
    for (const IdentPoint& p : points)
        if (SameSubstance(p.Name.str(), m.RefSubstance.str())) tRef = p.Seconds;
    if (tRef == 0) return IdentOutcome::NoRefSubstance;
    int ref = m.RefPeakNo == 0 ? 1 : m.RefPeakNo;
    if (ref > peaks.Count) return IdentOutcome::BadRefPeakNo;
    // The ratio of the apexes' times, which is that of their indices where no record leaves
    // words out.
    double apexRef = TimeSteps(c, peaks.Apex[ref]);
    // A reference apex at point 0 gives no ratio; nothing can be named against it.
    if (apexRef == 0) return IdentOutcome::Done;
    for (int i = 1; i <= peaks.Count; ++i) {
        double r = TimeSteps(c, peaks.Apex[i]) / apexRef;
        double w = r * m.RtTolerancePct / 100.0;
        NameNearest(peaks, points, i, w,
                    [r, tRef](const IdentPoint& p) { return std::fabs(p.Seconds / tRef - r); });
    }
    return IdentOutcome::Done;
}

void SetClipped(PeakTable& peaks) {
    for (int i = 1; i <= peaks.Count; ++i)
        // Within 767 counts of either end of the 16-bit range an apex is taken as cut off.
        peaks.Clipped[i] = (peaks.ApexLevel[i] > 32000 || peaks.ApexLevel[i] < -32000) ? 1 : 0;
}

IdentOutcome Identify(ProcState& s) {
    if (s.view.ViewState < ViewProcessed)
        for (int i = 1; i <= s.peaks.Count; ++i) s.peaks.Substance[i] = "?";
    std::string conditions = ConditionsLine(s.chrom);
    WriteStt(s.files, conditions);
    fs::path grad = rtl::Resolve(CalibFolder(s.files) / "grad.dat");
    ActivePoints a;
    try {
        a = ReadActivePoints(s.files, conditions);
    } catch (const rtl::InOutError&) {
        // No calibration: no point is active, and the last identification's points must not
        // quantify this chromatogram.
        rtl::ReplaceFileAtomically(grad, "", rtl::Durability::Derived);
        throw;
    }
    std::string text;
    for (const std::string& l : a.GradLines) text += l + "\r\n";
    rtl::ReplaceFileAtomically(grad, text, rtl::Durability::Derived);
    IdentOutcome o = IdentOutcome::Done;
    if (s.method.IdentCriterion == 1)
        o = IdentifyRelative(s.peaks, s.chrom, s.method, a.Points);
    else
        IdentifyAbsolute(s.peaks, s.chrom, s.method.RtTolerancePct, a.Points);
    if (o == IdentOutcome::Done) SetClipped(s.peaks);
    return o;
}

}  // namespace vd::proc
