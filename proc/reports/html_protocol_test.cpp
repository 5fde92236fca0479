/*
 * Exercises protocol generation through real files: a test lays out a working folder and a
 * documents folder, runs the generator or the readers and writers, and checks the text or the
 * files that result. ProtocolSite supplies a complete set of settings, so a test replaces only the
 * file or the grid rows it is about. Text goes into the files as Windows-1251, and pages are
 * converted back to UTF-8, so expected strings can be plain literals. Outside base mode a run also
 * stores a new number in "prot.dat", so a second run on the same site starts from changed
 * settings.
 */
#include "html_protocol.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;
using rtl::W;

const char* const PlaceholderNames[] = {
    "C",     "R",     "SumC",   "Nexc", "komp", "title", "note",  "exceed", "concl", "operator",
    "pdk",   "medium", "number", "det",  "gas",  "kolon", "temp",  "reg4",   "factor", "EC1",
    "EC2",   "EC1EC2", "EC1S",  "EC2S", "CS",   "t",     "h",     "S",      "EC3",   "EC4",
    "EC3S",  "EC4S",  "EC5",    "EC6",  "EC5S", "EC6S",  "reg3",  "reg6",   "reg2",  "reg5",
    "reg1"};

// Ends the last line with CR LF as well, so expected text built this way can be compared with a
// file byte for byte.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string t;
    for (const std::string& l : lines) t += l + "\r\n";
    return t;
}

// Column 7 is the concentration, as text, so "     - " can stand for a missing one; column 8 is
// the substance. Column 0 stays "   1" in every row, so the selective sums expected below follow a
// row's place in the vector, not this number.
GridCells Row(const std::string& name, const std::string& conc, const std::string& t = "1.00") {
    GridCells c;
    c[0] = "   1";
    c[1] = t;
    c[2] = "  12.500";
    c[5] = " 345.670";
    c[7] = conc;
    c[8] = name;
    return c;
}

// A working folder with the settings of one protocol and a documents folder beside it.
struct ProtocolSite {
    // Must stay the first member: work and doc are initialized from it, and members are
    // initialized in the order of declaration.
    vd::test::TempDir dir;
    fs::path work = dir / "work", doc = dir / "vddoc";
    ProtocolInput in;

    ProtocolSite() {
        fs::create_directories(work / "doc");
        fs::create_directories(doc);
        // The order of the lines is the format: the medium is second, the template third, the
        // number fourth and the operator fifth.
        Put("prot.dat", Lines({"v", W("Воздух"), "t.htm", "41", W("Иванова")}));
        // A name fills 24 characters and each medium's limit the next 10. "Воздух" is the second
        // medium, so its limits are 0.300 for бензол, none for толуол, whose field is blank, and
        // 0.200 for the last row.
        Put("komp.dat", Lines({W("Вода"), W("Воздух"), std::string(13, '-'),
                               W("бензол                       0.100     0.300"),
                               W("толуол                       0.500          "),
                               W("о-ксилол смесь               0.200     0.200")}));
        // Line n belongs to grid row n, and its first two characters put that row into EC1 and
        // EC2: row 1 counts in EC1, row 2 in EC2, row 3 in both. The loop fills the file up to its
        // 32 lines.
        std::string mask = Lines({"100000", "010000", "110000"});
        for (int i = 4; i <= MaskRows; ++i) mask += "000000\r\n";
        Put("mask.dat", mask);
        std::string formu;
        for (const char* n : PlaceholderNames) formu += std::string(n) + "\r\n";
        Put("formu.dat", formu);
        std::string pasp;
        // A value begins at column 29, after 28 characters of label. Numbering the values shows
        // which line a placeholder reads: @det@ gives val1 and @reg4@ gives val9.
        for (int i = 1; i <= 14; ++i)
            pasp += std::string(28, ' ') + "val" + std::to_string(i) + "\r\n";
        Put("pasp.txt", pasp);
        // Base mode takes the run's file name, "H5a.hrm", from the first line.
        Put("tabl.txt", Lines({W("Хроматограмма H5a.hrm"), std::string(85, '-')}));
        in.RunNote = W("№ 12 проба");
        in.PictureName = "gif";
    }
    void Put(const fs::path& name, const std::string& bytes) const {
        vd::test::WriteBytes(work / name, bytes);
    }
    void Template(std::initializer_list<std::string> lines) const {
        Put(fs::path("doc") / "t.htm", Lines(lines));
    }
    // Generates the page anew on each call, so a test can change the input and ask again.
    std::string Page() {
        GenerateProtocol(work, doc, in);
        return rtl::Cp1251ToUtf8(vd::test::ReadBytes(doc / "prot.htm"));
    }
};

