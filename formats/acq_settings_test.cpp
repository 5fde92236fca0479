#include "formats/acq_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::formats {
namespace {

std::string CrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// pers: written as a calibration leaves it, read back field by field; the constant lines are
// passed over, the board line is there or not, channel numbers keep their low 16 bits.
TEST(AcqSettingsFiles, PersReadsBackWhatACalibrationWrites) {
    test::TempDir d;
    PersFile p;
    p.RefVoltage = 0.1;
    p.ChannelNumber[0] = -2;
    p.ChannelNumber[3] = 7;
    p.Kept[1] = 2.5;
    p.ZeroTerm[2] = -0.0003;
    p.RefGain[0] = 1.25;
    p.RefGain[1] = 0.75;
    std::vector<std::string> lines = PersLines(p);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], " 0.100");
    EXPECT_EQ(lines[1], "-2");
    EXPECT_EQ(lines[13], "10");
    EXPECT_EQ(lines[14], "1");
    EXPECT_EQ(lines[17], "5F");
    lines[4] = "70000";
    test::WriteBytes(d / "pers", CrLf(lines));
    PersFile back;
    ReadPers(back, d / "pers");
    EXPECT_DOUBLE_EQ(back.RefVoltage, 0.1);
    EXPECT_EQ(back.ChannelNumber[0], -2);
    EXPECT_EQ(back.ChannelNumber[3], int16_t(70000 - 65536));
    EXPECT_DOUBLE_EQ(back.Kept[1], 2.5);
    EXPECT_DOUBLE_EQ(back.ZeroTerm[2], -0.0003);
    EXPECT_DOUBLE_EQ(back.RefGain[1], 0.75);
    EXPECT_TRUE(back.HasBoardLine);
    EXPECT_EQ(back.BoardLine, "5F");

    lines.resize(17);
    test::WriteBytes(d / "pers", CrLf(lines));
    ReadPers(back, d / "pers");
    EXPECT_FALSE(back.HasBoardLine);
    lines.resize(16);
    test::WriteBytes(d / "pers", CrLf(lines));
    EXPECT_THROW(ReadPers(back, d / "pers"), rtl::InOutError);
    EXPECT_THROW(ReadPers(back, d / "missing"), rtl::InOutError);
}

// The driver's view of pers is its last line, whatever came before; timer.dat's factor is a
// byte.
TEST(AcqSettingsFiles, TheDriversPersLineAndTimerFactor) {
    test::TempDir d;
    const struct {
        std::string pers, last;
    } cases[] = {{"0.100\r\n1\r\n5F\r\n", "5F"}, {"", "?"}, {"1\r\n\r\n", ""},
                 {std::string(100, 'x'), std::string(32, 'x')}};
    for (const auto& c : cases) {
        test::WriteBytes(d / "pers", c.pers);
        EXPECT_EQ(PersLastLine(d / "pers"), c.last) << c.pers;
    }
    test::WriteBytes(d / "timer.dat", "262\r\n9\r\n");
    EXPECT_EQ(ReadTimerDat(d / "timer.dat"), 6);
    EXPECT_THROW(PersLastLine(d / "missing"), rtl::InOutError);
    EXPECT_THROW(ReadTimerDat(d / "missing"), rtl::InOutError);
}

TEST(AcqSettingsFiles, RsvDatReadsBackWhatItWritesAndRefusesAShortFile) {
    test::TempDir d;
    RsvDat r;
    r.ActivePair = 1;
    r.RunNote[1] = rtl::W("Проба");
    r.Duration[2] = 600;
    r.Polarity[3] = 1;
    r.ChannelFactor[0] = 2.5;
    r.DataFolder[0] = "kanal_a";
    std::vector<std::string> lines = RsvDatLines(r);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[2], rtl::W("Проба"));
    EXPECT_EQ(lines[13], rtl::ExpStr(2.5, 23));
    test::WriteBytes(d / "rsv.dat", CrLf(lines));
    RsvDat back;
    ReadRsvDat(back, d / "rsv.dat");
    EXPECT_EQ(RsvDatLines(back), lines);

    lines[0] = "2";  // only 1 names the second pair
    lines[17] = std::string(12, 'f');
    test::WriteBytes(d / "rsv.dat", CrLf(lines));
    ReadRsvDat(back, d / "rsv.dat");
    EXPECT_EQ(back.ActivePair, 0);
    EXPECT_EQ(back.DataFolder[0], "ffffffff");
    lines.pop_back();
    test::WriteBytes(d / "rsv.dat", CrLf(lines));
    EXPECT_THROW(ReadRsvDat(back, d / "rsv.dat"), rtl::InOutError);
}

