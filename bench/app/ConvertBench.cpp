// Palette conversion of one 640 x 480 frame into 32-bit pixels, as every present does it.
// Goal: at most 150 microseconds per frame.

#include <benchmark/benchmark.h>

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
                     f.frame.destWidth * 4, f.frame.destWidth, f.frame.destHeight, simd);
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

// Full screen: a 640 x 480 mode shown on a monitor of the given size, placed (scaled by the
// largest whole factor, centred) and converted into a monitor-sized image, as a full-screen
// present does. Goal: at most 1 millisecond per frame at 1920 x 1080.
void BM_FullScreenFrame(benchmark::State& state) {
    Frame640 f(1);
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    f.frame.fullscreen = 1;
    f.frame.targetWidth = Frame640::kW;
    f.frame.targetHeight = Frame640::kH;
    std::vector<uint32_t> monitor(static_cast<size_t>(w) * h);
    for (auto _ : state) {
        const PaletteTable table = MakePaletteTable(f.colours);
        const PlexaFrame placed = PlaceOnWindow(f.frame, w, h);
        ConvertFrame(placed, table, reinterpret_cast<uint8_t*>(monitor.data()), w * 4, w, h);
        benchmark::DoNotOptimize(monitor.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Frame640::kW * Frame640::kH);
}
BENCHMARK(BM_FullScreenFrame)
    ->ArgNames({"width", "height"})
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
