// Helpers for the processing engine's tests: the engine's starting state (core_fixture.h),
// raw word files written and read without the code under test, CR LF texts.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "proc/core/core_fixture.h"
#include "tests/support/testsupport.h"

namespace vd::proc::coretest {

namespace fs = std::filesystem;

using ScratchDir = vd::test::TempDir;
using vd::test::ReadBytes;
using vd::test::WriteBytes;

inline void WriteWords(const fs::path& p, const std::vector<int16_t>& words) {
    std::string b;
    for (int16_t w : words) {
        b.push_back(static_cast<char>(static_cast<uint16_t>(w) & 0xFF));
        b.push_back(static_cast<char>(static_cast<uint16_t>(w) >> 8));
    }
    WriteBytes(p, b);
}

inline std::vector<int16_t> ReadWords(const fs::path& p) {
    std::string b = ReadBytes(p);
    std::vector<int16_t> w(b.size() / 2);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<int16_t>(static_cast<uint8_t>(b[2 * i]) |
                                    static_cast<uint8_t>(b[2 * i + 1]) << 8);
    return w;
}

// A chromatogram file built word by word, independent of the readers under test: 8 Hz,
// attenuation 1, no marks, tail 300, as the acquisition program leaves it.
struct HrmImage {
    std::vector<int16_t> header = std::vector<int16_t>(20, 0);
    std::vector<int16_t> samples;
    std::string note;
    std::vector<int16_t> marks;  // 3 words per mark
    int16_t tail = 300;

    HrmImage() {
        header[0] = 8;
        header[10] = 1;
        header[11] = 1;
        header[19] = 1;
    }
    std::vector<int16_t> Words() const {
        std::vector<int16_t> w = header;
        w[14] = static_cast<int16_t>(note.size());
        w[18] = static_cast<int16_t>(marks.size() / 3);
        w.insert(w.end(), samples.begin(), samples.end());
        for (unsigned char c : note) w.push_back(c);
        w.insert(w.end(), marks.begin(), marks.end());
        w.push_back(tail);
        return w;
    }
    void Write(const fs::path& p) const { WriteWords(p, Words()); }
};

// Lines joined with CR LF, each line ended.
inline std::string CrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

}  // namespace vd::proc::coretest
