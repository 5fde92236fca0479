// Recalculations of the peak table: the average over a series, the concentrations normalized
// to 100 %, C' = a*C/b, and the concentrations reduced to normal climatic conditions. Each
// reads the current "tabl.txt" (the average also "arc.txt") and replaces "tabl.txt" with its
// result, so they chain. The caller keeps the working folder while one runs.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proc/core/state.h"
#include "proc/reports/tables.h"

namespace vd::proc {

enum class Recalculation : uint8_t { Average, Normalize, Modify, NormalConditions };

// A row of a table file read at the readers' fixed positions; a field that is not a number
// reads as 0 (the "-" of an unnamed peak's concentration, a group member's asymmetry).
struct TableRowValues {
    int64_t Number = 0;
    double Time = 0, Height = 0, Width = 0, Asym = 0, Area = 0, Share = 0, Conc = 0;
    std::string Name;  // position 69 to the end
};
TableRowValues ReadRowValues(std::string_view line);

// The two values of a recalculation's panel: a and b of "mod.dat" (Panel8), N in kPa and t
// in degrees of "klimat.dat" (Panel9), both in the calibration folder.
struct PanelValues {
    double First = 0, Second = 0;
};

// A recalculated table, or, when the data cannot give one, the text of the box that says so
// ("Некорректные данные: ..."); then nothing is written.
struct RecalcResult {
    std::vector<std::string> Lines;
    std::string Refusal;
    PanelValues Values;  // the panel's values the recalculation used
    explicit operator bool() const { return Refusal.empty(); }
};

// The tables themselves, from the lines of "tabl.txt" (and "arc.txt").
RecalcResult AverageTable(const std::vector<std::string>& tabl,
                          const std::vector<std::string>& arc);
RecalcResult NormalizeTable(const std::vector<std::string>& tabl);
std::vector<std::string> ModifyTable(const std::vector<std::string>& tabl, double a, double b);
std::vector<std::string> NormalConditionsTable(const std::vector<std::string>& tabl, double kPa,
                                               double celsius);

// A missing file throws InOutError; a line that is not a number, or a missing line, reads 0.
PanelValues ReadPanelValues(const ProgramFiles& files, Recalculation r);
void WritePanelValues(const ProgramFiles& files, Recalculation r, PanelValues v);
// The edits as the panel shows the values: 8:3.
std::array<std::string, 2> PanelTexts(PanelValues v);
// The edits read back. For a recalculation the divisor (b, or N) of 0 becomes 0.001.
PanelValues PanelEdits(Recalculation r, std::string_view first, std::string_view second,
                       bool recalculating);

// Recalculates "tabl.txt" of the working folder and replaces it with the result; a refusal
// leaves it as it was. The panel's values serve C'=a*C/b and the normal conditions.
RecalcResult Recalculate(const ProgramFiles& files, Recalculation r, PanelValues v = {});
// "Пересчет" of a panel: the edits stored in the panel's file, then the recalculation with
// the values stored.
RecalcResult RecalculateFromPanel(const ProgramFiles& files, Recalculation r,
                                  std::string_view first, std::string_view second);
// The command as its menu item offers it, with nobody at the panel: "Пересчет" with the
// values the panel's edits show (those of its file, as 8:3).
RecalcResult RecalculateAsOffered(const ProgramFiles& files, Recalculation r);

// The grid after a recalculation: the averaged or normalized table from "tabl.txt"; for
// C'=a*C/b and the normal conditions the rows shown before (without their header row) with
// every concentration cell recalculated from its text.
PeakGrid RecalculatedGrid(const ProgramFiles& files, Recalculation r, PanelValues v,
                          const std::vector<GridCells>& shown);

}  // namespace vd::proc
