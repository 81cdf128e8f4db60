// The whole colour-table build from an empty cache (six blended tables, the two fixed ones,
// both maps, and the files written), beside the naive peer: the same tables filled by a
// brute-force nearest-colour search over the palette on one thread. Also the narrowed search
// on one thread, and loading from a valid cache.
#include <benchmark/benchmark.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "headless/TempFolder.h"
#include "plexa/Rop.h"
#include "plexa/RopSet.h"

namespace fs = std::filesystem;

namespace {

using Palette = std::array<RGBQUAD, 256>;

// Laid out like the game's palette: black, a dark text ramp at 10..13, white at 255, and
// sixteen-step ramps of sixteen hues, dark to nearly white, between.
Palette GameLikePalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i) {
        const int hue = i / 16, step = i % 16;
        const int r = (hue & 1 ? 255 : 60) * (step + 1) / 17;
        const int g = (hue & 2 ? 255 : 90) * (step + 1) / 17;
        const int b = (hue & 4 ? 255 : 120) * (step + 1) / 17 + (hue & 8 ? 20 : 0);
        p[i] = RGBQUAD{static_cast<uint8_t>(std::min(b, 255)), static_cast<uint8_t>(g),
                       static_cast<uint8_t>(r), 0};
    }
    p[0] = RGBQUAD{0, 0, 0, 0};
    p[10] = RGBQUAD{24, 16, 16, 0};
    p[11] = RGBQUAD{90, 70, 70, 0};
    p[12] = RGBQUAD{170, 150, 150, 0};
    p[13] = RGBQUAD{225, 215, 215, 0};
    p[255] = RGBQUAD{255, 255, 255, 0};
    return p;
}

// Colours spread evenly over the cube, as an art palette without ramps would be.
Palette RandomPalette() {
    std::mt19937 rng(12345);
    Palette p{};
    for (auto& c : p)
        c = RGBQUAD{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                    static_cast<uint8_t>(rng()), 0};
    return p;
}

const Palette& PaletteFor(const benchmark::State& state) {
    static const Palette game = GameLikePalette(), random = RandomPalette();
    return state.range(0) == 0 ? game : random;
}

std::string TempCache() {
    static const CTempFolder folder("qv-ropbench");
    return folder.File("rop/");
}

void BM_RopSetBuildFromNothing(benchmark::State& state) {
    const Palette& pal = PaletteFor(state);
    const std::string dir = TempCache();
    RopSet set;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        state.ResumeTiming();
        set.Build(pal.data(), dir, nullptr);
        benchmark::DoNotOptimize(set.tables[3][12345]);
    }
    fs::remove_all(fs::path(dir).parent_path());
}
// Wall-clock time: the blended tables are computed on worker threads.
BENCHMARK(BM_RopSetBuildFromNothing)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("randomPalette")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same six tables and two maps computed one after another on this thread, no files: the
// matcher's own speed.
void BM_TablesOnOneThread(benchmark::State& state) {
    const Palette& pal = PaletteFor(state);
    RopSet set;
    for (auto _ : state) {
        for (int k = 1; k <= 6; ++k) TranslucentRop(pal.data(), set.tables[k], 0, 255, 100 * k / 7);
        TblGrayScale(pal.data(), set.grayscale, 0, 255, 0, 255);
        TblFade(set.halfDark, pal.data(), pal.data(), 0, 50);
        benchmark::DoNotOptimize(set.tables[3][12345]);
    }
}
BENCHMARK(BM_TablesOnOneThread)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("randomPalette")
    ->Unit(benchmark::kMillisecond);

void BM_RopSetLoadFromCache(benchmark::State& state) {
    const Palette& pal = PaletteFor(state);
    const std::string dir = TempCache();
    RopSet set;
    fs::remove_all(dir);
    set.Build(pal.data(), dir, nullptr);
    for (auto _ : state) {
        set.Build(pal.data(), dir, nullptr);
        benchmark::DoNotOptimize(set.tables[3][12345]);
    }
    fs::remove_all(fs::path(dir).parent_path());
}
BENCHMARK(BM_RopSetLoadFromCache)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("randomPalette")
    ->Unit(benchmark::kMillisecond);

// The naive peer: every blended colour matched by looking at all 252 listed entries.
uint8_t Nearest(const Palette& pal, int r, int g, int b) {
    int best = 0, bestDistance = INT_MAX;
    for (int k = 0; k < 256; ++k) {
        if (k == 8 || k == 9 || k == 246 || k == 247) continue;
        const int d = std::abs(pal[k].rgbRed - r) + std::abs(pal[k].rgbGreen - g) +
                      std::abs(pal[k].rgbBlue - b);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return static_cast<uint8_t>(best);
}

void BM_BruteForceBuild(benchmark::State& state) {
    const Palette& pal = PaletteFor(state);
    std::vector<uint8_t> tables(8 * 65536);
    uint8_t grey[256], dark[256];
    for (auto _ : state) {
        for (int s = 0; s < 256; ++s)
            for (int t = 0; t < 256; ++t) {
                tables[s * 256 + t] = static_cast<uint8_t>(t);
                tables[7 * 65536 + s * 256 + t] = static_cast<uint8_t>(s);
            }
        for (int k = 1; k <= 6; ++k) {
            const int alpha = 100 * k / 7;
            uint8_t* table = &tables[static_cast<size_t>(k) * 65536];
            for (int s = 0; s < 256; ++s)
                for (int t = 0; t < 256; ++t) {
                    auto mix = [&](int a, int b) { return a + (b - a) * alpha / 100; };
                    table[s * 256 + t] = Nearest(pal, mix(pal[t].rgbRed, pal[s].rgbRed),
                                                 mix(pal[t].rgbGreen, pal[s].rgbGreen),
                                                 mix(pal[t].rgbBlue, pal[s].rgbBlue));
                }
        }
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& c = pal[i];
            const int level = (c.rgbBlue + 4 * c.rgbGreen + 2 * c.rgbRed) * 100 / 1785;
            auto ramp = [&](int a, int b) { return a + (b - a) * level / 100; };
            grey[i] = Nearest(pal, ramp(pal[0].rgbRed, pal[255].rgbRed),
                              ramp(pal[0].rgbGreen, pal[255].rgbGreen),
                              ramp(pal[0].rgbBlue, pal[255].rgbBlue));
            dark[i] = Nearest(pal, c.rgbRed - c.rgbRed * 50 / 100,
                              c.rgbGreen - c.rgbGreen * 50 / 100, c.rgbBlue - c.rgbBlue * 50 / 100);
        }
        benchmark::DoNotOptimize(tables.data());
        benchmark::DoNotOptimize(grey);
        benchmark::DoNotOptimize(dark);
    }
}
BENCHMARK(BM_BruteForceBuild)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("randomPalette")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
