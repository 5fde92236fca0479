/*
 * Checks the .hrm format code against word images built in memory: a Fixture lays out header,
 * samples, note, marks and tail, Words() gives the expected words, and the functions under test
 * run on copies written to a scratch folder. Reader tests compare the decoded sections with the
 * fixture; writer tests mostly reread the raw words and compare them with a second fixture changed
 * the way the writer should have changed the file. Many writer tests first set an old modification
 * time, so they also show that a rewrite keeps it. The last tests cover refused files and the
 * naming of files.
 */
#include "formats/hrm_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>

#include "platform/rtl/rtl.h"
#include "proc/core/core_testing.h"

namespace vd::formats {
namespace {

namespace coretest = proc::coretest;
using coretest::ReadWords;
using coretest::ScratchDir;
using coretest::WriteBytes;
using coretest::WriteWords;

// A file as the acquisition program leaves it, with a detector, a channel number and samples.
struct Fixture : coretest::HrmImage {
    // The samples run from -1000 to 1000 and repeat after 2001 values (i = 0 gives -1000, i = 1
    // gives -963). A 4096-byte record holds 2048 words, which is not a multiple of that period, so
    // samples shifted by one record would not compare equal.
    Fixture(int n = 200) {
        header[1] = 2;
        header[13] = 3;
        for (int i = 0; i < n; ++i) samples.push_back(static_cast<int16_t>((i * 37) % 2001 - 1000));
    }
};

// 400 days back is far from the time of the test run, so a rewrite that let the modification time
// move to the present cannot pass for one that kept it.
const fs::file_time_type OldTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

void Age(const fs::path& p) {
    fs::last_write_time(p, OldTime);
}

// std::span cannot be built from a braced list here, so the marks go through a vector. The
// temporary lives until the end of the full expression, long enough for the call it is passed to.
std::vector<MarkRecord> Peaks(std::initializer_list<MarkRecord> marks) {
    return marks;
}

// 50 is the last code read as whole hertz and 51 the first read as millihertz, 0.051 Hz. Zero and
// negative codes come through unchanged; turning them down is left to the file reader, which
// reports BadFrequency.
TEST(HrmFrequency, DecodesCodes) {
    struct Case {
        int16_t code;
        double hz;
    } cases[] = {{8, 8},      {6, 6.25},   {12, 12.5},      {3, 3.125}, {4, 4},  {50, 50},
                 {51, 0.051}, {8000, 8.0}, {32767, 32.767}, {0, 0},     {-7, -7}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(DecodeFrequency(c.code), c.hz) << c.code;
}

// 6.25 is an acquisition rate and is stored truncated as 6, while 6.3 and 10 are not and go out as
// 6300 and 10000. 33 Hz would need 33000, more than a signed word holds, so it is limited to
// 32767.
TEST(HrmFrequency, EncodesRatesAndRoundTripsTheAcquisitionRates) {
    struct Case {
        double hz;
        int16_t code;
    } cases[] = {{6.25, 6}, {6.3, 6300}, {3.125, 3}, {12.5, 12},      {8, 8},      {32, 32},
                 {25, 25},  {10, 10000}, {0.5, 500}, {32.767, 32767}, {33, 32767}, {1e9, 32767}};
    for (const Case& c : cases) EXPECT_EQ(EncodeFrequency(c.hz), c.code) << c.hz;
    // 6.3 and 10.0 make the round trip through millihertz, the other rates through their truncated
    // codes, which decoding must map back to the exact fraction.
    for (double hz : {3.125, 4.0, 6.25, 8.0, 12.5, 16.0, 20.0, 25.0, 32.0, 6.3, 10.0})
        EXPECT_DOUBLE_EQ(DecodeFrequency(EncodeFrequency(hz)), hz) << hz;
}

// One word for both writers: the acquisition program truncates, the passport copy rounds, and
// both give 0 where there is no logarithm and limit what a word cannot hold.
TEST(HrmChannelFactor, EachWriterKeepsItsRoundingInOneEncoder) {
    // ln(1.7) x 1000 is 530.63, so truncation gives 530 and rounding 531; ln(0.7) x 1000 is
    // -356.67, where truncation toward zero gives -356 and rounding -357. 2.7 gives 993.25, on
    // which both agree. ln(1e30) x 1000 is about 69078 and is limited to 32767.
    const struct {
        double factor;
        int16_t trunc, round;
    } cases[] = {{1, 0, 0},          {2.7, 993, 993},   {1.7, 530, 531},     {0.5, -693, -693},
                 {0.7, -356, -357},  {0, 0, 0},         {-3, 0, 0},          {1e30, 32767, 32767},
                 {1e-30, -32768, -32768}, {std::nan(""), 0, 0}, {INFINITY, 0, 32767}};
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelFactorWord(c.factor, FactorRounding::Trunc), c.trunc) << c.factor;
        EXPECT_EQ(ChannelFactorWord(c.factor, FactorRounding::Round), c.round) << c.factor;
    }
    EXPECT_DOUBLE_EQ(DecodeChannelFactor(0), 1);
    // The tolerance tells the two roundings apart: 531 decodes to about 1.7006, within 0.001 of
    // 1.7, while the truncated 530 would give about 1.6989 and miss it.
    EXPECT_NEAR(DecodeChannelFactor(ChannelFactorWord(1.7, FactorRounding::Round)), 1.7, 1e-3);
}

TEST(HrmRead, AcquisitionFileGivesAllSections) {
    ScratchDir dir;
    Fixture f(300);
    f.note = rtl::W("Проба №1");
    f.header[4] = 3;
    // The fixture's own word 14 stays 0; Words() puts the note length into the image, which is why
    // 8 is expected below.
    f.header[14] = 0;
    f.Write(dir / "H1A.HRM");

    HrmFile h = ReadHrmFile(dir / "H1A.HRM", true);
    ASSERT_EQ(h.Status, HrmStatus::Ok);
    EXPECT_FALSE(h.Empty);
    // Header, samples, eight note words and the tail: 329 words. The note takes one word per
    // cp1251 character, not per UTF-8 byte of the literal.
    EXPECT_EQ(h.FileWords, 20 + 300 + 8 + 1);
    EXPECT_EQ(h.SampleCount, 300);
    EXPECT_EQ(h.NoteLength, 8);
    EXPECT_EQ(h.MarkCount, 0);
    EXPECT_EQ(h.RunNote, f.note);
    EXPECT_TRUE(h.Marks.empty());
    EXPECT_EQ(h.TailFilterTime, AcquisitionTailTime);
    EXPECT_DOUBLE_EQ(h.AdcFrequency, 8);
    EXPECT_EQ(h.Header[4], 3);
    EXPECT_EQ(h.Samples, f.samples);
}

TEST(HrmRead, MarksUseTheLowByteOfTheCountAndKeepRawWords) {
    ScratchDir dir;
    Fixture f;
    f.marks = {10, 20, 'B', 20, 30, 'E' | 0x100, 40, 45, 'M'};
    std::vector<int16_t> w = f.Words();
    // Taken whole, 0x0303 would be 771 marks or 2313 words, far more than the 230 words of this
    // file, and the layout would be refused. The low byte gives 3.
    w[18] = 0x0303;  // the high byte is not part of the count
    WriteWords(dir / "m.hrm", w);

    HrmFile h = ReadHrmFile(dir / "m.hrm");
    ASSERT_EQ(h.Status, HrmStatus::Ok);
    ASSERT_EQ(h.Marks.size(), 3u);
    EXPECT_EQ(h.Marks[0], (MarkRecord{10, 20, 'B'}));
    // The high byte of the kind word must survive reading, since rewrites copy the record as it
    // stands; Kind() masks it off.
    EXPECT_EQ(h.Marks[1].KindWord, 'E' | 0x100);
    EXPECT_EQ(h.Marks[1].Kind(), 'E');
    EXPECT_EQ(h.Marks[2], (MarkRecord{40, 45, 'M'}));
    EXPECT_EQ(h.SampleCount, 200);
}

TEST(HrmRead, DamagedFilesAreEmpty) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::vector<int16_t> words;
        HrmStatus status;
    };
    Fixture ok(79);  // exactly 100 words: the shortest file that is not empty
    std::vector<int16_t> shortFile = Fixture(78).Words();
    std::vector<int16_t> longNote = ok.Words();
    // N = 100 - 21 - 80 = -1, one word too many for the file.
    longNote[14] = 80;
    std::vector<int16_t> negNote = ok.Words();
    negNote[14] = -1;
    std::vector<int16_t> manyMarks = ok.Words();
    // N = 100 - 21 - 81 = -2; 26 marks would still fit and leave one sample.
    manyMarks[18] = 27;  // 81 words of marks
    std::vector<int16_t> noRate = ok.Words();
    noRate[0] = 0;
    std::vector<int16_t> negRate = ok.Words();
    negRate[0] = -8;
    std::vector<int16_t> fits = ok.Words();
    // N = 100 - 21 - 79 = 0 is still a valid layout, so the limit lies between 79 and 80 note
    // words.
    fits[14] = 79;  // everything but the header is note: N = 0
    Case cases[] = {
        {"100 words", ok.Words(), HrmStatus::Ok},
        {"99 words", shortFile, HrmStatus::TooShort},
        {"nothing", {}, HrmStatus::TooShort},
        {"note beyond the end", longNote, HrmStatus::BadLayout},
        {"negative note", negNote, HrmStatus::BadLayout},
        {"marks beyond the end", manyMarks, HrmStatus::BadLayout},
        {"frequency 0", noRate, HrmStatus::BadFrequency},
        {"negative frequency", negRate, HrmStatus::BadFrequency},
        {"no samples", fits, HrmStatus::Ok},
    };
    for (const Case& c : cases) {
        WriteWords(dir / "x.hrm", c.words);
        HrmFile h = ReadHrmFile(dir / "x.hrm", true);
        EXPECT_EQ(h.Status, c.status) << c.what;
        // Empty must agree with Status in both directions, as callers may look at either one.
        EXPECT_EQ(h.Empty, c.status != HrmStatus::Ok) << c.what;
        if (h.Status == HrmStatus::Ok) {
            EXPECT_EQ(int64_t(h.Samples.size()), h.FileWords - 21 - h.NoteLength - 3 * h.MarkCount);
        }
    }
}

