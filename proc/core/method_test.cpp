/*
 * Checks the text layout of both parameter files, their round trip through the state, and how a
 * method is found, loaded and saved by name. Sample and SampleTrp are one method as values and as
 * expected lines, so a change to either needs the matching change in the other. Tests that load or
 * save by name run in a Work folder, which supplies the state and the "space" folder that the
 * paths lead to.
 */
#include "proc/core/method.h"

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

// Chosen to exercise the number format: 0.0125 needs a negative exponent, -2.5 puts a minus where
// positive reals have a blank, and 123456.789 has digits on both sides of the point. MethodName
// stays unset because the method file doesn't hold it.
ProcessingMethod Sample() {
    ProcessingMethod m;
    m.FilterTimeMs = 250;
    m.RtTolerancePct = 3.5;
    m.MarkingMode = MarkCombine;
    m.MinPeakMv = 0.0125;
    m.IdentCriterion = 1;
    m.RefPeakNo = 4;
    m.QuantMethod = 1;
    m.StdAmount = -2.5;
    m.RefSubstance = rtl::W("Толуол");
    m.StdPeakNo = 2;
    m.AreaMethod = 1;
    m.StdDivisor = 123456.789;
    return m;
}

// The filter time fills both of the first two lines. The tenth line, the reference substance, is
// left empty here; the layout test puts in the cp1251 name.
const std::vector<std::string> SampleTrp = {"250",
                                            "250",
                                            " 3.50000000000000E+0000",
                                            "3",
                                            " 1.25000000000000E-0002",
                                            "1",
                                            "4",
                                            "1",
                                            "-2.50000000000000E+0000",
                                            "",
                                            "2",
                                            "1",
                                            " 1.23456789000000E+0005"};

// A state whose working folder is a scratch directory. "space" is created up front because the
// tests write method files straight into it.
struct Work {
    ScratchDir dir;
    std::unique_ptr<ProcState> st = std::make_unique<ProcState>();
    Work() {
        fs::create_directories(dir / "space");
        st->files.WorkDir = dir.path().string();
    }
};

TEST(Method, FileLayoutIsThirteenLinesWithWideExponents) {
    std::vector<std::string> expect = SampleTrp;
    expect[9] = rtl::W("Толуол");
    EXPECT_EQ(MethodFileLines(Sample()), expect);
}

TEST(Method, TreatDatCarriesTheExtraValuesInItsOwnOrder) {
    auto st = std::make_unique<ProcState>();
    st->method = Sample();
    st->method.MethodName = "dlinnoe";
    st->files.DataDir = "/data/sec";
    st->files.ChromFileName = "H12A.HRM";
    st->TreatCarried = -17;
    st->view.ShowTemperature = true;
    std::vector<std::string> lines = TreatDatLines(*st);
    ASSERT_EQ(lines.size(), 19u);
    std::vector<std::string> expect = {"250",
                                       "250",
                                       " 3.50000000000000E+0000",
                                       "3",
                                       " 1.25000000000000E-0002",
                                       "1",
                                       "4",
                                       "1",
                                       "-2.50000000000000E+0000",
                                       rtl::W("Толуол"),
                                       "/data/sec",
                                       "2",
                                       "-17",
                                       "dlinnoe",
                                       "1",
                                       "1",
                                       " 1.23456789000000E+0005",
                                       "H12A.HRM",
                                       "1"};
    EXPECT_EQ(lines, expect);

    ScratchDir dir;
    WriteTreatDat(*st, dir / "treat.dat");
    EXPECT_EQ(ReadBytes(dir / "treat.dat"), CrLf(expect));
    auto back = std::make_unique<ProcState>();
    ReadTreatDat(*back, dir / "treat.dat");
    // The name read goes aside: the chromatogram to open comes from "files.dat".
    EXPECT_EQ(back->TreatChromName, "H12A.HRM");
    EXPECT_EQ(back->files.ChromFileName, "");
    // Writing takes the name from ChromFileName, not from TreatChromName, so the lines match again
    // only after this copy.
    back->files.ChromFileName = back->TreatChromName;
    EXPECT_EQ(TreatDatLines(*back), expect);
}

