/*
 * Tests the manifest functions on their own and then the whole form against real folders. The
 * window tests write a vd.dat and some files into a temporary folder, make it current, call
 * FormCreate and read back the grid and the caption. Errors are provoked inside vcl::Guard, with
 * an answer for the error box queued beforehand. Texts are compared in UTF-8 after conversion,
 * since the form holds them in cp1251.
 */
#include "install/vdcheck/prgrtst.h"

#include <gtest/gtest.h>

#include "install/vdcheck/manifest.h"
#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::check {
namespace {

using rtl::W;

// A file line as the manifest writes it: name in columns 1 to 13, size in 14 to 21, the
// condition in 23.
std::string Line(std::string name, int64_t size, char cond) {
    // The name may have at most 13 characters: the padding count is unsigned, so a longer name
    // would wrap it to a huge length.
    return name + std::string(13 - name.size(), ' ') + rtl::Str(size, 8) + " " + cond;
}

TEST(ManifestLine, KindsAndColumns) {
    EXPECT_EQ(KindOf("\\space"), LineKind::Folder);
    EXPECT_EQ(KindOf("\\"), LineKind::Folder);
    EXPECT_EQ(KindOf(std::string(22, 'x')), LineKind::Other);
    EXPECT_EQ(KindOf(std::string(23, 'x')), LineKind::File);
    EXPECT_EQ(KindOf(""), LineKind::Other);
    // The text after column 23 has to be ignored, and the size field keeps its leading blanks
    // while its value does not.
    FileLine f = ParseFileLine(Line("treat.dat", 173, '1') + " comment");
    EXPECT_EQ(f.name, "treat.dat");
    EXPECT_EQ(f.sizeText, "     173");
    EXPECT_EQ(f.expected, 173);
    EXPECT_EQ(f.condition, '1');
    // Columns 14 to 21 hold "  12abc " here. The field is not a number as a whole, so it counts as
    // 0 and not as 12.
    EXPECT_EQ(ParseFileLine("x.dat          12abc    0").expected, 0);
}

// The rows with '2' and ' ' pin down that a file below the expected size passes under these
// conditions, though ">=" is shown. A missing file is a mismatch whatever the condition.
TEST(ManifestJudge, ConditionsAndSizes) {
    struct Case {
        char cond;
        int64_t expected;
        std::optional<uintmax_t> actual;
        const char *size, *rel, *summary;
        bool mismatch;
    } cases[] = {
        {'1', 10, 10, "10", "=", "", false},
        {'1', 10, 11, "11", "=", "Больше", true},
        {'1', 10, 9, "9", "=", "Меньше", true},
        {'0', 10, 11, "11", ">=", "", false},
        {'0', 10, 9, "9", ">=", "Меньше", true},
        {'2', 10, 9, "9", ">=", "", false},
        {' ', 10, 0, "0", ">=", "", false},
        {'1', 10, std::nullopt, "", "", "Отсутствует", true},
        {'x', 10, std::nullopt, "", "", "Отсутствует", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.cond) + " " + c.size);
        FileLine f;
        f.expected = c.expected;
        f.condition = c.cond;
        FileVerdict v = Judge(f, c.actual);
        EXPECT_EQ(v.size, c.size);
        EXPECT_EQ(v.relation, c.rel);
        EXPECT_EQ(rtl::Cp1251ToUtf8(v.summary), c.summary);
        EXPECT_EQ(v.mismatch, c.mismatch);
    }
}

// Members are destroyed in reverse order, so the folder guard goes before the temporary folder it
// may have to leave.
class CheckWindow : public ::testing::Test {
protected:
    void Manifest(const std::vector<std::string>& lines) {
        rtl::WriteLines(dir.path() / "vd.dat", lines);
    }
    std::vector<std::string> Row(const TForm1& f, int r) {
        std::vector<std::string> out;
        for (const std::string& c : f.StringGrid1->Row(r)) out.push_back(rtl::Cp1251ToUtf8(c));
        return out;
    }
    test::TempDir dir;
    rtl::DirGuard back{};
    vcl::ScriptedAnswers answers;
};