// The lengths sit around the limits: 39 and 41 bytes around the 20-word header, 199 and 201 around
// the 100-word minimum, 4097 one byte past a record. Unsigned overflow wraps by definition, so the
// generator gives the same bytes on each run.
TEST(HrmRead, GarbageAndOddSizesNeverReadPastTheEnd) {
    ScratchDir dir;
    uint32_t x = 12345;
    for (int len : {1, 39, 41, 199, 201, 4097, 9001}) {
        std::string bytes;
        for (int i = 0; i < len; ++i) {
            x = x * 1103515245u + 12345u;
            bytes.push_back(static_cast<char>(x >> 16));
        }
        WriteBytes(dir / "g.hrm", bytes);
        HrmFile h = ReadHrmFile(dir / "g.hrm", true);
        // The word count drops an odd last byte (201 bytes are 100 words) and is filled in even
        // when the file is too short to load.
        EXPECT_EQ(h.FileWords, len / 2);
        if (!h.Empty) {
            // The layout formula turned round: when garbage happens to be accepted, its sections
            // must still add up to the exact file length.
            EXPECT_EQ(h.SampleCount + 21 + h.NoteLength + 3 * h.MarkCount, h.FileWords);
        }
    }
    EXPECT_THROW(ReadHrmFile(dir / "missing.hrm"), rtl::InOutError);
}

