// Palette conversion of one 640 x 480 frame into 32-bit pixels, as every present does it.
// Goal: at most 150 microseconds per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/PresentConvert.h"

namespace {

struct Frame640 {
    static constexpr int kW = 640, kH = 480;
    std::vector<uint8_t> bits = std::vector<uint8_t>(kW * kH);
    RGBQUAD colours[256];
    std::vector<uint32_t> out;
    PlexaFrame frame{};

    explicit Frame640(int zoom) {
        uint32_t seed = 12345;
        for (auto& b : bits) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        for (int i = 0; i < 256; ++i)
            colours[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3),
                                 static_cast<uint8_t>(i * 7), 0};
        frame.bits = bits.data();
        frame.width = kW;
        frame.height = kH;
        frame.firstRowOffset = (kH - 1) * kW;  // bottom-up, as the display stores it
        frame.rowStep = -kW;
        frame.colours = colours;
        frame.zoom = zoom;
        frame.destWidth = zoom >= 1 ? kW * zoom : kW / 2;
        frame.destHeight = zoom >= 1 ? kH * zoom : kH / 2;
        out.resize(static_cast<size_t>(frame.destWidth) * frame.destHeight);
    }
};

void BM_ConvertFrame(benchmark::State& state) {
    Frame640 f(static_cast<int>(state.range(0)));
    const bool simd = state.range(1) != 0;
    for (auto _ : state) {
        // The table is made from the display's palette at every present.
        const PaletteTable table = MakePaletteTable(f.colours);
        ConvertFrame(f.frame, table, reinterpret_cast<uint8_t*>(f.out.data()),
                     f.frame.destWidth * 4, f.frame.destWidth, f.frame.destHeight, {simd});
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Frame640::kW * Frame640::kH);
}
// Arguments: the zoom (1 is the window; 2 and 0 are what full screen may ask for) and whether
// the vector code may run (it only does at zoom 1, on processors with AVX-512BW).
BENCHMARK(BM_ConvertFrame)
    ->ArgNames({"zoom", "simd"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

// Full screen at the desktop's resolution: the picture placed (the largest whole factor, or
// filling the height) and converted into a monitor-sized image, as a full-screen present does.
// Goal: at most 1 millisecond per frame at 1920 x 1080.
void BM_FullScreenFrame(benchmark::State& state) {
    Frame640 f(1);
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const auto scaling = state.range(2) ? PictureScaling::Fill : PictureScaling::WholeFactor;
    f.frame.fullscreen = 1;
    std::vector<uint32_t> monitor(static_cast<size_t>(w) * h);
    for (auto _ : state) {
        const PaletteTable table = MakePaletteTable(f.colours);
        const PlexaFrame placed = PlaceFrame(f.frame, w, h, scaling);
        ConvertFrame(placed, table, reinterpret_cast<uint8_t*>(monitor.data()), w * 4, w, h);
        benchmark::DoNotOptimize(monitor.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Frame640::kW * Frame640::kH);
}
BENCHMARK(BM_FullScreenFrame)
    ->ArgNames({"width", "height", "fill"})
    ->Args({640, 480, 0})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({2560, 1440, 0})
    ->Unit(benchmark::kMicrosecond);

// The scaled conversion against the floor any present of that many pixels has: writing them
// once (a memset of the scaled frame). Both write into buffers that are not in the cache (they
// take turns among more memory than the caches hold), as a present's image is by the time the
// next frame comes. Goal: at x3 the conversion within 1.5 times the memset.
struct ColdTargets {
    std::vector<std::vector<uint32_t>> buffers;
    size_t next = 0;
    explicit ColdTargets(size_t pixels) {
        // At least 256 MiB in all, so that the last use of a buffer is long out of the cache.
        const size_t count = std::max<size_t>(4, (256u << 20) / (pixels * 4) + 1);
        buffers.assign(count, std::vector<uint32_t>(pixels, 1));
    }
    uint32_t* Take() {
        uint32_t* b = buffers[next].data();
        next = (next + 1) % buffers.size();
        return b;
    }
};

void BM_ScaledConvertCold(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    Frame640 f(k);
    ColdTargets targets(f.out.size());
    const PaletteTable table = MakePaletteTable(f.colours);
    for (auto _ : state) {
        uint32_t* out = targets.Take();
        ConvertFrame(f.frame, table, reinterpret_cast<uint8_t*>(out), f.frame.destWidth * 4,
                     f.frame.destWidth, f.frame.destHeight);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.out.size()) * 4);
}
BENCHMARK(BM_ScaledConvertCold)->ArgName("scale")->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void BM_ScaledMemsetCold(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const size_t pixels = static_cast<size_t>(640 * k) * (480 * k);
    ColdTargets targets(pixels);
    for (auto _ : state) {
        uint32_t* out = targets.Take();
        std::memset(out, static_cast<int>(state.iterations() & 0x7F), pixels * 4);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels) * 4);
}
BENCHMARK(BM_ScaledMemsetCold)->ArgName("scale")->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
