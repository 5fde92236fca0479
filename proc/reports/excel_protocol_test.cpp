/*
 * Runs the spreadsheet export on real workbooks in a temporary folder and reads the saved cells
 * back. ExcelSite prepares the folders, five peak rows and a chromatogram file; its Template
 * method then makes the template and "protex.dat", and must be called before an export that is
 * meant to succeed. The layout tests compare sheet positions, so their expected columns are the
 * block column plus the start column less 1. The templates are copied from the installed site
 * named by VD_SITE_DIR.
 */
#include "excel_protocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/rtl/rtl.h"
#include "platform/spreadsheet/workbook.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;
using rtl::W;
using spreadsheet::Workbook;

// The time, height and area texts are the same in all rows, so the tests tell peaks apart by name
// and concentration. The padding is that of grid cells, and the export has to turn them into
// numbers.
GridCells Row(const std::string& name, const std::string& conc) {
    GridCells c;
    c[1] = "    2.00";
    c[2] = "  61.994";
    c[5] = " 224.291";
    c[7] = conc;
    c[8] = name;
    return c;
}

// A working folder whose "doc" holds templates made from the site's one with the block
// parameters of each case in row 2 of its second sheet.
struct ExcelSite {
    // dir is declared first because work and doc are built from it.
    test::TempDir dir;
    fs::path work = dir / "work", doc = dir / "vddoc";
    ExcelInput in;
    ExcelSite() {
        fs::create_directories(work / "doc");
        fs::create_directories(doc);
        // Three named peaks with a "st" and a "?" row between them, so that skipping and numbering
        // both show. The "?" row has a dash for its concentration.
        in.Rows = {Row(W("гексан"), "0.120"), Row("st", "1.000"), Row("?", "    - "),
                   Row(W("бензол"), "0.250"), Row(W("толуол"), "0.310")};
        in.ConcHeading = "C, 1/ml";
        in.ChromFileName = "H5a.hrm";
        in.RunNote = W("xПроба № 12 B 7 3.5");
        in.ChromFile = work / "H5a.hrm";
        // The file has to exist, or the date and time cells would be empty; its content is not
        // read.
        test::WriteBytes(in.ChromFile, "x");
    }
    void Template(const std::string& name, std::vector<const char*> params, int number = 4) {
        const char* site = std::getenv("VD_SITE_DIR");
        // ASSERT_TRUE needs a function returning void, and it leaves only this function when it
        // fails.
        ASSERT_TRUE(site);
        Workbook w = Workbook::FromTemplate(fs::path(site) / "doc" / "prot1.xlsx");
        for (std::size_t k = 0; k < params.size(); ++k) {
            const std::string p = W(params[k]);
            // Numbers are stored as numeric cells and the rest as text, so the export's reading of
            // parameters is tried on both kinds.
            if (auto v = rtl::TryValInt(p))
                w.Put(2, 2, int(k + 1), double(*v));
            else
                w.Put(2, 2, int(k + 1), p);
        }
        w.SaveAs(work / "doc" / name);
        rtl::WriteLines(work / "protex.dat", {name, std::to_string(number), "op"});
    }
};

TEST(ExcelProtocol, RowLayoutStopsAtTheLastColumnAndMovesDown) {
    ExcelSite site;
    // Start column 2, start row 3, 6 columns, 4 rows. The fifth word begins with neither form of
    // "T", which selects the row layout.
    site.Template("row.xlsx", {"2", "3", "6", "4", "Строка"});
    // The second run must find the start row the first one left in the template.
    for (int run = 0; run < 2; ++run) {
        const ExcelResult r = ExportProtocol(site.work, site.doc, site.in);
        EXPECT_EQ(r.Layout, ExcelLayout::Row);
        EXPECT_EQ(r.Workbook, site.work / "doc" / "row.xlsx");
    }
    const Workbook w = Workbook::FromTemplate(site.work / "doc" / "row.xlsx");
    for (int row : {3, 4}) {
        EXPECT_EQ(w.Text(1, row, 2), "H5a.hrm");
        EXPECT_EQ(w.Text(1, row, 3), rtl::ShortDate(rtl::GetFileTime(site.in.ChromFile)));
        EXPECT_EQ(w.Text(1, row, 5), site.in.RunNote);
        // block columns 5 and 6: the first two named peaks; "st" and "?" left out
        EXPECT_EQ(w.Text(1, row, 6), "0.12");
        EXPECT_EQ(w.Text(1, row, 7), "0.25");
        // The third named peak would be block column 7, outside the 6 columns.
        EXPECT_EQ(w.Text(1, row, 8), "");
    }
    // The start row went from 3 to 4 and then to 5.
    EXPECT_EQ(w.Text(2, 2, 2), "5");
    // Cells of the template outside the block are still there after two saves.
    EXPECT_EQ(w.Text(1, 1, 1), W("Протокол хроматографического анализа"));
}