// Five file lines and the heading make six rows; the line of 22 characters is too short for a file
// line and leaves no row. Names differ in case from those on disk, so the lookup must ignore case
// for folders and files alike. The last folder is given from the start folder, not from the one
// before it.
TEST_F(CheckWindow, RowsPerFileLineAndTheVerdictInTheCaption) {
    fs::create_directories(dir / "space" / "Sub");
    test::WriteBytes(dir / "regn.txt", "12345");
    test::WriteBytes(dir / "space" / "treat.dat", "1234567");
    test::WriteBytes(dir / "space" / "Sub" / "BIG.DAT", "123");
    Manifest({"\\", Line("regn.txt", 5, '1'), Line("REGN.TXT", 4, '2'), std::string(22, 'z'),
              "\\SPACE", Line("treat.dat", 7, '1'), Line("gone.dat", 1, '0'), "\\space\\sub",
              Line("big.dat", 2, '1')});
    rtl::ChDir(dir.path());
    TForm1 form;
    form.FormCreate();
    EXPECT_EQ(rtl::Cp1251ToUtf8(form.Caption()), "Проверка файлов: несоответствие.");
    ASSERT_EQ(form.StringGrid1->ColCount(), 6);
    ASSERT_EQ(form.StringGrid1->RowCount(), 6);
    EXPECT_EQ(Row(form, 0), (std::vector<std::string>{"Папка", "Имя файла", "Д.б.,байт",
                                                      "Есть, байт", "Усл.", "Резюме"}));
    EXPECT_EQ(Row(form, 1), (std::vector<std::string>{"\\", "regn.txt", "       5", "5", "=", ""}));
    EXPECT_EQ(Row(form, 2),
              (std::vector<std::string>{"\\", "REGN.TXT", "       4", "5", ">=", ""}));
    EXPECT_EQ(Row(form, 3),
              (std::vector<std::string>{"\\SPACE", "treat.dat", "       7", "7", "=", ""}));
    EXPECT_EQ(Row(form, 4),
              (std::vector<std::string>{"\\SPACE", "gone.dat", "       1", "", "", "Отсутствует"}));
    EXPECT_EQ(Row(form, 5), (std::vector<std::string>{"\\space\\sub", "big.dat", "       2", "3",
                                                      "=", "Больше"}));
    const int widths[6] = {50, 90, 50, 50, 24, 65};  // the least ones
    for (int c = 0; c < 6; ++c) EXPECT_GE(form.StringGrid1->ColWidth(c), widths[c]);
    // The manifest ended in a subfolder, so this shows that FillTable's guard has led back.
    EXPECT_EQ(rtl::CurrentDir(), dir.path());
}

// The limit of 16 includes the backslash, so 15 letters of the name remain. Only the displayed
// text is cut: the folder is entered by its full name, otherwise the file would not be found and
// the caption would report a mismatch.
TEST_F(CheckWindow, FolderNameShownCutToSixteenCharacters) {
    fs::create_directories(dir / "a_rather_long_folder");
    test::WriteBytes(dir / "a_rather_long_folder" / "f", "x");
    Manifest({"\\a_rather_long_folder", Line("f", 1, '1')});
    rtl::ChDir(dir.path());
    TForm1 form;
    form.FormCreate();
    EXPECT_EQ(form.StringGrid1->Cell(0, 1), "\\a_rather_long_f");
    EXPECT_EQ(rtl::Cp1251ToUtf8(form.Caption()), "Проверка файлов: порядок.");

    // The whole table is on screen from the first column on, every text whole, and it
    // follows the window's width.
    form.Show();
    vcl::TStringGrid& g = *form.StringGrid1;
    EXPECT_EQ(g.LeftCol(), 0);
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) {
            const vcl::TRect rc = g.CellRect(c, r);
            EXPECT_GE(rc.Width(), g.TextCellWidth(g.Cell(c, r))) << c << "," << r;
            EXPECT_LE(rc.Right, g.Width()) << c << "," << r;
        }
    EXPECT_GE(form.ClientWidth(), g.ColumnsWidth());
    form.SetClientWidth(form.ClientWidth() + 150);
    EXPECT_EQ(g.Width(), form.ClientWidth());
}

