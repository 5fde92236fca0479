// The one starting state of the engine's tests, fuzz targets and benchmarks: an open
// chromatogram with the timing and scale of a typical run, a signal and a marking set point
// by point, the folders of a chromatogram file, and the engine's cores called on the state the
// way the run calls them (without the run's writes to the method and the view).
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "proc/core/baseline.h"
#include "proc/core/peaks.h"
#include "proc/core/state.h"

namespace vd::proc::fixture {

// y[1..] becomes the signal (y[0] is not used) and its size less one the point count.
inline void SetSignal(ProcState& st, const std::vector<int>& y) {
    st.chrom.PointCount = static_cast<uint16_t>(y.empty() ? 0 : y.size() - 1);
    for (std::size_t k = 1; k < y.size(); ++k) st.chrom.Signal[k] = static_cast<int16_t>(y[k]);
}

// The converter's rate and the samples per working point; attenuation 1, range 0.
struct Timing {
    double AdcFrequency = 8;
    uint8_t Decimation = 2;
};

inline std::unique_ptr<ProcState> NewState(const std::vector<int>& y = {}, Timing t = {}) {
    auto st = std::make_unique<ProcState>();
    st->chrom.AdcFrequency = t.AdcFrequency;
    st->chrom.Decimation = t.Decimation;
    st->chrom.Attenuation = 1;
    SetSignal(*st, y);
    return st;
}
// A zero signal of the given number of points.
inline std::unique_ptr<ProcState> NewState(int points, Timing t) {
    return NewState(std::vector<int>(static_cast<std::size_t>(points) + 1, 0), t);
}

struct Mark {
    int Start = 0, End = 0;
    char Kind = 'M';
    int Apex = 0;  // 0: left as it is, for the apexes to be located
};

// The marking, peaks 1..marks.size(), nothing else of them set.
inline void SetMarking(PeakTable& pk, const std::vector<Mark>& marks) {
    pk.Count = static_cast<uint8_t>(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        pk.Start[i + 1] = static_cast<uint16_t>(marks[i].Start);
        pk.End[i + 1] = static_cast<uint16_t>(marks[i].End);
        pk.Kind[i + 1] = marks[i].Kind;
        if (marks[i].Apex != 0) pk.Apex[i + 1] = static_cast<int16_t>(marks[i].Apex);
    }
}

// The working and data folders at dir and the chromatogram file name in it.
inline void UseFolder(ProcState& st, const std::filesystem::path& dir,
                      const std::string& name = "H1a.hrm") {
    st.files.WorkDir = dir.string();
    st.files.DataDir = dir.string();
    st.files.ChromFileName = name;
}

inline int16_t Detect(ProcState& st) {
    return DetectPeaks(SignalOf(st.chrom), st.chrom.PointCount, HeaderOf(st.chrom), st.method,
                       st.peaks);
}
inline void Locate(ProcState& st) {
    LocateApexes(SignalOf(st.chrom), st.chrom.PointCount, st.peaks);
}
inline void Baseline(ProcState& st) {
    SubtractBaseline(SignalOf(st.chrom), st.chrom.PointCount, st.peaks);
}
inline void Perpendicular(ProcState& st) {
    AreaPerpendicular(SignalOf(st.chrom), st.chrom.PointCount, st.peaks);
}
inline void Proportional(ProcState& st) {
    AreaProportional(SignalOf(st.chrom), st.chrom.PointCount, st.peaks);
}
// The areas by the method's AreaMethod, as the run chooses them.
inline void Areas(ProcState& st) {
    if (st.method.AreaMethod == 1)
        Proportional(st);
    else
        Perpendicular(st);
}
inline int Rebuild(ProcState& st) {
    return RebuildClippedPeaks(SignalOf(st.chrom), st.chrom.PointCount, st.method.FilterTimeMs,
                               st.peaks);
}

}  // namespace vd::proc::fixture