TEST(HrmRead, RunNoteAloneAndItsDamagedFiles) {
    ScratchDir dir;
    Fixture f(10);
    f.note = rtl::W("заметка");
    f.marks = {1, 2, 'M'};
    f.Write(dir / "n.hrm");
    EXPECT_EQ(ReadRunNote(dir / "n.hrm"), f.note);  // 34 words: too short to load, not to list

    std::vector<int16_t> w = f.Words();
    w[14] = 40;  // would start inside the header
    WriteWords(dir / "n.hrm", w);
    EXPECT_THROW(ReadRunNote(dir / "n.hrm"), rtl::InOutError);
    w[14] = -3;
    WriteWords(dir / "n.hrm", w);
    EXPECT_THROW(ReadRunNote(dir / "n.hrm"), rtl::InOutError);
    // With 19 zero words both count words, 14 and 18, exist, but the note would start at 19 - 0 -
    // 0 - 1 = 18, inside the header, and the read must throw.
    WriteWords(dir / "n.hrm", std::vector<int16_t>(19, 0));
    EXPECT_THROW(ReadRunNote(dir / "n.hrm"), rtl::InOutError);
}

TEST(HrmWriters, MarkingSaveGrowsThreeWordsPerPeakAndTruncatesOnFewer) {
    ScratchDir dir;
    fs::path p = dir / "H2B.HRM";
    Fixture f(5000);  // past two 4096-byte records, the last one partial
    f.note = "abc";
    f.Write(p);
    Age(p);
    // 20 + 5000 + 3 + 1 = 5024 words without marks; the sizes below are this base plus three words
    // per mark.
    const int64_t base = f.Words().size();

    std::vector<MarkRecord> three = Peaks({{5, 9, 'M'}, {12, 20, 'B'}, {20, 31, 'E'}});
    SaveMarking(p, three, 0.5, 125);
    std::vector<int16_t> w = ReadWords(p);
    ASSERT_EQ(int64_t(w.size()), base + 9);
    EXPECT_EQ(w[18], 3);
    EXPECT_EQ(w[19], 1);  // zoom 0.5 has no integer part
    EXPECT_EQ(w.back(), 125);
    EXPECT_EQ(fs::last_write_time(p), OldTime);
    EXPECT_FALSE(fs::exists(dir / "z.hrm"));
    HrmFile h = ReadHrmFile(p, true);
    ASSERT_EQ(h.Status, HrmStatus::Ok);
    EXPECT_EQ(h.Samples, f.samples);
    EXPECT_EQ(h.RunNote, "abc");
    ASSERT_EQ(h.Marks.size(), 3u);
    EXPECT_EQ(h.Marks[1], (MarkRecord{12, 20, 'B'}));
    for (int i = 0; i < 20; ++i) {
        if (i == 18 || i == 19) continue;
        // The fixture keeps 0 in word 14 while the written image holds the length of "abc", hence
        // the 3 added there. Words 18 and 19 are skipped because the save changes them.
        EXPECT_EQ(w[i], f.header[i] + (i == 14 ? 3 : 0)) << i;
    }

    // Going from three marks to one must also shorten the file: the tail is found from the file's
    // end, so leftover words would shift all the sections after the samples.
    SaveMarking(p, Peaks({{7, 8, 'M'}}), 2.9, 300);
    w = ReadWords(p);
    ASSERT_EQ(int64_t(w.size()), base + 3);
    EXPECT_EQ(w[18], 1);
    EXPECT_EQ(w[19], 2);
    EXPECT_EQ(ReadHrmFile(p).Marks, (std::vector<MarkRecord>{{7, 8, 'M'}}));
    EXPECT_EQ(fs::last_write_time(p), OldTime);

    // An empty marking brings the file back to its unmarked size. The filter time 300 equals the
    // fixture's tail, so word 19 is the one word that differs from the first image.
    SaveMarking(p, {}, 1024, 300);
    EXPECT_EQ(int64_t(ReadWords(p).size()), base);
    EXPECT_EQ(ReadWords(p)[19], 1024);
    EXPECT_EQ(ReadWords(p), [&] {
        auto v = f.Words();
        v[19] = 1024;
        return v;
    }());
}

