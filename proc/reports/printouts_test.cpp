#include "printouts.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;
using rtl::W;
using Op = vcl::RecordingCanvas::Op;

// Every page on its own recording canvas.
class RecordedPages : public PageStream {
public:
    RecordedPages() { pages.push_back(std::make_unique<vcl::RecordingCanvas>(2550, 3300)); }
    vcl::TCanvas& Canvas() override { return *pages.back(); }
    void NewPage() override { pages.push_back(std::make_unique<vcl::RecordingCanvas>(2550, 3300)); }
    // The texts of a page with their positions.
    std::vector<std::tuple<int, int, std::string>> Texts(std::size_t page) const {
        std::vector<std::tuple<int, int, std::string>> t;
        for (const auto& c : pages.at(page)->CallsOf(Op::TextOut))
            t.emplace_back(c.points.at(0).x, c.points.at(0).y, c.text);
        return t;
    }
    std::vector<std::unique_ptr<vcl::RecordingCanvas>> pages;
};

std::string Row(int n) {
    // the fixed columns of a table row: number, t, h, b, K, S, S%, C, four spaces, the name
    return rtl::Str(int64_t(n), 3) + "    1.00    12.500   10.8     1.0    76.585    7.17" +
           "     0.120    " + "name" + std::to_string(n);
}

struct PrintSite {
    test::TempDir dir;
    ProgramFiles files;
    PrintSite() { files.WorkDir = dir.path().string(); }
};

TEST(TablePrintout, SeventyFiveRowSummaryPagesAtLineSeventy) {
    PrintSite site;
    site.files.BatchSize = 3;
    std::vector<std::string> arc = {std::string(85, '-'), " N", std::string(85, '-')};
    for (int i = 1; i <= 75; ++i) arc.push_back(Row(i));
    rtl::WriteLines(site.dir / "arc.txt", arc);
    RecordedPages pages;
    PrintTableAndPassport(site.files, 300, pages);
    ASSERT_EQ(pages.pages.size(), 2u);
    const int margin = 100, line = 40, cell = 20;  // 300 dpi: font size 10
    const auto first = pages.Texts(0), second = pages.Texts(1);
    EXPECT_EQ(first.front(), std::make_tuple(margin + cell, 3 * line, std::string(" N")));
    // file line 69 (row 66) is the last of page 1, on its text line 70; line 70 opens page 2
    EXPECT_EQ(first.back(), std::make_tuple(margin + 66 * cell, 70 * line, std::string("   name66")));
    EXPECT_EQ(second.front(), std::make_tuple(margin + cell, line, std::string(" 67")));
    EXPECT_EQ(std::get<2>(second.back()), "   name75");
    EXPECT_EQ(pages.pages[0]->CallsOf(Op::TextOut).front().font.Size, 10);
    // no passport in a series
    for (const auto& t : second) EXPECT_NE(std::get<2>(t), W("Паспорт"));
}

TEST(TablePrintout, SingleTableColumnsAndPassport) {
    PrintSite site;
    rtl::WriteLines(site.dir / "tabl.txt",
                    {W("Хроматограмма H5a.hrm"), std::string(85, '-'), " N",
                     std::string(85, '-'), Row(1), Row(2)});
    rtl::WriteLines(site.dir / "pasp.txt", {std::string(28, 'a') + "value", "b"});
    RecordedPages pages;
    PrintTableAndPassport(site.files, 150, pages);
    ASSERT_EQ(pages.pages.size(), 1u);
    const int margin = 50, line = 32, cell = 16;  // 150 dpi: font size 8
    const auto t = pages.Texts(0);
    using T = std::tuple<int, int, std::string>;
    const std::vector<T> expected = {
        {margin, line, W("Хроматограмма H5a.hrm")},
        {margin + cell, 4 * line, " N"},
        // row 1 on text line 6, cut at the fixed columns
        {margin + 1 * cell, 6 * line, "  1"},
        {margin + 4 * cell, 6 * line, "    1.00 "},
        {margin + 13 * cell, 6 * line, "   12.500"},
        {margin + 22 * cell, 6 * line, "   10.8"},
        {margin + 29 * cell, 6 * line, "     1.0 "},
        {margin + 38 * cell, 6 * line, "   76.585  "},
        {margin + 49 * cell, 6 * line, "  7.17 "},
        {margin + 56 * cell, 6 * line, "    0.120 "},
        {margin + 66 * cell, 6 * line, "   name1"},
    };
    ASSERT_GE(t.size(), expected.size());
    EXPECT_EQ(std::vector<T>(t.begin(), t.begin() + expected.size()), expected);
    // the last table line is 6: "Паспорт" on text line 10, the passport from line 11 on
    const std::vector<T> passport = {{300, 10 * line, W("Паспорт")},
                                     {margin, 12 * line, std::string(28, 'a')},
                                     {margin + 32 * cell, 12 * line, "value"},
                                     {margin, 13 * line, "b"}};
    EXPECT_EQ(std::vector<T>(t.end() - passport.size(), t.end()), passport);
}

