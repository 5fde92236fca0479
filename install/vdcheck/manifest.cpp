/*
 * Sorts the lines of the manifest and compares files on disk with them. KindOf classifies a line,
 * ParseFileLine cuts a file line at fixed columns, SizeOf looks the file up and Judge compares the
 * two. A missing file travels from SizeOf to Judge as nullopt.
 */
#include "install/vdcheck/manifest.h"

#include "platform/rtl/rtl.h"

namespace vd::check {

// The backslash is tested before the length, so a long folder line is not taken for a file line.
// ParseFileLine reads index 22 unchecked and relies on the length test here.
LineKind KindOf(std::string_view line) {
    if (!line.empty() && line[0] == '\\') return LineKind::Folder;
    if (line.size() >= kFileLineMinChars) return LineKind::File;
    return LineKind::Other;
}

FileLine ParseFileLine(std::string_view line) {
    FileLine f;
    f.name = std::string(line.substr(0, std::min(line.find(' '), line.size())));
    f.sizeText = std::string(line.substr(13, 8));
    f.expected = rtl::ValInt(f.sizeText);
    f.condition = line[22];
    return f;
}

// Condition '1' needs equality and '0' a minimum. Other conditions show ">=" but compare nothing:
// '2' with 10 expected and 9 found is no mismatch.
FileVerdict Judge(const FileLine& line, std::optional<uintmax_t> actualSize) {
    FileVerdict v;
    if (!actualSize) {
        v.summary = rtl::W("Отсутствует");
        v.mismatch = true;
        return v;
    }
    const auto size = static_cast<int64_t>(*actualSize);
    v.size = rtl::Str(size);
    v.relation = line.condition == '1' ? "=" : ">=";
    if (line.condition == '1') {
        if (size > line.expected) v.summary = rtl::W("Больше");
        if (size < line.expected) v.summary = rtl::W("Меньше");
        v.mismatch = size != line.expected;
    } else if (line.condition == '0' && size < line.expected) {
        v.summary = rtl::W("Меньше");
        v.mismatch = true;
    }
    return v;
}

std::optional<uintmax_t> SizeOf(const fs::path& dir, std::string_view nameCp1251) {
    if (nameCp1251.empty()) return std::nullopt;
    auto found = rtl::FindPath(dir / rtl::HostPathOf(nameCp1251));
    std::error_code ec;
    if (!found || !fs::is_regular_file(*found, ec)) return std::nullopt;
    uintmax_t n = fs::file_size(*found, ec);
    if (ec) return std::nullopt;
    return n;
}

}  // namespace vd::check
