/*
 * Turns fixed-column text files into a Theme and back, and builds new rows from the result tables.
 * ReadBaseDat supplies the theme name, LoadTheme fills the cells and the parallel row arrays from
 * that theme's file, ToggleRowDeletion marks rows in memory, and SaveTheme leaves the marked ones
 * out of the file. AddCurrentResult appends straight to the file, so a Theme loaded earlier lacks
 * the new row until it is loaded again. Columns count from 1: number 1-6, date 7-16, time 17-22,
 * then 8 per substance from 23. Every write replaces the whole file.
 */
#include "theme.h"

#include <algorithm>
#include <cmath>

#include "formats/change_kinds.h"
#include "formats/hrm_file.h"
#include "platform/rtl/rtl.h"

namespace vd::proc {

using rtl::W;

namespace {

// Index 0 is a filler, so that months 1 to 12 index directly; DayNumber adds the leap day itself.
constexpr int kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

std::string RightAligned(std::string_view s, std::size_t w) {
    return s.size() >= w ? std::string(s) : std::string(w - s.size(), ' ') + std::string(s);
}

// Only the first character counts, so a separator of another length is accepted too.
bool IsSeparator(std::string_view line) {
    return !line.empty() && line[0] == '-';
}

// Lines 1-3 and the substance names of a theme file; the reader stands after the separator.
struct ThemeHead {
    uint8_t Kind = 0;
    std::string TimeUnit;
    double Number = 0;
    std::vector<std::string> Names;
};

ThemeHead ReadHead(rtl::TextReader& r) {
    ThemeHead h;
    // Clamped before the cast, since a plain cast would wrap 256 to 0 and make the theme a simple
    // one.
    h.Kind = static_cast<uint8_t>(std::clamp<int64_t>(rtl::ValInt(r.ReadLine(ThemeLineLength)), 0, 255));
    h.TimeUnit = r.ReadLine(ThemeLineLength).substr(0, 16);
    h.Number = rtl::ValReal(r.ReadLine(ThemeLineLength));
    for (;;) {
        // Without its separator the file is no theme: the rows would be taken for names.
        if (r.Eof()) throw rtl::InOutError(r.Path().string(), rtl::InOutError::BadFormat, "read");
        std::string line = r.ReadLine(ThemeLineLength);
        if (IsSeparator(line)) break;
        // No row of a readable length holds more quantities than this.
        if (h.Names.size() >= (ThemeLineLength - 22) / 8)
            throw rtl::InOutError(r.Path().string(), rtl::InOutError::BadFormat, "read");
        // A row has room for (255 - 22) / 8 = 29 quantities, so the 30th name is refused and the
        // count fits the uint8_t of SubstanceCount.
        h.Names.push_back(std::move(line));
    }
    return h;
}

fs::path TablePath(const fs::path& workDir, uint8_t kind) {
    return rtl::Resolve(workDir / (kind == ThemeSimple ? "tabl.txt" : "arc.txt"));
}
// Must agree with TablePath: the two tables have headings of different length.
int TableHeaderLines(uint8_t kind) {
    return kind == ThemeSimple ? 4 : 3;
}

// The limit of 128 holds the 22 leading columns and 13 whole quantities (22 + 13 * 8 = 126).
// Without the size test, resize would pad shorter rows with null characters.
std::string RowCut(std::string row) {
    if (row.size() > ThemeRowLength) row.resize(ThemeRowLength);
    return row;
}

// Appends one line to a file through a whole replacement, so that a failure never leaves the
// theme with a cut row; a last line without its end gets one first.
void AppendLine(const fs::path& p, const std::string& line) {
    std::string text = rtl::ReadAll(p);
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text += line + "\r\n";
    rtl::ReplaceFileAtomically(p, text, rtl::Durability::Flush, false, formats::ChangeKind::Database);
}

}  // namespace

// Adds whole years from 1981, whole months, then the day. For "01.03.1984" that is 3 * 365 + 31 +
// 29 + 1 = 1156.
int32_t DayNumber(std::string_view date) {
    const int day = static_cast<int>(rtl::ValInt(rtl::Copy(date, 1, 2)));
    // The clamp keeps the month loop inside kMonthDays.
    const int month = static_cast<int>(std::clamp<int64_t>(rtl::ValInt(rtl::Copy(date, 4, 2)), 1, 12));
    // A year out of any sensible range is a broken row: it counts from 1981 without looping
    // for ages over it.
    const int year = static_cast<int>(std::clamp<int64_t>(rtl::ValInt(rtl::Copy(date, 7, 4)), 0, 9999));
    int32_t n = 0;
    for (int y = 1981; y < year; ++y) n += (y % 4 == 0) ? 366 : 365;
    for (int m = 1; m < month; ++m) n += (m == 2 && year % 4 == 0) ? 29 : kMonthDays[m];
    return n + day;
}

fs::path SpaceDir(const fs::path& workDir) {
    return rtl::Resolve(workDir / "space");
}

fs::path ThemePath(const fs::path& workDir, std::string_view themeName) {
    return rtl::EntryOf(SpaceDir(workDir), std::string(themeName) + ".db");
}

// The line order must match WriteBaseDat. LoadTheme later takes kind, time unit and number from
// the theme file instead, so only the name has to come from here.
void ReadBaseDat(Theme& t, const fs::path& workDir) {
    rtl::TextReader r(SpaceDir(workDir) / "base.dat");
    t.ThemeKind = static_cast<uint8_t>(std::clamp<int64_t>(rtl::ValInt(r.ReadLine(ThemeLineLength)), 0, 255));
    t.ThemeName = r.ReadLine(ThemeLineLength);
    t.ThemeTimeUnit = r.ReadLine(ThemeLineLength);
    t.ThemeNumber = rtl::ValReal(r.ReadLine(ThemeLineLength));
}

void WriteBaseDat(const Theme& t, const fs::path& workDir) {
    rtl::ReplaceFileAtomically(SpaceDir(workDir) / "base.dat",
                               Joined({rtl::Str(int64_t(t.ThemeKind)), t.ThemeName.str(),
                                       t.ThemeTimeUnit.str(), rtl::Str(t.ThemeNumber, 5, 1)}),
                               rtl::Durability::Flush, false, formats::ChangeKind::Settings);
}

// ThemeName must be set beforehand. The head is read into a local first, so a file refused there
// leaves t as it was.
void LoadTheme(Theme& t, const fs::path& workDir) {
    rtl::TextReader r(ThemePath(workDir, t.ThemeName.str()));
    ThemeHead h = ReadHead(r);
    t.ThemeKind = h.Kind;
    t.ThemeTimeUnit = h.TimeUnit;
    t.ThemeNumber = h.Number;
    t.ThemeChanged = 0;
    t.SubstanceCount = static_cast<uint8_t>(h.Names.size());
    // The heading becomes row 0 and each data row is pushed after it, which keeps Cells[r] in step
    // with RowActive[r], RowDay[r] and the other arrays.
    t.Cells.assign(1, {W("Дата анализа")});
    for (std::string& n : h.Names) t.Cells[0].push_back(std::move(n));
    int rows = 0;
    while (rows < MaxThemeRows && !r.Eof()) {
        const std::string line = r.ReadLine(ThemeLineLength);
        ++rows;
        std::vector<std::string> cells{std::string(rtl::Copy(line, 7, 10))};
        for (int k = 1; k <= t.SubstanceCount; ++k)
            cells.emplace_back(rtl::Copy(line, 23 + 8 * (k - 1), 8));
        t.RowNumberText[rows] = rtl::Copy(line, 1, 6);
        t.RowTimeText[rows] = rtl::Copy(line, 17, 6);
        t.RowDay[rows] = DayNumber(cells[0]);
        t.RowActive[rows] = 1;
        t.Cells.push_back(std::move(cells));
    }
    // Cleared first because t may still hold another theme's rows; the rest of the file is then
    // read without the ThemeLineLength limit.
    t.RowsBeyond.clear();
    while (!r.Eof()) t.RowsBeyond.push_back(r.ReadLine());
    t.ThemeRowCount = static_cast<int16_t>(rows);
    // Taken before the loop below turns the absolute days into offsets.
    t.FirstDay = rows > 0 ? t.RowDay[1] : 0;
    // Runs backwards so that row 1 is reduced last. Days 100, 103, 110 become 0, 3, 10; going
    // forwards, row 1 would be 0 at once and the others would stay unshifted.
    for (int i = rows; i >= 1; --i) t.RowDay[i] -= t.RowDay[1];
}

void SaveTheme(const Theme& t, const fs::path& workDir) {
    std::vector<std::string> lines{rtl::Str(int64_t(t.ThemeKind)), t.ThemeTimeUnit.str(),
                                   rtl::Str(t.ThemeNumber, 5, 1)};
    for (int k = 1; k <= t.SubstanceCount; ++k) lines.push_back(t.Cells[0][k]);
    lines.emplace_back(ThemeSeparator);
    for (int r = 1; r <= t.ThemeRowCount; ++r) {
        // Skipping marked rows also keeps the "DEL " prefix out of the file, where it would shift
        // the columns by 4.
        if (t.RowActive[r] != 1) continue;
        std::string row = t.RowNumberText[r].str() + t.Cells[r][0] + t.RowTimeText[r].str();
        for (int k = 1; k <= t.SubstanceCount; ++k) row += t.Cells[r][k];
        lines.push_back(std::move(row));
    }
    lines.insert(lines.end(), t.RowsBeyond.begin(), t.RowsBeyond.end());
    rtl::ReplaceFileAtomically(ThemePath(workDir, t.ThemeName.str()), Joined(lines),
                               rtl::Durability::Flush, false, formats::ChangeKind::Database);
}

// The count follows the marks currently set: marking a row and unmarking it again brings it back
// to where it was.
void ToggleRowDeletion(std::string& firstCell, uint8_t& active, uint8_t& changed) {
    if (active == 1) {
        active = 0;
        ++changed;
        firstCell = std::string(DeletionPrefix) + firstCell;
    } else {
        active = 1;
        --changed;
        if (firstCell.starts_with(DeletionPrefix)) firstCell.erase(0, DeletionPrefix.size());
    }
}

void ToggleRowDeletion(Theme& t, int row) {
    // Row 0 is the heading and cannot be marked; a row outside the table is ignored.
    if (row < 1 || row > t.ThemeRowCount) return;
    ToggleRowDeletion(t.Cells[row][0], t.RowActive[row], t.ThemeChanged);
}

std::string ResultDate(fs::file_time_type time) {
    std::string d = rtl::DateDDMMYYYY(time);
    // The date passes through the two-digit year of the system's short date.
    const int yy = static_cast<int>(rtl::ValInt(rtl::Copy(d, 9, 2)));
    // The first six characters, "DD.MM.", are kept. A year 1995 gives 95 and stays 1995, 2024
    // gives 24 and stays 2024.
    return d.substr(0, 6) + rtl::Str(int64_t(yy < 80 ? 2000 + yy : 1900 + yy));
}

CurrentResult ReadCurrentResult(const fs::path& dataDir, std::string_view chromFileName) {
    CurrentResult c;
    c.FileName = chromFileName;
    const fs::path p = rtl::EntryOf(dataDir, chromFileName);
    c.RunNote = formats::ReadRunNote(p);
    c.Date = ResultDate(rtl::GetFileTime(p));
    return c;
}

std::string NewRowStart(std::string_view chromFileName, std::string_view date) {
    // "H12a.HRM": the characters from the second to the one before the channel letter.
    const std::size_t dot = chromFileName.find('.');
    const std::size_t end = dot == std::string_view::npos ? chromFileName.size() : dot;
    // For "H12a.HRM" end is 4, which leaves "12". The test on end keeps the unsigned end - 2 from
    // wrapping for names too short to hold a number.
    const std::string_view n = end >= 2 ? chromFileName.substr(1, end - 2) : std::string_view{};
    return RightAligned(n, 5) + " " + std::string(date) + " 12:00";
}

std::string NotThisThemeText() {
    return W("Объект не по теме");
}

// Uses only ThemeName from t; kind and substances come from the theme file itself, so t need not
// be loaded.
AddOutcome AddCurrentResult(const Theme& t, const fs::path& workDir, std::string_view rowStart) {
    const fs::path themeFile = ThemePath(workDir, t.ThemeName.str());
    ThemeHead h;
    {
        // The inner block ends this reader before AppendLine reads and replaces the same file.
        rtl::TextReader r(themeFile);
        h = ReadHead(r);
    }
    AddOutcome o;
    o.Wanted = static_cast<int>(h.Names.size());
    std::string row(rowStart);
    rtl::TextReader table(TablePath(workDir, h.Kind));
    for (int i = 0; i < TableHeaderLines(h.Kind) && !table.Eof(); ++i) table.ReadLine();
    while (o.Found < o.Wanted && !table.Eof()) {
        const std::string line = table.ReadLine();
        // One pass with one cursor: a line that is not the next wanted name is passed over for
        // good. With a theme A, B and a table listing B, A, only A is found and nothing is added.
        if (rtl::Copy(line, 69) != h.Names[o.Found]) continue;
        // "-" of an unknown concentration, or any other text, is 0.
        const double v = rtl::TryValReal(rtl::Copy(line, 55, 10)).value_or(0.0);
        // Eight characters with three decimals fill exactly one quantity field as LoadTheme cuts
        // it.
        row += rtl::Str(v, 8, 3);
        ++o.Found;
    }
    o.MatchText = W("Совпадений") + rtl::Str(int64_t(o.Found), 3) + W(" из") +
                  rtl::Str(int64_t(o.Wanted), 3) + W(" веществ");
    // A partial match leaves the file untouched, but the caller still gets the counts and the
    // text.
    if (o.Found < o.Wanted) return o;
    AppendLine(themeFile, RowCut(std::move(row)));
    o.Added = true;
    return o;
}

AddOutcome AddRunToTheme(const fs::path& workDir, const fs::path& dataDir,
                         std::string_view chromFileName, std::string_view themeName) {
    // A local Theme with just the name is enough, so neither base.dat nor the active theme is
    // changed.
    Theme t;
    t.ThemeName = themeName;
    const std::string date = ResultDate(rtl::GetFileTime(rtl::EntryOf(dataDir, chromFileName)));
    return AddCurrentResult(t, workDir, NewRowStart(chromFileName, date));
}

std::vector<NewThemeRow> NewThemeList(const fs::path& workDir, uint8_t kind) {
    std::vector<NewThemeRow> rows;
    rtl::TextReader table(TablePath(workDir, kind));
    for (int i = 0; i < TableHeaderLines(kind) && !table.Eof(); ++i) table.ReadLine();
    while (!table.Eof() && rows.size() < std::size_t(MaxThemeRows)) {
        const std::string line = table.ReadLine();
        const std::string_view name = rtl::Copy(line, 69);
        if (name == "?") continue;
        // The quantity stays text of field width, so CreateThemeFile can append it to the first
        // row without formatting.
        rows.push_back({std::string(name), std::string(rtl::Copy(line, 57, 8)), 1});
    }
    return rows;
}

uint8_t KindOfText(std::string_view text) {
    return text.starts_with(W("П")) ? ThemeSimple : ThemeComplex;
}

bool CreateThemeFile(Theme& t, const fs::path& workDir, std::string_view name, uint8_t kind,
                     const std::vector<NewThemeRow>& rows, std::string_view rowStart) {
    const fs::path file = ThemePath(workDir, name);
    if (rtl::Exists(file)) return false;
    // Time unit and number are taken from t, so the caller sets them there before the call.
    std::vector<std::string> lines{rtl::Str(int64_t(kind)), t.ThemeTimeUnit.str(),
                                   rtl::Str(t.ThemeNumber, 5, 1)};
    std::string first(rowStart);
    // Names and quantities are collected in the same pass, so that the k-th quantity stands under
    // the k-th name.
    for (const NewThemeRow& r : rows) {
        if (r.Name.find("DEL") != std::string::npos) continue;
        lines.push_back(r.Name);
        first += r.Quantity;
    }
    lines.emplace_back(ThemeSeparator);
    lines.push_back(RowCut(std::move(first)));
    rtl::ReplaceFileAtomically(file, Joined(lines), rtl::Durability::Flush, false,
                               formats::ChangeKind::Database);
    // Changed only after the file is written, so a failed write leaves t alone. Cells and the row
    // arrays keep their former contents until LoadTheme.
    t.ThemeName = name;
    t.ThemeKind = kind;
    return true;
}

std::string ThemeExistsText(std::string_view name) {
    return W("Тема ") + std::string(name) + W(" уже имеется");
}

std::string SavePromptText() {
    return W("Файл темы изменен. Сохранить его?");
}

std::string ThemeNameOfFile(std::string_view fileName) {
    // Cut to 12 characters before the dot is looked for: "water.db" gives "water",
    // "LONGTHEMENAME.db" gives "LONGTHEMENAM".
    std::string_view n = fileName.substr(0, std::min<std::size_t>(12, fileName.size()));
    n = n.substr(0, n.find('.'));
    return std::string(n.substr(0, std::min<std::size_t>(16, n.size())));
}

void DrawThemePattern(vcl::TCanvas& c, int width, int height) {
    c.Brush.Color = vcl::clBtnFace;
    c.Brush.Style = vcl::bsSolid;
    c.FillRect({0, 0, width, height});
    c.Pen.Mode = vcl::pmCopy;
    const int n = width + height;
    // Past this point n is at least 2, so the division by n below is defined.
    if (width <= 0 || height <= 0) return;
    for (int i = 0; i <= n; ++i) {
        auto level = [&](double f) {
            // The cosine plus 1 lies in 0 to 2, so a level lies in 0 to 126 and fits a colour
            // byte.
            return static_cast<unsigned>(rtl::Round((std::cos(f * i / n) + 1) * 63));
        };
        c.Pen.Color = vcl::RGB(level(16), level(8), level(4));
        // The i-th anti-diagonal x + y = i, from the left or bottom edge to the top or right.
        const int x0 = std::max(0, i - (height - 1)), y0 = i - x0;
        const int x1 = std::min(i, width - 1), y1 = i - x1;
        // The last diagonal is i = width + height - 2; the two values of i after it have x0 > x1
        // and are skipped.
        if (y0 < 0 || y1 >= height || x0 > x1) continue;
        c.MoveTo(x0, y0);
        // LineTo leaves out its end point, so the line is aimed one step beyond (x1, y1).
        c.LineTo(x1 + 1, y1 - 1);
    }
}

void PrintThemeTable(vcl::TCanvas& c, int dpiX, const Theme& t) {
    // All distances derive from the resolution: at 300 dpi the font size is 10, the column unit u
    // 20, the line step v 40 and the margin m 100.
    const int s = dpiX > 150 ? 10 : 8;
    const int u = 2 * s, v = 4 * s, m = dpiX / 3;
    c.Font.Size = s;
    c.Brush.Style = vcl::bsClear;
    c.Font.Color = vcl::clBlack;
    c.TextOut(2 * m, v, W("Тема (объект наблюдения): ") + t.ThemeName.str() + ".");
    // The second bound covers a Theme whose Cells hold fewer rows than ThemeRowCount says.
    for (int r = 0; r <= t.ThemeRowCount && r < int(t.Cells.size()); ++r) {
        const bool active = r > 0 && t.RowActive[r] == 1;
        // The heading is printed red as well, since row 0 never counts as active.
        c.Font.Color = active ? vcl::clBlack : vcl::clRed;
        const int y = (r + 3) * v;
        std::string date = t.Cells[r][0];
        // The prefix is taken off a copy; on paper the red colour alone shows the mark.
        if (r > 0 && date.starts_with(DeletionPrefix)) date.erase(0, DeletionPrefix.size());
        c.TextOut(m + u, y, date);
        // Quantities start at 17 units and step by 8, the field width of the file: 17, 25, 33.
        for (int k = 1; k <= t.SubstanceCount && k < int(t.Cells[r].size()); ++k)
            c.TextOut(m + (17 + 8 * (k - 1)) * u, y, t.Cells[r][k]);
    }
}

}  // namespace vd::proc
