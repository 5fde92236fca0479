/*
 * Loads the active calibration file as lines, lists its tables by their header lines, and turns
 * one table at a time into editable cell texts. LoadArchive comes first and fills the CalibArchive
 * that the other functions share; ShowTable then parses one table's lines into Rows and
 * Attributes. Row commands change only those texts and set flags, so the file stays untouched
 * until SaveArchive writes it. Saving rebuilds the shown table from its texts if it was changed,
 * copies the others line by line, and loads the result again.
 */
#include "archive.h"

#include <system_error>

#include "formats/change_kinds.h"
#include "calib_file.h"
#include "platform/rtl/rtl.h"

namespace vd::proc {

namespace {

using rtl::Copy;

// Rows count from 1 as in the grid, so row r is Rows[r - 1]. With no rows, no number is in range.
bool RowInRange(const CalibArchive& a, int row) {
    return row >= 1 && row <= static_cast<int>(a.Rows.size());
}

// Changes only the status text. FileOff keeps its value, so a switched-off row 1 that merely
// inherits the mark is still saved as switched off. The second check covers a table without rows.
void ShowStandardMark(CalibArchive& a) {
    if (!RowInRange(a, a.StdRow)) a.StdRow = 1;
    if (RowInRange(a, a.StdRow)) a.Rows[a.StdRow - 1].Status = "St";
}

// The line range [first, last) of table t's data lines.
std::pair<int, int> DataSpan(const CalibArchive& a, int t) {
    int first = a.Tables[t].LineNo + 1;
    int last = t + 1 < static_cast<int>(a.Tables.size()) ? a.Tables[t + 1].LineNo : a.EndLine;
    return {first, last};
}

std::string Rjust(std::string_view s, std::size_t w) {
    std::string t(s);
    if (t.size() < w) t.insert(0, w - t.size(), ' ');
    return t;
}

}  // namespace

// "Del" wins over the active mark, so an active table that is marked for deletion shows as
// deleted.
std::string TableListStatus(const CalibTableEntry& t) {
    if (t.Deleted) return "Del";
    if (t.Active) return rtl::W("Активна");
    return {};
}

std::string ArchiveCaption(const ProgramFiles& files) {
    return rtl::W("Архив градуировок. Активный файл ") + files.CalibFileName.str().substr(0, 41);
}

std::array<std::string, AttributeRows> AttributeNames(const ProgramFiles& files) {
    std::vector<std::string> regn = rtl::ReadLines(rtl::Resolve(WorkFolder(files) / "regn.txt"));
    std::array<std::string, AttributeRows> names;
    names[0] = ListItem(regn, 2);
    // Row 1 takes item 4 and row 10 takes item 13; item 3 is skipped.
    for (int r = 1; r < AttributeRows; ++r) names[r] = ListItem(regn, r + 3);
    return names;
}

std::vector<std::string> AttributeChoices(const ProgramFiles& files, int row) {
    static const char* const lists[] = {"detect", "gas", "kolon", "temp"};
    const char* list = row >= 0 && row < 4 ? lists[row] : row == 10 ? "sm" : nullptr;
    if (!list) return {};
    std::vector<std::string> items = ReadList(files, list);
    // Limits only what is offered. ShowTable looks codes up in the full list, so a later item is
    // still displayed.
    if (items.size() > 64) items.resize(64);
    return items;
}

void LoadArchive(CalibArchive& a, const ProgramFiles& files) {
    a = CalibArchive{};
    a.Lines = rtl::ReadLines(CalibFilePath(files));
    std::vector<std::string> sm = ReadList(files, "sm");
    std::string stt = ReadStt(files);
    // Holds for a file without a final "#"; the loop lowers it when it meets one.
    a.EndLine = static_cast<int>(a.Lines.size());
    // Every table is listed: a save must never drop tables that the list did not reach.
    for (int n = 0; n < static_cast<int>(a.Lines.size()); ++n) {
        const std::string& line = a.Lines[n];
        if (!IsHeaderLine(line)) continue;
        // A header line this short carries no conditions and ends the archive, so no table is
        // listed from it or after it.
        if (line.size() < 4) {
            a.EndLine = n;
            break;
        }
        CalibTableEntry t;
        t.LineNo = n;
        t.Header = line;
        t.SmText = ListItem(sm, rtl::ValInt(Copy(line, 45, 4)));
        // Without stored conditions no table is marked active.
        t.Active = !stt.empty() && SameConditions(line, stt);
        a.Tables.push_back(std::move(t));
    }
    if (!a.Tables.empty()) ShowTable(a, files, 0);
}

// Rows are parsed again from Lines, so unsaved edits are dropped and the Changed flags are cleared
// with them; save first to keep them. FileChanged stays, because pending deletions survive the
// switch. A t outside the list leaves nothing shown.
void ShowTable(CalibArchive& a, const ProgramFiles& files, int t) {
    a.Rows.clear();
    a.Attributes = {};
    a.Mode = ArchiveMode::None;
    a.CoefficientView = false;
    for (CalibTableEntry& e : a.Tables) e.Changed = false;
    if (t < 0 || t >= static_cast<int>(a.Tables.size())) {
        a.Shown = -1;
        return;
    }
    a.Shown = t;
    auto [first, last] = DataSpan(a, t);
    for (int n = first; n < last; ++n) {
        CalibLine l = ParseCalibLine(a.Lines[n]);
        a.Rows.push_back({rtl::Str(l.Seconds / 60.0, 7, 2), rtl::Str(l.Area, 16, 4),
                          rtl::Str(l.Conc, 12, 3), l.Name, l.Off ? rtl::W("Выкл") : "", l.Off});
    }
    ShowStandardMark(a);

    const std::string& h = a.Tables[t].Header;
    static const char* const lists[] = {"detect", "gas", "kolon", "temp"};
    // Header columns, counted from 1: codes in 2-3, 4-5, 6-8 and 9-12, then six fields of 4 from
    // column 13, the last at 33-36, and the "sm" code in 45-48. SaveArchive has to write the same
    // layout.
    static const std::size_t from[] = {2, 4, 6, 9};
    static const std::size_t len[] = {2, 2, 3, 4};
    for (int r = 0; r < 4; ++r)
        a.Attributes[r] =
            ListItem(ReadList(files, lists[r]), rtl::ValInt(Copy(h, from[r], len[r])));
    for (int r = 4; r < 10; ++r) a.Attributes[r] = std::string(Copy(h, 13 + 4 * (r - 4), 4));
    a.Attributes[10] = ListItem(ReadList(files, "sm"), rtl::ValInt(Copy(h, 45, 4)));
}

// Deletions are recorded in FileChanged and edits in the table's own flag, so both are asked.
bool AnythingChanged(const CalibArchive& a) {
    if (a.FileChanged) return true;
    for (const CalibTableEntry& t : a.Tables)
        if (t.Changed) return true;
    return false;
}

void MarkShownChanged(CalibArchive& a) {
    if (a.Shown >= 0) a.Tables[a.Shown].Changed = true;
}

// The old standard row gets "Выкл" back if the file had it switched off. The chosen row loses
// FileOff, so it will be saved as switched on.
void SetStandardRow(CalibArchive& a, int row) {
    if (!RowInRange(a, row)) return;
    if (RowInRange(a, a.StdRow)) {
        CalibRow& old = a.Rows[a.StdRow - 1];
        old.Status = old.FileOff ? rtl::W("Выкл") : "";
    }
    a.StdRow = row;
    a.Rows[row - 1].Status = "St";
    a.Rows[row - 1].FileOff = false;
}

// Every row takes the standard's area and concentration; times, names and statuses stay.
void AlignToStandard(CalibArchive& a) {
    if (!RowInRange(a, a.StdRow)) return;
    CalibRow st = a.Rows[a.StdRow - 1];
    for (CalibRow& r : a.Rows) {
        r.Area = st.Area;
        r.Conc = st.Conc;
    }
    MarkShownChanged(a);
}

// The new row repeats the last row's texts but starts with an empty status and switched on. In an
// empty table it starts blank.
void AddRow(CalibArchive& a) {
    if (a.Shown < 0) return;
    CalibRow r;
    if (!a.Rows.empty()) {
        const CalibRow& last = a.Rows.back();
        r = {last.Time, last.Area, last.Conc, last.Name, ""};
    }
    a.Rows.push_back(r);
    MarkShownChanged(a);
}

void SetRowStatus(CalibArchive& a, int row, std::string_view status) {
    if (!RowInRange(a, row)) return;
    // A row marked "Del" stays in Rows until the save leaves it out, so the numbers of the rows
    // below do not shift.
    a.Rows[row - 1].Status = std::string(status);
    MarkShownChanged(a);
}

void SwitchRowOn(CalibArchive& a, int row) {
    if (!RowInRange(a, row)) return;
    CalibRow& r = a.Rows[row - 1];
    // Only "Выкл" is cleared, so the standard row keeps its "St" while its hidden switch-off is
    // removed below.
    if (r.Status == rtl::W("Выкл")) r.Status.clear();
    r.FileOff = false;
    MarkShownChanged(a);
}

void DeleteTable(CalibArchive& a, int t) {
    if (t < 0 || t >= static_cast<int>(a.Tables.size())) return;
    // Only a mark: removing the entry would shift the indexes and break DataSpan for the table
    // before it.
    a.Tables[t].Deleted = true;
    a.FileChanged = true;
}

// The two factor modes change one row, while Proportional ignores row and shares the number out by
// area: areas 1 and 3 with 100 entered give 25.000 and 75.000. Success ends the mode, so each
// entry applies once.
bool ApplyEntry(CalibArchive& a, int row, std::string_view text) {
    auto v = rtl::TryValReal(text);
    if (!v || *v == 0) return false;
    switch (a.Mode) {
        case ArchiveMode::AreaFactor:
            if (!RowInRange(a, row)) return false;
            a.Rows[row - 1].Area = rtl::Str(rtl::ValReal(a.Rows[row - 1].Area) * *v, 16, 4);
            break;
        case ArchiveMode::ConcFactor:
            if (!RowInRange(a, row)) return false;
            a.Rows[row - 1].Conc = rtl::Str(rtl::ValReal(a.Rows[row - 1].Conc) * *v, 12, 3);
            break;
        case ArchiveMode::Proportional: {
            double sum = 0;
            for (const CalibRow& r : a.Rows) sum += rtl::ValReal(r.Area);
            // Zero total area: no proportion exists, the concentrations stay as they are.
            if (sum != 0)
                for (CalibRow& r : a.Rows)
                    r.Conc = rtl::Str(*v * rtl::ValReal(r.Area) / sum, 12, 3);
            break;
        }
        case ArchiveMode::None:
            return false;
    }
    a.Mode = ArchiveMode::None;
    MarkShownChanged(a);
    return true;
}

// With a standard of area 200 and concentration 10, a row of area 100 and concentration 10 gets
// 0.1 / 0.05 = 2.00000. The standard itself gets 1.00000.
std::vector<std::string> Coefficients(CalibArchive& a) {
    std::vector<std::string> k;
    a.CoefficientView = true;
    if (!RowInRange(a, a.StdRow)) return k;
    double sSt = rtl::ValReal(a.Rows[a.StdRow - 1].Area);
    double cSt = rtl::ValReal(a.Rows[a.StdRow - 1].Conc);
    for (const CalibRow& r : a.Rows) {
        double s = rtl::ValReal(r.Area), c = rtl::ValReal(r.Conc);
        if (s == 0 || sSt == 0 || cSt == 0)
            k.push_back(Rjust("-", 16));
        else
            k.push_back(rtl::Str((c / s) / (cSt / sSt), 16, 5));
    }
    return k;
}

void SaveArchive(CalibArchive& a, const ProgramFiles& files) {
    fs::path folder = CalibFolder(files);
    fs::path grd = CalibFilePath(files);
    // The new archive is completed beside the old one and renamed over it, so the calibration
    // is never missing and a failed write leaves the previous one in place.
    rtl::AtomicFile out(grd, rtl::Durability::Flush);
    out.SetChangeKind(formats::ChangeKind::Calibration);
    {
        rtl::TextWriter w(out);
        // Lines ahead of the first header belong to no table and are copied as they are.
        int firstHeader = a.Tables.empty() ? a.EndLine : a.Tables[0].LineNo;
        for (int n = 0; n < firstHeader; ++n) w.WriteLine(a.Lines[n]);
        for (int t = 0; t < static_cast<int>(a.Tables.size()); ++t) {
            const CalibTableEntry& e = a.Tables[t];
            if (e.Deleted) continue;
            auto [first, last] = DataSpan(a, t);
            // Rows holds only the shown table, so any other table can only come from Lines.
            // Copying also keeps unchanged lines exactly as they were stored.
            if (!e.Changed || t != a.Shown) {
                for (int n = e.LineNo; n < last; ++n) w.WriteLine(a.Lines[n]);
                continue;
            }
            std::string h = "#";
            static const char* const lists[] = {"detect", "gas", "kolon", "temp"};
            static const int width[] = {2, 2, 3, 4};
            for (int r = 0; r < 4; ++r)
                h += rtl::Str(ListIndexOf(ReadList(files, lists[r]), a.Attributes[r]), width[r]);
            for (int r = 4; r < 10; ++r) {
                // A typed field that is not a number is stored as 0, which keeps the later columns
                // in place.
                auto v = rtl::TryValInt(a.Attributes[r]);
                h += rtl::Str(v ? *v : 0, 4);
            }
            h += "   0   0";
            h += rtl::Str(ListIndexOf(ReadList(files, "sm"), a.Attributes[10]), 4);
            // Whatever follows the conditions in the stored header has no grid cell and is carried
            // over.
            if (e.Header.size() > ConditionsKeyLength) h += e.Header.substr(ConditionsKeyLength);
            w.WriteLine(h);
            for (const CalibRow& r : a.Rows) {
                if (r.Status == "Del") continue;
                // "St" is a screen mark and is not written, so the hidden switch-off has to be
                // taken from FileOff.
                const bool off = r.Status == rtl::W("Выкл") || (r.Status == "St" && r.FileOff);
                // Two decimals of a minute are off by at most 0.3 s, so whole seconds survive: 100
                // s shows as 1.67, and 100.2 rounds back to 100.
                w.WriteLine(FormatCalibLine(rtl::Round(rtl::ValReal(r.Time) * 60.0),
                                            rtl::ValReal(r.Area), rtl::ValReal(r.Conc), r.Name,
                                            off));
            }
        }
        w.WriteLine("#");
        w.Close();
    }
    // The backup is a copy under the name the archive's own ".bak" resolves to (an existing
    // one in any letter case is replaced), made before the rename so the old file stays put.
    fs::path bak = rtl::EntryOf(folder, files.CalibFileName.str() + ".bak");
    std::error_code ec;
    if (fs::exists(grd, ec))
        rtl::ReplaceFileAtomically(bak, rtl::ReadAll(grd), rtl::Durability::Flush, false,
                                   formats::ChangeKind::Calibration);
    out.Commit();
    // Kept aside because LoadArchive resets both. The index is then limited to the shorter list,
    // and StdRow must be set before ShowTable, which checks it against the new rows.
    int shown = a.Shown, stdRow = a.StdRow;
    LoadArchive(a, files);
    if (shown >= static_cast<int>(a.Tables.size())) shown = static_cast<int>(a.Tables.size()) - 1;
    a.StdRow = stdRow;
    if (shown >= 0) ShowTable(a, files, shown);
}

}  // namespace vd::proc
