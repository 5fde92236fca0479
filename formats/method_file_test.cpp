/*
 * Takes a fully filled record through the writers to lines, through a temporary file on disk, and
 * through the readers into a fresh record, then compares the two. Between writing and reading, the
 * tests alter chosen lines to show what the readers ignore, cut short or replace.
 */
#include "formats/method_file.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::formats {
namespace {

using test::TempDir;
using test::WriteBytes;

// Ends the last line with CR LF too, so the file holds exactly as many terminated lines as the
// vector has entries.
std::string CrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Each field differs from its default, so one that is not read back fails the comparison instead
// of matching by chance. The negative numbers, the fractions and the Cyrillic name also exercise
// the sign, the exponent form and the text encoding.
TreatDat Sample() {
    TreatDat t;
    ProcessingMethod& m = t.Method;
    m.FilterTimeMs = -250;
    m.RtTolerancePct = 3.5;
    m.MarkingMode = 3;
    m.MinPeakMv = 0.0125;
    m.IdentCriterion = 1;
    m.RefPeakNo = 4;
    m.QuantMethod = 1;
    m.StdAmount = -2.5;
    m.RefSubstance = rtl::W("Толуол");
    m.StdPeakNo = 2;
    m.AreaMethod = 1;
    m.StdDivisor = 123456.789;
    m.MethodName = "dlinnoe";
    t.DataDir = "/data/sec";
    t.Carried = -17;
    t.ChromName = "H12A.HRM";
    t.ShowTemperature = true;
    return t;
}

// Leaves out MethodName, which a ".trp" does not hold; callers check it themselves. Reals are
// compared exactly, so the written digits must restore the same double.
void ExpectSameMethod(const ProcessingMethod& a, const ProcessingMethod& b) {
    EXPECT_EQ(a.FilterTimeMs, b.FilterTimeMs);
    EXPECT_EQ(a.RtTolerancePct, b.RtTolerancePct);
    EXPECT_EQ(a.MarkingMode, b.MarkingMode);
    EXPECT_EQ(a.MinPeakMv, b.MinPeakMv);
    EXPECT_EQ(a.IdentCriterion, b.IdentCriterion);
    EXPECT_EQ(a.RefPeakNo, b.RefPeakNo);
    EXPECT_EQ(a.QuantMethod, b.QuantMethod);
    EXPECT_EQ(a.StdAmount, b.StdAmount);
    EXPECT_EQ(a.RefSubstance.str(), b.RefSubstance.str());
    EXPECT_EQ(a.StdPeakNo, b.StdPeakNo);
    EXPECT_EQ(a.AreaMethod, b.AreaMethod);
    EXPECT_EQ(a.StdDivisor, b.StdDivisor);
}

// The one field list of each file reads back what it writes; the repeated lines are written
// from the field before them and ignored on reading.
TEST(MethodFiles, EachFileReadsBackWhatItWrites) {
    TempDir dir;
    const TreatDat t = Sample();

    std::vector<std::string> lines = TreatDatLines(t);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[1], "-250");
    EXPECT_EQ(lines[15], "1");
    // These two lines now contradict the fields they repeat. If the reader took 999 from the
    // second line, FilterTimeMs would no longer come back as -250.
    lines[1] = "999";
    lines[15] = "0";
    WriteBytes(dir / "treat.dat", CrLf(lines));
    TreatDat back;
    ReadTreatDat(back, dir / "treat.dat");
    ExpectSameMethod(back.Method, t.Method);
    EXPECT_EQ(back.Method.MethodName, "dlinnoe");
    EXPECT_EQ(back.DataDir.str(), t.DataDir.str());
    EXPECT_EQ(back.Carried, -17);
    EXPECT_EQ(back.ChromName, "H12A.HRM");
    EXPECT_TRUE(back.ShowTemperature);

    lines = MethodFileLines(t.Method);
    ASSERT_EQ(lines.size(), 13u);
    WriteBytes(dir / "m.trp", CrLf(lines));
    ProcessingMethod m;
    // Set beforehand to show that reading a ".trp" leaves the name alone; "dlinnoe" from the
    // sample must not appear here.
    m.MethodName = "kept";
    ReadMethodFile(m, dir / "m.trp");
    ExpectSameMethod(m, t.Method);
    EXPECT_EQ(m.MethodName, "kept");
}

// Long lines are cut to each field's capacity (the data folder to 128), short files give
// zeroes, and peak numbers 0 become 1.
TEST(MethodFiles, CapacitiesShortFilesAndFirstPeaks) {
    TempDir dir;
    TreatDat t = Sample();
    // 200 characters fit the field's 255, so the whole path is written and the cut to 128 happens
    // on reading.
    t.DataDir = std::string(200, 'd');
    t.Method.RefPeakNo = 0;
    t.Method.StdPeakNo = 0;
    std::vector<std::string> lines = TreatDatLines(t);
    // Replaced in the text because the field itself holds only 12 characters and could not supply
    // an overlong line.
    lines[13] = "a-method-name-too-long";
    WriteBytes(dir / "treat.dat", CrLf(lines));
    TreatDat back;
    ReadTreatDat(back, dir / "treat.dat");
    EXPECT_EQ(back.DataDir.str(), std::string(128, 'd'));
    EXPECT_EQ(back.Method.MethodName, "a-method-nam");
    EXPECT_EQ(back.Method.RefPeakNo, 1);
    EXPECT_EQ(back.Method.StdPeakNo, 1);

    WriteBytes(dir / "short.trp", "120\r\n");
    // Starts from a filled record, so the zero and the empty name below prove that absent lines
    // overwrite old values. Only the first line, 120, is present.
    ProcessingMethod m = t.Method;
    ReadMethodFile(m, dir / "short.trp");
    EXPECT_EQ(m.FilterTimeMs, 120);
    EXPECT_EQ(m.StdDivisor, 0);
    EXPECT_EQ(m.RefSubstance, "");
    EXPECT_THROW(ReadMethodFile(m, dir / "missing.trp"), rtl::InOutError);
}

}  // namespace
}  // namespace vd::formats
