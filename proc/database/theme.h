// The results database: themes (objects of observation) kept as text tables in "space", one
// row per analysis and one column per substance, and "base.dat" naming the active theme.
// Plain engine code: the window and the command line both work through it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/shortstring.h"
#include "platform/vcl/canvas.h"

namespace vd::proc {

namespace fs = std::filesystem;

inline constexpr int MaxThemeRows = 255;
// A data row of a theme file holds at most this many characters when the program adds it.
inline constexpr std::size_t ThemeRowLength = 128;
// Lines of a theme file are read at most this long.
inline constexpr std::size_t ThemeLineLength = 255;
inline constexpr std::string_view ThemeSeparator = "-------------------";
inline constexpr std::string_view DeletionPrefix = "DEL ";

enum ThemeKinds : uint8_t { ThemeSimple = 0, ThemeComplex = 1 };

// The active theme and its table as the window's grid holds it.
struct Theme {
    rtl::ShortString<16> ThemeName;
    uint8_t ThemeKind = ThemeSimple;
    rtl::ShortString<16> ThemeTimeUnit;
    double ThemeNumber = 0;
    uint8_t SubstanceCount = 0;
    int16_t ThemeRowCount = 0;
    // Cells[r][c]: row 0 is the heading ("Дата анализа", then the substance names), rows
    // 1..ThemeRowCount the dates and the 8-character quantities.
    std::vector<std::vector<std::string>> Cells;
    uint8_t RowActive[MaxThemeRows + 1] = {};
    rtl::ShortString<6> RowNumberText[MaxThemeRows + 1];  // columns 1-6, written back as read
    rtl::ShortString<6> RowTimeText[MaxThemeRows + 1];    // columns 17-22
    double RowDay[MaxThemeRows + 1] = {};                 // days from row 1
    double FirstDay = 0;
    uint8_t ThemeChanged = 0;  // unsaved deletion marks
    // Data rows after the first MaxThemeRows, not shown: a save keeps them as they are.
    std::vector<std::string> RowsBeyond;
};

// Days from 31.12.1980 of a date "DD.MM.YYYY": 01.01.1981 is day 1.
int32_t DayNumber(std::string_view date);

fs::path SpaceDir(const fs::path& workDir);
// The theme's file in "space"; a name that is not a plain file name is refused (BadName).
fs::path ThemePath(const fs::path& workDir, std::string_view themeName);

// "base.dat": kind, name, time unit and number of the active theme.
void ReadBaseDat(Theme& t, const fs::path& workDir);
void WriteBaseDat(const Theme& t, const fs::path& workDir);

// Reads the active theme's file into t. A file that ends before its separator line, or names
// more substances than a row can hold, is refused with rtl::InOutError (BadFormat); at most
// MaxThemeRows data rows are read.
void LoadTheme(Theme& t, const fs::path& workDir);
// Rewrites the theme file from t, leaving out the rows marked for deletion (the rows beyond
// those shown follow unchanged). The caller holds the working folder's lock.
void SaveTheme(const Theme& t, const fs::path& workDir);

// Marks a row for deletion or takes the mark off: the prefix "DEL " on its first cell, its
// active flag, and the count of unsaved changes.
void ToggleRowDeletion(std::string& firstCell, uint8_t& active, uint8_t& changed);
void ToggleRowDeletion(Theme& t, int row);

// The current result of the open chromatogram.
struct CurrentResult {
    std::string FileName;  // Label4
    std::string RunNote;   // Label5
    std::string Date;      // Label18: the file's modification date, DD.MM.YYYY
};
CurrentResult ReadCurrentResult(const fs::path& dataDir, std::string_view chromFileName);
// The date of a file time as the window shows it: a two-digit year below 80 is 20xx.
std::string ResultDate(fs::file_time_type t);
// Columns 1-22 of a new row: the analysis number of "H<n><channel>.HRM" right-aligned in 5,
// a space, the date and " 12:00".
std::string NewRowStart(std::string_view chromFileName, std::string_view date);

struct AddOutcome {
    int Found = 0;
    int Wanted = 0;
    bool Added = false;
    std::string MatchText;  // Label5: "Совпадений  n из  m веществ"
};
// Appends the result of "tabl.txt" (simple theme) or "arc.txt" (complex) to the active theme's
// file when every substance of the theme is found there in the theme's order. The caller holds
// the working folder's lock.
AddOutcome AddCurrentResult(const Theme& t, const fs::path& workDir, std::string_view rowStart);
std::string NotThisThemeText();  // "Объект не по теме"

// The result of the chromatogram dataDir/chromFileName, dated by its file, added to the named
// theme as AddCurrentResult does: the command line's way into the database.
AddOutcome AddRunToTheme(const fs::path& workDir, const fs::path& dataDir,
                         std::string_view chromFileName, std::string_view themeName);

// The list of a new theme: every named substance of the result table with its quantity.
struct NewThemeRow {
    std::string Name;      // cell (0, r); "DEL " marks it unwanted
    std::string Quantity;  // cell (1, r): columns 57-64 of the table line
    uint8_t Active = 1;
};
std::vector<NewThemeRow> NewThemeList(const fs::path& workDir, uint8_t kind);
// Kind of the combo's text: "П..." simple, anything else complex.
uint8_t KindOfText(std::string_view text);
// Writes the new theme's file when there is none of that name: true then, and the theme in t
// becomes it; false when it exists already (t stays). The caller holds the folder's lock.
bool CreateThemeFile(Theme& t, const fs::path& workDir, std::string_view name, uint8_t kind,
                     const std::vector<NewThemeRow>& rows, std::string_view rowStart);
std::string ThemeExistsText(std::string_view name);  // "Тема NAME уже имеется"
std::string SavePromptText();                        // "Файл темы изменен. Сохранить его?"
// The theme name of a file chosen in the dialog: up to the first "." of at most the first 12
// characters of the file name.
std::string ThemeNameOfFile(std::string_view fileName);

// The pattern shown while a new theme is begun.
void DrawThemePattern(vcl::TCanvas& c, int width, int height);
// The theme's table on one printed page of the given horizontal resolution.
void PrintThemeTable(vcl::TCanvas& c, int dpiX, const Theme& t);

}  // namespace vd::proc
