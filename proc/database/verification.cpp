/*
 * Turns a table of fixed-width lines into grid rows, statistics and a protocol file, and draws
 * that file on a canvas. Verify sums the quantities while reading, then passes over the stored
 * rows again, because a deviation needs the mean of them all. PrintVerification takes no values
 * from Verify: it reads the protocol back and finds the special lines by counting. The order of
 * the protocol's lines and the widths of its columns must therefore change in both functions
 * together.
 */
#include "verification.h"

#include <cmath>

#include "platform/rtl/rtl.h"

namespace vd::proc {

using rtl::W;

namespace {

const std::string kHyphens(50, '-');

// Running sums from which the mean and the deviation come without keeping the values; the caller
// counts them and passes n.
struct Quantity {
    double sum = 0, squares = 0;
    void Add(double x) {
        sum += x;
        squares += x * x;
    }
    double Mean(int n) const { return sum / n; }
    // Relative standard deviation, %; a variance that is not positive stays as it is.
    double Rsd(int n) const {
        // Sample variance, so n must be at least 2. For 1, 2, 3 the sums are 6 and 14: (3 * 14 -
        // 36) / 3 / 2 = 1, and with mean 2 the result is 50 %.
        double v = (n * squares - sum * sum) / n / (n - 1);
        // Rounding can bring the variance of equal values slightly below zero, where the root
        // would be NaN.
        if (v > 0) v = std::sqrt(v);
        const double mean = Mean(n);
        return mean == 0 ? 0 : v / mean * 100;
    }
};

// Signed, in percent of the mean: "1.000" against a mean of 2 gives -50. A zero mean gives 0
// instead of a division by zero.
double Deviation(std::string_view text, double mean) {
    return mean == 0 ? 0 : (rtl::ValReal(text) - mean) / mean * 100;
}

// A field as read, kept at its width so that the protocol's columns stay in place.
std::string Field(std::string_view line, std::size_t from, std::size_t width) {
    // Positions count from 1. A line that ends early yields blanks for the rest of the field.
    std::string s(rtl::Copy(line, from, width));
    s.resize(width, ' ');
    return s;
}

std::string Percent(double v) {
    return rtl::Str(v, 8, 3) + " %";
}

}  // namespace

std::vector<std::string> VerifyHeadings(VerifyMethod m) {
    if (m == VerifyMethod::X) return {"    N", " b,s", " h,mV", "S,mV.s", " dh,%", " dS,%"};
    return {"    N", " t,min", " h,mV", "S,mV.s", " dh,%", " dS,%", " dt,%"};
}

std::string TooFewText(VerifyMethod m) {
    return m == VerifyMethod::X ? W("Мало пиков") : W("Мало хроматограмм");
}

Verification Verify(VerifyMethod m, const fs::path& workDir) {
    const bool x = m == VerifyMethod::X;
    Verification v;
    v.Grid.push_back(VerifyHeadings(m));
    std::vector<std::string> out;
    rtl::TextReader table(rtl::Resolve(workDir / (x ? "tabl.txt" : "arc.txt")));
    if (x) {
        v.Title = table.ReadLine();
        out.push_back(v.Title);
    }
    // Three heading lines are passed over, after the title in method X; a shorter file just ends
    // here.
    for (int i = 0; i < 3 && !table.Eof(); ++i) table.ReadLine();
    out.push_back(kHyphens);
    out.push_back(x ? "  N    b,s     h,mV    S,mV.s       dh,%      dS,%"
                    : "  N  t,min    h,mV    S,mV.s     dh,%   dS,%   dt,%");
    out.push_back(kHyphens);
    Quantity t, h, s;
    // The grid and the row number hold this many rows; the rest of a longer table is left.
    while (v.n < MaxVerifyRows && !table.Eof()) {
        const std::string line = table.ReadLine();
        ++v.n;
        // The number is counted here and not taken from the table, whose own numbers may repeat.
        std::vector<std::string> row{rtl::Str(int64_t(v.n), 5)};
        const std::string ht = Field(line, 12, 10), st = Field(line, 37, 10);
        // The sums use the same field texts as the deviations later, so both rest on the digits
        // shown.
        h.Add(rtl::ValReal(ht));
        s.Add(rtl::ValReal(st));
        if (x) {
            row.push_back(Field(line, 22, 7));
        } else {
            row.push_back(Field(line, 5, 7));
            t.Add(rtl::ValReal(row.back()));
        }
        row.push_back(ht);
        row.push_back(st);
        v.Grid.push_back(std::move(row));
    }
    const int n = v.n;
    // With fewer than three rows the protocol ends after its headings, and the grid rows keep four
    // cells.
    if (n < 3) {
        v.TooFew = true;
    } else {
        for (int r = 1; r <= n; ++r) {
            std::vector<std::string>& row = v.Grid[r];
            const double dh = Deviation(row[2], h.Mean(n)), ds = Deviation(row[3], s.Mean(n));
            // The number takes 3 characters here against 5 in the grid. With 7, 10 and 10 after
            // it, the deviations begin at position 31.
            std::string line = rtl::Str(int64_t(r), 3) + row[1] + row[2] + row[3];
            const int w = x ? 10 : 7;
            row.push_back(rtl::Str(dh, w, 3));
            row.push_back(rtl::Str(ds, w, 3));
            // The time's deviation goes last, into cell 6, although the time itself is in cell 1.
            if (!x) row.push_back(rtl::Str(Deviation(row[1], t.Mean(n)), w, 3));
            for (std::size_t k = 4; k < row.size(); ++k) line += row[k];
            out.push_back(line);
        }
        out.push_back(kHyphens);
        v.Height = Percent(h.Rsd(n));
        v.Area = Percent(s.Rsd(n));
        if (x) {
            out.push_back(W("В среднем   ") + rtl::Str(h.Mean(n), 8, 3) + rtl::Str(s.Mean(n), 10, 3));
        } else {
            v.Time = Percent(t.Rsd(n));
            out.push_back(rtl::Str(t.Mean(n), 10, 2) + rtl::Str(h.Mean(n), 10, 3) +
                          rtl::Str(s.Mean(n), 10, 3) + W("          в среднем"));
        }
        out.push_back(W("СКО по высоте ") + v.Height);
        out.push_back(W("СКО по площади") + v.Area);
        if (!x) out.push_back(W("СКО по времени") + v.Time);
    }
    std::string text;
    for (const std::string& l : out) text += l + "\r\n";
    // Written for a short table too, so the file does not keep the result of an earlier
    // computation.
    rtl::ReplaceFileAtomically(rtl::Resolve(workDir / "poverka"), text, rtl::Durability::Derived);
    return v;
}

void PrintVerification(vcl::TCanvas& c, int dpiX, VerifyMethod m, int n, const fs::path& workDir) {
    const bool x = m == VerifyMethod::X;
    // All distances follow from the font size: above 150 dpi, s = 10 makes a column step of 20 and
    // a line step of 40; at 300 dpi the margin is 100.
    const int s = dpiX > 150 ? 10 : 8;
    const int u = 2 * s, v = 4 * s, margin = dpiX / 3;
    c.Font.Size = s;
    c.Font.Color = vcl::clBlack;
    c.Brush.Style = vcl::bsClear;
    // Positions and widths of the fields in the lines Verify builds: 3, 7, 10, 10, then 10 or 7
    // for each deviation.
    const std::vector<std::size_t> starts =
        x ? std::vector<std::size_t>{1, 4, 11, 21, 31, 41} : std::vector<std::size_t>{1, 4, 11, 21, 31, 38, 45};
    const std::vector<std::size_t> widths =
        x ? std::vector<std::size_t>{3, 7, 10, 10, 10, 10} : std::vector<std::size_t>{3, 7, 10, 10, 7, 7, 7};
    const int first = x ? 2 : 1, lastHyphens = x ? n + 5 : n + 4;
    rtl::TextReader r(rtl::Resolve(workDir / "poverka"));
    for (int i = 1; !r.Eof(); ++i) {
        const std::string line = r.ReadLine();
        const int y = i * v;
        // A skipped line still counts in y and leaves a gap on the page.
        if (i == first || i == first + 2 || i == lastHyphens) continue;
        // The title and the totals are drawn whole; headings and rows go field by field, so their
        // columns line up in a proportional font too.
        if ((x && i == 1) || i > lastHyphens) {
            c.TextOut(margin, y, line);
            continue;
        }
        for (std::size_t f = 0; f < starts.size(); ++f)
            c.TextOut(margin + int(starts[f]) * u, y, std::string(rtl::Copy(line, starts[f], widths[f])));
    }
}

}  // namespace vd::proc
