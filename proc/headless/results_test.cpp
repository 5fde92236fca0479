// The JSON and CSV texts of the results: what other programs' readers need of them.
#include "proc/headless/results.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/rtl/codepage.h"

namespace vd::proc {
namespace {

// Each input is paired with its exact JSON text. The third one's length of 10 takes in the
// literal's terminating NUL after nine characters, so a zero byte inside a text must come out as
// an escape and not end the string.
TEST(ResultTexts, StringsAreEscapedAndNumbersReadBack) {
    struct Case {
        std::string in;  // cp1251
        std::string json;
    };
    const std::vector<Case> strings = {
        {rtl::W("бензол"), "\"бензол\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("tab\there\x01", 10), "\"tab\\u0009here\\u0001\\u0000\""},
        {"", "\"\""},
    };
    for (const Case& c : strings) EXPECT_EQ(JsonString(c.in), c.json) << c.json;
    // a host name that is no UTF-8 still makes a valid document
    EXPECT_EQ(JsonStringUtf8("x\xff\xc3(y\xe2\x82"),
              "\"x\xEF\xBF\xBD\xEF\xBF\xBD(y\xEF\xBF\xBD\xEF\xBF\xBD\"");
    // A rejected sequence costs one U+FFFD per byte: ED A0 80 would decode to U+D800, which UTF-8
    // does not allow, and gives three. In the text above, the cut-off E2 82 gives two, while C3
    // gives one and the "(" after it is kept.
    EXPECT_EQ(JsonStringUtf8("\xed\xa0\x80"),
              "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");  // a surrogate

    EXPECT_EQ(NumberText(0.1), "0.1");
    EXPECT_EQ(NumberText(3), "3");
    EXPECT_EQ(NumberText(-2.5e-7), "-2.5e-07");
    // Sixteen digits are the fewest that read back as this same double.
    EXPECT_EQ(NumberText(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN()), "null");
}

TEST(ResultTexts, RunsAsJsonAndCsv) {
    RunResults run;
    // The comma in the name does no harm in JSON but makes CsvRows quote the cell.
    run.File = "data/a,b.hrm";
    run.Conditions = {{"note", rtl::W("проба \"1\"")}};
    run.Method = {{"name", std::string("uvs")}};
    run.Peaks = {{{"n", 1.0},
                  {"t", 2.5},
                  {"t_rel", {}},
                  {"h", 1e6},
                  {"b", 10.0},
                  {"k_asym", {}},
                  {"area", 3.0},
                  {"area_pct", 100.0},
                  {"conc", {}},
                  {"name", std::string("?")},
                  {"status", rtl::W("Расчет")}}};
    // The indent of 2 is added to the lines after the first, so the keys stand at 4 and the peak
    // at 6; the opening brace is left to the caller to place.
    EXPECT_EQ(RunJson(run, 2),
              "{\n"
              "    \"file\": \"data/a,b.hrm\",\n"
              "    \"conditions\": {\"note\": \"проба \\\"1\\\"\"},\n"
              "    \"method\": {\"name\": \"uvs\"},\n"
              "    \"peaks\": [\n"
              "      {\"n\": 1, \"t\": 2.5, \"t_rel\": null, \"h\": 1e+06, \"b\": 10, "
              "\"k_asym\": null, \"area\": 3, \"area_pct\": 100, \"conc\": null, \"name\": \"?\", "
              "\"status\": \"Расчет\"}\n"
              "    ]\n"
              "  }");
    // CSV cells go by position, so a value of nothing still takes its empty cell, and the trailing
    // comma is the empty error column.
    EXPECT_EQ(CsvRows(run), "\"data/a,b.hrm\",1,2.5,,1e+06,10,,3,100,,?,Расчет,\n");

    RunResults failed;
    failed.File = "x.hrm";
    failed.Error = "Файл пустой";
    EXPECT_EQ(RunJson(failed), "{\n  \"file\": \"x.hrm\",\n  \"error\": \"Файл пустой\"\n}");
    // The eleven peak cells stay empty, which keeps the error in the last column.
    EXPECT_EQ(CsvRows(failed), "x.hrm,,,,,,,,,,,,Файл пустой\n");
    EXPECT_EQ(RunsJson({}, {{"files", 0.0}}),
              "{\n  \"runs\": [],\n  \"summary\": {\"files\": 0}\n}\n");
}

}  // namespace
}  // namespace vd::proc