TEST(HrmWriters, InvertingTwiceRestoresSamplesAndDropsTheMarking) {
    ScratchDir dir;
    fs::path p = dir / "h3c.hrm";
    Fixture f(4200);
    f.samples[0] = -32768;
    f.samples[1] = 32767;
    // With 20 header words before it, the last sample is word 4219, in the third record (from word
    // 4096 on), so the inversion has to reach past two full records.
    f.samples.back() = -1;
    f.note = rtl::W("инв");
    f.marks = {3, 9, 'M', 10, 14, 'M'};
    f.tail = 250;
    f.Write(p);
    Age(p);

    InvertHrmFile(p);
    HrmFile h = ReadHrmFile(p, true);
    ASSERT_EQ(h.Status, HrmStatus::Ok);
    EXPECT_EQ(h.MarkCount, 0);
    EXPECT_EQ(h.TailFilterTime, 250);
    EXPECT_EQ(h.RunNote, f.note);
    ASSERT_EQ(h.Samples.size(), f.samples.size());
    EXPECT_EQ(h.Samples[0], -32768);  // has no positive counterpart in a word
    EXPECT_EQ(h.Samples[1], -32767);
    // The negation here is done in int, where -(-32768) is 32768 and would not match the word;
    // samples 0 and 1 are therefore checked by hand above.
    for (std::size_t i = 2; i < f.samples.size(); ++i) ASSERT_EQ(h.Samples[i], -f.samples[i]) << i;
    for (int i = 0; i < 20; ++i) {
        // Word 18 loses its count with the marking; the other header words, the note length and
        // the saved zoom among them, must come through unchanged.
        if (i == 18) continue;
        EXPECT_EQ(h.Header[i], f.Words()[i]) << i;
    }
    EXPECT_EQ(fs::last_write_time(p), OldTime);

    InvertHrmFile(p);
    // Dropping the marks cannot be undone by a second inversion, so the expected image is the
    // original without marks but with its tail of 250.
    Fixture unmarked = f;
    unmarked.marks.clear();
    EXPECT_EQ(ReadWords(p), unmarked.Words());
    EXPECT_FALSE(fs::exists(dir / "z.hrm"));
}

