/*
 * Builds the conditions line field by field at fixed minimum widths, so that equal conditions give
 * equal strings.
 */
#include "proc/core/conditions.h"

#include "platform/rtl/rtl.h"

namespace vd::proc {

std::string ConditionsLine(const Chromatogram& c) {
    std::string s = "#";
    s += rtl::Str(int64_t(c.DetectorIndex), 2);
    s += rtl::Str(int64_t(c.GasIndex), 2);
    s += rtl::Str(int64_t(c.ColumnIndex), 3);
    for (int k = 0; k < 7; ++k) {
        const std::string& t = c.RegimeTexts[k].str();
        // The size test keeps the unsigned subtraction from wrapping; a text of four or more
        // characters goes in whole.
        s += std::string(t.size() < 4 ? 4 - t.size() : 0, ' ') + t;
    }
    s += "   0   0";
    s += rtl::Str(int64_t(c.SmIndex), 4);
    s += rtl::ExpStr(c.ChannelFactor, 10);
    s += " 4";
    s += rtl::Str(int64_t(c.RangeExponent), 2);
    s += rtl::Str(int64_t(c.Attenuation), 5);
    return s;
}

}  // namespace vd::proc
