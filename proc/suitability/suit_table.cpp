/*
 * Lays the computed suitability values out as fixed-width text, saves it, and cuts the saved text
 * back into a grid. SuitabilityGrid takes its values from the file alone, so it shows the last
 * table written, not the current state. The field widths of the rows, the column header and the
 * cut positions must agree: a change to one needs the same change to the others.
 */
#include "suit_table.h"

#include <cmath>

#include "platform/rtl/rtl.h"
#include "proc/calib/calib_file.h"
#include "proc/core/suitability.h"

namespace vd::proc {

namespace {

namespace fs = std::filesystem;

using rtl::W;

constexpr int kField = 10;
constexpr std::size_t kHeaderLines = 5;
const std::string Dashes(85, '-');

fs::path SuitFile(const ProgramFiles& files) {
    return rtl::Resolve(WorkFolder(files) / "suit.txt");
}

// Text already wider than the field comes back whole, which pushes the later columns to the right.
std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Missing() {
    return Right("-", kField);
}

std::string Value(const std::optional<double>& v, int decimals) {
    return v ? rtl::StrOrExp(*v, kField, decimals) : Missing();
}

// A plate number is read to the plate; only a number no column gives (a spike on a long run)
// takes the exponent form.
std::string PlatesText(const std::optional<double>& n) {
    if (!n) return Missing();
    // The rounded number fits the field even at the limit: 999999999.7 becomes 1000000000, exactly
    // ten digits.
    if (*n < 1e9) return rtl::Str(rtl::Round(*n), kField);
    return rtl::ExpStr(*n, kField);
}

std::string ColumnHeader() {
    return Right("N", 3) + Right("t,min", 8) + Right("w0.5,s", kField) + Right("k'", kField) +
           Right(W("N т.т."), kField) + Right("Rs", kField) + Right("T", kField) +
           Right("As", kField) + "    " + W("Вещество");
}

}  // namespace

std::vector<std::string> SuitabilityLines(const ProcState& st) {
    // These five lines are the ones kHeaderLines skips, and the second becomes the grid's caption.
    std::vector<std::string> lines{
        W("Хроматограмма ") + st.files.ChromFileName.str(),
        W("Время удерживания несорбируемого, мин ") + rtl::Str(SaneDeadTime(st.DeadTimeMin), 0, 3),
        Dashes, ColumnHeader(), Dashes};
    const auto values = ComputeSuitability(st);
    for (std::size_t n = 0; n < values.size(); ++n) {
        const PeakSuitability& v = values[n];
        // Values count from 0 and peaks from 1, so values[0] goes with Substance[1].
        const int i = static_cast<int>(n) + 1;
        lines.push_back(rtl::Str(i, 3) + rtl::Str(v.RetentionMin, 8, 2) +
                        Value(v.HalfWidthSec, 2) + Value(v.KPrime, 3) + PlatesText(v.Plates) +
                        Value(v.Resolution, 2) + Value(v.Tailing, 2) + Value(v.Asymmetry, 2) +
                        "    " + st.peaks.Substance[i].str());
    }
    return lines;
}

std::vector<std::string> WriteSuitabilityTable(const ProcState& st) {
    std::vector<std::string> lines = SuitabilityLines(st);
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    rtl::ReplaceFileAtomically(SuitFile(st.files), text, rtl::Durability::Derived);
    return lines;
}

PeakGrid SuitabilityGrid(const ProgramFiles& files) {
    // Starts count from 1, and columns 72-75 are skipped as the gap before the name. A name longer
    // than 32 characters is whole in the file but cut in the grid.
    static const std::size_t from[] = {1, 4, 12, 22, 32, 42, 52, 62, 76};
    static const std::size_t len[] = {3, 8, 10, 10, 10, 10, 10, 10, 32};
    const std::vector<std::string> lines = rtl::ReadLines(SuitFile(files));
    PeakGrid g;
    g.Title = W("Пригодность системы");
    // A file with fewer than two lines gets an empty caption.
    g.Caption = lines.size() > 1 ? lines[1] : std::string();
    g.CalibButton = false;
    g.Colour = White;
    g.HelpTopic = HelpPeakTable;
    g.Rows.push_back({"N", "t, min", "w0.5, s", "k'", W("N т.т."), "Rs", "T", "As",
                      W("Вещество"), W("Статус")});
    // The heading row takes a shade too, so that Shades[n] belongs to Rows[n].
    g.Shades.push_back(RowShade::Normal);
    for (std::size_t n = kHeaderLines; n < lines.size(); ++n) {
        GridCells c;
        // The values lose their leading blanks: the grid's columns are narrower than the file's
        // fields and show a cell's text from its left edge.
        for (int k = 0; k < 9; ++k) {
            const std::string_view cut = rtl::Copy(lines[n], from[k], len[k]);
            c[k] = std::string(k >= 1 && k <= 7 ? rtl::TrimOf(cut, " ") : cut);
        }
        c[9] = c[8] == "?" ? std::string("-") : W("Расчет");
        // The shade must be taken before the next line moves the cells away.
        g.Shades.push_back(ShadeOf(c[8]));
        g.Rows.push_back(std::move(c));
    }
    return g;
}

}  // namespace vd::proc