// The rewrites take the samples as they stand up to the section they replace; a stray odd
// byte after the tail word is no word and does not survive, as it never did.
TEST(HrmWriters, RewritesOfALongFileKeepEverySampleAndDropAStrayByte) {
    ScratchDir dir;
    fs::path p = dir / "H6a.hrm";
    Fixture f(70000);  // longer than one pass of any copy buffer
    f.note = "n";
    f.marks = {1, 2, 'M'};
    std::vector<int16_t> words = f.Words();
    std::string bytes;
    // The bytes are laid out by hand, low byte first, because an image of whole words cannot carry
    // the odd last byte added below.
    for (int16_t w : words) {
        bytes.push_back(static_cast<char>(w & 0xFF));
        bytes.push_back(static_cast<char>(static_cast<uint16_t>(w) >> 8));
    }
    WriteBytes(p, bytes + "\x7f");
    Age(p);
    SaveMarking(p, Peaks({{3, 40, 'B'}, {40, 90, 'E'}}), 3.5, 200);
    Fixture expect = f;
    expect.header[19] = 3;
    expect.marks = {3, 40, 'B', 40, 90, 'E'};
    expect.tail = 200;
    EXPECT_EQ(ReadWords(p), expect.Words());
    // The size in bytes is checked as well, since the stray byte is less than a word and a
    // comparison of words need not show it.
    EXPECT_EQ(fs::file_size(p), 2 * expect.Words().size());
    EXPECT_EQ(fs::last_write_time(p), OldTime);
    SaveRunNote(p, "note");
    expect.note = "note";
    EXPECT_EQ(ReadWords(p), expect.Words());
    EXPECT_EQ(fs::last_write_time(p), OldTime);
}

TEST(HrmWriters, RunNoteSaveKeepsMarksTailAndTime) {
    ScratchDir dir;
    fs::path p = dir / "H4D.HRM";
    Fixture f(150);
    f.note = "old note";
    f.marks = {1, 5, 'M'};
    f.tail = 180;
    f.Write(p);
    Age(p);

    struct Case {
        std::string note;
        std::size_t stored;
    } cases[] = {{rtl::W("новая заметка подлиннее"), 23}, {"", 0}, {std::string(300, 'x'), 255}};
    // The cases run one after another on the same file, so the note grows from 8 to 23 words,
    // shrinks to none and grows to 255. Marks and tail must be moved correctly each time, which
    // the whole-image comparison shows.
    for (const Case& c : cases) {
        SaveRunNote(p, c.note);
        Fixture expect = f;
        expect.note = c.note.substr(0, c.stored);
        EXPECT_EQ(ReadWords(p), expect.Words()) << c.stored;
        EXPECT_EQ(fs::last_write_time(p), OldTime);
    }
}

TEST(HrmWriters, RunNoteSaveSpanningRecordsOrFailingLeavesAWholeFile) {
    ScratchDir dir;
    fs::path p = dir / "H5D.HRM";
    Fixture f(5000);  // samples past the second record: word 14 is edited in the first only
    f.note = "old";
    f.marks = {7, 9, 'B', 9, 30, 'E'};
    f.tail = 250;
    f.Write(p);
    Age(p);
    SaveRunNote(p, "longer note");
    Fixture expect = f;
    expect.note = "longer note";
    EXPECT_EQ(ReadWords(p), expect.Words());
    EXPECT_FALSE(fs::exists(dir / "z.hrm"));

    // A save that cannot be made (the file is read-only) stops before the chromatogram is
    // touched.
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_THROW(SaveRunNote(p, "lost"), rtl::InOutError);
    EXPECT_EQ(ReadWords(p), expect.Words());
    EXPECT_EQ(fs::last_write_time(p), OldTime);
}

