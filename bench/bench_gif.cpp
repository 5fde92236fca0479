// GIF of a frame of 1000 x 600 pixels: the palette reduction to the 20 system colours and the
// LZW coding. BM_GifFrame is a picture as the chromatogram frame looks (white ground, axes and
// grid, a curve, coloured marks and some smoothed edges in between colours); BM_GifNoise has
// a different colour in nearly every pixel, the worst case for the nearest-colour search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/pictures/pictures.h"

namespace {

using vd::pictures::Bitmap;

constexpr int W = 1000, H = 600;

uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

Bitmap ChartFrame() {
    Bitmap b(W, H, 0xFFFFFF);
    for (int x = 40; x < W - 10; ++x) b.At(x, H - 30) = 0;
    for (int y = 10; y < H - 30; ++y) b.At(40, y) = 0;
    for (int x = 40; x < W - 10; x += 50)
        for (int y = 10; y < H - 30; y += 3) b.At(x, y) = Rgb(192, 192, 192);
    int last = -1;
    for (int x = 41; x < W - 10; ++x) {
        double v = 20;
        for (int p = 0; p < 12; ++p) {
            const double c = 80 + p * 75, s = 3 + p % 4;
            v += (150 + 30 * (p % 5)) * std::exp(-(x - c) * (x - c) / (2 * s * s));
        }
        const int y = H - 31 - int(v);
        const int from = last < 0 ? y : std::min(last, y), to = last < 0 ? y : std::max(last, y);
        for (int k = from; k <= to; ++k) {
            b.At(x, k) = Rgb(0, 0, 255);
            // The smoothed edge beside the curve: a light blue that no palette entry has.
            b.At(x + 1, k) = Rgb(150, 150, 255);
        }
        last = y;
        if ((x - 80) % 75 == 0)
            for (int k = y; k < H - 30; ++k) b.At(x, k) = Rgb(255, 0, 0);
    }
    return b;
}

Bitmap NoiseFrame() {
    Bitmap b(W, H);
    uint32_t seed = 1;
    for (uint32_t& p : b.Pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = seed >> 8;
    }
    return b;
}

void Encode(benchmark::State& state, const Bitmap& frame) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = vd::pictures::EncodeGif(frame).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
    if (vd::pictures::DecodeGif(vd::pictures::EncodeGif(frame)).Width != W)
        state.SkipWithError("the picture does not read back");
}

void BM_GifFrame(benchmark::State& state) {
    static const Bitmap frame = ChartFrame();
    Encode(state, frame);
}
BENCHMARK(BM_GifFrame)->Unit(benchmark::kMillisecond)->Repetitions(15);

void BM_GifNoise(benchmark::State& state) {
    static const Bitmap frame = NoiseFrame();
    Encode(state, frame);
}
BENCHMARK(BM_GifNoise)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
