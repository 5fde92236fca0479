/*
 * Checks the sample generator at three levels: parsing tables and computing signals, laying out
 * the chromatogram words and calibration lines, and writing the whole site. The expected numbers
 * are worked out by hand from small tables, so a change of format or scaling shows up as a wrong
 * word or column. The site cases read the committed folder, and some run the generator again into
 * a temporary folder to compare with it or to learn the file names. A deliberate change to the
 * generator's output therefore needs the site regenerated too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/pictures/pictures.h"
#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"
#include "tools/gensamples/site.h"
#include "tools/gensamples/workbook.h"

namespace vd::gensamples {
namespace {

const fs::path GeneratorDir = VD_GENSAMPLES_DIR;

// Without VD_SITE_DIR the site is looked for two levels above the generator's folder:
// root/tools/gensamples leads to root/site.
fs::path SiteDir() {
    const char* s = std::getenv("VD_SITE_DIR");
    return s ? fs::path(s) : GeneratorDir.parent_path().parent_path() / "site";
}

// Noise and baseline are zero, so the count at the apex can be calculated exactly: one symmetric
// peak at 60 s, 10 mV high and 4 s wide.
const char* MinimalTable = R"(file H9a.hrm
duration 120
noise 0
baseline 0
peak 60 10 4 1
)";

TEST(Tables, FaultsNameTheLine) {
    // "t" is the name given to the parser and lines count from 1, so "t:2:" points at the line
    // after the file name. Where the expected text has no number, just the wording is checked.
    const struct {
        const char* text;
        const char* expectedInMessage;
    } cases[] = {
        {"duration 120\n", "no file line"},
        {"file H.hrm\nfrobnicate 3\n", "t:2: unknown key frobnicate"},
        {"file H.hrm\ndetector 2.5\n", "t:2: detector must be one whole number"},
        {"file H.hrm\ndetector 300\n", "t:2: detector must be one whole number"},
        {"file H.hrm\npeak 10 5 abc 1\n", "t:2: not a number: abc"},
        {"file H.hrm\npeak 10 5\n", "t:2: peak needs a value"},
        {"file H.hrm\npeak 10 5 -2 1\n", "t:2: peak needs positive"},
        {"file H.hrm\npeak 10 5 2 1 0.5\n", "t:2: concentration without name"},
        {"file H.hrm\nduration 120\npeak 130 5 2 1\n", "beyond the duration"},
        {"file H.hrm\nnote \xE4\xB8\xAD\n", "t:2: text not in cp1251"},  // a CJK character
        {"file H.hrm\nfrequency 0\n", "frequency out of"},
    };
    for (const auto& c : cases) {
        try {
            ParseSampleTable(c.text, "t");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expectedInMessage), std::string::npos)
                << e.what();
        }
    }
}

// For a Gaussian, area = height x full width at half height x sqrt(pi / ln 2) / 2, and that last
// factor is 1.0644670194. Asymmetry moves width from one side to the other and leaves the sum
// unchanged, so the area here stays 85.157 mV s.
TEST(Tables, PeakAreaIsHeightTimesWidthWhateverTheAsymmetry) {
    for (double asym : {0.7, 1.0, 1.3, 2.0}) {
        Peak p;
        p.RetentionSec = 100.0;
        p.HeightMv = 20.0;
        p.WidthSec = 4.0;
        p.Asymmetry = asym;
        double sum = 0;
        const double dt = 0.001;
        for (double t = 60; t < 140; t += dt) sum += PeakMv(p, t) * dt;
        EXPECT_NEAR(sum, TrueAreaMvS(p), 1e-6) << asym;
        EXPECT_NEAR(TrueAreaMvS(p), 20.0 * 4.0 * 1.0644670194, 1e-6);
        // Half height at the stated width, split by the asymmetry.
        const double lead = 4.0 / (1 + asym);
        EXPECT_NEAR(PeakMv(p, 100 - lead), 10.0, 1e-9);
        EXPECT_NEAR(PeakMv(p, 100 + lead * asym), 10.0, 1e-9);
        EXPECT_DOUBLE_EQ(PeakMv(p, 100), 20.0);
    }
}

TEST(Chromatogram, WordsAsAcquisitionWritesThem) {
    SampleTable t = ParseSampleTable(MinimalTable, "m");
    t.Note = rtl::W("Проба");
    t.Detector = 2;
    t.Word15 = 220;
    t.Channel = 1;
    t.ChannelFactor = 2.0;
    const auto w = ChromatogramWords(t);
    const int n = 120 * 8 + 1;
    ASSERT_EQ(SampleCount(t), n);
    // The record is 20 header words, the samples, one word for each letter of the note and a
    // closing word: 20 + 961 + 5 + 1 = 987.
    ASSERT_EQ(w.size(), std::size_t(20 + n + 5 + 1));
    EXPECT_EQ(w[0], 8);
    EXPECT_EQ(FrequencyCode(6.25), 6);  // acquisition truncates
    EXPECT_EQ(FrequencyCode(12.5), 12);
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(w[9], 693);  // Trunc(ln 2 x 1000)
    EXPECT_EQ(w[10], 1);
    EXPECT_EQ(w[11], 1);
    EXPECT_EQ(w[13], 1);
    EXPECT_EQ(w[14], 5);
    EXPECT_EQ(w[15], 220);
    EXPECT_EQ(w[17], 0);
    EXPECT_EQ(w[18], 0);
    EXPECT_EQ(w[19], 1);
    EXPECT_EQ(w.back(), 300);
    // The note follows the last sample directly. The cast compares the bare cp1251 byte, whatever
    // the sign of char.
    EXPECT_EQ(uint8_t(w[20 + n]), uint8_t(rtl::W("П")[0]));
    // Sample k is taken at (k + 1) / 8 s: the apex at 60 s is sample 479, 10 mV in counts.
    EXPECT_DOUBLE_EQ(MvPerCount(t), 0.00476837158203125);
    EXPECT_EQ(w[20 + 479], 2097);  // Trunc(0.010 V x 32767 x 0.1 x 64) = Trunc(2097.09)
    EXPECT_EQ(w[20 + 0], 0);
    EXPECT_LT(w[20 + 478], w[20 + 479]);
    EXPECT_LT(w[20 + 480], w[20 + 479]);
    // Range exponent and attenuation scale the counts.
    t.RangeExponent = 1;
    t.Attenuation = 2;
    // The factor is 10 to the range exponent times the attenuation, here 10 x 2 = 20.
    EXPECT_DOUBLE_EQ(MvPerCount(t), 0.00476837158203125 * 20);
    EXPECT_EQ(ChromatogramWords(t)[20 + 479], 104);  // 10 mV / 20 at the converter
    // Truncation toward zero, also below zero.
    EXPECT_EQ(SampleWord(t, -10.0), -104);
    // Off-scale signal is clipped to the word, not wrapped.
    t.RangeExponent = 0;
    t.Attenuation = 1;
    t.Peaks[0].HeightMv = 500;
    EXPECT_EQ(ChromatogramWords(t)[20 + 479], 32767);
    t.Peaks[0].HeightMv = -500;
    EXPECT_EQ(ChromatogramWords(t)[20 + 479], -32768);
}

TEST(Chromatogram, NoiseIsDeterministicAndOfTheStatedSize) {
    SampleTable t = ParseSampleTable(MinimalTable, "m");
    // With the peak removed and a zero baseline, the samples are noise alone, so their mean and
    // root mean square can be tested directly.
    t.Peaks.clear();
    t.NoiseMv = 0.05;
    t.Seed = 9;
    const auto a = ChromatogramWords(t), b = ChromatogramWords(t);
    EXPECT_EQ(a, b);
    double sum = 0, sum2 = 0;
    // Skips the 20 header words and the closing word, which leaves size - 21 samples.
    for (std::size_t k = 20; k + 1 < a.size(); ++k) {
        sum += a[k] * MvPerCount(t);
        sum2 += a[k] * MvPerCount(t) * a[k] * MvPerCount(t);
    }
    const double n = double(a.size() - 21);
    // For 961 independent samples of size 0.05 the mean would stray by about 0.05 / 31 = 0.0016,
    // so the limit leaves ample room; the fixed seed makes the outcome repeatable anyway.
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(std::sqrt(sum2 / n), 0.05, 0.005);
    t.Seed = 10;
    EXPECT_NE(ChromatogramWords(t), a);
}

TEST(Calibration, LinesInTheirColumns) {
    const auto tables = ReadSampleTables(GeneratorDir / "tables");
    const auto lines = CalibrationLines(tables);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "#");
    const SampleTable* h5 = nullptr;
    // The loop variable must be a reference: h5 keeps the address of an element of tables and is
    // used after the loop.
    for (const auto& t : tables)
        if (t.FileName == "H5a.hrm") h5 = &t;
    ASSERT_NE(h5, nullptr);
    const std::string cond = ConditionsLine(*h5);
    EXPECT_EQ(cond, "# 2 2  1   3 200 220  30  30 300   0   0   0   1 1.0E+0000 4 0    1");
    ASSERT_EQ(cond.size(), 67u);
    int headers = 0, named = 0;
    for (const auto& l : lines) {
        if (l[0] == '#') {
            ++headers;
            continue;
        }
        // The columns are 5 for the time, 17 for the area, 17 for the concentration, 8 fixed
        // characters, then the name from position 47. A length of 48 thus means a name of at least
        // one letter.
        ASSERT_GE(l.size(), 48u) << l;
        EXPECT_EQ(l.substr(39, 8), " 1  0.00");
        EXPECT_TRUE(rtl::TryValInt(l.substr(0, 5))) << l;
        EXPECT_TRUE(rtl::TryValReal(l.substr(5, 17))) << l;
        EXPECT_TRUE(rtl::TryValReal(l.substr(22, 17))) << l;
        ++named;
    }
    EXPECT_EQ(headers, 3);  // channel A, channel B, the final "#"
    // H5a: 5 substances at two levels; H2b: 4 substances.
    EXPECT_EQ(named, 5 * 2 + 4);
    // The table of H5a starts with its conditions; benzene at 120 s with its true area.
    const auto at = std::find(lines.begin(), lines.end(), cond);
    ASSERT_NE(at, lines.end());
    const std::string benzene = rtl::W("бензол");
    const auto full = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        // The length test comes first because substr throws when it starts beyond the end.
        // Comparing with == is exact here, since 0.25 has an exact binary form; it picks out one
        // of the two levels.
        return l.size() > 47 && l.substr(47) == benzene && rtl::ValReal(l.substr(22, 17)) == 0.25;
    });
    ASSERT_NE(full, lines.end());
    EXPECT_EQ(full->substr(0, 5), "  120");
    // Dividing the stored value by this factor must give back the peak's true area, 62 x 3.4 x
    // 1.0644670194 = 224.39.
    EXPECT_NEAR(rtl::ValReal(full->substr(5, 17)) / 6.404832, 62.0 * 3.4 * 1.0644670194, 1e-4);
}

// The committed site is what the generator writes: regenerate and compare file by file.
TEST(Site, CommittedFilesEqualTheGeneratorsOutput) {
    test::TempDir out;
    const auto files = WriteSite(SourcesBeside(GeneratorDir), out.path());
    // Guards against a generator that returns few or no names, for which the loop would pass with
    // little compared.
    ASSERT_GT(files.size(), 20u);
    for (const auto& rel : files) {
        const fs::path committed = SiteDir() / rel;
        ASSERT_TRUE(fs::exists(committed)) << rel << " is missing in the site";
        if (rel.extension() == ".jpg") {
            // JPEG coding may differ by a library version; the picture must not.
            const auto a = pictures::ReadJpeg(committed), b = pictures::ReadJpeg(out / rel);
            // The sizes must agree before the loop below, which uses one index for both pixel
            // arrays.
            ASSERT_EQ(a.Width, b.Width) << rel;
            ASSERT_EQ(a.Height, b.Height) << rel;
            double diff = 0;
            for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
                for (int s : {0, 8, 16}) {
                    diff +=
                        std::abs(int((a.Pixels[i] >> s) & 0xFF) - int((b.Pixels[i] >> s) & 0xFF));
                }
            }
            // The mean difference per colour byte, on a scale of 0 to 255, has to stay below 2.
            EXPECT_LT(diff / double(a.Pixels.size() * 3), 2.0) << rel;
            continue;
        }
        if (rel.extension() == ".xlsx") {
            // Comparing the unpacked parts lets a difference in the archive's packing alone pass.
            EXPECT_EQ(ReadWorkbookParts(committed), ReadWorkbookParts(out / rel)) << rel;
            continue;
        }
        EXPECT_EQ(test::ReadBytes(committed), test::ReadBytes(out / rel))
            << rel << " differs: run the vd_regenerate_site target";
    }
}

TEST(Site, TextsAreCp1251WithCrLf) {
    const std::set<std::string> binary = {".hrm", ".gif", ".jpg", ".bmp", ".xlsx"};
    int texts = 0;
    // The generator runs here for its list of names. The temporary folder may already be gone when
    // the body runs, so the contents are read from the committed site.
    for (const auto& rel : WriteSite(SourcesBeside(GeneratorDir), test::TempDir().path())) {
        if (binary.count(rel.extension().string())) continue;
        const std::string b = test::ReadBytes(SiteDir() / rel);
        ++texts;
        ASSERT_FALSE(b.empty()) << rel;
        EXPECT_EQ(b.substr(b.size() - 2), "\r\n") << rel;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const bool lf = b[i] == '\n', cr = b[i] == '\r';
            // The two checks together allow CR and LF as a pair alone: an LF needs a CR before it,
            // and a CR needs an LF after it.
            ASSERT_FALSE(lf && (i == 0 || b[i - 1] != '\r')) << rel << " bare LF at " << i;
            ASSERT_FALSE(cr && (i + 1 == b.size() || b[i + 1] != '\n')) << rel << " CR at " << i;
        }
        // No UTF-8 left over: its lead bytes 0xD0/0xD1 followed by continuation bytes.
        EXPECT_EQ(b.find("\xD0\xBE"), std::string::npos) << rel;
    }
    EXPECT_GE(texts, 17);
}

TEST(Site, HelpHasEveryTopicAndShortLines) {
    const auto lines = rtl::ReadLines(SiteDir() / "vd600.hlp");
    std::set<int> topics;
    std::size_t longest = 0;
    for (const auto& l : lines) {
        // A line starting with '#' opens a topic and the rest of it is the number. A set is
        // enough, as the test asks just whether a topic exists.
        if (!l.empty() && l[0] == '#') topics.insert(int(rtl::ValInt(l.substr(1))));
        longest = std::max(longest, l.size());
    }
    for (int n = 0; n <= 39; ++n) EXPECT_TRUE(topics.count(n)) << n;
    EXPECT_TRUE(topics.count(200));
    EXPECT_TRUE(topics.count(201));
    EXPECT_LE(longest, 64u);  // the viewer keeps 64 characters of a line
}

TEST(Site, ListsAndCaptionsHaveTheirLengths) {
    EXPECT_EQ(rtl::ReadLines(SiteDir() / "regn.txt").size(), 19u);
    for (const auto& l : rtl::ReadLines(SiteDir() / "regn.txt")) EXPECT_LE(l.size(), 32u) << l;
    EXPECT_EQ(rtl::ReadLines(SiteDir() / "space" / "treat.dat").size(), 19u);
    EXPECT_EQ(rtl::ReadLines(SiteDir() / "space" / "metod").size(), 4u);
    EXPECT_EQ(rtl::ReadLines(SiteDir() / "space" / "files.dat").size(), 2u);
    // Each line of metod names another file in the same folder, which must exist and have 13
    // lines.
    for (const auto& m : rtl::ReadLines(SiteDir() / "space" / "metod")) {
        EXPECT_LE(m.size(), 12u);
        EXPECT_EQ(rtl::ReadLines(SiteDir() / "space" / m).size(), 13u) << m;
    }
    const std::string part = rtl::ReadLines(SiteDir() / "space" / "part").at(0);
    EXPECT_LE(part.size(), 8u);
    EXPECT_TRUE(fs::exists(SiteDir() / "space" / (part + ".grd")));
    // Every list index a sample's header names is a line of its list.
    const struct {
        const char* list;
        // A pointer to member lets one loop check five fields, each against its own list.
        int SampleTable::*field;
    } lists[] = {{"detect", &SampleTable::Detector},
                 {"gas", &SampleTable::Gas},
                 {"kolon", &SampleTable::Column},
                 {"temp", &SampleTable::TempProgram},
                 {"sm", &SampleTable::Sm}};
    for (const auto& t : ReadSampleTables(GeneratorDir / "tables")) {
        for (const auto& l : lists) {
            const auto items = rtl::ReadLines(SiteDir() / "space" / l.list);
            // The indexes count from 1, so 1 means the first line and the largest allowed value
            // equals the number of lines.
            EXPECT_GE(t.*l.field, 1) << t.FileName << " " << l.list;
            EXPECT_LE(std::size_t(t.*l.field), items.size()) << t.FileName << " " << l.list;
        }
    }
}

TEST(Site, PicturesReadBackWithTheirSizes) {
    const struct {
        const char* rel;
        int width;
    } cases[] = {{"p24.gif", 337}, {"pic17.jpg", 170}, {"m4.jpg", 400},
                 {"tr11.bmp", 32}, {"tr34.bmp", 32},   {"doc/lab3.gif", 240}};
    for (const auto& c : cases) {
        const auto b = pictures::ReadPicture(SiteDir() / c.rel);
        EXPECT_EQ(b.Width, c.width) << c.rel;
        EXPECT_GT(b.Height, 0) << c.rel;
    }
}

}  // namespace
}  // namespace vd::gensamples

namespace vd::gensamples {
namespace {

TEST(Workbook, PartsCellsAndSharedStrings) {
    test::TempDir dir;
    // Cells are row, column, text and an optional mark for a number. The cell at row 1, column 2
    // is given after the one in row 3 on purpose, and a text with markup characters appears twice.
    WriteWorkbook(dir / "w.xlsx",
                  {{"Лист", {{1, 1, "a<b & \"c\""}, {3, 28, "2.5", true}, {1, 2, "a<b & \"c\""}}},
                   {"Второй", {{2, 4, "n"}}}});
    const auto parts = ReadWorkbookParts(dir / "w.xlsx");
    // Looking up a missing part in the map yields an empty text, so the searches below fail
    // cleanly. Such a lookup also inserts the name, which is why the size is checked first.
    std::map<std::string, std::string> byName(parts.begin(), parts.end());
    ASSERT_EQ(byName.size(), 7u);
    EXPECT_NE(byName["xl/workbook.xml"].find("<sheet name=\"Лист\" sheetId=\"1\""),
              std::string::npos);
    // One shared string used twice; the number stays a number in column AB.
    EXPECT_NE(byName["xl/sharedStrings.xml"].find("uniqueCount=\"2\""), std::string::npos);
    EXPECT_NE(byName["xl/sharedStrings.xml"].find("<t>a&lt;b &amp; &quot;c&quot;</t>"),
              std::string::npos);
    const std::string& s1 = byName["xl/worksheets/sheet1.xml"];
    // A1 and B1 must stand side by side although row 3 was given between them, so the writer has
    // to order the cells. Both hold index 0, the first shared string.
    EXPECT_NE(s1.find("<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"),
              std::string::npos);
    // Column 28 is 26 + 2, hence AB; without t="s" the value is the number itself and not an
    // index.
    EXPECT_NE(s1.find("<c r=\"AB3\"><v>2.5</v></c>"), std::string::npos);
    // Both sheets share one string table: "n" is the second distinct text in the workbook, so its
    // index is 1.
    EXPECT_NE(byName["xl/worksheets/sheet2.xml"].find("<c r=\"D2\" t=\"s\"><v>1</v></c>"),
              std::string::npos);
    // The folder "no" does not exist, and the writer must report that rather than create it.
    EXPECT_THROW(WriteWorkbook(dir / "no" / "w.xlsx", {}), rtl::InOutError);
    EXPECT_THROW(ReadWorkbookParts(dir / "absent.xlsx"), rtl::InOutError);
}

}  // namespace
}  // namespace vd::gensamples
