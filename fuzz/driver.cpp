// Runs a fuzz target without libFuzzer: every file of the seed folder, then deterministic
// mutations of each (truncations, bit flips, overwritten bytes, inserted runs, random files).
// Any crash or uncaught exception fails the run; the mutations come from a fixed seed, so a
// failure repeats.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void Run(const Bytes& b) {
    LLVMFuzzerTestOneInput(b.empty() ? nullptr : b.data(), b.size());
}

std::vector<Bytes> Mutations(const Bytes& seed, std::mt19937& rng) {
    std::vector<Bytes> out;
    // Truncations at every eighth of the input, and the input without its last byte.
    for (int k = 0; k < 8; ++k) out.emplace_back(seed.begin(), seed.begin() + seed.size() * k / 8);
    if (!seed.empty()) out.emplace_back(seed.begin(), seed.end() - 1);
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    auto byte = [&] {
        return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
    };
    for (int k = 0; k < 120 && !seed.empty(); ++k) {
        Bytes m = seed;
        switch (k % 4) {
            case 0:  // flip one to four bits
                for (int j = 0; j <= k % 3; ++j)
                    m[pick(m.size())] ^= static_cast<uint8_t>(1u << pick(8));
                break;
            case 1:  // overwrite a few bytes with interesting values
                for (int j = 0; j < 3; ++j) {
                    static const uint8_t vals[] = {0,   0xFF, 0x7F, 0x80, '\r', '\n',
                                                   '-', '.',  'E',  '9',  0x1A};
                    m[pick(m.size())] = vals[pick(sizeof vals)];
                }
                break;
            case 2:  // insert a run of one byte
                m.insert(m.begin() + static_cast<long>(pick(m.size() + 1)), 1 + pick(300), byte());
                break;
            default:  // duplicate a slice
            {
                const std::size_t a = pick(m.size()), len = 1 + pick(m.size() - a);
                Bytes slice(m.begin() + static_cast<long>(a),
                            m.begin() + static_cast<long>(a + len));
                m.insert(m.begin() + static_cast<long>(pick(m.size() + 1)), slice.begin(),
                         slice.end());
                break;
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEED_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_regular_file(argv[i], ec)) {
            files.push_back(argv[i]);  // one input, e.g. a crash found by libFuzzer
        } else {
            for (const auto& e : std::filesystem::directory_iterator(argv[i], ec))
                if (e.is_regular_file()) files.push_back(e.path());
        }
        if (ec) {
            std::fprintf(stderr, "cannot list %s: %s\n", argv[i], ec.message().c_str());
            return 2;
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
    }
    std::mt19937 rng(20030305);
    std::size_t runs = 0;
    try {
        Run({});
        ++runs;
        for (const auto& s : seeds) {
            Run(s);
            ++runs;
            for (const auto& m : Mutations(s, rng)) {
                Run(m);
                ++runs;
            }
        }
        // Plain random files of a few sizes.
        for (std::size_t size : {1u, 7u, 100u, 4096u, 70000u}) {
            Bytes r(size);
            for (auto& b : r) b = static_cast<uint8_t>(rng());
            Run(r);
            ++runs;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "input %zu escaped with an exception: %s\n", runs, e.what());
        return 1;
    }
    std::printf("%zu inputs from %zu seeds ran cleanly\n", runs, seeds.size());
    return 0;
}
