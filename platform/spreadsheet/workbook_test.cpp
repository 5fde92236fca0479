/*
 * Tests of Workbook through its public interface. Cells are put, the workbook goes out as bytes or
 * as a file, and the assertions run on a second Workbook read from that output, so writer and
 * reader are checked together. The template test and the damaged-file test need prot1.xlsx under
 * the directory named by VD_SITE_DIR and stop at once when the variable is unset.
 */
#include "workbook.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::spreadsheet {
namespace {

using rtl::W;

// A view without a copy: the string must outlive its use. Passing a temporary, as in
// Span(w.Bytes()), works because it lives until the full call expression ends.
std::span<const uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Workbook, CellsPutAreReadBackAfterSaving) {
    Workbook w;
    ASSERT_EQ(w.SheetCount(), 1);
    w.Put(1, 3, 28, 2.5);  // AB3
    w.Put(1, 3, 1, W("бензол <&>"));
    // Starts at row 1, column 2: 1.0 lands in B1, "x" in C1, nothing in B2 and 1e-7 in C2. The
    // next Put then empties C1.
    w.PutBlock(1, 1, 2, {{1.0, std::string("x")}, {CellValue{}, 1e-7}});
    w.Put(1, 1, 3, CellValue{});  // emptied again
    const Workbook r = Workbook::FromBytes(Span(w.Bytes()), "w");
    EXPECT_EQ(r.Text(1, 3, 28), "2.5");
    EXPECT_EQ(r.Text(1, 3, 1), W("бензол <&>"));
    EXPECT_EQ(r.Text(1, 1, 2), "1");
    EXPECT_EQ(r.Text(1, 1, 3), "");
    EXPECT_EQ(std::get<double>(r.Value(1, 2, 3)), 1e-7);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(r.Value(1, 2, 2)));
    // Reading an absent sheet gives an empty text, while putting into one throws.
    EXPECT_EQ(r.Text(2, 1, 1), "");
    EXPECT_THROW(w.Put(2, 1, 1, 1.0), std::out_of_range);
    // The row comes first; 703 = 26 * 26 + 26 + 1, the first three-letter column.
    EXPECT_EQ(CellName(7, 703), "AAA7");
}

TEST(Workbook, TemplateKeepsWhatIsNotWritten) {
    const char* site = std::getenv("VD_SITE_DIR");
    ASSERT_TRUE(site);
    const fs::path file = fs::path(site) / "doc" / "prot1.xlsx";
    Workbook w = Workbook::FromTemplate(file);
    ASSERT_EQ(w.SheetCount(), 2);
    const char* params[] = {"1", "7", "6", "n"};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(w.Text(2, 2, k), params[k - 1]) << k;
    EXPECT_EQ(w.Text(2, 2, 5), W("Таблица"));
    // Fills A7:B8, so the second row's text is expected at row 8, column 2.
    w.PutBlock(1, 7, 1, {{1.0, W("бензол")}, {2.0, W("толуол")}});
    w.Put(2, 2, 2, 8.0);
    test::TempDir dir;
    w.SaveAs(dir / "out.xlsx");
    const Workbook r = Workbook::FromTemplate(dir / "out.xlsx");
    EXPECT_EQ(r.Text(1, 1, 1), W("Протокол хроматографического анализа"));
    EXPECT_EQ(r.Text(1, 6, 2), W("Вещество"));
    EXPECT_EQ(r.Text(1, 8, 2), W("толуол"));
    EXPECT_EQ(r.Text(2, 2, 2), "8");
    EXPECT_EQ(r.Text(2, 1, 5), W("Вид"));
}

TEST(Workbook, DamagedFilesAreRefusedAsBadFormat) {
    const char* site = std::getenv("VD_SITE_DIR");
    ASSERT_TRUE(site);
    const std::string good = rtl::ReadAll(fs::path(site) / "doc" / "prot1.xlsx");
    Workbook empty;
    // Changing one letter of the part's name keeps its length, so the archive's offsets and sizes
    // still hold and just the lookup by name fails.
    std::string noWorkbook = empty.Bytes();
    // the name of the workbook part damaged in the archive's central directory and local header
    for (std::size_t at = noWorkbook.find("xl/workbook.xml"); at != std::string::npos;
         at = noWorkbook.find("xl/workbook.xml", at + 1))
        noWorkbook[at] = 'y';
    std::string badXml = good;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", "PK\x03\x04 this is no archive"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut end", good.substr(0, good.size() - 10)},
        {"no workbook part", noWorkbook},
    };
    // An exception of another type is not caught here and fails the test.
    for (const auto& c : cases) {
        try {
            Workbook::FromBytes(Span(c.bytes), "t.xlsx");
            ADD_FAILURE() << c.what << ": read";
        } catch (const rtl::InOutError& e) {
            EXPECT_EQ(e.Code(), rtl::InOutError::BadFormat) << c.what;
        }
    }
    test::TempDir dir;
    EXPECT_THROW(Workbook::FromTemplate(dir / "missing.xlsx"), rtl::InOutError);
}

}  // namespace
}  // namespace vd::spreadsheet
