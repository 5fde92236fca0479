// The analysis protocol as an HTML page: its settings ("prot.dat"), the media and their limits
// ("komp.dat"), the selective sums ("mask.dat"), the placeholder names ("formu.dat"), and the
// generation of "prot.htm" from a template, or of one more row of "protb.htm" in base mode.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "proc/reports/tables.h"

namespace vd::proc {

// ---- "prot.dat" --------------------------------------------------------------------------
struct ProtocolSettings {
    ShortString<16> Medium;
    ShortString<80> Template;  // relative to the "doc" folder
    int64_t Number = 0;
    ShortString<16> Operator;
};
ProtocolSettings ReadProtocolSettings(const std::filesystem::path& workDir);
void WriteProtocolSettings(const std::filesystem::path& workDir, const ProtocolSettings& s);
// A template whose name begins with "base" or "Base" adds rows to "protb.htm".
bool IsBaseTemplate(std::string_view templateName);

// ---- "komp.dat" --------------------------------------------------------------------------
struct LimitRow {
    std::string Name;                 // the whole name column, blanks cut off the end
    std::vector<std::string> Limits;  // per medium, the text of its 10 columns, trimmed
};
struct MediaLimits {
    std::vector<std::string> Media;
    std::vector<LimitRow> Rows;
};
MediaLimits ReadMediaLimits(const std::filesystem::path& workDir);
// The name padded to 24 characters, then per medium 10:3, or 10 spaces for a limit of 0.
std::string LimitRowText(const LimitRow& row, std::size_t media);
void WriteMediaLimits(const std::filesystem::path& workDir, const MediaLimits& m);

// ---- "mask.dat" --------------------------------------------------------------------------
inline constexpr int MaskRows = 32;
inline constexpr int SelectiveSums = 6;
using SelectiveMask = std::array<std::string, MaskRows + 1>;  // [1..32], up to 6 characters
SelectiveMask ReadMask(const std::filesystem::path& workDir);
void WriteMask(const std::filesystem::path& workDir, const SelectiveMask& m);

// ---- generation --------------------------------------------------------------------------
// What a protocol is made of beside the settings files: the data rows of the peak table grid
// as the window shows them, the run note and the name of the run's pictures.
struct ProtocolInput {
    std::vector<GridCells> Rows;  // grid rows 1.., without the header
    std::string RunNote;
    std::string PictureName;  // "gif" or a number, without the extension
};

struct ProtocolResult {
    std::filesystem::path Page;  // "prot.htm" or "protb.htm" in the documents folder
    bool Base = false;           // the main window's caption becomes "Base"
};

// Every value placed into the page comes from the user's files (names, notes, passport
// texts): written with the characters of markup as entities, it shows as text.
std::string HtmlEscape(std::string_view s);

// Generates the protocol as the "HTML" button does: settings from "prot.dat" (the number grows
// and is stored first), the template from the "doc" folder unless templatePath names one,
// limits, sums and placeholders from the working folder, the page into docDir.
ProtocolResult GenerateProtocol(const std::filesystem::path& workDir,
                                const std::filesystem::path& docDir, const ProtocolInput& in,
                                const std::filesystem::path& templatePath = {});

// The page the "Протокол HTML" menu item opens.
std::filesystem::path LastProtocolPage(const std::filesystem::path& workDir,
                                       const std::filesystem::path& docDir);

}  // namespace vd::proc
