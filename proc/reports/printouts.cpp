/*
 * Draws two printouts on the canvas of a PageStream: the peak table with the passport, and the
 * chromatogram picture. The first reads finished text files and places their lines on a character
 * grid, starting pages as needed. The second works from the processing state: it fixes the scale,
 * then draws the signal, the peak marks and a column of peak data beside them, all on one page.
 * The canvas keeps its pen, font and position between calls, so each step relies on the colours
 * set just before it.
 */
#include "printouts.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/rtl.h"
#include "proc/core/loading.h"
#include "proc/reports/tables.h"

namespace vd::proc {

namespace fs = std::filesystem;

namespace {

using rtl::Copy;

// The character grid of the table printout: a cell 2 x font size dots wide, a line 4 x font
// size high, 70 lines to a page. Text line n of a page is at n line heights from its top.
class LinePrinter {
public:
    LinePrinter(PageStream& pages, int fontSize, int margin, int scale)
        : pages_(pages), size_(fontSize), margin_(margin), scale_(scale) {
        vcl::TCanvas& c = pages_.Canvas();
        c.Font.Size = fontSize;
        c.Font.Color = vcl::clBlack;
        c.Brush.Style = vcl::bsClear;
    }
    int Column(int c) const { return margin_ + c * 2 * size_ * scale_; }
    int Margin() const { return margin_; }
    // Places the file's line `number` on its text line of the page, beginning a page first
    // when it would not come below what the page already holds.
    int Place(int number) {
        const int line = number % PrintLinesPerPage + 1;
        if (used_ && line <= last_) {
            pages_.NewPage();
            // The font and brush are set again for the new page, so its text does not depend on
            // the state NewPage leaves the canvas in.
            vcl::TCanvas& c = pages_.Canvas();
            c.Font.Size = size_;
            c.Font.Color = vcl::clBlack;
            c.Brush.Style = vcl::bsClear;
        }
        used_ = true;
        last_ = line;
        return line * 4 * size_ * scale_;
    }
    void Text(int x, int y, std::string_view s) {
        if (!s.empty()) pages_.Canvas().TextOut(x, y, s);
    }

private:
    PageStream& pages_;
    int size_, margin_, scale_;
    bool used_ = false;
    int last_ = 0;
};

struct Piece {
    std::size_t from, len;
};
// Start columns count from 1, and each piece begins where the one before it ends, the last running
// to the end of the line. Placing every piece at its own column keeps the table aligned even when
// the font is proportional.
constexpr Piece TablePieces[] = {{1, 3},  {4, 9},  {13, 9}, {22, 7},        {29, 9},
                                 {38, 11}, {49, 7}, {56, 10}, {66, std::string_view::npos}};

}  // namespace

// Integer division: 300 dpi gives 1, 600 gives 2, and anything below 300 is held at 1 so that
// sizes never become zero.
int DotScale(int dpi) {
    return std::max(1, dpi / 300);
}

// A summary or a batch of two or more prints "arc.txt", otherwise "tabl.txt". The passport follows
// unless the batch has two or more runs, so a summary of a single run still gets it.
void PrintTableAndPassport(const ProgramFiles& files, int dpiX, PageStream& pages, bool summary) {
    const bool series = summary || files.BatchSize >= 2;
    const fs::path work = WorkDirPath(files);
    const std::vector<std::string> lines =
        rtl::ReadLines(rtl::Resolve(work / (series ? "arc.txt" : "tabl.txt")));
    LinePrinter p(pages, dpiX > 150 ? 10 : 8, dpiX / 3, DotScale(dpiX));
    int number = 0;
    for (const std::string& line : lines) {
        ++number;
        // Skipped lines still count, so the others keep the position their file number gives. In
        // "tabl.txt" the first line is printed whole at position 0, since cutting it into columns
        // would break up the title.
        if (series ? (number == 1 || number == 3) : (number == 2 || number == 4)) continue;
        if (!series && number == 1) {
            p.Text(p.Margin(), p.Place(0), line);
            continue;
        }
        const int y = p.Place(number);
        for (const Piece& piece : TablePieces)
            p.Text(p.Column(int(piece.from)), y, Copy(line, piece.from, piece.len));
    }
    if (files.BatchSize >= 2) return;
    const int last = number;
    p.Text(2 * dpiX, p.Place(last + 3), rtl::W("Паспорт"));
    number = last + 5;
    for (const std::string& line : rtl::ReadLines(rtl::Resolve(work / "pasp.txt"))) {
        const int y = p.Place(number++);
        p.Text(p.Margin(), y, Copy(line, 1, 28));
        p.Text(p.Column(32), y, Copy(line, 29));
    }
}

namespace {

// The geometry of the picture printout: a box 140 mm wide and 260 mm high at 60 mm from the
// left, the shown seconds spread over its dot rows.
struct PicturePlot {
    int Left, Right, Top, Bottom;
    double PointsPerDot, First;
    int K;
    const ProcState& St;

