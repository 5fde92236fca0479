/*
 * Writes the HTML protocol of an analysis and keeps the settings, limit and mask files it is made
 * from. GenerateProtocol picks one of two ways by the template's name: a base template adds a row
 * to the cumulative page "protb.htm", and another one is copied line by line into "prot.htm" with
 * its placeholders replaced. For the second way the names, limits, mask and passport lines are
 * gathered in a Protocol first, and the limits must be found before Accumulate compares
 * concentrations with them. WritePage then collects table rows, WriteRow decides whether a row is
 * repeated per substance, and Replace and Value supply the text.
 */
#include "html_protocol.h"

#include <algorithm>

#include "formats/change_kinds.h"
#include "platform/rtl/rtl.h"

namespace vd::proc {

namespace fs = std::filesystem;

namespace {

using rtl::Copy;

// Marks a missing limit in Protocol::L. It is tested by exact comparison, so it has to be stored
// unchanged.
constexpr double NoLimit = 9999;
// A substance line of "komp.dat" is a name of 24 columns followed by one field of 10 columns per
// medium.
constexpr std::size_t NameColumns = 24;
constexpr std::size_t LimitColumns = 10;

fs::path InFolder(const fs::path& dir, const char* name) {
    return rtl::Resolve(dir / name);
}

std::string_view Blanks() {
    return " \t";
}

std::string TrimEnd(std::string_view s) {
    const std::size_t last = s.find_last_not_of(Blanks());
    return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

// The whole text when it holds no space.
std::string_view FirstWord(std::string_view s) {
    return s.substr(0, s.find(' '));
}

// A quotient of the protocol whose divisor is 0 (no concentrations at all, an empty sum)
// is written as 0 rather than as an infinity.
double Ratio(double a, double b) {
    return b == 0 ? 0 : a / b;
}

std::string F103(double v) {
    return rtl::Str(v, 10, 3);
}

// The name between the first "@" of a line and the next one; npos positions when there is none.
struct Placeholder {
    std::size_t Open = std::string::npos, Close = std::string::npos;
    bool Found() const { return Close != std::string::npos; }
};
Placeholder FindPlaceholder(std::string_view line) {
    Placeholder p;
    // For "a@C@b" Open is 1 and Close is 3. A single "@" leaves Close at npos, so the line counts
    // as having no placeholder.
    p.Open = line.find('@');
    if (p.Open == std::string_view::npos) return p;
    const std::size_t close = line.find('@', p.Open + 1);
    if (close != std::string_view::npos) p.Close = close;
    return p;
}
std::string_view PlaceholderName(std::string_view line) {
    const Placeholder p = FindPlaceholder(line);
    if (!p.Found()) return {};
    return line.substr(p.Open + 1, p.Close - p.Open - 1);
}

bool RepeatsPerSubstance(std::string_view name) {
    // These are compared with the names as written in the template; "formu.dat" plays no part in
    // the choice.
    return name == "komp" || name == "C" || name == "pdk";
}

bool Listed(const GridCells& row) {
    return row[8] != "?" && row[8] != "st";
}

// Meanings of the placeholder names by their line in "formu.dat".
enum Meaning : int {
    // The values are line numbers of "formu.dat", because Replace passes the index of the matching
    // line as the meaning. A value put in the middle would shift the later ones away from their
    // lines, so a new meaning belongs at the end, with MeaningCount moved to it.
    PConc = 1, PRatio, PSum, PExceeded, PName, PTitle, PNote, PExceedSentence, PConclusion,
    POperator, PLimit, PMedium, PNumber, PPasp1, PPasp3, PPasp4, PPasp5, PPasp9, PPasp14,
    PEc1, PEc2, PEc1Ec2, PEc1Sum, PEc2Sum, PConcSum, PTime, PHeight, PArea, PEc3, PEc4,
    PEc3Sum, PEc4Sum, PEc5, PEc6, PEc5Sum, PEc6Sum, PPasp8, PPasp11, PPasp7, PPasp10, PPasp6,
    MeaningCount = PPasp6
};

// The computed values of one protocol run.
struct Protocol {
    // References: the settings and the input must outlive the Protocol. GenerateProtocol raises
    // the number before building it, so the page shows the new one.
    const ProtocolSettings& Set;
    const ProtocolInput& In;
    std::string Title;
    std::vector<std::string> Pasp;  // lines 1.. of "pasp.txt" (index 0 unused)
    std::vector<std::string> Names;  // "formu.dat", line 1 at index 1
    std::vector<double> C, L, R;     // per grid row d at index d
    double Sum = 0;
    // Sums count from 1; index 0 is unused.
    std::array<double, SelectiveSums + 1> Ec{};
    int Exceeded = 0;

    std::string PaspField(int line, std::size_t len) const {
        // A passport line the file does not have gives an empty field. The value starts at column
        // 29 of the line, after whatever stands in the first 28.
        if (line >= int(Pasp.size())) return {};
        return std::string(Copy(Pasp[line], 29, len));
    }
    bool HasLimit(int d) const { return d > 0 && L[d] != NoLimit; }
};

std::string ExceedSentence(int count) {
    // The ending of the noun follows the count: 1 takes "у.", 0 takes just the full stop, and
    // other counts take "ам.".
    const char* ending = count == 0 ? "." : count == 1 ? "у." : "ам.";
    std::string s = rtl::W(" превышение предельно допустимых концентраций по ") + rtl::Str(count) +
                    rtl::W(" веществ") + rtl::W(ending);
    return s.substr(0, 80);
}

std::string Conclusion(int count) {
    return count > 0 ? rtl::W(" Превышены ПДК вредных веществ. Результаты анализа отрицательны.")
                     : rtl::W(" ПДК вредных веществ не превышены. Результаты анализа положительны.");
}

// The text of a placeholder; d is the current grid row (0 outside a repeated row, where the
// values of a peak are empty).
std::string Value(const Protocol& p, int meaning, int d) {
    const std::string noLimit = "         -";
    const auto cell = [&](int col) -> std::string_view {
        return d > 0 ? std::string_view(p.In.Rows[d - 1][col]) : std::string_view();
    };
    // Takes a function rather than a value so that nothing is computed for d = 0, when there is no
    // peak to look up.
    const auto peak = [&](auto f) { return d > 0 ? f() : std::string(); };
    switch (meaning) {
        case PConc: return peak([&] { return F103(p.C[d]); });
        // A peak without a limit shows a dash, since its R was never computed and is still 0.
        case PRatio: return peak([&] { return p.HasLimit(d) ? F103(p.R[d]) : noLimit; });
        case PSum: return F103(p.Sum);
        case PExceeded: return rtl::Str(int64_t(p.Exceeded), 10);
        case PName: return std::string(cell(8));
        case PTitle: return p.Title;
        case PNote: return p.In.RunNote;
        case PExceedSentence: return ExceedSentence(p.Exceeded);
        case PConclusion: return Conclusion(p.Exceeded);
        case POperator: return p.Set.Operator.str();
        case PLimit: return peak([&] { return p.HasLimit(d) ? F103(p.L[d]) : noLimit; });
        case PMedium: return p.Set.Medium.str();
        case PNumber: return rtl::Str(p.Set.Number);
        case PPasp1: return p.PaspField(1, 8);
        case PPasp3: return p.PaspField(3, 8);
        case PPasp4: return p.PaspField(4, 64);
        case PPasp5: return p.PaspField(5, 64);
        case PPasp9: return p.PaspField(9, 8);
        case PPasp14: return p.PaspField(14, 8);
        case PEc1: return F103(p.Ec[1]);
        case PEc2: return F103(p.Ec[2]);
        case PEc1Ec2: return F103(Ratio(p.Ec[1], p.Ec[2]));
        case PEc1Sum: return F103(Ratio(p.Ec[1], p.Sum));
        case PEc2Sum: return F103(Ratio(p.Ec[2], p.Sum));
        case PConcSum: return peak([&] { return F103(Ratio(p.C[d], p.Sum)); });
        case PTime: return peak([&] { return F103(GridNumber(cell(1))); });
        case PHeight: return peak([&] { return rtl::Str(GridNumber(cell(2)), 10, 1); });
        case PArea: return peak([&] { return rtl::Str(GridNumber(cell(5)), 10, 1); });
        case PEc3: return F103(p.Ec[3]);
        case PEc4: return F103(p.Ec[4]);
        case PEc3Sum: return F103(Ratio(p.Ec[3], p.Sum));
        case PEc4Sum: return F103(Ratio(p.Ec[4], p.Sum));
        case PEc5: return F103(p.Ec[5]);
        case PEc6: return F103(p.Ec[6]);
        case PEc5Sum: return F103(Ratio(p.Ec[5], p.Sum));
        case PEc6Sum: return F103(Ratio(p.Ec[6], p.Sum));
        case PPasp8: return p.PaspField(8, 8);
        case PPasp11: return p.PaspField(11, 8);
        case PPasp7: return p.PaspField(7, 8);
        case PPasp10: return p.PaspField(10, 8);
        case PPasp6: return p.PaspField(6, 8);
        default: return {};
    }
}

// Only the first placeholder of a line is replaced; a name "formu.dat" does not hold is
// replaced by nothing.
std::string Replace(const Protocol& p, std::string_view line, int d) {
    // A line without a complete pair of "@" is returned unchanged.
    const Placeholder ph = FindPlaceholder(line);
    if (!ph.Found()) return std::string(line);
    const std::string_view name = line.substr(ph.Open + 1, ph.Close - ph.Open - 1);
    std::string value;
    // Stops at the first matching name, and at MeaningCount even if "formu.dat" is longer. The
    // value is escaped here, so Value returns plain text.
    for (std::size_t i = 1; i < p.Names.size() && i <= MeaningCount; ++i) {
        if (p.Names[i] == name) {
            value = HtmlEscape(Value(p, int(i), d));
            break;
        }
    }
    return std::string(line.substr(0, ph.Open)) + value + std::string(line.substr(ph.Close + 1));
}

std::vector<std::string> ReadAllLines(const fs::path& file, std::size_t capacity) {
    rtl::TextReader r(file);
    // The empty first element makes line n of the file stand at index n.
    std::vector<std::string> lines{std::string()};
    while (!r.Eof()) lines.push_back(r.ReadLine(capacity));
    return lines;
}

// Limits of the current medium for every grid row; a row no substance of "komp.dat" names,
// or whose limit is 0, has none.
void FindLimits(Protocol& p, const fs::path& workDir) {
    const std::size_t rows = p.In.Rows.size();
    // Starts with no limits, so a row that is not found below needs no further handling. Index 0
    // is a filler, as d counts from 1.
    p.L.assign(rows + 1, NoLimit);
    rtl::TextReader r(InFolder(workDir, "komp.dat"));
    int medium = 0;
    for (int m = 1; !r.Eof(); ++m) {
        const std::string line = r.ReadLine();
        if (!line.empty() && line[0] == '-') break;
        // The medium's number is its line in the list, counted from 1; with the same name twice
        // the first one holds. It stays 0 when the current medium is not listed, and then no row
        // gets a limit.
        if (medium == 0 && line == p.Set.Medium.str()) medium = m;
    }
    while (!r.Eof()) {
        const std::string line = r.ReadLine();
        const std::string_view name = FirstWord(line);
        double limit = NoLimit;
        if (medium > 0) {
            // Copy counts columns from 1: medium 1 is read from column 25 and medium 2 from column
            // 35.
            limit = rtl::ValReal(Copy(line, (medium - 1) * LimitColumns + NameColumns + 1,
                                      LimitColumns));
            if (limit == 0) limit = NoLimit;
        }
        // Runs through all rows because a substance may stand in the grid more than once. If
        // "komp.dat" names it twice, the later line holds.
        for (std::size_t d = 1; d <= rows; ++d) {
            if (p.In.Rows[d - 1][8] == name) p.L[d] = limit;
        }
    }
}

void Accumulate(Protocol& p, const SelectiveMask& mask) {
    const std::size_t rows = p.In.Rows.size();
    p.C.assign(rows + 1, 0);
    p.R.assign(rows + 1, 0);
    for (std::size_t d = 1; d <= rows; ++d) {
        const double c = GridNumber(p.In.Rows[d - 1][7]);
        p.C[d] = c;
        p.Sum += c;
        // The mask has MaskRows lines; grid rows beyond them still count in Sum but not in the
        // selective sums.
        if (d <= std::size_t(MaskRows)) {
            for (int k = 1; k <= SelectiveSums; ++k) {
                // Line d of the mask belongs to grid row d, and its character k to sum k: "101"
                // adds the concentration to Ec[1] and Ec[3]. A short line leaves the remaining
                // sums alone.
                if (std::size_t(k) <= mask[d].size() && mask[d][k - 1] == '1') p.Ec[k] += c;
            }
        }
        // A concentration equal to its limit is not an excess.
        if (p.L[d] != NoLimit && p.L[d] < c) ++p.Exceeded;
        if (p.L[d] != NoLimit && p.L[d] != 0) p.R[d] = c / p.L[d];
    }
}

std::string CenteredCell(std::string_view text) {
    return "<td align=\"center\"><font face=\"Times New Roman CE\">" + HtmlEscape(text) +
           "</font></td>";
}

// Base mode: one more row of the cumulative table, in place of its closing line.
fs::path AddBaseRow(const fs::path& docDir, const std::string& title, const ProtocolInput& in) {
    const fs::path page = InFolder(docDir, "protb.htm");
    // The old page is read whole before the same path is opened for writing.
    const std::vector<std::string> old = rtl::ReadLines(page);
    rtl::AtomicFile out(page, rtl::Durability::Flush);
    rtl::TextWriter w(out);
    for (const std::string& line : old) {
        if (line.find("</table>") == std::string::npos) {
            w.WriteLine(line);
            continue;
        }
        w.WriteLine("<tr>");
        // Takes 32 characters of the title from the 15th on.
        w.WriteLine(CenteredCell(Copy(title, 15, 32)));
        w.WriteLine(CenteredCell(in.RunNote));
        for (const GridCells& row : in.Rows) {
            // A "?" row still gets a cell, unlike on the ordinary page, where Listed leaves it
            // out.
            if (row[8] != "st") w.WriteLine(CenteredCell(row[7]));
        }
        // Escaped once for both uses, the quoted link and the visible text; the link is relative
        // to the folder of the page.
        const std::string picture = HtmlEscape(in.PictureName + ".gif");
        w.WriteLine("<td align=\"center\"><a href=\"" + picture +
                    "\"><font face=\"Times New Roman CE\">" + picture + "</font></a></td>");
        w.WriteLine("</tr>");
        w.WriteLine("</table>");
    }
    w.Close();
    out.Commit();
    return page;
}

void WriteRow(const Protocol& p, rtl::TextWriter& w, const std::vector<std::string>& row) {
    // The second line decides, as the first one is normally just "<tr>"; a row written on a single
    // line decides for itself. The row must not be empty.
    std::string_view decider = row.size() > 1 ? row[1] : row.front();
    if (!RepeatsPerSubstance(PlaceholderName(decider))) {
        // Row 0 means no current peak, so placeholders for a peak's values become empty while
        // totals and settings are still filled in.
        for (const std::string& line : row) w.WriteLine(Replace(p, line, 0));
        return;
    }
    for (std::size_t d = 1; d <= p.In.Rows.size(); ++d) {
        if (!Listed(p.In.Rows[d - 1])) continue;
        // The whole group of lines is written again for the next substance, so one template row
        // becomes as many table rows as there are named peaks.
        for (const std::string& line : row) w.WriteLine(Replace(p, line, int(d)));
    }
}

fs::path WritePage(const Protocol& p, const fs::path& templ, const fs::path& docDir) {
    rtl::TextReader r(templ);
    const fs::path page = InFolder(docDir, "prot.htm");
    rtl::AtomicFile out(page, rtl::Durability::Derived);
    rtl::TextWriter w(out);
    std::vector<std::string> row;
    bool inRow = false;
    while (!r.Eof()) {
        const std::string line = r.ReadLine();
        // The tag is matched literally, in lower case and without attributes. Lines outside a row
        // are written at once; those of a row must wait until its second line is known.
        if (!inRow && line.find("<tr>") != std::string::npos) inRow = true;
        if (!inRow) {
            w.WriteLine(Replace(p, line, 0));
            continue;
        }
        row.push_back(line);
        // Tested on the line just added, so "<tr>" and "</tr>" on one line make a complete row.
        if (line.find("</tr>") != std::string::npos) {
            WriteRow(p, w, row);
            row.clear();
            inRow = false;
        }
    }
    // A row the template never closes is kept as it stands.
    if (!row.empty()) WriteRow(p, w, row);
    w.Close();
    out.Commit();
    return page;
}

}  // namespace

std::string HtmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // One pass over the source characters, so the "&" of an entity just added is not escaped
    // again: "a<b&c" gives "a&lt;b&amp;c".
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

ProtocolSettings ReadProtocolSettings(const fs::path& workDir) {
    rtl::TextReader r(InFolder(workDir, "prot.dat"));
    ProtocolSettings s;
    // The first line is skipped; WriteProtocolSettings puts a "v" there to keep the later lines in
    // their places.
    r.ReadLine();
    s.Medium = r.ReadLine();
    s.Template = r.ReadLine();
    s.Number = r.ReadInt();
    s.Operator = r.ReadLine();
    return s;
}

void WriteProtocolSettings(const fs::path& workDir, const ProtocolSettings& s) {
    rtl::AtomicFile out(InFolder(workDir, "prot.dat"), rtl::Durability::Flush);
    out.SetChangeKind(formats::ChangeKind::Settings);
    rtl::TextWriter w(out);
    w.WriteLine("v");
    w.WriteLine(s.Medium.str());
    w.WriteLine(s.Template.str());
    w.WriteLine(rtl::Str(s.Number));
    w.WriteLine(s.Operator.str());
    w.Close();
    out.Commit();
}

bool IsBaseTemplate(std::string_view templateName) {
    // Only the first four characters count, so "base2.htm" is a base template; "BASE" in capitals
    // is not.
    const std::string_view head = templateName.substr(0, 4);
    return head == "base" || head == "Base";
}

MediaLimits ReadMediaLimits(const fs::path& workDir) {
    rtl::TextReader r(InFolder(workDir, "komp.dat"));
    MediaLimits m;
    while (!r.Eof()) {
        std::string line = r.ReadLine();
        // The first line beginning with "-" ends the list of media, and substances follow it.
        if (!line.empty() && line[0] == '-') break;
        m.Media.push_back(std::move(line));
    }
    while (!r.Eof()) {
        const std::string line = r.ReadLine();
        if (TrimEnd(line).empty()) continue;
        LimitRow row;
        row.Name = TrimEnd(Copy(line, 1, NameColumns));
        // One field per medium, in the order of the list, so Limits[k] belongs to Media[k]. A
        // field past the end of a short line comes out empty.
        for (std::size_t k = 0; k < m.Media.size(); ++k) {
            row.Limits.emplace_back(
                rtl::TrimOf(Copy(line, k * LimitColumns + NameColumns + 1, LimitColumns), Blanks()));
        }
        m.Rows.push_back(std::move(row));
    }
    return m;
}

std::string LimitRowText(const LimitRow& row, std::size_t media) {
    // A longer name would move every limit out of its columns.
    std::string s = row.Name.substr(0, NameColumns);
    // Pads a short name so that the first limit starts at column 25.
    s.resize(NameColumns, ' ');
    for (std::size_t k = 0; k < media; ++k) {
        // A missing limit and a limit of 0 are both written as 10 blanks, which keeps the next
        // medium in its own columns. A limit of 5 becomes "5.000" set to the right of its field.
        const double v = k < row.Limits.size() ? rtl::ValReal(row.Limits[k]) : 0;
        s += v == 0 ? std::string(LimitColumns, ' ') : rtl::Str(v, 10, 3);
    }
    return s;
}

void WriteMediaLimits(const fs::path& workDir, const MediaLimits& m) {
    rtl::AtomicFile out(InFolder(workDir, "komp.dat"), rtl::Durability::Flush);
    out.SetChangeKind(formats::ChangeKind::Settings);
    rtl::TextWriter w(out);
    for (const std::string& medium : m.Media) w.WriteLine(medium);
    // The readers look only at the first character of this line, not at its length.
    w.WriteLine(std::string(13, '-'));
    for (const LimitRow& row : m.Rows) w.WriteLine(LimitRowText(row, m.Media.size()));
    w.Close();
    out.Commit();
}

SelectiveMask ReadMask(const fs::path& workDir) {
    rtl::TextReader r(InFolder(workDir, "mask.dat"));
    SelectiveMask m;
    // Index d is the grid row the line applies to, counted from 1, which is how Accumulate uses
    // it.
    for (int d = 1; d <= MaskRows; ++d) m[d] = r.ReadLine(SelectiveSums);
    return m;
}

void WriteMask(const fs::path& workDir, const SelectiveMask& m) {
    rtl::AtomicFile out(InFolder(workDir, "mask.dat"), rtl::Durability::Flush);
    out.SetChangeKind(formats::ChangeKind::Settings);
    rtl::TextWriter w(out);
    // Writes MaskRows lines even when some are empty, since ReadMask takes a line's place as its
    // row.
    for (int d = 1; d <= MaskRows; ++d) w.WriteLine(m[d].substr(0, SelectiveSums));
    w.Close();
    out.Commit();
}

ProtocolResult GenerateProtocol(const fs::path& workDir, const fs::path& docDir,
                                const ProtocolInput& in, const fs::path& templatePath) {
    ProtocolSettings set = ReadProtocolSettings(workDir);
    const std::string templ = set.Template.str().substr(0, 16);
    ProtocolResult result;
    // A template path given by the caller decides the mode in place of the name in the settings.
    result.Base = IsBaseTemplate(templatePath.empty() ? templ : templatePath.filename().string());
    if (!result.Base) {
        // The new number is saved before the page is made. Base mode uses no number and leaves the
        // settings as they are.
        ++set.Number;
        WriteProtocolSettings(workDir, set);
    }
    std::string title;
    {
        rtl::TextReader t(InFolder(workDir, "tabl.txt"));
        title = t.ReadLine(80);
    }
    // Base mode needs just the title and the input, so the names, limits, mask and passport files
    // are not read.
    if (result.Base) {
        result.Page = AddBaseRow(docDir, title, in);
        return result;
    }
    Protocol p{set, in, title, {}, {}, {}, {}, {}, 0, {}, 0};
    p.Names = ReadAllLines(InFolder(workDir, "formu.dat"), 16);
    // Fills L, which Accumulate reads for the excess count and the ratios; the two calls cannot
    // change places.
    FindLimits(p, workDir);
    const SelectiveMask mask = ReadMask(workDir);
    p.Pasp = ReadAllLines(InFolder(workDir, "pasp.txt"), 255);
    Accumulate(p, mask);
    const fs::path source =
        templatePath.empty() ? rtl::EntryOf(InFolder(workDir, "doc"), templ) : templatePath;
    result.Page = WritePage(p, source, docDir);
    return result;
}

fs::path LastProtocolPage(const fs::path& workDir, const fs::path& docDir) {
    const ProtocolSettings s = ReadProtocolSettings(workDir);
    // Goes by the template named in the settings, so a page made from a template path of the other
    // kind is not the one returned. The path is given without a check that the page exists.
    return InFolder(docDir, IsBaseTemplate(s.Template.str()) ? "protb.htm" : "prot.htm");
}

}  // namespace vd::proc
