#include "formats/pics_file.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::formats {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string KeyA = "#" + std::string(47, 'a');
const std::string KeyB = "#" + std::string(47, 'b');

std::vector<PicsPeak> Section(const fs::path& p, const std::string& header, std::size_t most = 99) {
    std::vector<PicsPeak> got;
    ReadPicsSection(p, header, [&](const PicsPeak& k) {
        got.push_back(k);
        return got.size() < most;
    });
    return got;
}

// The new section goes first, the old one of the same key (matched on 48 characters, the
// rest of the header may differ) goes, the others stay as they were.
TEST(PicsFile, WritingPutsTheSectionFirstAndDropsTheOldOneOfItsKey) {
    TempDir dir;
    const fs::path p = dir / "pics";
    WriteBytes(p, KeyB + "x\r\n     100     200     300M    1.000\r\n" + KeyA +
                      "old\r\n       1       2       3M    9.000\r\n");
    const PicsPeak peaks[] = {{120.4, 250.5, 399.6, 'B', 12.3456}, {400, 450, 500, 'Q', 1e12}};
    WritePicsSection(p, KeyA + "new", peaks);
    EXPECT_EQ(ReadBytes(p), KeyA + "new\r\n     120     250     400B   12.346\r\n"
                                   "     400     450     500M" +
                                rtl::StrOrExp(1e12, 9, 3) + "\r\n" + KeyB +
                                "x\r\n     100     200     300M    1.000\r\n");

    const std::vector<PicsPeak> back = Section(p, KeyA + "other");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Start, 120);
    EXPECT_EQ(back[0].Apex, 250);
    EXPECT_EQ(back[0].End, 400);
    EXPECT_EQ(back[0].Kind, 'B');
    EXPECT_DOUBLE_EQ(back[0].Height, 12.346);
    EXPECT_EQ(Section(p, KeyA, 1).size(), 1u);  // the taker stops the reading
}

// Short and garbage lines read as zeroes and 'M'; missing archives and sections give nothing.
TEST(PicsFile, DamagedLinesAndMissingSections) {
    TempDir dir;
    const fs::path p = dir / "pics";
    EXPECT_FALSE(ReadPicsSection(p, KeyA, [](const PicsPeak&) { return true; }));
    WriteBytes(p, KeyA + "\r\n   xx\r\n\r\n      10      20      30E\r\n" + KeyB + "\r\n");
    const std::vector<PicsPeak> got = Section(p, KeyA);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].Start, 0);
    EXPECT_EQ(got[0].Kind, 'M');
    EXPECT_EQ(got[1].End, 0);
    EXPECT_EQ(got[2].End, 30);
    EXPECT_EQ(got[2].Kind, 'E');
    EXPECT_EQ(got[2].Height, 0);
    EXPECT_TRUE(Section(p, KeyB).empty());
    EXPECT_FALSE(ReadPicsSection(p, "#zz", [](const PicsPeak&) { return true; }));
}

}  // namespace
}  // namespace vd::formats