    // Time runs down the page: a later point gets a larger row. Rounding may give a row outside
    // the box, so callers test the result with Inside.
    int Row(double point) const { return Top + int(rtl::Round((point - First) / PointsPerDot)); }
    int X(double level) const {
        const double x = Left + (level + St.view.VShift) * St.view.VZoom / K;
        // Clamps while the value is still a double, so a large zoom cannot overflow the conversion
        // to int; levels beyond the box are drawn on its edge.
        return int(std::clamp(x, double(Left), double(Right)));
    }
    bool Inside(int row) const { return row >= Top && row < Bottom; }
};

}  // namespace

void PrintPicture(ProcState& st, int dpiX, int dpiY, PageStream& pages) {
    const Chromatogram& c = st.chrom;
    const ViewStateRecord& v = st.view;
    const int d = DotScale(dpiX);
    // The zeros are filled in below, in order: Right and Bottom need Left and Top, and the two
    // scales need the finished box.
    PicturePlot plot{int(rtl::Round(dpiX * 60 / 25.4)), 0, 45 * d, 0, 0, 0, 1, st};
    plot.Right = plot.Left + int(rtl::Round(dpiX * 140 / 25.4));
    plot.Bottom = plot.Top + int(rtl::Round(dpiY * 260 / 25.4));
    const double perPoint = c.Decimation > 0 ? c.AdcFrequency / c.Decimation : 0;
    plot.PointsPerDot = (v.ViewToSec - v.ViewFromSec) * perPoint / (plot.Bottom - plot.Top);
    plot.First = double(rtl::Round(v.ViewFromSec * perPoint));
    // Makes a level of 32767 span about the box width at zoom 1. At 300 dpi the box is 1654 dots
    // wide, 32767 / 1654 is 19.8, and K becomes 20.
    plot.K = std::max<int>(1, int(rtl::Round(32767.0 / (plot.Right - plot.Left))));
    vcl::TCanvas& cv = pages.Canvas();
    cv.Pen.Width = 1;
    cv.Font.Size = 8;
    cv.Brush.Style = vcl::bsClear;
    const int cell = 2 * cv.Font.Size * d;

    cv.Pen.Color = vcl::clNavy;
    bool started = false;
    for (int y = plot.Top; y < plot.Bottom; ++y) {
        // Takes one signal point per dot row. Points count from 1, so the top row shows point
        // First + 1, and the trace stops where the data ends.
        const int64_t p = rtl::Round(plot.PointsPerDot * (y - plot.Top) + 1 + plot.First);
        if (p < 1 || p > c.PointCount) break;
        const int x = plot.X(c.Signal[p]);
        if (started) {
            cv.LineTo(x, y);
        } else {
            cv.MoveTo(x, y);
            started = true;
        }
    }

    cv.Font.Color = vcl::clNavy;
    std::string header = rtl::W("Хроматограмма ") + st.files.DataDir.str() + "/" +
                         st.files.ChromFileName.str();
    if (v.FragmentShown) {
        header += rtl::W(" от") + rtl::Str(v.ViewFromSec / 60.0, 7, 1) + rtl::W(" до") +
                  rtl::Str(v.ViewToSec / 60.0, 7, 1) + rtl::W(" мин");
    } else {
        header += rtl::W(" целиком");
    }
    cv.TextOut(10 * d, 10 * d, header);
    cv.MoveTo(10 * d, plot.Top);
    cv.LineTo(plot.Right, plot.Top);

    cv.Font.Color = vcl::clMaroon;
    const bool processed = v.ViewState == ViewProcessed;
    const struct {
        int col;
        const char* text;
    } headings[] = {{1, "N"},
                    {5, "t, мин"},
                    {14, processed ? "h, мВ" : "y, мВ"},
                    {23, "C, 1/мл"},
                    {32, "Вещество"}};
    for (const auto& h : headings) cv.TextOut(10 * d + h.col * cell, 50 * d, rtl::W(h.text));

    const PeakTable& pk = st.peaks;
    vcl::TPoint base{}, groupStart{};
    bool haveBase = false;
    for (int i = 1; i <= pk.Count; ++i) {
        const int rs = plot.Row(pk.Start[i]), re = plot.Row(pk.End[i]);
        if (!plot.Inside(rs) || !plot.Inside(re)) continue;
        const vcl::TPoint s{plot.X(pk.StartLevel[i]), rs}, e{plot.X(pk.EndLevel[i]), re};
        const char kind = pk.Kind[i];
        // 'M' is a peak with a baseline of its own, while 'B' opens a group that 'E' closes.
        // Either start is joined in gray to the end of the last peak drawn; haveBase prevents such
        // a line before the first one.
        if (kind == 'M' || kind == 'B') {
            if (haveBase) {
                cv.Pen.Color = vcl::clGray;
                cv.MoveTo(base.x, base.y);
                cv.LineTo(s.x, s.y);
            }
            groupStart = s;
        }
        // The outer ends of a group get ticks three times as long as the others.
        const int startTick = (kind == 'B' ? 30 : 10) * d, endTick = (kind == 'E' ? 30 : 10) * d;
        cv.Pen.Color = vcl::clRed;
        cv.MoveTo(s.x - startTick, s.y);
        cv.LineTo(s.x + startTick, s.y);
        cv.Pen.Color = vcl::clGreen;
        cv.MoveTo(e.x - endTick, e.y);
        cv.LineTo(e.x + endTick, e.y);
        // The red baseline is drawn only when the group closes, from its first start to this end;
        // for 'M' both belong to the same peak.
        if (kind == 'E' || kind == 'M') {
            cv.Pen.Color = vcl::clRed;
            cv.MoveTo(groupStart.x, groupStart.y);
            cv.LineTo(e.x, e.y);
        }
        base = e;
        haveBase = true;
    }

    cv.Font.Color = vcl::clBlack;
    const TableBuild build = PrepareTable(st);
    const double secondsPerPoint = c.AdcFrequency > 0 ? c.Decimation / c.AdcFrequency : 0;
    for (int i = 1; i <= pk.Count; ++i) {
        const int row = plot.Top + int(rtl::Round((pk.Apex[i] - plot.First - 1) / plot.PointsPerDot));
        // Leaves out peaks below the box and those that would run into the headings at 50 * d,
        // which also covers apexes before the shown fragment.
        if (row >= plot.Bottom || row <= 90 * d) continue;
        const TableRowFields f = BuildRow(st, build, i);
        const double t = TimeSteps(c, pk.Apex[i]) * secondsPerPoint;
        // Shows time relative to the reference when peaks are identified that way and a reference
        // exists, otherwise minutes. An apex at 150 s prints 1.250 against a TRef of 120, or 2.50
        // min.
        const std::string time = st.method.IdentCriterion == 1 && build.TRef > 0
                                     ? rtl::Str(t / build.TRef, 9, 3)
                                     : rtl::Str(t / 60, 9, 2);
        const int x = 10 * d;
        cv.TextOut(x + 1 * cell, row, rtl::Str(int64_t(i), 4));
        cv.TextOut(x + 5 * cell, row, time);
        cv.TextOut(x + 14 * cell, row, f.Height);
        cv.TextOut(x + 23 * cell, row, processed ? f.Conc : "       - ");
        cv.TextOut(x + 32 * cell, row, pk.Substance[i].str());
    }
}

}  // namespace vd::proc