TEST(ExcelProtocol, TableLayoutRowsHeadingAndTheTemplateKept) {
    ExcelSite site;
    // Here "n" makes 5 + 5 = 10 columns, while the 5 rows are fixed and limit the peaks.
    site.Template("tab.xlsx", {"1", "7", "n", "5", "таблица"});
    const std::string before = test::ReadBytes(site.work / "doc" / "tab.xlsx");
    const ExcelResult r = ExportProtocol(site.work, site.doc, site.in);
    EXPECT_EQ(r.Layout, ExcelLayout::Table);
    EXPECT_EQ(r.Workbook, site.doc / "tab.xlsx");
    EXPECT_EQ(test::ReadBytes(site.work / "doc" / "tab.xlsx"), before);
    const Workbook w = Workbook::FromTemplate(r.Workbook);
    // The block starts at row 7, so the heading stands in row 6.
    EXPECT_EQ(w.Text(1, 6, 6), "C, 1/ml");
    // 5 rows leave room for 2 peaks, then an empty row, the file and the note
    const std::vector<std::vector<std::string>> rows = {
        {"1", W("гексан"), "2", "61.994", "224.291", "0.12"},
        {"4", W("бензол"), "2", "61.994", "224.291", "0.25"},
        {"", "", "", "", "", ""},
        {"H5a.hrm " + rtl::ShortDate(rtl::GetFileTime(site.in.ChromFile)), "", "", "", "", ""},
        {site.in.RunNote, "", "", "", "", ""}};
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(w.Text(1, 7 + i, 1 + c), rows[i][c]) << i << c;
}

TEST(ExcelProtocol, ZLayoutWordsOfTheNoteAtTheProtocolNumbersRow) {
    // w1, w2 and w4 are the first, second and fourth words of the note, and first is its opening
    // character.
    struct Case {
        const char* note;
        const char* w1;
        const char* first;
        const char* w2;
        const char* w4;
    };
    const Case cases[] = {{"xПроба № 12 B 7 3.5", "12", "x", "B", "3.5"},
                          {"ab c d 4", "b", "a", "c", "4"}};  // no "№": from the second character
    for (const Case& k : cases) {
        ExcelSite site;
        site.in.RunNote = W(k.note);
        // The file name alone selects the Z layout, so no parameters are given; number 9 is the
        // sheet row to be filled.
        site.Template("z1.xlsx", {}, 9);
        const ExcelResult r = ExportProtocol(site.work, site.doc, site.in);
        EXPECT_EQ(r.Layout, ExcelLayout::Z);
        // The row used is the number before it was raised.
        EXPECT_EQ(rtl::ReadLines(site.work / "protex.dat")[1], "10");
        const Workbook w = Workbook::FromTemplate(r.Workbook);
        EXPECT_EQ(w.Text(1, 9, 3), W(k.w1)) << k.note;
        EXPECT_EQ(w.Text(1, 9, 4), W(k.first)) << k.note;
        EXPECT_EQ(w.Text(1, 9, 5), W(k.w2)) << k.note;
        EXPECT_EQ(w.Text(1, 9, 7), k.w4) << k.note;
        // "?" goes out as 0, "st" never
        const char* concs[] = {"0.12", "0", "0.25", "0.31", ""};
        for (int c = 0; c < 5; ++c) EXPECT_EQ(w.Text(1, 9, 8 + c), concs[c]) << c;
    }
}

TEST(ExcelProtocol, PointExport) {
    test::TempDir dir;
    auto st = std::make_unique<ProcState>();
    st->chrom.PointCount = 10;
    st->method.FilterTimeMs = 500;
    // Signal is filled from index 1, the first point.
    for (int i = 1; i <= 10; ++i) st->chrom.Signal[i] = int16_t(i * 1000);
    EXPECT_TRUE(ExportPoints(*st, 11, dir.path()).empty());
    EXPECT_TRUE(ExportPoints(*st, 0, dir.path()).empty());
    const fs::path out = ExportPoints(*st, 3, dir.path());
    const Workbook w = Workbook::FromTemplate(out);
    // Millivolts for a signal of 1, with the same factors as the export.
    const double mv = 1000 * 0.15625 / 32769;
    for (int d = 1; d <= 3; ++d) {
        // Points 1, 4 and 7 are expected, at 0, 1.5 and 3 seconds.
        const int e = 3 * (d - 1);
        EXPECT_DOUBLE_EQ(std::get<double>(w.Value(1, d, 1)), e * 0.5) << d;
        EXPECT_DOUBLE_EQ(std::get<double>(w.Value(1, d, 2)), (e + 1) * 1000 * mv) << d;
    }
    // No fourth row: its step would run past the 10 points.
    EXPECT_EQ(w.Text(1, 4, 1), "");
}

TEST(ExcelProtocol, MissingSettingsOrDamagedTemplate) {
    ExcelSite site;
    // Template was not called, so "protex.dat" does not exist yet.
    EXPECT_THROW(ExportProtocol(site.work, site.doc, site.in), rtl::InOutError);
    // Now the settings can be read, and the failure comes from opening the template.
    rtl::WriteLines(site.work / "protex.dat", {"bad.xlsx", "0", "op"});
    test::WriteBytes(site.work / "doc" / "bad.xlsx", "not a workbook");
    EXPECT_THROW(ExportProtocol(site.work, site.doc, site.in), rtl::InOutError);
}

}  // namespace
}  // namespace vd::proc