// The counts 0, 1 and 2 select three different endings of the word for "substance". The limit for
// бензол is 0.300, so 0.301 is the smallest excess three decimals can show; толуол at 9.000 does
// not count because this medium has no limit for it.
TEST(HtmlProtocol, ExceedancesSentenceAndConclusion) {
    struct Case {
        std::vector<GridCells> rows;
        const char* count;
        const char* sentence;
        const char* conclusion;
    };
    const Case cases[] = {
        // a concentration equal to its limit is not an exceedance
        {{Row(W("бензол"), "0.300"), Row(W("толуол"), "9.000")},
         "         0",
         " превышение предельно допустимых концентраций по 0 веществ.",
         " ПДК вредных веществ не превышены. Результаты анализа положительны."},
        {{Row(W("бензол"), "0.301"), Row(W("толуол"), "9.000")},
         "         1",
         " превышение предельно допустимых концентраций по 1 веществу.",
         " Превышены ПДК вредных веществ. Результаты анализа отрицательны."},
        // "о-ксилол смесь" limits a peak named by its first word
        {{Row(W("бензол"), "0.400"), Row(W("о-ксилол"), "0.250"), Row("?", "5.000")},
         "         2",
         " превышение предельно допустимых концентраций по 2 веществам.",
         " Превышены ПДК вредных веществ. Результаты анализа отрицательны."},
    };
    for (const Case& c : cases) {
        ProtocolSite site;
        site.Template({"<p>", "@Nexc@", "@exceed@", "@concl@"});
        site.in.Rows = c.rows;
        EXPECT_EQ(site.Page(), std::string("<p>\r\n") + c.count + "\r\n" + c.sentence + "\r\n" +
                                   c.conclusion + "\r\n")
            << c.count;
    }
}

// The block from <tr> to </tr> around @komp@ is written once for each identified substance,
// leaving out "st" and "?", while the block with @SumC@ appears once. The total still includes
// "st": 0.200 + 1.000 + 0.250 + 0.050 = 1.500. @R@ is concentration over limit, 0.200 / 0.300 =
// 0.667, and @EC1EC2@ is 0.450 / 1.250 = 0.360.
TEST(HtmlProtocol, RepeatedRowPerIdentifiedSubstance) {
    ProtocolSite site;
    // One placeholder is replaced per line, so @R@ after @C@ stays as written. A name absent from
    // "formu.dat" is removed and the rest of its line kept, as "@unknown@x" shows.
    site.Template({"<table>", "<tr>", "<td>@komp@</td>", "<td>@C@ @R@</td>", "<td>@pdk@</td>",
                   "<td>@R@</td>", "</tr>", "<tr>", "<th>@SumC@</th>", "</tr>", "</table>",
                   "@EC1@", "@EC2@", "@EC1EC2@", "@EC3S@", "@number@", "@unknown@x", "@det@",
                   "@reg4@"});
    site.in.Rows = {Row(W("бензол"), "0.200"), Row("st", "1.000"), Row(W("толуол"), "0.250"),
                    Row("?", "     - "), Row(W("гексан"), "0.050")};
    const std::string expected =
        "<table>\r\n"
        "<tr>\r\n<td>бензол</td>\r\n<td>     0.200 @R@</td>\r\n<td>     0.300</td>\r\n"
        "<td>     0.667</td>\r\n</tr>\r\n"
        // the limit of толуол is 0 for this medium; гексан is not in the table of limits
        "<tr>\r\n<td>толуол</td>\r\n<td>     0.250 @R@</td>\r\n<td>         -</td>\r\n"
        "<td>         -</td>\r\n</tr>\r\n"
        "<tr>\r\n<td>гексан</td>\r\n<td>     0.050 @R@</td>\r\n<td>         -</td>\r\n"
        "<td>         -</td>\r\n</tr>\r\n"
        "<tr>\r\n<th>     1.500</th>\r\n</tr>\r\n</table>\r\n"
        // EC1 = rows 1 and 3, EC2 = rows 2 and 3
        "     0.450\r\n     1.250\r\n     0.360\r\n     0.000\r\n42\r\nx\r\nval1\r\nval9\r\n";
    EXPECT_EQ(site.Page(), expected);
    // Index 3 is the fourth line: the 42 printed on the page has also replaced the stored 41.
    EXPECT_EQ(rtl::ReadLines(site.work / "prot.dat")[3], "42");
}

TEST(HtmlProtocol, EdgeRowsAndMedia) {
    ProtocolSite site;
    // the current medium is not in the head: nothing has a limit, nothing is exceeded
    site.Put("prot.dat", Lines({"v", W("Почва"), "t.htm", "0", "x"}));
    site.Template({"<tr>", "<td>@komp@</td>", "<td>@pdk@</td>", "</tr>", "@Nexc@", "@EC1S@",
                   "@CS@"});
    site.in.Rows = {Row("?", "     - "), Row("st", "0")};
    // a repeated row without identified peaks disappears; a quotient over an empty sum is 0
    EXPECT_EQ(site.Page(), "         0\r\n     0.000\r\n\r\n");
    site.in.Rows = {Row(W("бензол"), "9.000")};
    EXPECT_EQ(site.Page(), "<tr>\r\n<td>бензол</td>\r\n<td>         -</td>\r\n</tr>\r\n         0\r\n"
                           "     1.000\r\n\r\n");
}