TEST(HrmWriters, WholeFileRoundTripsThroughTheReader) {
    ScratchDir dir;
    Fixture f(2100);
    HrmParts parts;
    std::copy(f.header.begin(), f.header.end(), parts.Header);
    // Samples is a span onto the fixture's vector, so f must stay alive and its samples unchanged
    // until the file is written.
    parts.Samples = f.samples;
    parts.RunNote = rtl::W("копия");
    parts.Marks = {{4, 9, 'B'}, {9, 15, 'E'}};
    parts.TailFilterTime = 500;
    WriteHrmFile(dir / "H7a.hrm", parts);

    // The fixture becomes the expected image after the write. The header passed in parts has 0 in
    // words 14 and 18, so a match proves that the writer took both counts from the note and the
    // marks.
    f.note = parts.RunNote;
    f.marks = {4, 9, 'B', 9, 15, 'E'};
    f.tail = 500;
    EXPECT_EQ(ReadWords(dir / "H7a.hrm"), f.Words());
    EXPECT_FALSE(fs::exists(dir / "z.hrm"));
}

// The copy takes the header as given and the first samples of the source across a record
// boundary, then its own note, marks and tail.
TEST(HrmWriters, CopyKeepsTheGivenHeaderAndTheFirstSamples) {
    ScratchDir dir;
    Fixture f(2100);
    f.note = "old";
    f.marks = {1, 2, 'M'};
    f.Write(dir / "H1a.hrm");
    Fixture expect(0);
    expect.header = f.header;
    expect.header[WordChannelNumber] = 4;
    // 2050 samples after the 20-word header end at word 2070, 22 words into the second record; the
    // last 50 samples of the source must not follow.
    expect.samples.assign(f.samples.begin(), f.samples.begin() + 2050);
    expect.note = "new";
    expect.marks = {4, 9, 'B', 9, 15, 'E'};
    expect.tail = 125;
    // WriteHrmCopy stores the header as given and derives no counts, unlike WriteHrmFile. The
    // header is therefore cut from a finished image, where word 14 is already 3 and word 18 is 2.
    std::vector<int16_t> header = expect.Words();
    int16_t h[HrmHeaderWords];
    std::copy(header.begin(), header.begin() + HrmHeaderWords, h);
    const MarkRecord marks[] = {{4, 9, 'B'}, {9, 15, 'E'}};
    WriteHrmCopy(dir / "H1a.hrm", dir / "H2a.hrm", h, 2050, "new", marks, 125);
    EXPECT_EQ(ReadWords(dir / "H2a.hrm"), expect.Words());
}

TEST(HrmWriters, RefuseFilesWhoseSectionsDoNotFitAndLeaveThemAlone) {
    ScratchDir dir;
    fs::path p = dir / "bad.hrm";
    std::vector<int16_t> w = Fixture(100).Words();
    // The file has 121 words, so a 500-word note would leave N = 121 - 21 - 500 = -400. All three
    // rewrites must throw before they change anything.
    w[14] = 500;
    WriteWords(p, w);
    EXPECT_THROW(SaveRunNote(p, "x"), rtl::InOutError);
    EXPECT_THROW(SaveMarking(p, Peaks({{1, 2, 'M'}}), 1, 300), rtl::InOutError);
    EXPECT_THROW(InvertHrmFile(p), rtl::InOutError);
    EXPECT_EQ(ReadWords(p), w);
    EXPECT_FALSE(fs::exists(dir / "z.hrm"));
}

