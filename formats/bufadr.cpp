/*
 * Turns the four addresses into eight words and back; BufAdrWords sets the order for writing, and
 * ReadBufAdr repeats it by index, so both must change together.
 */
#include "formats/bufadr.h"

#include "platform/rtl/rtl.h"

namespace vd::formats {

std::vector<uint16_t> BufAdrWords(const BufAdr& a) {
    std::vector<uint16_t> w;
    for (const FarAddress& f : {a.Block[0], a.Block[1], a.Activity, a.ActivePairFlag}) {
        w.push_back(f.Segment);
        w.push_back(f.Offset);
    }
    return w;
}

void WriteBufAdr(const fs::path& file, const BufAdr& a) {
    std::string bytes;
    for (uint16_t w : BufAdrWords(a)) {
        // Low byte first: 0x8001 goes out as 01 80.
        bytes.push_back(char(w & 0xFF));
        bytes.push_back(char(w >> 8));
    }
    rtl::ReplaceFileAtomically(file, bytes, rtl::Durability::Flush);
}

BufAdr ReadBufAdr(const fs::path& file) {
    rtl::WordFile f(file, rtl::WordFile::Mode::Read);
    if (f.SizeWords() < BufAdrWordCount)
        throw rtl::InOutError(file.string(), rtl::InOutError::ReadPastEnd, "read");
    int16_t w[BufAdrWordCount];
    f.Read(w, BufAdrWordCount);
    f.Close();
    // Pair i is words 2i and 2i+1, so at(2) takes words 4 and 5; the casts undo the sign of words
    // above 0x7FFF.
    auto at = [&](int i) { return FarAddress{uint16_t(w[2 * i]), uint16_t(w[2 * i + 1])}; };
    return {{at(0), at(1)}, at(2), at(3)};
}

}  // namespace vd::formats