// regim.dat keeps each regime's line for the grid and writes back the word's unsigned image; a
// file that ends early keeps, and counts, the lines before its end.
TEST(AcqSettingsFiles, RegimDatWordsTextsAndAShortFile) {
    test::TempDir d;
    std::vector<std::string> lines;
    for (int i = 0; i < 24; ++i) lines.push_back(rtl::Str(int64_t(i * 10)));
    lines[3] = "65535";
    lines[4] = "abc";
    lines[5] = " 150 ";
    test::WriteBytes(d / "regim.dat", CrLf(lines));
    RegimDat r;
    ReadRegimDat(r, d / "regim.dat");
    EXPECT_EQ(r.Read, 24);
    EXPECT_EQ(r.Regime[1][1].Word, -1);
    EXPECT_EQ(r.Regime[2][0].Word, 0);
    EXPECT_EQ(r.Regime[2][0].Text, "abc");
    EXPECT_EQ(r.Regime[2][1].Text, " 150 ");
    EXPECT_EQ(r.Regime[11][1].Word, 230);
    std::vector<std::string> back = RegimDatLines(r);
    EXPECT_EQ(back[3], "65535");
    EXPECT_EQ(back[4], "0");
    EXPECT_EQ(back[23], "230");

    lines.resize(7);
    test::WriteBytes(d / "regim.dat", CrLf(lines));
    RegimDat shortFile;
    EXPECT_THROW(ReadRegimDat(shortFile, d / "regim.dat"), rtl::InOutError);
    EXPECT_EQ(shortFile.Read, 7);
    EXPECT_EQ(shortFile.Regime[3][0].Word, 60);
    EXPECT_THROW(ReadRegimDat(shortFile, d / "missing"), rtl::InOutError);
    EXPECT_EQ(shortFile.Read, 0);
}

// The files of one field per channel or one field in all: what is written reads back as
// written, and one line short is the run time's error.
TEST(AcqSettingsFiles, OneFieldFilesReadBackAndRefuseAShortFile) {
    test::TempDir d;
    UslowDat u;
    u.MethodName[0] = rtl::W("Природный газ");
    u.MethodName[1] = "?";
    StartBit s;
    s.StartMask[2] = 1;
    s.StartMask[3] = 4;
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::function<std::vector<std::string>(const fs::path&)> readBack;
    } cases[] = {
        {"uslow.dat", UslowDatLines(u),
         [](const fs::path& p) {
             UslowDat x;
             ReadUslowDat(x, p);
             EXPECT_EQ(x.Read, 4);
             return UslowDatLines(x);
         }},
        {"startbit", StartBitLines(s),
         [](const fs::path& p) {
             StartBit x;
             ReadStartBit(x, p);
             return StartBitLines(x);
         }},
        {"regadc", RegAdcLines({3}), [](const fs::path& p) {
             RegAdc x;
             ReadRegAdc(x, p);
             return RegAdcLines(x);
         }}};
    EXPECT_EQ(cases[0].lines, (std::vector<std::string>{rtl::W("Природный газ"), "?", "", ""}));
    EXPECT_EQ(cases[1].lines, (std::vector<std::string>{"64", "64", "1", "4"}));
    EXPECT_EQ(cases[2].lines, (std::vector<std::string>{"3"}));
    for (const auto& c : cases) {
        test::WriteBytes(d / c.name, CrLf(c.lines));
        EXPECT_EQ(c.readBack(d / c.name), c.lines) << c.name;
        test::WriteBytes(d / c.name, CrLf({c.lines.begin(), c.lines.end() - 1}));
        EXPECT_THROW(c.readBack(d / c.name), rtl::InOutError) << c.name;
    }
    // The driver reads an empty timer.dat as 0, the acquisition refuses it.
    test::WriteBytes(d / "timer.dat", "");
    EXPECT_EQ(ReadTimerDat(d / "timer.dat"), 0);
    TimerDat t;
    EXPECT_THROW(ReadTimerDat(t, d / "timer.dat"), rtl::InOutError);
    test::WriteBytes(d / "timer.dat", "262\r\n");
    ReadTimerDat(t, d / "timer.dat");
    EXPECT_EQ(t.DelayFactor, 6);
}