// A file error leaves FormCreate before the caption gets its verdict. The first form has no
// manifest at all. The second fails at its second folder line, so the row built before it must
// still be in the grid. The list of asked boxes grows over both parts, hence the sizes 1 and 2.
TEST_F(CheckWindow, MissingFolderOrManifestIsTheFileErrorWithoutVerdict) {
    test::WriteBytes(dir / "a", "x");
    rtl::ChDir(dir.path());
    {
        TForm1 form;
        answers.Push(vcl::mrOk);
        vcl::Guard([&] { form.FormCreate(); });
        ASSERT_EQ(answers.Asked().size(), 1u);
        EXPECT_EQ(answers.Asked()[0].kind, vcl::BoxKind::Error);
        EXPECT_NE(answers.Asked()[0].textUtf8.find("vd.dat"), std::string::npos);
        EXPECT_EQ(rtl::Cp1251ToUtf8(form.Caption()), "Проверка файлов");
    }
    Manifest({"\\", Line("a", 1, '1'), "\\nowhere", Line("b", 1, '1')});
    TForm1 form;
    answers.Push(vcl::mrOk);
    vcl::Guard([&] { form.FormCreate(); });
    ASSERT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(answers.Asked()[1].kind, vcl::BoxKind::Error);
    EXPECT_NE(answers.Asked()[1].textUtf8.find("nowhere"), std::string::npos);
    EXPECT_EQ(rtl::Cp1251ToUtf8(form.Caption()), "Проверка файлов");
    EXPECT_EQ(form.StringGrid1->Cell(1, 1), "a");
    EXPECT_EQ(form.StringGrid1->Cell(5, 1), "");
    EXPECT_EQ(rtl::CurrentDir(), dir.path());
}

TEST_F(CheckWindow, GarbageManifestEndsWithoutFault) {
    std::string garbage;
    // As 37 is odd, the bytes run through all 256 values before they repeat. The newline is
    // replaced by 'q', so the data holds none.
    for (int i = 0; i < 4000; ++i) garbage += char((i * 37) % 256 == '\n' ? 'q' : (i * 37) % 256);
    test::WriteBytes(dir / "vd.dat", garbage);
    rtl::ChDir(dir.path());
    TForm1 form;
    answers.Push(vcl::mrOk);  // the garbage may name a folder that is not there
    vcl::Guard([&] { form.FormCreate(); });
    // The first file error ends FormCreate, so there can be one box at most.
    EXPECT_LE(answers.Asked().size(), 1u);
    answers.Clear();
    EXPECT_GE(form.StringGrid1->RowCount(), 1);
    EXPECT_EQ(rtl::CurrentDir(), dir.path());
}

// The 73 characters beyond the limit must be dropped and not come back as a line of their own,
// which the row count of 3 shows. The cut line is still long enough for a file line, with 'n' in
// its size and condition columns. With no folder line before them, both rows have an empty folder
// cell.
TEST_F(CheckWindow, OverlongLineIsReadAsItsFirst127Characters) {
    Manifest({std::string(200, 'n'), Line("next", 0, '1')});
    test::WriteBytes(dir / "next", "");
    rtl::ChDir(dir.path());
    TForm1 form;
    form.FormCreate();
    ASSERT_EQ(form.StringGrid1->RowCount(), 3);
    EXPECT_EQ(form.StringGrid1->Cell(1, 1), std::string(127, 'n'));
    EXPECT_EQ(form.StringGrid1->Cell(2, 1), "nnnnnnnn");
    EXPECT_EQ(rtl::Cp1251ToUtf8(form.StringGrid1->Cell(5, 1)), "Отсутствует");
    EXPECT_EQ(Row(form, 2), (std::vector<std::string>{"", "next", "       0", "0", "=", ""}));
}

// The test changes no folder itself: FormCreate works in whatever folder is current once the
// ScratchSite exists.
TEST_F(CheckWindow, AFreshSiteIsInOrder) {
    test::ScratchSite site;
    TForm1 form;
    form.FormCreate();
    EXPECT_EQ(rtl::Cp1251ToUtf8(form.Caption()), "Проверка файлов: порядок.");
    EXPECT_GT(form.StringGrid1->RowCount(), 20);
    for (int r = 1; r < form.StringGrid1->RowCount(); ++r)
        EXPECT_EQ(form.StringGrid1->Cell(5, r), "") << form.StringGrid1->Cell(1, r);
}

}  // namespace
}  // namespace vd::check
