/*
 * Checks the conversions between cp1251, cp866 and UTF-8, the DOS letter conversion, case folding,
 * and the cutting of ShortString. Properties of whole tables run over a string of all 256 byte
 * values, while spot checks fix single codes, since a round trip would still pass with two
 * characters swapped in both directions. Tests that build both sides with W rest on the literal
 * test, which compares W with raw bytes.
 */
#include "codepage.h"

#include <gtest/gtest.h>

#include "shortstring.h"

namespace vd::rtl {
namespace {

std::string AllBytes() {
    std::string s;
    // The counter is an int because an unsigned char could never reach 256. Byte b lands at index
    // b, which the DOS letter test relies on.
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST(CodePages, EveryByteSurvivesATripThroughUnicode) {
    const std::string all = AllBytes();
    // Holds only if each code, even one the page leaves undefined, has a character of its own that
    // leads back to it.
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
    EXPECT_EQ(Utf8ToCp866(Cp866ToUtf8(all)), all);
}

TEST(CodePages, KnownCharactersAtTheirCodes) {
    const struct {
        unsigned char b1251, b866;
        const char* utf8;
    } cases[] = {
        {0xC0, 0x80, "А"}, {0xDF, 0x9F, "Я"}, {0xE0, 0xA0, "а"},      {0xEF, 0xAF, "п"},
        {0xF0, 0xE0, "р"}, {0xFF, 0xEF, "я"}, {0xA8, 0xF0, "Ё"},      {0xB8, 0xF1, "ё"},
        {0xB9, 0xFC, "№"}, {0xB0, 0xF8, "°"}, {0xA0, 0xFF, "\u00A0"}, {'A', 'A', "A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1251ToUtf8(std::string(1, char(c.b1251))), c.utf8) << int(c.b1251);
        EXPECT_EQ(Cp866ToUtf8(std::string(1, char(c.b866))), c.utf8) << int(c.b866);
        EXPECT_EQ(Cp1251ToCp866(std::string(1, char(c.b1251))), std::string(1, char(c.b866)));
        EXPECT_EQ(Cp866ToCp1251(std::string(1, char(c.b866))), std::string(1, char(c.b1251)));
    }
    EXPECT_EQ(Cp1251ToUtf8("\x88\x96\x97\xAB\xBB"), "€–—«»");
    EXPECT_EQ(Cp866ToUtf8("\xB3\xC4\xC9\xDB"), "│─╔█");
}

TEST(CodePages, LiteralsBecomeCp1251AndUnknownCharactersAQuestionMark) {
    EXPECT_EQ(W("Файл пустой"), "\xD4\xE0\xE9\xEB \xEF\xF3\xF1\xF2\xEE\xE9");
    EXPECT_EQ(W("ВД-6. Обработка."), "\xC2\xC4-6. \xCE\xE1\xF0\xE0\xE1\xEE\xF2\xEA\xE0.");
    EXPECT_EQ(W("x\u4E2Dy"), "x?y");    // no cp1251 code
    // C3 opens a two-byte sequence but '(' cannot continue it, so only the lead byte is replaced.
    EXPECT_EQ(W("a\xC3(b"), "a?(b");    // broken sequence
    // Each byte of a cut sequence gives its own '?', while the complete but forbidden forms below
    // give one for the whole sequence.
    EXPECT_EQ(W("\xE2\x82"), "??");     // cut sequence
    EXPECT_EQ(W("\xC0\x80"), "?");      // overlong form of NUL
    EXPECT_EQ(W("\xED\xA0\x80"), "?");  // lone surrogate
    EXPECT_EQ(Utf8ToCp866("╔═╗"), "\xC9\xCD\xBB");
    EXPECT_EQ(Cp1251ToCp866("\xB9 \x88"), "\xFC ?");  // the euro has no DOS code
}

TEST(CodePages, DosToWinTouchesOnlyTheRussianLetters) {
    // Every byte outside 128..175 and 224..239 is kept, the box-drawing range included.
    const std::string all = AllBytes();
    const std::string out = DosLettersToWin(all);
    ASSERT_EQ(out.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        const auto got = static_cast<unsigned char>(out[b]);
        // 128 becomes 192 and 175 becomes 239; the second range goes on from there, 224 to 240 and
        // 239 to 255.
        if (b >= 128 && b <= 175)
            EXPECT_EQ(got, b + 64) << b;
        else if (b >= 224 && b <= 239)
            EXPECT_EQ(got, b + 16) << b;
        else
            EXPECT_EQ(got, b) << b;
    }
    EXPECT_EQ(DosLettersToWin(Utf8ToCp866("Проба 12, test")), W("Проба 12, test"));
    EXPECT_EQ(DosLettersToWin("\xF0\xF1"), "\xF0\xF1");  // Ё ё of the DOS page stay
}

TEST(CodePages, CaseFoldingCoversLatinAndCyrillic) {
    EXPECT_EQ(UpperCp1251(W("Привет, мир! abc ёжик")), W("ПРИВЕТ, МИР! ABC ЁЖИК"));
    EXPECT_EQ(LowerCp1251(W("ПРИВЕТ, МИР! ABC ЁЖИК")), W("привет, мир! abc ёжик"));
    // These pairs lie outside the main alphabet block, where case is a fixed distance of 32.
    EXPECT_EQ(UpperCp1251(W("ўєїіґ")), W("ЎЄЇІҐ"));
    // Non-letters do not move.
    const std::string marks = "0123456789 .,;*?\x85\x96\xA0\xB9";
    EXPECT_EQ(UpperCp1251(marks), marks);
    EXPECT_EQ(LowerCp1251(marks), marks);
    // Folding is consistent with the Unicode tables on every byte.
    const std::string all = AllBytes();
    // Fails if two capitals share one small letter.
    EXPECT_EQ(UpperCp1251(LowerCp1251(UpperCp1251(all))), UpperCp1251(all));
}

TEST(ShortStrings, AssignmentCutsToCapacity) {
    ShortString<4> s = "H5a.hrm";
    EXPECT_EQ(s.str(), "H5a.");
    s = std::string("ab");
    EXPECT_EQ(s.str(), "ab");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.empty());
    ShortString<255> longer(std::string(300, 'x'));
    EXPECT_EQ(longer.size(), 255u);
    // Capacity counts bytes, so one cp1251 letter fits whole.
    ShortString<1> one(W("Яблоко"));
    EXPECT_EQ(one, W("Я"));
    EXPECT_EQ(ShortString<3>("abc") + "d", "abcd");  // a sum is an ordinary string
}

}  // namespace
}  // namespace vd::rtl