// The rewrites never take a name of the folder for their temporary: a chromatogram named
// "z.hrm", a user's "z.hrm" beside it, a link of that name pointing out of the folder, and a
// chromatogram that is itself a link all come out right.
TEST(HrmWriters, RewritesTouchNoOtherFileAndFollowAChromatogramLink) {
    struct Case {
        const char* name;  // the chromatogram processed
        const char* zHrm;  // what lies at "z.hrm": "", "file" or "link"
        bool isLink;       // the chromatogram is a link to real/<name>
    } cases[] = {{"z.hrm", "", false},
                 {"H1a.hrm", "file", false},
                 {"H1a.hrm", "link", false},
                 {"H2b.hrm", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.zHrm);
        ScratchDir dir;
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "real");
        WriteBytes(dir / "victim", "outside");
        if (c.zHrm == std::string("file")) WriteBytes(dir / "data" / "z.hrm", "user");
        if (c.zHrm == std::string("link"))
            fs::create_symlink(dir / "victim", dir / "data" / "z.hrm");
        const fs::path p = dir / "data" / c.name;
        // The fixture is written and aged at the link's target, and the checks below read it
        // there, so a rewrite that replaced the link with a plain file would leave old words at
        // real and fail.
        const fs::path real = c.isLink ? dir / "real" / c.name : p;
        Fixture f(3000);
        f.Write(real);
        if (c.isLink) fs::create_symlink(real, p);
        Age(real);

        SaveMarking(p, Peaks({{5, 9, 'M'}, {12, 20, 'M'}}), 1, 200);
        SaveRunNote(p, "note");
        // Inverting twice restores the samples, which stay within -1000..1000 and so have
        // counterparts, but drops the first marking. The last save puts in the marking and tail
        // that are expected below.
        InvertHrmFile(p);
        InvertHrmFile(p);
        SaveMarking(p, Peaks({{7, 30, 'M'}}), 1, 250);

        Fixture expect = f;
        expect.note = "note";
        expect.marks = {7, 30, 'M'};
        expect.tail = 250;
        EXPECT_EQ(ReadWords(real), expect.Words());
        EXPECT_EQ(fs::last_write_time(real), OldTime);
        EXPECT_EQ(fs::is_symlink(p), c.isLink);
        EXPECT_EQ(coretest::ReadBytes(dir / "victim"), "outside");
        if (c.zHrm == std::string("file")) {
            EXPECT_EQ(coretest::ReadBytes(dir / "data" / "z.hrm"), "user");
        }
        if (c.zHrm == std::string("link")) {
            EXPECT_TRUE(fs::is_symlink(dir / "data" / "z.hrm"));
        }
        // The folder may hold the chromatogram and, in two cases, "z.hrm". A temporary left behind
        // under whatever name would raise the count.
        const std::size_t entries = 1 + (c.zHrm[0] != 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(entries));
    }
}

