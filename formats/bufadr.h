// "bufadr" in the root of drive C:: the driver publishes where its buffers lie as 8 words,
// four segment:offset pairs in this order: the block of channel pair A/C, the block of pair
// B/D, the activity flag, the active-pair flag.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vd::formats {

namespace fs = std::filesystem;

struct FarAddress {
    uint16_t Segment = 0;
    uint16_t Offset = 0;
    uint32_t Linear() const { return uint32_t(Segment) * 16u + Offset; }
};

struct BufAdr {
    FarAddress Block[2];
    FarAddress Activity;
    FarAddress ActivePairFlag;
};

inline constexpr int BufAdrWordCount = 8;

std::vector<uint16_t> BufAdrWords(const BufAdr& a);
// Replaces the file whole: a reader sees the old addresses or the new, never half.
void WriteBufAdr(const fs::path& file, const BufAdr& a);
// A missing file or one of fewer than 8 words throws rtl::InOutError; words beyond the
// eighth are not read. Whether the addresses make sense is the reader's to judge.
BufAdr ReadBufAdr(const fs::path& file);

}  // namespace vd::formats