// metn: a method appended after the file's closing "#" is found by its name and read back; a
// method stored last may end without the copies of its polarity, one cut before its polarity
// counts what it has.
TEST(AcqSettingsFiles, MetnEntryAppendedFoundAndCut) {
    test::TempDir d;
    const fs::path metn = d / "metn";
    test::WriteBytes(metn, "#");
    MetnEntry e;
    e.Name = rtl::W("Проба");
    for (int i = 0; i < RegimeCount; ++i) e.Regime[i].Text = rtl::Str(int64_t(i), 5);
    e.ChannelFactor = 2.46;
    e.Duration = 300;
    e.Polarity = 1;
    AppendMetnEntry(e, metn);
    std::string expected = "#" + rtl::W("Проба") + "\r\n";
    for (int i = 0; i < RegimeCount; ++i) expected += rtl::Str(int64_t(i), 5) + "\r\n";
    for (int i = 0; i < 4; ++i) expected += "   11\r\n";
    expected += "  2.5\r\n300\r\n1\r\n1\r\n1\r\n1\r\n1\r\n#";
    EXPECT_EQ(test::ReadBytes(metn), expected);
    EXPECT_EQ(1 + MetnEntryLines, std::count(expected.begin(), expected.end(), '\n'));
    EXPECT_EQ(MetnNames(metn), (std::vector<std::string>{rtl::W("Проба"), ""}));

    MetnEntry back;
    back.Name = e.Name;
    ASSERT_TRUE(ReadMetnEntry(back, metn));
    EXPECT_EQ(back.Read, 19);
    EXPECT_EQ(back.Regime[11].Text, "   11");
    EXPECT_EQ(back.Regime[11].Word, 11);
    EXPECT_EQ(back.ChannelFactorText, "  2.5");
    EXPECT_DOUBLE_EQ(back.ChannelFactor, 2.5);
    EXPECT_EQ(back.Duration, 300);
    EXPECT_EQ(back.Polarity, 1);
    back.Name = "other";
    EXPECT_FALSE(ReadMetnEntry(back, metn));

    // Taking a method out leaves the others and the closing "#" as they were.
    e.Name = "other";
    AppendMetnEntry(e, metn);
    {
        rtl::TextWriter out(d / "metn.new");
        CopyMetnWithout(rtl::W("Проба"), metn, out);
        out.Close();
    }
    EXPECT_EQ(test::ReadBytes(d / "metn.new"), "#other" + expected.substr(expected.find("\r\n")));

    const std::size_t polarity = expected.find("300\r\n") + 5;
    test::WriteBytes(metn, expected.substr(0, polarity + 3));
    back.Name = rtl::W("Проба");
    EXPECT_TRUE(ReadMetnEntry(back, metn));
    test::WriteBytes(metn, expected.substr(0, polarity));
    EXPECT_THROW(ReadMetnEntry(back, metn), rtl::InOutError);
    EXPECT_EQ(back.Read, 18);
    EXPECT_EQ(back.Duration, 300);
}

}  // namespace
}  // namespace vd::formats