// A finer printer keeps the physical grid of a 300-dot one: 1200 dots per inch, four dots
// for each.
TEST(TablePrintout, FinePrinterScalesTheGrid) {
    PrintSite site;
    rtl::WriteLines(site.dir / "tabl.txt", {"title", "-", " N", "-", Row(1)});
    rtl::WriteLines(site.dir / "pasp.txt", {"p"});
    RecordedPages pages;
    PrintTableAndPassport(site.files, 1200, pages);
    const auto t = pages.Texts(0);
    EXPECT_EQ(t.at(0), std::make_tuple(400, 160, std::string("title")));
    EXPECT_EQ(t.at(1), std::make_tuple(400 + 80, 4 * 160, std::string(" N")));
    EXPECT_EQ(pages.pages[0]->CallsOf(Op::TextOut).front().font.Size, 10);
}

TEST(TablePrintout, MissingTableIsAnInputOutputError) {
    PrintSite site;
    RecordedPages pages;
    EXPECT_THROW(PrintTableAndPassport(site.files, 300, pages), rtl::InOutError);
}

// One point per second, 600 points, the first 10 minutes shown on a 100 dpi page.
struct PictureSite {
    std::unique_ptr<ProcState> st = std::make_unique<ProcState>();
    PictureSite() {
        Chromatogram& c = st->chrom;
        c.AdcFrequency = 1;
        c.Decimation = 1;
        c.Attenuation = 1;
        c.PointCount = 600;
        for (int i = 1; i <= 600; ++i) c.Signal[i] = int16_t(i * 10);
        st->files.DataDir = "/data";
        st->files.ChromFileName = "H1a.hrm";
        st->view.ViewFromSec = 0;
        st->view.ViewToSec = 1200;  // twice the file: the curve ends at its last point
        st->view.VZoom = 1;
        st->view.ViewState = ViewProcessed;
        PeakTable& p = st->peaks;
        p.Count = 2;
        const int apex[] = {0, 10, 300}, start[] = {0, 5, 290}, end[] = {0, 20, 320};
        for (int i = 1; i <= 2; ++i) {
            p.Apex[i] = int16_t(apex[i]);
            p.Start[i] = uint16_t(start[i]);
            p.End[i] = uint16_t(end[i]);
            p.Kind[i] = 'M';
            p.Area[i] = 100;
            p.Substance[i] = i == 1 ? "early" : "late";
            p.Conc[i] = 0.5;
        }
        p.TotalArea = 200;
    }
};

TEST(PicturePrintout, GeometryMarksAndList) {
    PictureSite site;
    RecordedPages pages;
    PrintPicture(*site.st, 100, 100, pages);
    const vcl::RecordingCanvas& cv = *pages.pages.at(0);
    // the box: left 236, right 236 + 551, top 45, bottom 45 + 1024; k = Round(32767 / 551)
    const int left = 236, top = 45, bottom = 45 + 1024, k = 59;
    const auto lines = cv.CallsOf(Op::LineTo);
    ASSERT_FALSE(lines.empty());
    // the curve: 1200 s over 1024 rows, so row y shows point Round(1.171875 (y - 45) + 1)
    EXPECT_EQ(lines.front().points[0], vcl::Point(left + int(20 / k), top + 1));
    const int lastRow = top + int((600 - 1) / 1.171875);  // the row whose point is 600
    int curveEnd = 0;
    for (const auto& l : lines)
        if (l.pen.Color == vcl::clNavy && l.points[0].y > curveEnd) curveEnd = l.points[0].y;
    EXPECT_GE(curveEnd, lastRow - 1);
    EXPECT_LE(curveEnd, lastRow + 1);
    EXPECT_LT(curveEnd, bottom);
    const auto texts = pages.Texts(0);
    EXPECT_EQ(std::get<2>(texts.at(0)), W("Хроматограмма /data/H1a.hrm целиком"));
    EXPECT_EQ(texts.at(3), std::make_tuple(10 + 14 * 16, 50, W("h, мВ")));
    // peak 1 has its apex in the top 90 rows: marked, not listed; peak 2 is listed at its row
    int redTicks = 0;
    for (const auto& l : lines) redTicks += l.pen.Color == vcl::clRed;
    EXPECT_EQ(redTicks, 4);  // a start tick and a baseline per peak
    const int row2 = top + int(rtl::Round((300 - 0 - 1) / 1.171875));
    std::vector<std::tuple<int, int, std::string>> listed(texts.begin() + 6, texts.end());
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0], std::make_tuple(10 + 16, row2, std::string("   2")));
    EXPECT_EQ(listed[1], std::make_tuple(10 + 5 * 16, row2, std::string("     5.00")));
    EXPECT_EQ(std::get<2>(listed[4]), "late");
}

TEST(PicturePrintout, FragmentHeaderAndUnprocessedColumns) {
    PictureSite site;
    site.st->view.FragmentShown = true;
    site.st->view.ViewFromSec = 90;
    site.st->view.ViewToSec = 450;
    site.st->view.ViewState = ViewShown;
    RecordedPages pages;
    PrintPicture(*site.st, 100, 100, pages);
    const auto texts = pages.Texts(0);
    EXPECT_EQ(std::get<2>(texts.at(0)),
              W("Хроматограмма /data/H1a.hrm от    1.5 до    7.5 мин"));
    EXPECT_EQ(std::get<2>(texts.at(3)), W("y, мВ"));
    ASSERT_EQ(texts.size(), 6u + 5u);
    EXPECT_EQ(std::get<2>(texts.at(9)), "       - ");
}

}  // namespace
}  // namespace vd::proc
