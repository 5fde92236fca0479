// The peak table of a run: the rows of "tabl.txt", the series files "arc.txt" and
// "tabsum.txt", the grid's contents, and the export of the table as a text document.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

// Field texts of one peak row, as the file and the grid show them.
struct TableRowFields {
    std::string Number;  // 3 wide
    std::string Time;    // 8:2 minutes, or 8:3 relative
    std::string Height;  // 9:3/E
    std::string Width;   // 5:1
    std::string Asym;    // 8:1, or "   -    " in a group
    std::string Area;    // 9:3/E
    std::string Share;   // 8:2/E
    std::string Conc;    // 9:3/E, "       - " for "?"
    std::string Name;
};

// The per-build values of a table: prepared once before the first row. Preparing replaces a
// zero TotalArea (and a zero standard area in the internal-standard method) by 1 in the
// peak table, as the table build always has.
struct TableBuild {
    bool InternalStd = false;
    int StdPeak = 1;
    double StdConc = 1;  // StdAmount / StdDivisor
    double K = 1;        // concentration factor of the other peaks
    double TRef = 0;     // t of the reference peak; 0: relative times cannot be formed
};
TableBuild PrepareTable(ProcState& s);
// The values of one peak row before they become text; a row's texts are these numbers.
struct TableRowNumbers {
    double TimeSec = 0;
    double TimeMin = 0;
    std::optional<double> TimeRelative;  // t / t_ref when the t column shows it
    double HeightMv = 0;
    double WidthSec = 0;
    std::optional<double> Asym;  // none for a member of a group
    double AreaMvS = 0;
    double Share = 0;
    std::optional<double> Conc;  // none for a peak named "?"
};
TableRowNumbers RowNumbers(const ProcState& s, const TableBuild& b, int i);
TableRowFields BuildRow(const ProcState& s, const TableBuild& b, int i);
// The file row: the fields at their columns, then four spaces and the name. A value one
// column wider than its field (the 10-character exponent form, or a negative value such as
// "-20000.000") takes the separator column in front of it (h, S, C), so the readers' cuts at
// 12,10 / 37,10 / 55,10 hold the whole number; S%, which has no separator, writes its
// exponent form " 1.2E+05" in its 8 columns. A base width of 1000 s or more takes the two
// spaces before b in the same way (cut 22,7).
std::string FileRow(const TableRowFields& f);
// S % as its 8 columns hold it: 8:2/E, the exponent form fitted into the field.
std::string ShareText(double share);

// The four header lines and the rows of "tabl.txt".
std::vector<std::string> TableLines(ProcState& s);
// Writes "tabl.txt" in the working folder; returns its lines.
std::vector<std::string> WriteTable(ProcState& s);

// Within a series: the first chromatogram rewrites "arc.txt" with lines 2.. of "tabl.txt",
// later ones append its rows (lines 5..). Outside a series nothing is written.
void UpdateSeriesArchive(const ProgramFiles& files);
// "tabsum.txt" from "arc.txt": title, dashes, the column header, then per row its first 64
// characters, one space and the name; returns the lines written.
std::vector<std::string> WriteSummaryTable(const ProgramFiles& files);

// ---- the grid -------------------------------------------------------------------------
inline constexpr int GridColumns = 10;
using GridCells = std::array<std::string, GridColumns>;

enum class RowShade : uint8_t { Normal, Unidentified, Standard };  // grid colour, grey, teal
// The colour of a row follows its name cell: "?" grey, "st" teal.
RowShade ShadeOf(std::string_view nameCell);
inline constexpr uint32_t Silver = 0xC0C0C0, White = 0xFFFFFF, Navy = 0x000080;
inline constexpr uint32_t Grey = 0x808080, Teal = 0x008080;
uint32_t RowBackground(RowShade shade, uint32_t gridColour);

enum class TableView : uint8_t { Summary, Averaged, Normalized };

struct PeakGrid {
    std::string Title;        // StaticText1
    std::string Caption;      // Label5
    bool CalibButton = true;  // SpeedButton23 visible
    uint32_t Colour = Silver;
    std::vector<GridCells> Rows;   // Rows[0] is the header row
    std::vector<RowShade> Shades;  // per row, Shades[0] for the header
    int CurrentCol = 0, CurrentRow = 0;
    uint16_t HelpTopic = HelpPeakTable;
};

GridCells HeaderCells(bool normalized = false);
// The grid of the open chromatogram's peak table after a run (silver).
PeakGrid PeakTableGrid(ProcState& s);
// A table shown from a text file: the summary from "arc.txt", the averaged and normalized
// tables from "tabl.txt" (white). Every row of the file is kept.
PeakGrid TableFileGrid(const ProgramFiles& files, TableView view);
// The row cuts of a table file line at the readers' fixed positions (columns 0 to 8).
GridCells CutTableRow(std::string_view line);
// A grid cell's text read as a number, as the protocols read the grid; a text that is not
// one ("-", a name) counts as 0.
double GridNumber(std::string_view text);

// Names offered for a grid row: "" then every name of "grad.dat" once, in file order, each
// as a peak carries it.
std::vector<std::string> SubstanceChoices(const ProgramFiles& files);

// "Таблица TXT": copies "tabl.txt" into the documents folder; returns the copy's path for
// the shell to open.
std::filesystem::path ExportTableText(const ProgramFiles& files);

}  // namespace vd::proc
