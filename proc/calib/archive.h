// The calibration archive window's work on the active calibration file: the table list, the
// shown table's rows and attributes, the row commands and the saving with a backup. The
// window only moves these texts between its grids and this state.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "proc/core/state.h"

namespace vd::proc {

struct CalibTableEntry {
    int LineNo = 0;        // 0-based line of the header in the file
    std::string Header;    // the header line as stored
    std::string SmText;    // list "sm" item of header columns 45-48 (table list column 0)
    bool Active = false;   // same conditions as "stt.dat" (table list column 1 "Активна")
    bool Deleted = false;  // marked "Del"
    bool Changed = false;
};

// One row of the shown table as the grid shows it (cell texts).
struct CalibRow {
    std::string Time;  // minutes 7:2
    std::string Area;  // file area 16:4
    std::string Conc;  // 12:3
    std::string Name;
    std::string Status;  // "", "Выкл", "Del" or "St"
    // Switched off in the file. The standard mark hides "Выкл" on screen; a row that became
    // the standard only by falling on row 1 stays switched off, one the user chose or
    // switched on does not.
    bool FileOff = false;
};

enum class ArchiveMode : uint8_t { None = 0, AreaFactor = 1, ConcFactor = 2, Proportional = 3 };

inline constexpr int AttributeRows = 11;

struct CalibArchive {
    std::vector<std::string> Lines;  // the file as read
    std::vector<CalibTableEntry> Tables;
    int EndLine = 0;             // the final "#" line (or the line count without one)
    int Shown = -1;              // index into Tables, -1 when none
    std::vector<CalibRow> Rows;  // rows 1..n of the grid are Rows[0..n-1]
    int StdRow = 1;              // 1-based
    std::array<std::string, AttributeRows> Attributes;  // column 1 of the attribute grid
    bool FileChanged = false;
    ArchiveMode Mode = ArchiveMode::None;
    bool CoefficientView = false;
};

// Cell texts of the table list (column 0 and column 1).
std::string TableListStatus(const CalibTableEntry& t);  // "Активна", "Del" or ""
// "Архив градуировок. Активный файл " + CalibFileName.
std::string ArchiveCaption(const ProgramFiles& files);
// Attribute names from "regn.txt" of the working folder: lines 2 and 4 to 13.
std::array<std::string, AttributeRows> AttributeNames(const ProgramFiles& files);

// The items offered for an attribute row in the choice box: the lines of its list file
// ("detect", "gas", "kolon", "temp" for rows 0-3, "sm" for row 10), at most 64; no choice
// (an empty list) for the typed rows 4-9.
std::vector<std::string> AttributeChoices(const ProgramFiles& files, int row);

// Reads the active file and lists its tables; shows the first one when there is one.
// Clears every flag and the mode; the standard row becomes 1.
void LoadArchive(CalibArchive& a, const ProgramFiles& files);
// Shows table t (rows and attributes); the standard row falls back to 1 beyond the rows.
void ShowTable(CalibArchive& a, const ProgramFiles& files, int t);
bool AnythingChanged(const CalibArchive& a);
// Marks the shown table changed (an edited cell, an attribute click).
void MarkShownChanged(CalibArchive& a);

// Row commands on the shown table (rows 1-based); each marks the table changed.
void SetStandardRow(CalibArchive& a, int row);
void AlignToStandard(CalibArchive& a);                                 // "M"
void AddRow(CalibArchive& a);                                          // "I"
void SetRowStatus(CalibArchive& a, int row, std::string_view status);  // "-", "D"
void SwitchRowOn(CalibArchive& a, int row);                            // "+"
void DeleteTable(CalibArchive& a, int t);                              // the table list's "D"
// The number typed into the entry field in the current mode. Returns false (nothing done,
// the entry stays open) for 0 or a text that is not a number.
bool ApplyEntry(CalibArchive& a, int row, std::string_view text);

// The coefficient view: K = (C/S) / (C_st/S_st) per row as 16:5 ("-" where a zero makes it
// undefined). Sets CoefficientView.
std::vector<std::string> Coefficients(CalibArchive& a);

// Replaces the whole file at once, keeping the previous one as CalibFileName + ".bak",
// then reloads the list and shows the same table again.
void SaveArchive(CalibArchive& a, const ProgramFiles& files);

}  // namespace vd::proc
