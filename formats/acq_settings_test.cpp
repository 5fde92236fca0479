#include "formats/acq_settings.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vd::formats
