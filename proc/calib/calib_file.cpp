#include "calib_file.h"

#include <cmath>

#include "platform/rtl/rtl.h"

namespace vd::proc {

namespace {

using rtl::Copy;

}  // namespace

fs::path WorkFolder(const ProgramFiles& files) {
    if (files.WorkDir.empty()) return rtl::CurrentDir();
    return WorkDirPath(files);
}

fs::path CalibFolder(const ProgramFiles& files) {
    return rtl::Resolve(WorkFolder(files) / "space");
}

fs::path CalibFilePath(const ProgramFiles& files, std::string_view baseName) {
    // The name comes from "part" or the archive window: an entry of "space" only.
    return rtl::EntryOf(CalibFolder(files), std::string(baseName) + ".grd");
}

fs::path CalibFilePath(const ProgramFiles& files) {
    return CalibFilePath(files, files.CalibFileName.str());
}

bool SameConditions(std::string_view a, std::string_view b) {
    return a.substr(0, ConditionsKeyLength) == b.substr(0, ConditionsKeyLength);
}

void WriteStt(const ProgramFiles& files, std::string_view conditions) {
    rtl::ReplaceFileAtomically(rtl::Resolve(CalibFolder(files) / "stt.dat"),
                               std::string(conditions) + "\r\n", rtl::Durability::Derived);
}

std::string ReadStt(const ProgramFiles& files) {
    fs::path p = rtl::Resolve(CalibFolder(files) / "stt.dat");
    if (!fs::exists(p)) return {};
    rtl::TextReader r(p);
    return r.ReadLine();
}

CalibLine ParseCalibLine(std::string_view line) {
    CalibLine l;
    l.Seconds = rtl::ValInt(Copy(line, 1, 5));
    l.Area = rtl::ValReal(Copy(line, 6, 17));
    l.Conc = rtl::ValReal(Copy(line, 23, 17));
    std::string_view name = Copy(line, 48);
    if (!line.empty() && line.back() == '-') {
        l.Off = true;
        // The mark may sit inside columns 1-47 on a short line; the name is then empty.
        if (!name.empty()) name.remove_suffix(1);
    }
    l.Name = std::string(name);
    return l;
}

std::string FormatCalibLine(int64_t seconds, double area, double conc, std::string_view name,
                            bool off) {
    std::string s = rtl::Str(seconds, 5);
    s += rtl::ExpStr(area, 17);
    s += rtl::ExpStr(conc, 17);
    s += CalibFiller;
    s += name;
    if (off) s += '-';
    return s;
}

HeaderScale ParseHeaderScale(std::string_view header) {
    HeaderScale h;
    // A factor that is not a positive number would turn every point into infinity or zero;
    // such a header is read with the neutral factor, and a missing divisor field with the
    // 4 that every writer puts there.
    if (auto v = rtl::TryValReal(Copy(header, 49, 10)); v && std::isfinite(*v) && *v > 0)
        h.ChannelFactor = *v;
    if (auto g = rtl::TryValInt(Copy(header, 59, 2))) h.RangeGroups = *g;
    return h;
}

double ReducedCalibArea(double fileArea, const HeaderScale& scale) {
    return fileArea * 10.0 / scale.ChannelFactor /
           std::pow(4.0, static_cast<double>(scale.RangeGroups - 1));
}

std::vector<std::string> ReadList(const ProgramFiles& files, std::string_view name) {
    return rtl::ReadLines(rtl::EntryOf(CalibFolder(files), name));
}

std::string ListItem(const std::vector<std::string>& list, int64_t n) {
    if (n < 1 || n > static_cast<int64_t>(list.size())) return {};
    return list[static_cast<std::size_t>(n - 1)];
}

int64_t ListIndexOf(const std::vector<std::string>& list, std::string_view item) {
    for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k] == item) return static_cast<int64_t>(k + 1);
    return static_cast<int64_t>(list.size()) + 1;
}

}  // namespace vd::proc