TEST(Method, LoadReadsTheNamedFileWithoutCaseAndPeakNumbersZeroBecomeOne) {
    Work w;
    std::vector<std::string> lines = SampleTrp;
    lines[6] = "0";   // RefPeakNo
    lines[10] = "0";  // StdPeakNo
    // File and method name differ in case in both the stem and the extension; the load must find
    // the file and still leave MethodName as typed.
    WriteBytes(w.dir / "space" / "Benz.TRP", CrLf(lines));
    w.st->method.MethodName = "benz";
    LoadMethod(*w.st);
    EXPECT_EQ(w.st->method.FilterTimeMs, 250);
    EXPECT_DOUBLE_EQ(w.st->method.StdDivisor, 123456.789);
    EXPECT_EQ(w.st->method.RefPeakNo, 1);
    EXPECT_EQ(w.st->method.StdPeakNo, 1);
    EXPECT_EQ(w.st->method.MethodName, "benz");

    w.st->method.MethodName = "absent";
    EXPECT_THROW(LoadMethod(*w.st), rtl::InOutError);

    // A Russian name: cp1251 in the records, UTF-8 on the host.
    lines[0] = lines[1] = "300";
    WriteBytes(w.dir / "space" / "Нефть.TRP", CrLf(lines));
    // The case difference is now in Cyrillic letters, so a comparison folding only ASCII would
    // miss the file.
    w.st->method.MethodName = rtl::W("НЕФТЬ");
    EXPECT_EQ(MethodFilePath(*w.st), w.dir / "space" / "Нефть.TRP");
    LoadMethod(*w.st);
    EXPECT_EQ(w.st->method.FilterTimeMs, 300);
}

TEST(Method, SaveAsksBeforeOverwritingAndCancelLeavesTheFile) {
    Work w;
    w.st->method = Sample();
    w.st->method.MethodName = "m1";
    int asked = 0;
    std::string question;
    // Makes a confirm callback with a fixed reply that also records the call. ok is captured by
    // value because it is a parameter of the outer lambda and is gone once that returns; asked and
    // question outlive the callbacks.
    auto answer = [&](bool ok) {
        return [&, ok](const std::string& text) {
            ++asked;
            question = text;
            return ok;
        };
    };

    EXPECT_TRUE(SaveMethod(*w.st, answer(false)));  // a new file: nothing to ask
    EXPECT_EQ(asked, 0);
    std::string first = ReadBytes(w.dir / "space" / "m1.trp");
    EXPECT_EQ(first, CrLf(MethodFileLines(Sample())));

    // Changed so that a write despite the refusal would show: the file on disk still says 250.
    w.st->method.FilterTimeMs = 999;
    EXPECT_FALSE(SaveMethod(*w.st, answer(false)));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, rtl::W("Методикa m1 уже есть. Переписать?"));
    EXPECT_EQ(w.st->method.MethodName, "?");
    EXPECT_EQ(ReadBytes(w.dir / "space" / "m1.trp"), first);

    w.st->method.MethodName = "M1";  // the same file, spelled otherwise
    EXPECT_TRUE(SaveMethod(*w.st, answer(true)));
    EXPECT_EQ(asked, 2);
    // A fresh state, so the 999 can only have come from the file.
    auto back = std::make_unique<ProcState>();
    ReadMethodFile(back->method, w.dir / "space" / "m1.trp");
    EXPECT_EQ(back->method.FilterTimeMs, 999);
    EXPECT_FALSE(fs::exists(w.dir / "space" / "M1.trp"));
}

TEST(Method, GarbageLinesGiveZeroesNotACrash) {
    Work w;
    const char raw[] = "\xff\xfe\0garbage\r\nx\r\n1e999\r\n-\r\n";
    // The explicit length keeps the zero byte inside the text, where a plain C string would end,
    // and drops only the closing one. The 5000 letters form a fifth line with no line end.
    std::string junk = std::string(raw, sizeof raw - 1) + std::string(5000, 'x');
    WriteBytes(w.dir / "space" / "j.trp", junk);
    w.st->method.MethodName = "j";
    LoadMethod(*w.st);
    EXPECT_EQ(w.st->method.FilterTimeMs, 0);
    // The fourth line is a lone "-", which is no number and reads as 0.
    EXPECT_EQ(w.st->method.MarkingMode, 0);
    // The junk has five lines, so the tenth, which would hold the substance, is absent and the
    // name comes out empty.
    EXPECT_EQ(w.st->method.RefSubstance.size(), 0u);
    EXPECT_EQ(w.st->method.RefPeakNo, 1);
}

}  // namespace
}  // namespace vd::proc