// The reader hands out the file's bytes in records exactly as they lie, whichever records the
// sections fall in: a file inside one record, one of whole records, a note crossing the first
// record's end, a note longer than a record, an odd last byte.
TEST(HrmReaderTest, RecordsAreTheFileAndSectionsAreReadAtEveryPlace) {
    ScratchDir dir;
    struct Case {
        // Total words decide each case. 20 + 4066 + 3 + 6 + 1 = 4096 is exactly two records; with
        // 2018 samples the note starts at word 2038 and crosses word 2048; with 8169 it starts at
        // 8189, so the last record holds just four note words and the tail.
        int samples, note, marks;
        bool oddByte;
    } cases[] = {
        {200, 5, 1, false},  {4066, 3, 2, false}, {2018, 40, 2, false},
        {5000, 6000, 3, false}, {3000, 4, 1, true}, {20000, 0, 0, false},
        {8169, 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        Fixture f(c.samples);
        for (int k = 0; k < c.note; ++k) f.note.push_back(static_cast<char>('a' + k % 26));
        std::vector<MarkRecord> marks;
        for (int k = 0; k < c.marks; ++k) {
            // The mark number goes into the high byte of the kind word, so the comparison also
            // shows that records come back raw. The same marks are kept twice, as records for the
            // reader and as plain words for the fixture.
            marks.push_back({uint16_t(10 * k + 1), uint16_t(10 * k + 5), uint16_t('M' | k << 8)});
            f.marks.insert(f.marks.end(), {int16_t(10 * k + 1), int16_t(10 * k + 5),
                                           int16_t('M' | k << 8)});
        }
        f.tail = 777;
        const fs::path p = dir / "r.hrm";
        f.Write(p);
        // The extra byte must appear in the streamed records, which give the file as it lies,
        // although the section counts leave it out.
        if (c.oddByte) WriteBytes(p, coretest::ReadBytes(p) + "\x55");
        const std::string bytes = coretest::ReadBytes(p);

        HrmReader r(p);
        const HrmFile& h = r.File();
        ASSERT_EQ(h.Status, HrmStatus::Ok);
        EXPECT_EQ(h.SampleCount, c.samples);
        EXPECT_EQ(h.RunNote, f.note);
        EXPECT_EQ(h.Marks, marks);
        EXPECT_EQ(h.TailFilterTime, 777);
        std::string streamed;
        unsigned char buf[HrmReader::RecordBytes];
        // The sections were already read at construction, yet streaming must start at byte 0 and
        // hand those records out again. A return of 0 ends the loop.
        for (std::size_t got; (got = r.NextRecord(buf)) > 0;) {
            // A short record is allowed only at the end of the file, where it completes the byte
            // count.
            ASSERT_TRUE(got == HrmReader::RecordBytes || streamed.size() + got == bytes.size());
            streamed.append(reinterpret_cast<const char*>(buf), got);
        }
        EXPECT_TRUE(streamed == bytes);
        EXPECT_EQ(ReadHrmFile(p, true).Samples, f.samples);
    }
}

// A file the format cannot address is refused as too large, not shown as empty; a run vdacq
// is still writing is refused by reader and writers alike and stays as it is.
TEST(HrmRead, TooLargeFilesAndRecordingsInProgressAreRefused) {
    ScratchDir dir;
    const fs::path big = dir / "H1a.hrm";
    Fixture(100).Write(big);
    // 2^31 words, one more than an int32_t word count can hold, make 4 GiB. The cast must come
    // before the addition, or INT32_MAX + 1 would overflow int.
    fs::resize_file(big, (int64_t(INT32_MAX) + 1) * 2);  // sparse: nothing is written
    try {
        ReadHrmFile(big);
        ADD_FAILURE() << "read a file of 2^31 words";
    } catch (const rtl::InOutError& e) {
        EXPECT_EQ(e.Code(), EFBIG);
    }
    fs::remove(big);

    // Both spellings have to be recognised, so the extension is matched whatever its case. The
    // contents are a valid 221-word chromatogram, which leaves the name as the sole ground for
    // refusal.
    for (const char* name : {"HA.HR", "hb.hr"}) {
        const fs::path p = dir / name;
        Fixture f(200);
        f.Write(p);
        const std::function<void()> uses[] = {
            [&] { ReadHrmFile(p); },
            [&] { ReadRunNote(p); },
            [&] {
                SaveMarking(p, Peaks({{1, 2, 'M'}}), 1, 300);
            },
            [&] { SaveRunNote(p, "x"); },
            [&] { InvertHrmFile(p); },
        };
        for (const auto& use : uses) {
            try {
                use();
                ADD_FAILURE() << name << " was used";
            } catch (const rtl::InOutError& e) {
                EXPECT_EQ(e.Code(), rtl::InOutError::Recording) << name;
            }
        }
        EXPECT_EQ(ReadWords(p), f.Words()) << name;
    }
}

// In "H12A.HRM" the point is character 5, so characters 2 to 3 give 12 and character 4 the letter,
// in the case it is written. "HA.HR" leaves no characters for a number and "Hxy.hrm" leaves "x",
// and both give 0. In "H123d.x.hrm" the first point counts.
TEST(HrmNames, ChannelLetterAndNumber) {
    struct Case {
        const char* name;
        char letter;
        int64_t number;
    } cases[] = {{"H12A.HRM", 'A', 12}, {"h5b.hrm", 'b', 5}, {"H123d.x.hrm", 'd', 123},
                 {"H41a.hrm", 'a', 41}, {"HA.HR", 'A', 0},   {"noext", 0, 0},
                 {".hrm", 0, 0},        {"Hxy.hrm", 'y', 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelLetterOf(c.name), c.letter) << c.name;
        EXPECT_EQ(FileNumberOf(c.name), c.number) << c.name;
    }
}

// An empty folder starts at 1. Numbers are compared as numbers, so 40 beats 7, and extensions
// match in either case. "H99A.TXT" is passed over for its extension, and "Hzz.hrm" counts as 0,
// which leaves 40 + 1 = 41.
TEST(HrmNames, NextCopyNameFollowsTheLargestNumberWhateverTheChannel) {
    ScratchDir dir;
    EXPECT_EQ(NextCopyName(dir.path()), "H1a.hrm");
    for (const char* n : {"H12A.HRM", "h40c.hrm", "H7B.HRM", "H99A.TXT", "Hzz.hrm"})
        WriteBytes(dir / n, "");
    EXPECT_EQ(NextCopyName(dir.path()), "H41a.hrm");
}

}  // namespace
}  // namespace vd::formats
