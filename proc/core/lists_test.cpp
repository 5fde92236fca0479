/*
 * Checks the passport's text files and the temperature program by running the real functions on
 * files written into a scratch folder. The program tests feed text and a duration to the parser
 * and compare the resulting points. The list and passport tests write small cp1251 files, read
 * them back through the functions under test and compare bytes or fields. The passport tests share
 * one fixture that supplies the folder, the lists, the captions and a filled state; each test
 * builds its own, so it may change or delete files freely.
 */
#include "proc/core/lists.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/rtl.h"
#include "proc/core/core_testing.h"

namespace vd::proc {
namespace {

using coretest::CrLf;
using coretest::ReadBytes;
using coretest::ScratchDir;
using coretest::WriteBytes;

struct Point {
    int t, v;
    friend bool operator==(const Point&, const Point&) = default;
};
// Lets a failed comparison print its points as (time, value). It is found through the namespace of
// Point, so the two must stay in the same one.
std::ostream& operator<<(std::ostream& o, const Point& p) {
    return o << "(" << p.t << ", " << p.v << ")";
}

// TempPointCount is the index of the last point, not a count, hence the inclusive loop: an
// isotherm with TempPointCount 1 yields two points, its start and its end.
std::vector<Point> Points(const TempProgram& tp) {
    std::vector<Point> pts;
    for (int i = 0; i <= tp.TempPointCount; ++i) pts.push_back({tp.TempTimes[i], tp.TempValues[i]});
    return pts;
}

// In the first case 50 is held to minute 2, the ramp takes (200 - 50) / 10 = 15 minutes and ends
// at 17, and the last hold would end at 22. The chromatogram lasts 1800 s, so the final point
// moves out to 30. The final time is thus the later of the program's end and the chromatogram's
// end.
TEST(TempProgram, ParsesHoldsRatesAndIsotherms) {
    struct Case {
        std::string text;
        int durationSec;
        // One point more than there are segments: "p: ;;" has three empty segments and gives four
        // points.
        std::vector<Point> points;
        // The temperature of the last hold. A closing rate names no target, so "50g-2m;10g/m" ends
        // at 50.
        int finalTemp;
    } cases[] = {
        {"50g-2m;10g/m;200g-5m", 1800, {{0, 50}, {2, 50}, {17, 200}, {30, 200}}, 200},
        {"Prog1: 50g-2m;10g/m;200g-5m", 1800, {{0, 50}, {2, 50}, {17, 200}, {30, 200}}, 200},
        {rtl::W("Изотерма 120 :"), 1200, {{0, 120}, {20, 120}}, 120},
        {rtl::W("Изотерма 120 :  "), 1230, {{0, 120}, {20, 120}}, 120},  // 20.5 min rounds to even
        // The last hold ends after the chromatogram: its own time stays.
        {"x: 40g-10m;20g/m;240g-30m", 1200, {{0, 40}, {10, 40}, {20, 240}, {50, 240}}, 240},
        // Two holds in a row make a step at the end of the first.
        {"p: 60g-3m;90g-4m", 600, {{0, 60}, {3, 90}, {10, 90}}, 90},
        // A rate as the last segment: the ramp end is the chromatogram's end.
        {"p: 50g-2m;10g/m", 600, {{0, 50}, {2, 50}, {10, 50}}, 50},
        // A fractional rate and numbers read from four characters at most.
        {"p: 100g-1m;2.5g/m;150g-12345m", 3000, {{0, 100}, {1, 100}, {21, 150}, {1255, 150}}, 150},
        // Cooling at the given rate takes as long as the fall needs, not negative time.
        {"p: 200g-1m;10g/m;100g-1m", 0, {{0, 200}, {1, 200}, {11, 100}, {12, 100}}, 100},
        // Malformed text gives zero holds, never a crash.
        {"p: abc", 60, {{0, 0}, {1, 0}}, 0},
        {"p: ;;", 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0},
        {"", 600, {{0, 0}, {10, 0}}, 0},
        {"one", 600, {{0, 0}, {10, 0}}, 0},
    };
    for (const Case& c : cases) {
        TempProgram tp = ParseTempProgram(c.text, static_cast<uint16_t>(c.durationSec));
        // The text is cp1251, so it is converted for a readable failure message.
        EXPECT_EQ(Points(tp), c.points) << rtl::Cp1251ToUtf8(c.text);
        EXPECT_EQ(tp.TempPointCount + 1u, c.points.size()) << c.text;
        EXPECT_EQ(tp.FinalTemp, c.finalTemp) << c.text;
    }
}

// Fourteen one-minute holds from 100 to 113 are offered and eleven are kept, 100 to 110. Point 10
// starts the eleventh hold at minute 10, and point 11 closes it at minute 100, the chromatogram's
// 6000 s, instead of at 11.
TEST(TempProgram, MoreSegmentsThanPointsAreLeftOut) {
    std::string text = "p: ";
    for (int k = 0; k < 14; ++k) text += std::to_string(100 + k) + "g-1m;";
    TempProgram tp = ParseTempProgram(text, 60 * 100);
    ASSERT_EQ(tp.TempPointCount, 11);
    EXPECT_EQ(tp.TempValues[10], 110);
    EXPECT_EQ(tp.TempTimes[10], 10);
    EXPECT_EQ(tp.TempTimes[11], 100);
    EXPECT_EQ(tp.FinalTemp, 110);
}

TEST(TempProgram, StateFormUsesTheChromatogramDuration) {
    // The state contains the chromatogram's whole Signal array, so it is kept on the heap rather
    // than the stack.
    auto st = std::make_unique<ProcState>();
    st->chrom.DurationSec = 1800;
    ParseTempProgram(*st, "50g-2m;10g/m;200g-5m");
    EXPECT_EQ(Points(st->temp), (std::vector<Point>{{0, 50}, {2, 50}, {17, 200}, {30, 200}}));
}

TEST(ListFiles, LinesByNumber) {
    ScratchDir dir;
    fs::create_directories(dir / "space");
    // The file is "Gas" but is asked for as "gas", so the name must match without regard to case.
    // The line ends are mixed and the last line has none; all three lines must still read without
    // stray characters.
    WriteBytes(dir / "space" / "Gas", rtl::W("Гелий\r\nАзот\nВодород"));
    struct Case {
        int n;
        std::string line;
    } cases[] = {{1, rtl::W("Гелий")},
                 {2, rtl::W("Азот")},
                 {3, rtl::W("Водород")},
                 {4, ""},
                 {255, ""},
                 {0, ""}};
    for (const Case& c : cases) EXPECT_EQ(ReadListLine(dir.path(), "gas", c.n), c.line) << c.n;
    // A missing list is an error, unlike a missing line, which is merely empty.
    EXPECT_THROW(ReadListLine(dir.path(), "detect", 1), rtl::InOutError);
}

TEST(ListFiles, ChoiceOffersTheFirstSixtyFourLines) {
    ScratchDir dir;
    fs::create_directories(dir / "space");
    std::vector<std::string> lines;
    for (int k = 1; k <= 70; ++k) lines.push_back("item " + std::to_string(k));
    WriteBytes(dir / "space" / "sm", CrLf(lines));
    std::vector<std::string> items = ReadListItems(dir.path(), "SM");
    ASSERT_EQ(items.size(), 64u);
    EXPECT_EQ(items.front(), "item 1");
    EXPECT_EQ(items.back(), "item 64");
    // A short list is not padded to 64 items, and its unterminated last line still counts.
    WriteBytes(dir / "space" / "sm", "one\r\ntwo");
    EXPECT_EQ(ReadListItems(dir.path(), "sm"), (std::vector<std::string>{"one", "two"}));
}

// A working folder with lists and captions, and a chromatogram's passport fields.
struct Passport {
    ScratchDir dir;
    std::unique_ptr<ProcState> st = std::make_unique<ProcState>();
    Passport() {
        fs::create_directories(dir / "space");
        WriteBytes(dir / "space" / "detect", CrLf({rtl::W("ДТП"), rtl::W("ПИД")}));
        WriteBytes(dir / "space" / "gas", CrLf({rtl::W("Гелий")}));
        // The two blank lines must be counted, or ColumnIndex 3 would miss the column.
        WriteBytes(dir / "space" / "kolon", CrLf({"", "", "SE-30 3m"}));
        WriteBytes(dir / "space" / "temp",
                   CrLf({rtl::W("Изотерма 120 :"), "P1: 50g-2m;10g/m;200g-5m"}));
        WriteBytes(dir / "space" / "sm", CrLf({rtl::W("Смесь 1")}));
        std::vector<std::string> regn;
        for (int k = 1; k <= 19; ++k) regn.push_back(rtl::W("Строка ") + std::to_string(k));
        regn[15] = rtl::W("Коэффициент канала, очень длинная подпись");
        WriteBytes(dir / "regn.txt", CrLf(regn));
        st->files.WorkDir = dir.path().string();
        Chromatogram& c = st->chrom;
        c.AdcFrequency = 6.25;
        c.Decimation = 2;
        // 3750 points x 2 samples / 6.25 Hz = 1200 s. Decimation 2 divides the 2048-word record,
        // so no left-out words add to the time.
        c.PointCount = 3750;  // 20 minutes
        c.DetectorIndex = 2;
        c.GasIndex = 1;
        c.ColumnIndex = 3;
        c.TempProgramIndex = 2;
        c.SmIndex = 1;
        c.RangeExponent = 2;
        c.Attenuation = 16;
        // Texts 1 to 6 appear unchanged as passport rows, blanks included. The frequency row is
        // formatted from AdcFrequency instead: " 6.250", not "6.25".
        const char* regime[] = {"   2", " 150", "  30", "  25", "   0", "1234", "  -5", "6.25"};
        for (int k = 0; k < 8; ++k) c.RegimeTexts[k] = regime[k];
        c.ChannelFactor = 1.5;
        c.RunNote = rtl::W("проба");
        st->peaks.Count = 7;
    }
};

TEST(PassportText, CaptionsAndValuesAtColumn29) {
    Passport p;
    WritePassportText(*p.st);
    // Conversion to cp1251 comes before padding so that 28 counts characters: "Строка 2" is 8
    // bytes there but 14 in UTF-8. The size check matters because resize would cut a longer
    // caption, whose value must follow directly.
    auto row = [](std::string caption, const std::string& value) {
        caption = rtl::W(caption);
        if (caption.size() < 28) caption.resize(28, ' ');
        return caption + value;
    };
    std::vector<std::string> expect = {
        row("Строка 2", rtl::W("ПИД")),
        row("Строка 3", "2:16"),
        row("Строка 4", rtl::W("Гелий")),
        row("Строка 5", "SE-30 3m"),
        row("Строка 6", "P1: 50g-2m;10g/m;200g-5m"),
        row("Строка 7", " 150"),
        row("Строка 8", "  30"),
        row("Строка 9", "  25"),
        row("Строка 10", "   0"),
        row("Строка 11", "1234"),
        row("Строка 12", "  -5"),
        row("Строка 13", rtl::W("Смесь 1")),
        row("Строка 14", "20.00"),
        row("Коэффициент канала, очень длинная подпись", "  1.50"),
        row("Строка 17", rtl::W("проба")),
        row("Частота АЦП", " 6.250"),
        row("Отмечено пиков", "   7"),
    };
    EXPECT_CP1251_EQ(CrLf(expect), ReadBytes(p.dir / "pasp.txt"));

    // The grid shows the range with its width, and filling it sets the duration.
    p.st->chrom.DurationSec = 0;
    // The grid pads the exponent to four characters, while the text file above has "2:16".
    EXPECT_EQ(FillPassportValues(*p.st)[1], "   2:16");
    EXPECT_EQ(p.st->chrom.DurationSec, 1200);
}

TEST(PassportText, UnsetIndicesShowNothingAndMissingCaptionsAreReported) {
    Passport p;
    p.st->chrom.DetectorIndex = 0;
    // The list has a single line, so index 9 points past its end and must read as empty, like the
    // unset index 0.
    p.st->chrom.SmIndex = 9;
    PassportTexts v = PassportValues(*p.st);
    EXPECT_EQ(v[0], "");
    EXPECT_EQ(v[11], "");
    fs::remove(p.dir / "regn.txt");
    EXPECT_THROW(WritePassportText(*p.st), rtl::InOutError);
}

TEST(SamplePassport, SaveThenApplyKeepsEveryField) {
    Passport p;
    SaveSamplePassport(*p.st);
    // The range takes one line as exponent:attenuation. RegimeTexts[0] is not among the twelve
    // lines, since it repeats the temperature program index.
    EXPECT_EQ(ReadBytes(p.dir / "paspo.txt"), CrLf({"2", "2:16", "1", "3", "2", " 150", "  30",
                                                    "  25", "   0", "1234", "  -5", "1"}));

    auto before = std::make_unique<Chromatogram>(p.st->chrom);
    // Clearing the chromatogram first means that a field the file fails to restore shows up as a
    // difference from the copy.
    p.st->chrom = Chromatogram{};
    ApplySamplePassport(*p.st);
    const Chromatogram& c = p.st->chrom;
    EXPECT_EQ(c.DetectorIndex, before->DetectorIndex);
    EXPECT_EQ(c.RangeExponent, before->RangeExponent);
    EXPECT_EQ(c.Attenuation, before->Attenuation);
    EXPECT_EQ(c.GasIndex, before->GasIndex);
    EXPECT_EQ(c.ColumnIndex, before->ColumnIndex);
    EXPECT_EQ(c.TempProgramIndex, before->TempProgramIndex);
    EXPECT_EQ(c.SmIndex, before->SmIndex);
    // Stops at 6 because RegimeTexts[7], the frequency, is not part of the sample passport.
    for (int k = 0; k <= 6; ++k) EXPECT_EQ(c.RegimeTexts[k], before->RegimeTexts[k]) << k;
    EXPECT_TRUE(p.st->view.PassportChanged);
}

TEST(SamplePassport, ApplyReadsNumbersRightAlignedAndSurvivesGarbage) {
    Passport p;
    WriteBytes(p.dir / "paspo.txt",
               CrLf({"3", "1:4", "2", "1", "7", "5", "x", "", "12345", "-1", "8"}));
    ApplySamplePassport(*p.st);
    const Chromatogram& c = p.st->chrom;
    EXPECT_EQ(c.DetectorIndex, 3);
    EXPECT_EQ(c.RangeExponent, 1);
    EXPECT_EQ(c.Attenuation, 4);
    EXPECT_EQ(c.TempProgramIndex, 7);
    // The first text is rebuilt from the program index 7. Unreadable and empty lines become 0, and
    // "12345" is cut to its first four characters.
    const char* expect[] = {"   7", "   5", "   0", "   0", "1234", "  -1", "   8"};
    for (int k = 0; k <= 6; ++k) EXPECT_EQ(c.RegimeTexts[k], expect[k]) << k;
    // The fixture had set 1, so a missing line resets the field rather than leaving the old value.
    EXPECT_EQ(c.SmIndex, 0);  // the twelfth line is missing

    WriteBytes(p.dir / "paspo.txt", CrLf({"1", "no colon"}));
    ApplySamplePassport(*p.st);
    EXPECT_EQ(p.st->chrom.RangeExponent, 0);
    EXPECT_EQ(p.st->chrom.Attenuation, 1);  // no attenuation reads as 1, as on loading

    // The range line's numbers stay within what the scale and the file words can carry.
    struct Case {
        const char* line;
        // Out-of-range numbers are limited, not wrapped: exponent 300 gives 255, where keeping the
        // low byte would give 44, and attenuation 65536 gives 32767, where a 16-bit cast would
        // give 0. A zero or unreadable attenuation becomes 1, but a negative one such as -3 is
        // kept.
        int exponent, attenuation;
    } cases[] = {{"2:0", 2, 1},     {"2:", 2, 1},          {"-1:8", 0, 8},
                 {"300:8", 255, 8}, {"1:65536", 1, 32767}, {"1:-70000", 1, -32768},
                 {"x:y", 0, 1},     {"255:-3", 255, -3}};
    for (const Case& k : cases) {
        WriteBytes(p.dir / "paspo.txt", CrLf({"1", k.line}));
        ApplySamplePassport(*p.st);
        EXPECT_EQ(p.st->chrom.RangeExponent, k.exponent) << k.line;
        EXPECT_EQ(p.st->chrom.Attenuation, k.attenuation) << k.line;
    }
    fs::remove(p.dir / "paspo.txt");
    // Short or garbled content is tolerated, but an absent file is reported.
    EXPECT_THROW(ApplySamplePassport(*p.st), rtl::InOutError);
}

}  // namespace
}  // namespace vd::proc
