// Test fixture of the calibration tests: a working folder with its "space" folder and a
// chromatogram whose times are its apex indices in seconds.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "proc/core/state.h"
#include "tests/support/testsupport.h"

namespace vd::proc::testing {

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

struct CalibSite {
    vd::test::TempDir dir;
    std::unique_ptr<ProcState> s = std::make_unique<ProcState>();

    CalibSite() {
        std::filesystem::create_directories(dir / "space");
        s->files.WorkDir = dir.path().string();
        s->files.CalibFileName = "test";
        Chromatogram& c = s->chrom;
        c.AdcFrequency = 1;
        c.Decimation = 1;
        c.DetectorIndex = 1;
        c.GasIndex = 2;
        c.ColumnIndex = 3;
        const char* regime[7] = {"   1", "  50", "   0", "  10", "   5", " 250", " 200"};
        for (int k = 0; k < 7; ++k) c.RegimeTexts[k] = regime[k];
        c.SmIndex = 4;
        c.ChannelFactor = 1;
        c.RangeExponent = 0;
        c.Attenuation = 1;
        s->method.RtTolerancePct = 10;
    }
    std::filesystem::path Space(const char* name) const { return dir / "space" / name; }
    void Write(const char* name, const std::vector<std::string>& lines) const {
        vd::test::WriteBytes(Space(name), Lines(lines));
    }
    // Peaks at the given apex indices (seconds), each two points wide.
    void Peaks(const std::vector<int>& apexes) {
        PeakTable& p = s->peaks;
        p = PeakTable{};
        p.Count = static_cast<uint8_t>(apexes.size());
        for (int i = 1; i <= p.Count; ++i) {
            p.Apex[i] = static_cast<int16_t>(apexes[i - 1]);
            p.Start[i] = static_cast<uint16_t>(apexes[i - 1] - 1);
            p.End[i] = static_cast<uint16_t>(apexes[i - 1] + 1);
            p.Kind[i] = 'M';
            p.Substance[i] = "?";
        }
    }
    std::string Name(int i) const { return s->peaks.Substance[i].str(); }
};

// The conditions line of CalibSite's chromatogram.
inline const std::string SiteConditions =
    "# 1 2  3   1  50   0  10   5 250 200   0   0   4 1.0E+0000 4 0    1";

}  // namespace vd::proc::testing
