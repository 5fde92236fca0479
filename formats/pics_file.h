// The marking archive "pics": a text file of sections, each a header line beginning with "#"
// (the conditions of an analysis) followed by one line per peak of the marking made under
// those conditions. A section is found by the first PicsKeyLength characters of its header.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vd::formats {

namespace fs = std::filesystem;

inline constexpr std::size_t PicsKeyLength = 48;

// One peak line: the times of start, apex and end in hundredths of a second (8 characters
// each), the kind letter (column 25) and the height in mV (9:3).
struct PicsPeak {
    double Start = 0, Apex = 0, End = 0;  // a field that is no number reads as 0
    char Kind = 'M';                      // 'M' when the line is too short to hold one
    double Height = 0;
};

// Hands the peak lines of the section whose header matches header's key to take, one by one
// as they are read, until the section ends or take returns false. Returns whether the
// section was found (a missing archive has none).
bool ReadPicsSection(const fs::path& path, std::string_view header,
                     const std::function<bool(const PicsPeak&)>& take);
// One peak line as written: times rounded to whole hundredths, kinds other than B, G and E
// written as M.
std::string PicsLine(const PicsPeak& p);
// Replaces the archive by one whose first section is header with these peaks, followed by
// the old archive without its section of the same key.
void WritePicsSection(const fs::path& path, const std::string& header,
                      std::span<const PicsPeak> peaks);

}  // namespace vd::formats
