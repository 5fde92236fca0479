#include "formats/bufadr.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::formats {
namespace {

// The writer's words, little-endian in pair order, are what the reader takes back; words
// above 0x7FFF stay unsigned, a ninth word is not read, fewer than eight are refused.
TEST(BufAdrFile, WriterAndReaderAgreeWordForWord) {
    test::TempDir d;
    const BufAdr a{{{0xFFFF, 0x8001}, {3150, 906}}, {3150, 92}, {1, 90}};
    WriteBufAdr(d / "bufadr", a);
    const std::string bytes = test::ReadBytes(d / "bufadr");
    EXPECT_EQ(bytes, std::string("\xFF\xFF\x01\x80\x4E\x0C\x8A\x03\x4E\x0C\x5C\x00\x01\x00\x5A\x00",
                                 16));
    const BufAdr back = ReadBufAdr(d / "bufadr");
    EXPECT_EQ(BufAdrWords(back), BufAdrWords(a));
    EXPECT_EQ(back.Block[0].Linear(), 0xFFFFu * 16 + 0x8001);

    test::WriteBytes(d / "bufadr", bytes + "\x07\x00");
    EXPECT_EQ(BufAdrWords(ReadBufAdr(d / "bufadr")), BufAdrWords(a));
    test::WriteBytes(d / "bufadr", bytes.substr(0, 15));
    EXPECT_THROW(ReadBufAdr(d / "bufadr"), rtl::InOutError);
}

}  // namespace
}  // namespace vd::formats
