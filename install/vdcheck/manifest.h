// The installation manifest "vd.dat": folder lines and file lines with expected sizes, and
// the comparison of one file with its line.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vd::check {

namespace fs = std::filesystem;

constexpr std::size_t kManifestLineChars = 127;
constexpr std::size_t kFolderNameChars = 16;
constexpr std::size_t kFileLineMinChars = 23;

enum class LineKind { Folder, File, Other };
LineKind KindOf(std::string_view line);

struct FileLine {
    std::string name;      // column 1 up to the first blank
    std::string sizeText;  // columns 14 to 21 as written
    int64_t expected = 0;  // their value; a field that is no number counts as 0
    char condition = ' ';  // column 23: '1' exact, anything else at least
};
FileLine ParseFileLine(std::string_view line);  // a line of kind File

// The grid's columns 3 to 5 for one file and whether it breaks the installation.
struct FileVerdict {
    std::string size;      // "" when the file is missing
    std::string relation;  // "=" or ">=", "" when missing
    std::string summary;   // cp1251: "Отсутствует", "Больше", "Меньше" or ""
    bool mismatch = false;
};
// actualSize: nothing when the file cannot be opened.
FileVerdict Judge(const FileLine& line, std::optional<uintmax_t> actualSize);

// The size of a regular file in dir named without regard to case; nothing when there is none.
std::optional<uintmax_t> SizeOf(const fs::path& dir, std::string_view nameCp1251);

}  // namespace vd::check
