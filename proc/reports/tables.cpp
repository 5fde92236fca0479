#include "tables.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/rtl/rtl.h"
#include "proc/calib/calib_file.h"
#include "proc/core/loading.h"

namespace vd::proc {

namespace {

namespace fs = std::filesystem;

const std::string Dashes(85, '-');

std::string ColumnHeader() {
    return rtl::W(" N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество");
}

using rtl::Copy;

// Range factor of the table: Round(10^E) x M. The product is kept whole even where it leaves
// the 16-bit range, so heights and areas always agree with the mV scale of the chromatogram.
double RangeFactor(const Chromatogram& c) {
    return std::nearbyint(std::pow(10.0, c.RangeExponent)) * c.Attenuation;
}

double SecondsPerPoint(const Chromatogram& c) {
    return c.AdcFrequency > 0 ? c.Decimation / c.AdcFrequency : 0;
}

// A field one column wider than its own (the exponent form, or a negative w:d value at the
// top of its range) takes the separator column in front of it, so the readers' cut, which
// includes that column, still holds the whole number and every later field keeps its place.
std::string Separated(const std::string& text, std::size_t width) {
    if (text.size() == width + 1) return text;
    return " " + text;
}

// S% has no separator column: its exponent form keeps the sign position and drops the
// exponent's leading zeros down to two digits (" 1.6E+06"); a three-digit exponent gives up
// the sign position instead, which is never a minus here.
std::string FitShare(const std::string& text) {
    if (text.size() <= 8 || text.front() != ' ') return text;
    std::size_t e = text.find('E');
    if (e == std::string::npos || e + 2 >= text.size()) return text;
    std::string digits = text.substr(e + 2);
    while (digits.size() > 2 && digits.front() == '0') digits.erase(0, 1);
    std::string fitted = text.substr(0, e + 2) + digits;
    if (fitted.size() > 8) fitted.erase(0, 1);
    return fitted;
}

std::vector<std::string> ReadTableFile(const fs::path& p) {
    return rtl::ReadLines(p);
}

fs::path InWorkFolder(const ProgramFiles& files, const char* name) {
    return rtl::Resolve(WorkFolder(files) / name);
}

bool InGroup(char kind) {
    return kind == 'B' || kind == 'G' || kind == 'E';
}

}  // namespace

TableBuild PrepareTable(ProcState& s) {
    TableBuild b;
    PeakTable& p = s.peaks;
    const ProcessingMethod& m = s.method;
    if (p.TotalArea == 0) p.TotalArea = 1;
    if (m.IdentCriterion == 1) {
        int ref = m.RefPeakNo == 0 ? 1 : m.RefPeakNo;
        if (ref <= p.Count) b.TRef = TimeSteps(s.chrom, p.Apex[ref]) * SecondsPerPoint(s.chrom);
    }
    if (m.QuantMethod == 1) {
        b.InternalStd = true;
        b.StdPeak = m.StdPeakNo == 0 ? 1 : m.StdPeakNo;
        // A zero divisor would make every concentration infinite; it counts as 1.
        b.StdConc = m.StdAmount / (m.StdDivisor == 0 ? 1 : m.StdDivisor);
        double cSt = 0;
        if (b.StdPeak <= p.Count) {
            if (p.Area[b.StdPeak] == 0) p.Area[b.StdPeak] = 1;
            if (!(p.Substance[b.StdPeak] == "?")) cSt = p.Conc[b.StdPeak];
        }
        if (cSt == 0) cSt = 1;
        b.K = b.StdConc / cSt;
    }
    return b;
}

TableRowNumbers RowNumbers(const ProcState& s, const TableBuild& b, int i) {
    const PeakTable& p = s.peaks;
    const Chromatogram& c = s.chrom;
    double sp = SecondsPerPoint(c);
    double f = RangeFactor(c);
    TableRowNumbers n;
    n.TimeSec = TimeSteps(c, p.Apex[i]) * sp;
    n.TimeMin = n.TimeSec / 60.0;
    if (s.method.IdentCriterion == 1 && b.TRef != 0) n.TimeRelative = n.TimeSec / b.TRef;
    n.HeightMv = p.ApexLevel[i] * 10000.0 / 32768.0 / 64.0 * f;
    n.WidthSec = (TimeSteps(c, p.End[i]) - TimeSteps(c, p.Start[i])) * sp;
    if (!InGroup(p.Kind[i])) {
        double den = static_cast<double>(p.Apex[i]) - p.Start[i];
        if (den == 0) den = 1;
        n.Asym = rtl::Round(10.0 * (static_cast<double>(p.End[i]) - p.Apex[i]) / den) / 10.0;
    }
    n.AreaMvS = p.Area[i] * sp * 10000.0 / 32768.0 / 64.0 * f;
    if (b.InternalStd) {
        double aSt = b.StdPeak <= p.Count ? p.Area[b.StdPeak] : 1;
        if (aSt == 0) aSt = 1;
        n.Share = p.Area[i] / aSt * 100.0;
    } else {
        n.Share = p.Area[i] * 100.0 / (p.TotalArea == 0 ? 1 : p.TotalArea);
    }
    if (!(p.Substance[i] == "?")) {
        n.Conc = p.Conc[i];
        if (b.InternalStd) n.Conc = i == b.StdPeak ? b.StdConc : p.Conc[i] * b.K;
    }
    return n;
}

TableRowFields BuildRow(const ProcState& s, const TableBuild& b, int i) {
    const TableRowNumbers n = RowNumbers(s, b, i);
    TableRowFields r;
    r.Number = rtl::Str(i, 3);
    r.Time = n.TimeRelative ? rtl::Str(*n.TimeRelative, 8, 3) : rtl::Str(n.TimeMin, 8, 2);
    r.Height = rtl::StrOrExp(n.HeightMv, 9, 3);
    r.Width = rtl::Str(n.WidthSec, 5, 1);
    r.Asym = n.Asym ? rtl::Str(*n.Asym, 8, 1) : "   -    ";
    r.Area = rtl::StrOrExp(n.AreaMvS, 9, 3);
    r.Share = ShareText(n.Share);
    r.Conc = n.Conc ? rtl::StrOrExp(*n.Conc, 9, 3) : "       - ";
    r.Name = s.peaks.Substance[i].str();
    return r;
}

std::string ShareText(double share) {
    return FitShare(rtl::StrOrExp(share, 8, 2));
}

std::string FileRow(const TableRowFields& f) {
    std::string s = f.Number + f.Time;
    s += Separated(f.Height, 9);
    // b has two spaces before it; a base of 1000 s and more takes them rather than pushing
    // K and every later field out of its place.
    s += std::string(7 - std::min<std::size_t>(7, f.Width.size()), ' ') + f.Width + f.Asym;
    s += Separated(f.Area, 9);
    s += f.Share;
    s += Separated(f.Conc, 9);
    s += "    " + f.Name;
    return s;
}

std::vector<std::string> TableLines(ProcState& s) {
    std::vector<std::string> lines{rtl::W("Хроматограмма ") + s.files.ChromFileName.str(), Dashes,
                                   ColumnHeader(), Dashes};
    TableBuild b = PrepareTable(s);
    for (int i = 1; i <= s.peaks.Count; ++i) lines.push_back(FileRow(BuildRow(s, b, i)));
    return lines;
}

std::vector<std::string> WriteTable(ProcState& s) {
    std::vector<std::string> lines = TableLines(s);
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    rtl::ReplaceFileAtomically(InWorkFolder(s.files, "tabl.txt"), text, rtl::Durability::Derived);
    return lines;
}

void UpdateSeriesArchive(const ProgramFiles& files) {
    if (files.BatchSize <= 1) return;
    std::vector<std::string> tabl = ReadTableFile(InWorkFolder(files, "tabl.txt"));
    fs::path arc = InWorkFolder(files, "arc.txt");
    if (files.BatchPos <= 1) {
        std::string text;
        for (std::size_t n = 1; n < tabl.size(); ++n) text += tabl[n] + "\r\n";
        rtl::ReplaceFileAtomically(arc, text, rtl::Durability::Flush);
        return;
    }
    // Appended by a whole replacement: a failure halfway must not leave the series' earlier
    // tables followed by a cut one.
    std::error_code ec;
    std::string text = fs::exists(arc, ec) ? rtl::ReadAll(arc) : std::string();
    for (std::size_t n = 4; n < tabl.size(); ++n) text += tabl[n] + "\r\n";
    rtl::ReplaceFileAtomically(arc, text, rtl::Durability::Flush);
}

double GridNumber(std::string_view text) {
    return rtl::TryValReal(rtl::TrimOf(text, " ")).value_or(0);
}

GridCells CutTableRow(std::string_view line) {
    static const std::size_t from[] = {1, 4, 12, 22, 29, 37, 47, 55, 69};
    static const std::size_t len[] = {3, 8, 10, 7, 8, 10, 8, 10, 32};
    GridCells c;
    for (int k = 0; k < 9; ++k) c[k] = std::string(Copy(line, from[k], len[k]));
    return c;
}

std::vector<std::string> WriteSummaryTable(const ProgramFiles& files) {
    std::vector<std::string> arc = ReadTableFile(InWorkFolder(files, "arc.txt"));
    std::vector<std::string> out{rtl::W("Суммарная таблица"), Dashes, ColumnHeader()};
    for (std::size_t n = 3; n < arc.size(); ++n) {
        GridCells c = CutTableRow(arc[n]);
        std::string row;
        for (int k = 0; k < 8; ++k) row += c[k];
        // The concentration ends in the last column of its cut, so the name keeps one of the
        // four spaces before it; without it every number runs into the name ("0.116Name").
        row += " " + c[8];
        out.push_back(std::move(row));
    }
    std::string text;
    for (const std::string& l : out) text += l + "\r\n";
    rtl::ReplaceFileAtomically(InWorkFolder(files, "tabsum.txt"), text, rtl::Durability::Derived);
    return out;
}

RowShade ShadeOf(std::string_view nameCell) {
    if (nameCell == "?") return RowShade::Unidentified;
    if (nameCell == "st") return RowShade::Standard;
    return RowShade::Normal;
}

uint32_t RowBackground(RowShade shade, uint32_t gridColour) {
    switch (shade) {
        case RowShade::Unidentified:
            return Grey;
        case RowShade::Standard:
            return Teal;
        case RowShade::Normal:
            break;
    }
    return gridColour;
}

GridCells HeaderCells(bool normalized) {
    return {"N",
            "t, min",
            "h, mV",
            "b, s",
            "K ass",
            "S,mV.s",
            "S, %",
            normalized ? "C, %" : "C, 1/ml",
            rtl::W("Вещество"),
            rtl::W("Статус")};
}

PeakGrid PeakTableGrid(ProcState& s) {
    PeakGrid g;
    g.Title = rtl::W("Таблица пиков хроматограммы");
    std::string name = s.files.ChromFileName.str();
    std::string date;
    fs::path file = rtl::Resolve(DataDirPath(s.files) / rtl::HostPathOf(name));
    std::error_code ec;
    if (!name.empty() && fs::is_regular_file(file, ec))
        date = rtl::ShortDate(rtl::GetFileTime(file));
    g.Caption = s.files.DataDir.str() + "/" + name.substr(0, name.find('.')) + " " + date;
    g.CalibButton = true;
    g.Colour = Silver;
    g.HelpTopic = HelpPeakTable;
    g.Rows.push_back(HeaderCells());
    g.Shades.push_back(RowShade::Normal);
    TableBuild b = PrepareTable(s);
    for (int i = 1; i <= s.peaks.Count; ++i) {
        TableRowFields f = BuildRow(s, b, i);
        std::string conc = s.peaks.Substance[i] == "?" ? "    - " : f.Conc;
        g.Rows.push_back({rtl::Str(i, 4), f.Time, f.Height, f.Width, f.Asym, f.Area, f.Share, conc,
                          f.Name, rtl::W("Расчет")});
        g.Shades.push_back(ShadeOf(f.Name));
    }
    if (s.peaks.Count > 0) {
        g.CurrentCol = 9;
        g.CurrentRow = 1;
    }
    return g;
}

PeakGrid TableFileGrid(const ProgramFiles& files, TableView view) {
    struct Member {
        const char* source;
        std::size_t skip;
        const char* title;
        bool calib;
        uint16_t topic;
    };
    static const Member members[] = {
        {"arc.txt", 3, "Суммарная таблица пиков", false, HelpSeriesSummary},
        {"tabl.txt", 4, "Усредненная таблица пиков", true, HelpAveraged},
        {"tabl.txt", 4, "Нормализованная таблица пиков", true, HelpNormalized},
    };
    const Member& m = members[static_cast<int>(view)];
    std::vector<std::string> lines = ReadTableFile(InWorkFolder(files, m.source));
    PeakGrid g;
    g.Title = rtl::W(m.title);
    g.CalibButton = m.calib;
    g.Colour = White;
    g.HelpTopic = m.topic;
    g.Rows.push_back(HeaderCells(view == TableView::Normalized));
    g.Shades.push_back(RowShade::Normal);
    for (std::size_t n = m.skip; n < lines.size(); ++n) {
        GridCells c = CutTableRow(lines[n]);
        c[9] = c[8] == "?" ? std::string("-") : rtl::W("Расчет");
        g.Shades.push_back(ShadeOf(c[8]));
        g.Rows.push_back(std::move(c));
    }
    return g;
}

std::vector<std::string> SubstanceChoices(const ProgramFiles& files) {
    std::vector<std::string> names{""};
    fs::path grad = rtl::Resolve(CalibFolder(files) / "grad.dat");
    std::error_code ec;
    if (!fs::exists(grad, ec)) return names;
    for (const std::string& line : rtl::ReadLines(grad)) {
        // Offered as a peak can carry it, so the chosen item is the name the peak keeps.
        std::string n(SubstanceName(Copy(line, 54)));
        bool known = false;
        for (const std::string& k : names) known = known || SameSubstance(k, n);
        if (!known) names.push_back(std::move(n));
    }
    return names;
}

fs::path ExportTableText(const ProgramFiles& files) {
    std::vector<std::string> lines = ReadTableFile(InWorkFolder(files, "tabl.txt"));
    fs::path dst = rtl::Resolve(rtl::VdDocDir() / "tabl.txt");
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    rtl::ReplaceFileAtomically(dst, text, rtl::Durability::Flush);
    return dst;
}

}  // namespace vd::proc