TEST(HtmlProtocol, ValuesFromUserFilesShowAsText) {
    ProtocolSite site;
    site.Put("prot.dat", Lines({"v", W("Воздух"), "t.htm", "1", "<b>&"}));
    site.Template({"<tr>", "<td>@komp@</td>", "</tr>", "<p>@note@</p>", "@operator@"});
    // This name is in no table of limits and still gets its row, with all five escaped characters
    // in it.
    site.in.Rows = {Row("<script>&\"'", "0.100")};
    site.in.RunNote = "<img src=x onerror=alert(1)>";
    EXPECT_EQ(site.Page(),
              "<tr>\r\n<td>&lt;script&gt;&amp;&quot;&#39;</td>\r\n</tr>\r\n"
              "<p>&lt;img src=x onerror=alert(1)&gt;</p>\r\n&lt;b&gt;&amp;\r\n");
}

// No "base1.htm" is created here, since base mode builds the row itself and inserts it before
// "</table>". The row holds the file name, the note, the concentrations and the picture link; "st"
// gets no cell, but "?" keeps its one.
TEST(HtmlProtocol, BaseModeAddsOneRowAndKeepsTheNumber) {
    ProtocolSite site;
    site.Put("prot.dat", Lines({"v", W("Воздух"), "base1.htm", "7", "x"}));
    vd::test::WriteBytes(site.doc / "protb.htm", Lines({"<table>", "<tr><th>a</th></tr>",
                                                        "</table>", "</body>"}));
    site.in.Rows = {Row(W("бензол"), "  0.200"), Row("st", "1.000"), Row("?", "     - ")};
    site.in.PictureName = "17";
    const ProtocolResult r = GenerateProtocol(site.work, site.doc, site.in);
    EXPECT_TRUE(r.Base);
    EXPECT_EQ(r.Page.filename(), "protb.htm");
    const auto cell = [](const std::string& t) {
        return "<td align=\"center\"><font face=\"Times New Roman CE\">" + t + "</font></td>";
    };
    EXPECT_EQ(rtl::Cp1251ToUtf8(vd::test::ReadBytes(site.doc / "protb.htm")),
              rtl::Cp1251ToUtf8(Lines(
                  {"<table>", "<tr><th>a</th></tr>", "<tr>", cell("H5a.hrm"), cell(site.in.RunNote),
                   cell("  0.200"), cell("     - "),
                   "<td align=\"center\"><a href=\"17.gif\"><font face=\"Times New Roman CE\">"
                   "17.gif</font></a></td>",
                   "</tr>", "</table>", "</body>"})));
    EXPECT_EQ(rtl::ReadLines(site.work / "prot.dat")[3], "7");
    EXPECT_EQ(LastProtocolPage(site.work, site.doc).filename(), "protb.htm");
}

// Each name gets a fresh site, so exactly one file is absent per run. A failed run must leave no
// "prot.htm" behind.
TEST(HtmlProtocol, MissingSettingsFileStopsGeneration) {
    for (const char* name : {"komp.dat", "mask.dat", "formu.dat", "pasp.txt", "doc/t.htm"}) {
        ProtocolSite site;
        site.Template({"x"});
        fs::remove(site.work / name);
        EXPECT_THROW(GenerateProtocol(site.work, site.doc, site.in), rtl::InOutError) << name;
        EXPECT_FALSE(fs::exists(site.doc / "prot.htm")) << name;
    }
}

TEST(HtmlProtocol, SettingsFilesRoundTrip) {
    ProtocolSite site;
    MediaLimits m = ReadMediaLimits(site.work);
    ASSERT_EQ(m.Media.size(), 2u);
    ASSERT_EQ(m.Rows.size(), 3u);
    EXPECT_EQ(m.Rows[2].Name, W("о-ксилол смесь"));
    EXPECT_EQ(m.Rows[1].Limits, (std::vector<std::string>{"0.500", ""}));
    // Writing back what was read must give the same bytes, so the empty limit of толуол has to
    // become 10 spaces again.
    WriteMediaLimits(site.work, m);
    EXPECT_EQ(vd::test::ReadBytes(site.work / "komp.dat"),
              Lines({W("Вода"), W("Воздух"), std::string(13, '-'),
                     W("бензол                       0.100     0.300"),
                     W("толуол                       0.500          "),
                     W("о-ксилол смесь               0.200     0.200")}));
    SelectiveMask mask = ReadMask(site.work);
    EXPECT_EQ(mask[3], "110000");
    // Seven characters are one too many: the first six, "000001", survive the round trip.
    mask[32] = "0000011";
    WriteMask(site.work, mask);
    EXPECT_EQ(rtl::ReadLines(site.work / "mask.dat").size(), 32u);
    EXPECT_EQ(ReadMask(site.work)[32], "000001");
}

}  // namespace
}  // namespace vd::proc
