/*
 * Runs SavePassportCopy on real files in a scratch directory and compares the result word by word.
 * Section supplies the source file, a neighbour that fixes the next number and a matching open
 * state; a test alters these where it needs to, makes the copy and checks it against Expected or a
 * single word.
 */
#include "proc/core/passport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/rtl/rtl.h"
#include "proc/core/core_testing.h"
#include "proc/core/hrm_file.h"

namespace vd::proc {
namespace {

using coretest::ReadWords;
using coretest::ScratchDir;
using coretest::WriteBytes;
using coretest::WriteWords;

// Lies 900 hours back, so a copy that kept its own writing time would be noticed.
const fs::file_time_type SourceTime = fs::file_time_type::clock::now() - std::chrono::hours(900);

// A section holding H12A.HRM (8 Hz, 1000 raw samples, two marks) and H40b.hrm, with the
// passport fields of the open H12A.HRM at Tф 250 ms.
struct Section {
    ScratchDir dir;
    std::unique_ptr<ProcState> st = std::make_unique<ProcState>();
    std::vector<int16_t> source;
    PassportTexts values;

    Section() {
        source.assign(20, 0);
        source[0] = 8;
        source[11] = 77;  // copied, whatever it holds
        source[13] = 2;
        // This count and the mark count in word 18 must match the three letters and two marks
        // appended below, or the layout no longer adds up.
        source[14] = 3;
        source[18] = 2;
        for (int i = 0; i < 1000; ++i) source.push_back(static_cast<int16_t>(i - 500));
        for (char ch : std::string("old")) source.push_back(ch);
        // Each mark takes three words, the same 3 * MarkCount that the copy reckons with.
        for (int16_t w : std::initializer_list<int16_t>{10, 20, 'B', 20, 40, 'E'})
            source.push_back(w);
        // Differs from the state's 250, so the copy's last word shows which of the two was taken.
        source.push_back(300);
        WriteWords(dir / "H12A.HRM", source);
        fs::last_write_time(dir / "H12A.HRM", SourceTime);
        // Only the name matters: number 40 makes the copy H41a.hrm.
        WriteBytes(dir / "H40b.hrm", "");

        st->files.DataDir = dir.path().string();
        st->files.ChromFileName = "H12A.HRM";
        st->method.FilterTimeMs = 250;
        st->view.VZoom = 2.5;
        Chromatogram& c = st->chrom;
        c.AdcFrequency = 8;
        c.Decimation = 2;
        // 500 points of decimation 2 stand for the file's 1000 raw samples, 125 s at 8 Hz.
        c.PointCount = 500;  // 2.08 minutes
        c.DetectorIndex = 2;
        c.GasIndex = 3;
        c.ColumnIndex = 4;
        c.TempProgramIndex = 5;
        c.SmIndex = 6;
        // The index is the passport row. Rows 5 to 10 hold different numbers, so a swapped header
        // word shows up.
        values = {"",  "   2:16", "", "", "",     "150",           "30",    "25",  "7",
                  "8", "9",       "", "", "1.50", rtl::W("новая"), "8.000", "   2"};
    }
    // Header words do not follow row order: rows 5, 8, 9 and 10 fill words 5 to 8, while rows 6
    // and 7 fill words 15 and 16. The 405 is 1000 * ln 1.5, and zoom 2.5 is cut to 2.
    std::vector<int16_t> Expected(int samples, int16_t freqWord = 8) const {
        std::vector<int16_t> w = {freqWord, 2,  3, 4, 5, 150, 7,  8, 9, 405,
                                  16,       77, 6, 4, 5, 30,  25, 2, 2, 2};
        w.insert(w.end(), source.begin() + 20, source.begin() + 20 + samples);
        // Cyrillic letters in cp1251 lie above 127; through a signed char they would become
        // negative words.
        for (unsigned char ch : rtl::W("новая")) w.push_back(ch);
        for (int16_t m : std::initializer_list<int16_t>{10, 20, 'B', 20, 40, 'E'}) w.push_back(m);
        w.push_back(250);
        return w;
    }
};

TEST(PassportCopy, NewNumberRebuiltHeaderOldMarksAndTime) {
    Section s;
    PassportCopyResult r = SavePassportCopy(*s.st, s.values);
    ASSERT_TRUE(r.Written);
    EXPECT_EQ(r.Name, "H41a.hrm");
    EXPECT_EQ(ReadWords(s.dir / "H41a.hrm"), s.Expected(1000));
    EXPECT_EQ(fs::last_write_time(s.dir / "H41a.hrm"), SourceTime);
    EXPECT_EQ(ReadWords(s.dir / "H12A.HRM"), s.source);
    EXPECT_EQ(s.st->files.ChromFileName, "H12A.HRM");
    EXPECT_EQ(s.st->chrom.RunNote, rtl::W("новая"));
    EXPECT_DOUBLE_EQ(s.st->chrom.ChannelFactor, 1.5);
    EXPECT_FALSE(fs::exists(s.dir / "z.hrm"));
    EXPECT_EQ(ReadHrmFile(s.dir / "H41a.hrm").Status, HrmStatus::Ok);
}

TEST(PassportCopy, DurationShortensOnlyWhenShorter) {
    // At 8 Hz one minute is 480 samples. The run lasts 2.083 minutes, so 2.09 already keeps all
    // 1000, as do zero, a negative number and text that is no number.
    struct Case {
        const char* minutes;
        int samples;
    } cases[] = {{"1.00", 480}, {" 0.5", 240}, {"0", 1000}, {"2.09", 1000},
                 {"99", 1000},  {"-1", 1000},  {"x", 1000}};
    for (const Case& c : cases) {
        // A fresh directory for each case keeps the name H41a.hrm; a second copy in the same one
        // would be numbered 42.
        Section s;
        s.values[12] = c.minutes;
        ASSERT_TRUE(SavePassportCopy(*s.st, s.values).Written) << c.minutes;
        EXPECT_EQ(ReadWords(s.dir / "H41a.hrm"), s.Expected(c.samples)) << c.minutes;
    }
}

TEST(PassportCopy, FrequencyRowIsEncoded) {
    // Some rates have a short code of their own, as 6.25 has 6 and 12.5 has 12; others are stored
    // in thousandths of a hertz, so 6.3 becomes 6300.
    struct Case {
        const char* hz;
        int16_t word;
    } cases[] = {{"6.25", 6}, {"6.3", 6300}, {"12.500", 12}, {"10", 10000}};
    for (const Case& c : cases) {
        Section s;
        s.values[15] = c.hz;
        ASSERT_TRUE(SavePassportCopy(*s.st, s.values).Written);
        EXPECT_EQ(ReadWords(s.dir / "H41a.hrm")[0], c.word) << c.hz;
    }
}

TEST(PassportCopy, ExistingNameStopsBeforeAnythingIsWritten) {
    Section s;
    fs::create_directories(s.dir / "H41a.hrm");  // a folder is no *.HRM file, but the name is taken
    PassportCopyResult r = SavePassportCopy(*s.st, s.values);
    EXPECT_FALSE(r.Written);
    EXPECT_EQ(r.Message, rtl::W("Файл H41a.hrm уже есть"));
    // The state takes the note only after the writing, so an unchanged RunNote confirms the early
    // return.
    EXPECT_EQ(s.st->chrom.RunNote, "");
    EXPECT_FALSE(fs::exists(s.dir / "z.hrm"));
}

TEST(PassportCopy, ChannelFactorOutsideItsRange) {
    // The word is 1000 times the natural logarithm, held to 16 bits: 1e30 would give about 69078
    // and stops at 32767. Factors without a logarithm get 0, the word of factor 1.
    struct Case {
        const char* factor;
        int16_t word;
    } cases[] = {{"0", 0}, {"-2", 0}, {"1e30", 32767}, {"1e-30", -32768}, {"2.7183", 1000}};
    for (const Case& c : cases) {
        Section s;
        s.values[13] = c.factor;
        ASSERT_TRUE(SavePassportCopy(*s.st, s.values).Written);
        EXPECT_EQ(ReadWords(s.dir / "H41a.hrm")[9], c.word) << c.factor;
    }
}

TEST(PassportCopy, DamagedSourceIsReportedAndNothingWritten) {
    Section s;
    // A note of 2000 words cannot fit in a file of 1030 words, so the layout check fails.
    s.source[14] = 2000;
    WriteWords(s.dir / "H12A.HRM", s.source);
    EXPECT_THROW(SavePassportCopy(*s.st, s.values), rtl::InOutError);
    EXPECT_FALSE(fs::exists(s.dir / "H41a.hrm"));
    // A missing source must raise the same exception type as a damaged one.
    s.st->files.ChromFileName = "missing.hrm";
    EXPECT_THROW(SavePassportCopy(*s.st, s.values), rtl::InOutError);
}

}  // namespace
}  // namespace vd::proc
