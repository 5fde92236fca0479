/*
 * Rewrites the fixed-column lines of a peak table with new concentrations, or merges a series of
 * chromatograms into one averaged table. Recalculate reads the lines, a table function turns them
 * into new lines or a refusal, and accepted lines replace the file they came from, so the next
 * call starts from them. The panel functions carry two numbers between edit texts, a settings file
 * and that call; a zero divisor is replaced there, because the formulas divide without a test.
 * RecalculatedGrid reads the replaced file or applies the same formulas to cell texts.
 */
#include "recalc.h"

#include <cmath>
#include <functional>

#include "formats/change_kinds.h"
#include "platform/rtl/rtl.h"
#include "proc/calib/calib_file.h"

namespace vd::proc {

namespace {

namespace fs = std::filesystem;
using rtl::Copy;
using rtl::W;

// The averaging keeps sums for the peak numbers 1..32 only.
constexpr int AveragedPeaks = 32;

// The fixed prefix makes Refusal nonempty, which is what turns the result false; Lines stays empty
// and Recalculate skips its write.
RecalcResult Refused(std::string_view why) {
    RecalcResult r;
    r.Refusal = W("Некорректные данные: ") + std::string(why);
    return r;
}

// A recalculated concentration in its ten columns (55-64). A value too wide for 10:3 takes the
// 10-character exponent form, so the name keeps column 69 where every reader cuts it.
std::string ConcText(double c) {
    // 999999.999 just fills the ten columns; 1800000000 would need 14 characters and becomes "
    // 1.8E+0009".
    std::string s = rtl::Str(c, 10, 3);
    return s.size() > 10 ? rtl::ExpStr(c, 10) : s;
}

// Precondition: b is not 0. PanelEdits sees to that for values coming from a panel; a caller
// passing its own values has to do the same.
double Modified(double a, double b, double c) {
    return a * c / b;
}
// Normal climatic conditions: 101.3 kPa and 0 degrees.
double Reduced(double kPa, double celsius, double c) {
    // 202.6 kPa at 0 degrees halves c, 101.3 kPa at 273 degrees doubles it. The pressure divides,
    // so it must not be 0, while 0 degrees is an ordinary value.
    return c * 101.3 / kPa * (celsius + 273.0) / 273.0;
}

// The table with each row's concentration replaced: the title extended, the heading of the
// concentration column renamed (the header keeps its characters from `restFrom` on), the
// dash lines as they are.
std::vector<std::string> WithConcentrations(const std::vector<std::string>& tabl,
                                            const std::string& titleSuffix,
                                            std::string_view heading, std::size_t restFrom,
                                            const std::function<double(double)>& conc) {
    // Expects title, dashes, header, dashes, then rows from index 4. A shorter table gives just as
    // many lines as it had, and an empty one stays empty.
    std::vector<std::string> out;
    out.reserve(tabl.size());
    for (std::size_t n = 0; n < tabl.size(); ++n) {
        const std::string& l = tabl[n];
        // In the header and in the rows columns 1-54 are copied as text, so the other values are
        // not rounded again. A "-" concentration reads as 0 and comes out as "     0.000".
        if (n == 0)
            out.push_back(l + titleSuffix);
        else if (n == 2)
            out.push_back(std::string(Copy(l, 1, 54)) + std::string(heading) +
                          std::string(Copy(l, restFrom, 96 - restFrom + 1)));
        else if (n < 4)
            out.push_back(l);
        else
            out.push_back(std::string(Copy(l, 1, 54)) + ConcText(conc(ReadRowValues(l).Conc)) +
                          std::string(Copy(l, 65)));
    }
    return out;
}

fs::path InWorkFolder(const ProgramFiles& files, const char* name) {
    return rtl::Resolve(WorkFolder(files) / name);
}

// Any kind but NormalConditions maps to "mod.dat", so Average and Normalize, which have no panel,
// must not be sent here.
fs::path PanelFile(const ProgramFiles& files, Recalculation r) {
    return rtl::Resolve(CalibFolder(files) /
                        (r == Recalculation::NormalConditions ? "klimat.dat" : "mod.dat"));
}

// The last line gets its line end too.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

}  // namespace

// The fields adjoin: each starts where the one before ends, from 1+3=4 up to 55+10=65. Columns
// 65-68 are skipped before the name. Changing one width means moving all later positions here and
// the cuts at 54, 65 and 69 elsewhere.
TableRowValues ReadRowValues(std::string_view line) {
    TableRowValues v;
    v.Number = rtl::ValInt(Copy(line, 1, 3));
    v.Time = rtl::ValReal(Copy(line, 4, 8));
    v.Height = rtl::ValReal(Copy(line, 12, 10));
    v.Width = rtl::ValReal(Copy(line, 22, 7));
    v.Asym = rtl::ValReal(Copy(line, 29, 8));
    v.Area = rtl::ValReal(Copy(line, 37, 10));
    v.Share = rtl::ValReal(Copy(line, 47, 8));
    v.Conc = rtl::ValReal(Copy(line, 55, 10));
    v.Name = std::string(Copy(line, 69));
    return v;
}

// One pass adds each row to the sums of its peak number and counts rows per chromatogram; the sums
// are then divided by the number of chromatograms. Of `tabl` just the title is used.
RecalcResult AverageTable(const std::vector<std::string>& tabl,
                          const std::vector<std::string>& arc) {
    struct Sums {
        double t = 0, h = 0, b = 0, k = 0, s = 0, share = 0, c = 0;
        std::string name;
    };
    // Slot 0 stays unused so that the peak number is the index; the two refusals in the loop keep
    // that index within 1..32.
    std::vector<Sums> sums(AveragedPeaks + 1);
    int rows = 0;      // of the whole series
    int current = 0;   // of the chromatogram being read
    int perChrom = 0;  // of the chromatograms ended so far
    bool unequal = false;
    // "arc.txt" has no title line, so its rows start at 3 and not at 4 as in "tabl.txt".
    for (std::size_t n = 3; n < arc.size(); ++n) {
        const TableRowValues v = ReadRowValues(arc[n]);
        if (v.Number > AveragedPeaks) return Refused(W("много строк (>32)"));
        // A line without a peak number is no row of a table; its values have no sum to go to.
        if (v.Number < 1) return Refused(W("нет номера пика"));
        // A row numbered 1 closes the chromatogram before it; the very first row has none to
        // close. With lengths 2, 4, 2 the third "1" finds current 4 against perChrom 2 and sets
        // `unequal`.
        if (v.Number == 1 && rows > 0) {
            if (perChrom != 0 && current != perChrom) unequal = true;
            perChrom = current;
            current = 0;
        }
        ++current;
        ++rows;
        Sums& s = sums[static_cast<std::size_t>(v.Number)];
        s.t += v.Time;
        s.h += v.Height;
        s.b += v.Width;
        s.k += v.Asym;
        s.s += v.Area;
        s.share += v.Share;
        s.c += v.Conc;
        // Assigned, not summed: the last chromatogram decides the name.
        s.name = v.Name;
    }
    // Still 0 when no second row numbered 1 came. This has to precede the remainder below, which
    // divides by perChrom, and it also ensures that the three heading lines copied later exist.
    if (perChrom == 0) return Refused(W("однократный анализ"));
    // Chromatograms of different lengths would be divided by a count that is not theirs,
    // even where the total happens to be a multiple of the last length.
    if (current != perChrom) unequal = true;
    if (unequal || rows % perChrom != 0) return Refused(W("некратное число строк"));

    // Exact after the checks above: 6 rows of 2 per chromatogram give 3.
    const double n = static_cast<double>(rows / perChrom);
    RecalcResult r;
    r.Lines.push_back((tabl.empty() ? std::string() : tabl[0]) + W(" (усреднение)"));
    for (std::size_t k = 0; k < 3; ++k) r.Lines.push_back(arc[k]);
    for (int N = 1; N <= perChrom; ++N) {
        const Sums& s = sums[static_cast<std::size_t>(N)];
        TableRowFields f;
        f.Number = rtl::Str(N, 3);
        f.Time = rtl::Str(s.t / n, 8, 1);
        f.Height = rtl::StrOrExp(s.h / n, 9, 3);
        f.Width = rtl::Str(s.b / n, 5, 1);
        f.Asym = rtl::Str(s.k / n, 8, 1);
        f.Area = rtl::StrOrExp(s.s / n, 9, 3);
        f.Share = ShareText(s.share / n);
        f.Conc = rtl::StrOrExp(s.c / n, 9, 3);
        f.Name = s.name;
        r.Lines.push_back(FileRow(f));
    }
    return r;
}

// Two passes, since a share needs the whole sum first: concentrations 1 and 3 give 25.000 and
// 75.000. Unnamed rows add 0.
RecalcResult NormalizeTable(const std::vector<std::string>& tabl) {
    double sum = 0;
    for (std::size_t n = 4; n < tabl.size(); ++n) sum += ReadRowValues(tabl[n]).Conc;
    // Shares of nothing cannot be formed: every row would become infinite or undefined.
    if (sum == 0 || !std::isfinite(sum)) return Refused(W("сумма концентраций равна 0"));
    RecalcResult r;
    r.Lines = WithConcentrations(tabl, W(" (нормализация)"), "      C, %", 65,
                                 [sum](double c) { return c / sum * 100.0; });
    return r;
}

// The title shows a and b rounded to three decimals, while the rows are calculated with the values
// as passed.
std::vector<std::string> ModifyTable(const std::vector<std::string>& tabl, double a, double b) {
    const std::string suffix =
        W(" (модификация ") + rtl::Str(a, 8, 3) + "*C/" + rtl::Str(b, 8, 3) + ")";
    return WithConcentrations(tabl, suffix, "      C   ", 65,
                              [a, b](double c) { return Modified(a, b, c); });
}

// This heading is 12 characters long instead of 10, so the header resumes at 54+12+1 = 67 and the
// columns after it stay in place.
std::vector<std::string> NormalConditionsTable(const std::vector<std::string>& tabl, double kPa,
                                               double celsius) {
    return WithConcentrations(tabl, W(" (нормальные условия)"), W("      C,1/мл"), 67,
                              [kPa, celsius](double c) { return Reduced(kPa, celsius, c); });
}

// The order of the two reads must match the order in which WritePanelValues writes.
PanelValues ReadPanelValues(const ProgramFiles& files, Recalculation r) {
    rtl::TextReader in(PanelFile(files, r));
    PanelValues v;
    v.First = in.ReadReal();
    v.Second = in.ReadReal();
    return v;
}

// The exponent form keeps far more digits than the three decimals of PanelTexts: 1.5 is stored as
// " 1.50000000000000E+0000".
void WritePanelValues(const ProgramFiles& files, Recalculation r, PanelValues v) {
    rtl::ReplaceFileAtomically(
        PanelFile(files, r), rtl::ExpStr(v.First, 23) + "\r\n" + rtl::ExpStr(v.Second, 23) + "\r\n",
        rtl::Durability::Flush, false, formats::ChangeKind::Settings);
}

std::array<std::string, 2> PanelTexts(PanelValues v) {
    return {rtl::Str(v.First, 8, 3), rtl::Str(v.Second, 8, 3)};
}

PanelValues PanelEdits(Recalculation r, std::string_view first, std::string_view second,
                       bool recalculating) {
    PanelValues v{rtl::ValReal(first), rtl::ValReal(second)};
    if (recalculating) {
        // The pressure is the first edit, b the second. Just an exact 0 is replaced; the other
        // edit, a or the temperature, may be 0.
        double& divisor = r == Recalculation::NormalConditions ? v.First : v.Second;
        if (divisor == 0) divisor = 0.001;
    }
    return v;
}

RecalcResult Recalculate(const ProgramFiles& files, Recalculation r, PanelValues v) {
    const fs::path tablPath = InWorkFolder(files, "tabl.txt");
    const std::vector<std::string> tabl = rtl::ReadLines(tablPath);
    RecalcResult result;
    switch (r) {
        case Recalculation::Average:
            result = AverageTable(tabl, rtl::ReadLines(InWorkFolder(files, "arc.txt")));
            break;
        case Recalculation::Normalize:
            result = NormalizeTable(tabl);
            break;
        case Recalculation::Modify:
            // The two formula cases cannot refuse: Refusal stays empty, so the table is replaced
            // even if it had no rows.
            result.Lines = ModifyTable(tabl, v.First, v.Second);
            break;
        case Recalculation::NormalConditions:
            result.Lines = NormalConditionsTable(tabl, v.First, v.Second);
            break;
    }
    // Set after the switch because two of the cases assign the whole result and would wipe it.
    result.Values = v;
    if (result)
        rtl::ReplaceFileAtomically(tablPath, Joined(result.Lines), rtl::Durability::Derived);
    return result;
}

// The values are stored first, with the divisor already corrected, so a typed 0 is found in the
// file as 0.001. They stay stored even if reading the table then throws.
RecalcResult RecalculateFromPanel(const ProgramFiles& files, Recalculation r,
                                  std::string_view first, std::string_view second) {
    const PanelValues v = PanelEdits(r, first, second, true);
    WritePanelValues(files, r, v);
    return Recalculate(files, r, v);
}

// Going through the texts rounds on purpose of matching the edits: 1.23456 in the file is used as
// 1.235, and the file is rewritten with that.
RecalcResult RecalculateAsOffered(const ProgramFiles& files, Recalculation r) {
    if (r == Recalculation::Average || r == Recalculation::Normalize) return Recalculate(files, r);
    const auto texts = PanelTexts(ReadPanelValues(files, r));
    return RecalculateFromPanel(files, r, texts[0], texts[1]);
}

// For Average and Normalize call this after Recalculate, since the grid is read from the replaced
// file. For the other two pass the rows as they were before, or the formula is applied twice, and
// the values from the result, whose divisor is already corrected.
PeakGrid RecalculatedGrid(const ProgramFiles& files, Recalculation r, PanelValues v,
                          const std::vector<GridCells>& shown) {
    if (r == Recalculation::Average) return TableFileGrid(files, TableView::Averaged);
    if (r == Recalculation::Normalize) return TableFileGrid(files, TableView::Normalized);
    const bool modify = r == Recalculation::Modify;
    PeakGrid g;
    if (modify)
        g.Title =
            W("Модификация таблицы") + rtl::Str(v.First, 8, 3) + "*C/" + rtl::Str(v.Second, 8, 3);
    else
        g.Title = W("Нормальные климатические условия");
    g.CalibButton = true;
    g.Colour = White;
    g.HelpTopic = modify ? HelpModifiedTable : HelpReducedTable;
    // Rows and Shades run in parallel, so the header gets a shade as well.
    g.Rows.push_back(HeaderCells());
    g.Rows[0][7] = modify ? W("Cмод") : W("C, 1/мл");
    g.Shades.push_back(RowShade::Normal);
    for (GridCells c : shown) {
        const double conc = rtl::ValReal(c[7]);
        c[7] =
            ConcText(modify ? Modified(v.First, v.Second, conc) : Reduced(v.First, v.Second, conc));
        c[9] = c[8] == "?" ? std::string("-") : W("Расчет");
        // The shade has to be taken before the row is moved away on the next line.
        g.Shades.push_back(ShadeOf(c[8]));
        g.Rows.push_back(std::move(c));
    }
    return g;
}

}  // namespace vd::proc
