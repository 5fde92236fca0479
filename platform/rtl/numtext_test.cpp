/*
 * Pins number text to exact characters and rounding to exact integers, mostly by running tables of
 * inputs through the functions and naming the failing input. Writing is checked first, then
 * clamping and rounding, then reading, and a round trip joins the writing and reading sides. Two
 * different tie rules are in force: text rounds halves away from zero, Round takes them to the
 * even neighbour. The tests are independent of each other, except that the locale test changes
 * process-wide settings and has to put them back.
 */
#include "numtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "tests/support/testsupport.h"

namespace vd::rtl {
namespace {

// One row for the w:d writers: value, field width, decimals and expected text. A width of 0 asks
// for no padding.
struct RealCase {
    double v;
    int w, d;
    const char* text;
};

TEST(NumberText, FixedNotationRoundsTheStoredValueHalfAwayFromZero) {
    const RealCase cases[] = {
        {3.14159, 8, 3, "   3.142"},
        {0.125, 0, 2, "0.13"},  // exact tie: away from zero
        {-0.125, 6, 2, " -0.13"},
        {0.375, 6, 2, "  0.38"},
        {2.675, 0, 2, "2.67"},  // stored as 2.67499999...
        {1.005, 0, 2, "1.00"},  // stored as 1.00499999...
        {0.045, 0, 2, "0.04"},
        {-0.005, 0, 2, "-0.01"},
        {2.5, 3, 0, "  3"},
        {-2.5, 3, 0, " -3"},
        {1234.5, 4, 0, "1235"},
        {0.0, 5, 1, "  0.0"},
        {-0.0, 5, 1, "  0.0"},
        {-0.0004, 6, 2, "  0.00"},  // prints as zero: no minus
        {5e-324, 0, 3, "0.000"},
        {99999.9994, 9, 3, "99999.999"},
        {99999.9995, 9, 3, "100000.000"},  // stored just above the tie; field grows
        {123456.789, 5, 1, "123456.8"},
        {9.9999, 6, 2, " 10.00"},
        {1e20, 0, 1, "100000000000000000000.0"},
        {-1e20, 25, 0, "   -100000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(c.v, c.w, c.d), c.text) << c.v << ":" << c.w << ":" << c.d;
}

// Padding only ever adds blanks, so a number wider than its field is written whole. The smallest
// int64_t is in the table because it has no positive counterpart: code that negated first and then
// printed would overflow.
TEST(NumberText, IntegersRightAlignedAndFieldGrows) {
    const struct {
        int64_t v;
        int w;
        const char* text;
    } cases[] = {
        {5, 3, "  5"},         {-5, 3, " -5"},
        {12345, 3, "12345"},   {0, 0, "0"},
        {-32768, 6, "-32768"}, {std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(Str(c.v, c.w), c.text) << c.v;
}

// The width sets the precision: w - 9 digits after the point, at least one. 9.96 at width 10 keeps
// two digits, 99, and rounds up to 100; that is cut back to 10 and the exponent goes from 0 to 1.
// The sign comes from v < 0, so negative zero gets a blank. For 5e-324 the leading zeros of the
// expansion are skipped and counted into the exponent.
TEST(NumberText, ExponentFormOfEveryWidth) {
    const struct {
        double v;
        int w;
        const char* text;
    } cases[] = {
        {123456, 10, " 1.2E+0005"},
        {123456, 23, " 1.23456000000000E+0005"},
        {0, 23, " 0.00000000000000E+0000"},
        {-0.0, 10, " 0.0E+0000"},
        {9.96, 10, " 1.0E+0001"},  // carry to 10.0 bumps the exponent
        {9.95, 10, " 9.9E+0000"},  // stored below the tie
        {1.25, 10, " 1.3E+0000"},  // exact tie: away from zero
        {-1.35, 10, "-1.4E+0000"},
        {-0.000123456, 10, "-1.2E-0004"},
        {1.0 / 3, 23, " 3.33333333333333E-0001"},
        {0.1, 23, " 1.00000000000000E-0001"},
        {1e300, 23, " 1.00000000000000E+0300"},
        {5e-324, 23, " 4.94065645841247E-0324"},
        {1.7976931348623157e308, 10, " 1.8E+0308"},
        {6.404832, 17, " 6.40483200E+0000"},
        {123456, 4, " 1.2E+0005"},  // below 10 still one digit after the point
    };
    for (const auto& c : cases) EXPECT_EQ(ExpStr(c.v, c.w), c.text) << c.v << " w=" << c.w;
}

// The exponent form is always 10 characters, whatever width the caller gave, so the row for 100000
// overflows its 9-character field by one.
TEST(NumberText, TableFieldsSwitchToExponentFromOneHundredThousand) {
    const RealCase cases[] = {
        {99999.9995, 9, 3, "100000.000"},  // the value, not its text, decides
        {99999.999, 9, 3, "99999.999"},
        {100000, 9, 3, " 1.0E+0005"},
        {123456, 8, 2, " 1.2E+0005"},
        {-123456, 9, 3, "-123456.000"},  // negative values always w:d
        {-1e9, 5, 0, "-1000000000"},
        {12.5, 9, 3, "   12.500"},
    };
    for (const auto& c : cases) EXPECT_EQ(StrOrExp(c.v, c.w, c.d), c.text) << c.v;
}

// The words of the files from wider values: the range's ends outside it; a real truncates.
TEST(NumberText, ClampsToTheWordsRange) {
    // The casts pick the overload: a plain int converts equally well to int64_t and to double, and
    // the call would be ambiguous.
    EXPECT_EQ(Clamp16(int64_t(40000)), 32767);
    EXPECT_EQ(Clamp16(int64_t(-40000)), -32768);
    EXPECT_EQ(Clamp16(int64_t(-1234)), -1234);
    EXPECT_EQ(Clamp16(1e9), 32767);
    // Already below -32768, so the end of the range is returned before any truncation; 32766.99
    // lies inside and loses its fraction.
    EXPECT_EQ(Clamp16(-32768.9), -32768);
    EXPECT_EQ(Clamp16(-2.9), -2);
    EXPECT_EQ(Clamp16(32766.99), 32766);
    EXPECT_EQ(ClampU16(int64_t(-1)), 0);
    EXPECT_EQ(ClampU16(int64_t(70000)), 65535);
    EXPECT_EQ(ClampU16(int64_t(40000)), 40000);
}

// Round takes the floor and steps up when the rest is above a half, or exactly a half over an odd
// floor. So 1.5 has floor 1 and gives 2, 2.5 has floor 2 and stays, and -1.5 has floor -2 and
// stays. NaN gives 0, and values beyond int64_t stop at its ends instead of reaching an undefined
// cast.
TEST(NumberText, RoundTiesToEvenTruncTowardZero) {
    const struct {
        double x;
        int64_t round, trunc;
    } cases[] = {
        {0.5, 0, 0},
        {1.5, 2, 1},
        {2.5, 2, 2},
        {-0.5, 0, 0},
        {-1.5, -2, -1},
        {-2.5, -2, -2},
        {2.4999999, 2, 2},
        {2.5000001, 3, 2},
        {-2.7, -3, -2},
        {0.0, 0, 0},
        {4503599627370497.0, 4503599627370497, 4503599627370497},
        {std::nan(""), 0, 0},
        {1e30, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()},
        {-1e30, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Round(c.x), c.round) << c.x;
        EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
    }
}

// The inline forms sit in inner loops in place of the calls: any value where they part from
// Round and Trunc would change stored results.
TEST(NumberText, InlineRoundAndTruncAgreeWithTheCalls) {
    // Hand-picked edges: 0.49999999999999994 is the double just below a half, which adding 0.5 and
    // truncating would wrongly take to 1; 4503599627370496 is 2^52, where RoundInline hands over
    // to Round; 9.2233720368547758e18 is 2^63, the first value too large for int64_t.
    std::vector<double> xs = {0.0,
                              -0.0,
                              0.5,
                              -0.5,
                              1.5,
                              -1.5,
                              2.5,
                              -2.5,
                              0.49999999999999994,
                              -0.49999999999999994,
                              4503599627370495.5,
                              -4503599627370495.5,
                              4503599627370496.0,
                              -4503599627370496.0,
                              4503599627370497.0,
                              9007199254740993.0,
                              9.2233720368547758e18,
                              -9.2233720368547758e18,
                              1e30,
                              -1e30,
                              std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::denorm_min(),
                              -32768.5,
                              32767.5};
    // Every whole and half number from -35000 to 35000, a span wider than a 16-bit word, with the
    // nearest double on either side, so each tie is tried exactly, just above and just below.
    for (int k = -70000; k <= 70000; ++k) {
        xs.push_back(k / 2.0);
        xs.push_back(std::nextafter(k / 2.0, 1e300));
        xs.push_back(std::nextafter(k / 2.0, -1e300));
        xs.push_back(k * 0.1);  // slopes times point numbers, as the baseline loops give them
    }
    for (double x : xs) {
        EXPECT_EQ(RoundInline(x), Round(x)) << x;
        EXPECT_EQ(TruncInline(x), Trunc(x)) << x;
    }
}

// Text with a point or an exponent reaches TryValInt by way of the real value, which must be
// whole: 5. is accepted, .5 is not. 1e-400 reads as the real 0, but its mantissa has a nonzero
// digit, so the integer reader refuses it rather than report a false 0.
TEST(NumberText, ReadingAcceptsEveryNotationWithBlanks) {
    const struct {
        const char* text;
        double real;
        std::optional<int64_t> integer;
    } cases[] = {
        {"42", 42, 42},
        {"  -3\r", -3, -3},
        {"\t+2 ", 2, 2},
        {"1e3", 1000, 1000},
        {"1.5E+0005", 150000, 150000},
        {" 1.23456000000000E+0005\r\n", 123456, 123456},
        {".5", 0.5, std::nullopt},
        {"5.", 5, 5},
        {"-0.25e-2", -0.0025, std::nullopt},
        {"1e-400", 0, std::nullopt},  // too small for a real: zero, not an integer
        {"0000012", 12, 12},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(TryValReal(c.text).has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*TryValReal(c.text), c.real) << c.text;
        EXPECT_DOUBLE_EQ(ValReal(c.text), c.real) << c.text;
        EXPECT_EQ(TryValInt(c.text), c.integer) << c.text;
    }
}

// The grammar check turns nearly all of these away before conversion, including nan and inf, which
// from_chars alone would accept. 1e400 is well formed and fails later, as too large; unlike 1e-400
// it must not turn into zero through TryValReal.
TEST(NumberText, GarbageReadsAsZeroAndTryReportsIt) {
    const char* bad[] = {"",    "   ", "3,5",   "1.5E+0005x", "abc",   "-",       "+",
                         ".",   "e5",  "1e",    "1e+",        "--1",   "1 2",     "0x10",
                         "nan", "inf", "1e400", "\x1a",       "1.2.3", "\xc0\xc1"};
    for (const char* t : bad) {
        EXPECT_FALSE(TryValReal(t).has_value()) << t;
        EXPECT_FALSE(TryValInt(t).has_value()) << t;
        EXPECT_EQ(ValReal(t), 0.0) << t;
        EXPECT_EQ(ValInt(t), 0) << t;
    }
    // Twenty digits are good grammar but exceed the largest int64_t, which has nineteen. With no
    // point or exponent the text is converted as an integer, so the overflow is reported there.
    EXPECT_FALSE(TryValInt("99999999999999999999").has_value());  // out of range
    EXPECT_EQ(ValInt("99999999999999999999"), 0);
}

TEST(NumberText, WrittenRealsReadBackToTheirDigits) {
    for (double v : {0.1, -2.718281828459045, 6.02214076e23, 1e-300, 31.25}) {
        // Width 23 carries 15 significant digits, too few to restore every double bit for bit. The
        // rounding error stays within 5e-15 of the value, under the tolerance of 1e-14, and a
        // double holds 15 digits well enough that writing it again gives the same text.
        const double back = ValReal(ExpStr(v, 23));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
        EXPECT_EQ(ExpStr(back, 23), ExpStr(v, 23)) << v;
    }
}

// The window program runs under the user's locale (a comma as the decimal point in many of
// them); the files must not follow it.
TEST(NumberText, TextDoesNotFollowTheLocale) {
    test::TempDir t;
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 '" + (t / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build a comma locale";
    ::setenv("LOCPATH", t.path().c_str(), 1);
    // LOCPATH has to be set before this call, as it tells the C library to look for the locale in
    // the temporary folder.
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    char probe[16];
    // Proves that the comma is really in force. Without the probe, the checks below would also
    // pass under the default locale and show nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const bool comma = set && std::string(probe) == "1,5";
    EXPECT_TRUE(comma) << "the comma locale did not take effect";
    if (comma) {
        EXPECT_EQ(Str(3.14159, 8, 3), "   3.142");
        EXPECT_EQ(ExpStr(123456, 23), " 1.23456000000000E+0005");
        EXPECT_EQ(StrOrExp(12.5, 9, 3), "   12.500");
        EXPECT_DOUBLE_EQ(ValReal("1.5"), 1.5);
        EXPECT_FALSE(TryValReal("1,5").has_value());
    }
    // The locale belongs to the whole process, so later tests in the same run would inherit the
    // comma.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
}

// Column 6 is the last of abcdef; 7 and 0 lie outside and give an empty view. Both must be caught
// before substr, which throws for a start past the end, and column 0 would wrap round to a huge
// index.
TEST(Copy, ColumnsCountFromOneAndNeverRunPastTheLine) {
    struct Case {
        std::size_t from1, len;
        const char* out;
    } cases[] = {{1, 3, "abc"},
                 {4, 10, "def"},
                 {6, 1, "f"},
                 {7, 1, ""},
                 {0, 2, ""},
                 {2, 0, ""},
                 {3, std::string_view::npos, "cdef"}};
    for (const Case& c : cases) EXPECT_EQ(Copy("abcdef", c.from1, c.len), c.out) << c.from1;
    EXPECT_EQ(Copy("", 1), "");
}

// The set of blanks is the caller's alone: a newline stays when only the space is named, and \x1A
// goes when it is listed. Text made up entirely of blanks gives an empty view.
TEST(TrimOf, StripsOnlyTheNamedBlanksAtTheEnds) {
    struct Case {
        std::string_view in, blanks, out;
    } cases[] = {{" \t a b \r\n", " \t\r\n", "a b"},
                 {"\x1A x\x1A\r", " \r\x1A", "x"},
                 {"\nx\n", " ", "\nx\n"},
                 {" \t ", " \t", ""},
                 {"", " ", ""},
                 {"y", " ", "y"}};
    for (const Case& c : cases) EXPECT_EQ(TrimOf(c.in, c.blanks), c.out) << c.in;
}

}  // namespace
}  // namespace vd::rtl
