// Our plain sprite copy against SDL2's 8-bit colour-keyed blit with RLE acceleration, on the
// same sprites at the same positions (checked to give the same pixels before anything is
// timed); then every other routine relative to the plain copy, and memcpy of a frame as the
// floor.
//
// The scene is a frame of the game's kind: a room of 48 x 48 opaque tiles, keyed sprites of
// several sizes, and text-like sprites (thin strokes with an outline, so many short runs),
// some of each hanging over the frame's edges.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plexa/BlitForm.h"
#include "plexa/DarWriter.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"

namespace {

// kKey is the palette index both sides treat as transparent. The pixels the generators draw keep
// clear of it: tiles use 16 to 80, balls and figures 10 and 100 to 179, glyphs 10 and 253 to 255.
// A new shade that reached 249 would punch holes in a sprite.
constexpr int kW = 640, kH = 480, kKey = 249;

// A sprite of the scene at its top left corner, which may lie outside the frame. The pattern is an
// index into Scene::images, and both PatDraw and Sdl::Draw take it unchanged.
struct Placed {
    int pattern, x, y;
};

// The values double as benchmark arguments: DenseRange(Tiles, Mix) passes 0 to 3 and the
// benchmarks cast them back. A new kind therefore has to stand before Mix and needs its own test
// in Scene::Of, which treats whatever is left as Mix.
enum Kind { Tiles, Keyed, Text, Mix };

struct Scene {
    std::vector<DarImage> images;
    std::vector<Placed> tiles, keyed, text;
    // Returns a member list, or for Mix the caller's vector after filling it, so that vector must
    // live as long as the reference is used. Tiles go first because they are opaque and cover the
    // frame; later in the order they would hide the other sprites.
    const std::vector<Placed>& Of(Kind k, std::vector<Placed>& mix) const {
        if (k == Tiles) return tiles;
        if (k == Keyed) return keyed;
        if (k == Text) return text;
        mix = tiles;
        mix.insert(mix.end(), keyed.begin(), keyed.end());
        mix.insert(mix.end(), text.begin(), text.end());
        return mix;
    }
};

// Each shade starts 8 above the last and the xor pattern adds 0 to 7; about a third of the pixels
// get 1 more. Shade 7 thus spans 72 to 80. No key is set, as every pixel is opaque.
DarImage Tile(std::mt19937& rng, int shade) {
    DarImage img;
    img.width = img.height = 48;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            img.pixels.push_back(
                static_cast<uint8_t>(16 + shade * 8 + ((x ^ y) & 7) + (rng() % 3 == 0)));
    return img;
}

// A shaded ball with a ragged edge, transparent outside.
DarImage Ball(std::mt19937& rng, int size) {
    DarImage img;
    img.width = img.height = size;
    img.key = kKey;
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            // Adding 0, 0.4 or 0.8 to the distance makes neighbouring pixels fall on different
            // sides of the limits below, which breaks the edge into uneven runs. For size 24, r is
            // 12: below 11 is body, 11 up to 12 is the dark rim, and the rest is the key.
            const double d = std::sqrt(dx * dx + dy * dy) + (rng() % 3) * 0.4;
            img.pixels.push_back(d < r - 1 ? static_cast<uint8_t>(100 + int(d) % 32)
                                 : d < r   ? 10
                                           : kKey);
        }
    }
    return img;
}

// A character-like sprite: blobs with holes between them.
DarImage Figure(std::mt19937& rng, int w, int h) {
    DarImage img;
    img.width = w;
    img.height = h;
    img.key = kKey;
    img.pixels.assign(w * h, kKey);
    for (int b = 0; b < 9; ++b) {
        // The radii run from 3 to a little over a third of the image: at w = 40, rx is 3 to 15.
        const int cx = rng() % w, cy = rng() % h, rx = 3 + rng() % (w / 3),
                  ry = 3 + rng() % (h / 3);
        // The box is clamped to the image, since a centre near the border would otherwise write
        // outside pixels. The ellipse test is multiplied out by both squared radii to stay in
        // whole numbers.
        for (int y = std::max(0, cy - ry); y < std::min(h, cy + ry); ++y)
            for (int x = std::max(0, cx - rx); x < std::min(w, cx + rx); ++x)
                if ((x - cx) * (x - cx) * ry * ry + (y - cy) * (y - cy) * rx * rx <
                    rx * rx * ry * ry)
                    img.pixels[y * w + x] = static_cast<uint8_t>(140 + (x + y) % 40);
    }
    return img;
}

// A glyph-like sprite: a few strokes two pixels thick with a one-pixel outline.
DarImage Glyph(std::mt19937& rng) {
    const int w = 20, h = 24;
    DarImage img;
    img.width = w;
    img.height = h;
    img.key = kKey;
    // The strokes are collected in a mask first, because the outline can be found only when all
    // three are finished.
    std::vector<int> ink(w * h, 0);
    for (int s = 0; s < 3; ++s) {
        double x = 3 + rng() % 14, y = 3 + rng() % 18;
        const double a = (rng() % 628) / 100.0;
        // Fourteen steps of length one in direction a. A stroke may walk out of the image; the
        // bounds test drops those points.
        for (int t = 0; t < 14; ++t) {
            for (int oy = 0; oy < 2; ++oy)
                for (int ox = 0; ox < 2; ++ox) {
                    const int px = int(x) + ox, py = int(y) + oy;
                    // The two-pixel margin leaves room for the outline: ink reaches column 17 at
                    // most, its outline column 18, and column 19 stays transparent.
                    if (px >= 2 && px < w - 2 && py >= 2 && py < h - 2) ink[py * w + px] = 1;
                }
            x += std::cos(a);
            y += std::sin(a);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v = kKey;
            if (ink[y * w + x]) {
                v = 255 - (x + y) % 3;
            } else {
                // Both loops also test v, so the search stops at the first inked neighbour.
                for (int oy = -1; oy <= 1 && v == kKey; ++oy)
                    for (int ox = -1; ox <= 1 && v == kKey; ++ox) {
                        const int px = x + ox, py = y + oy;
                        if (px >= 0 && px < w && py >= 0 && py < h && ink[py * w + px]) v = 10;
                    }
            }
            img.pixels.push_back(static_cast<uint8_t>(v));
        }
    }
    return img;
}

Scene MakeScene() {
    // The fixed seed gives the same scene in every run, so results can be compared. All images and
    // positions draw from this one generator in turn, so an added or moved rng() call changes
    // everything after it.
    std::mt19937 rng(7);
    Scene s;
    // The tiles must come first: the room below picks them as rng() % 8 with no base index.
    for (int i = 0; i < 8; ++i) s.images.push_back(Tile(rng, i));
    const int firstBall = static_cast<int>(s.images.size());
    for (int size : {24, 32, 48, 64, 96}) s.images.push_back(Ball(rng, size));
    const int firstFigure = static_cast<int>(s.images.size());
    for (int i = 0; i < 4; ++i) s.images.push_back(Figure(rng, 40 + 8 * i, 56 + 4 * i));
    const int firstGlyph = static_cast<int>(s.images.size());
    for (int i = 0; i < 40; ++i) s.images.push_back(Glyph(rng));

    // The room: tiles over the whole frame, the last column and row cut by the edges.
    for (int y = 0; y < kH; y += 48)
        for (int x = -16; x < kW; x += 48) s.tiles.push_back({int(rng() % 8), x, y});
    // Sprites anywhere, a few hanging over each edge.
    for (int i = 0; i < 48; ++i) {
        // Every third sprite is a figure, the others are balls. With x from -60 to 659 and y from
        // -60 to 499, some are cut by an edge and some may miss the frame entirely.
        const int n = i % 3 == 0 ? firstFigure + int(rng() % 4) : firstBall + int(rng() % 5);
        s.keyed.push_back({n, int(rng() % (kW + 80)) - 60, int(rng() % (kH + 80)) - 60});
    }
    // Text: lines of glyphs at the font's spacing, one line running off the right edge.
    for (int line = 0; line < 6; ++line)
        for (int i = 0; i < 24; ++i)
            s.text.push_back({firstGlyph + int(rng() % 40),
                              40 + line * 5 + i * 18 + (line == 5) * 260, 60 + line * 70});
    return s;
}

// ---- The two sides ----

struct Ours {
    PLEXA display{};
    Ours() {
        PlexaInitEx(&display, nullptr);
        PlexaSize(&display, kW, kH, 0, nullptr);
    }
    ~Ours() { PlexaEnd(&display); }
    uint8_t Pixel(int x, int y) const {
        // Goes through firstRowOffset and rowStep because rows may be stored bottom up, with a
        // negative step; y counts from the top, as in Sdl::Pixel.
        return display.bits[display.firstRowOffset + y * display.rowStep + x];
    }
};

// Owns the frame and one surface per image, in the order of Scene::images. Surfaces live in plain
// memory, so no SDL video start-up is needed.
struct Sdl {
    SDL_Surface* frame = nullptr;
    std::vector<SDL_Surface*> sprites;
    explicit Sdl(const Scene& s) {
        // No palette is changed here or on the sprites. With equal palettes SDL copies the index
        // values as they are, which the pixel comparison in World relies on.
        frame = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 8, SDL_PIXELFORMAT_INDEX8);
        for (const DarImage& img : s.images) {
            SDL_Surface* sp =
                SDL_CreateRGBSurfaceWithFormat(0, img.width, img.height, 8, SDL_PIXELFORMAT_INDEX8);
            // Copied row by row, since SDL may pad rows so that pitch exceeds the width. This
            // comes before RLE is requested, as an encoded surface must be locked before its
            // pixels are touched.
            for (int y = 0; y < img.height; ++y)
                std::memcpy(static_cast<uint8_t*>(sp->pixels) + y * sp->pitch,
                            &img.pixels[y * img.width], img.width);
            // Tiles get the key too, which changes nothing in the picture because none of their
            // pixels is 249.
            SDL_SetColorKey(sp, SDL_TRUE | SDL_RLEACCEL, kKey);
            SDL_SetSurfaceRLE(sp, 1);
            sprites.push_back(sp);
        }
    }
    ~Sdl() {
        for (SDL_Surface* sp : sprites) SDL_FreeSurface(sp);
        SDL_FreeSurface(frame);
    }
    void Draw(const Placed& p) {
        // Built anew for each draw: SDL ignores its size and overwrites it with the clipped
        // rectangle.
        SDL_Rect at{p.x, p.y, 0, 0};
        SDL_BlitSurface(sprites[p.pattern], nullptr, frame, &at);
    }
    uint8_t Pixel(int x, int y) const {
        return static_cast<const uint8_t*>(frame->pixels)[y * frame->pitch + x];
    }
};

// The member order matters: sdl is built from scene, so scene must be declared before it.
struct World {
    Scene scene = MakeScene();
    Ours ours;
    Sdl sdl{scene};
    World() {
        // The scene has 8 + 5 + 4 + 40 = 57 images; any other count returned ends the program, as
        // pattern numbers could then no longer stand for image indices.
        if (PatEntryDAR(0, 1000, PAT_SOURCE_ARCHIVE, WriteDarArchive(scene.images, {}, 1)) !=
            static_cast<int>(scene.images.size())) {
            std::fprintf(stderr, "could not register the sprites\n");
            std::exit(1);
        }
        // Both sides must give the same picture before anything is timed.
        std::vector<Placed> mix;
        const auto& all = scene.Of(Mix, mix);
        PlexaClear(&ours.display, 0);
        SDL_FillRect(sdl.frame, nullptr, 0);
        for (const Placed& p : all) {
            PatDraw(&ours.display, p.x, p.y, p.pattern, 256, BlitTable[0], nullptr);
            sdl.Draw(p);
        }
        // Counts pixels that are not the cleared 0. No sprite draws 0 and the tiles cover the
        // frame, so a full picture gives 640 x 480 = 307200.
        long drawn = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (ours.Pixel(x, y) != sdl.Pixel(x, y)) {
                    std::fprintf(stderr, "pictures differ at %d,%d: ours %d, SDL %d\n", x, y,
                                 ours.Pixel(x, y), sdl.Pixel(x, y));
                    std::exit(1);
                }
                drawn += ours.Pixel(x, y) != 0;
            }
        std::fprintf(stderr, "pictures identical (%ld pixels drawn)\n", drawn);
    }
};

World& TheWorld() {
    // Built and checked on the first call. The benchmarks call this before their timed loop, so
    // the set-up is not measured, and they share the one World afterwards.
    static World w;
    return w;
}

void Report(benchmark::State& state, size_t sprites) {
    // One item is one sprite, including those cut by or outside the frame.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sprites));
}

void BM_Ours(benchmark::State& state) {
    World& w = TheWorld();
    std::vector<Placed> mix;
    // Fetched outside the loop, so that joining the lists for Mix is not timed.
    const auto& list = w.scene.Of(static_cast<Kind>(state.range(0)), mix);
    for (auto _ : state) {
        for (const Placed& p : list)
            PatDraw(&w.ours.display, p.x, p.y, p.pattern, 256, BlitTable[0], nullptr);
        benchmark::ClobberMemory();
    }
    Report(state, list.size());
}

void BM_SDL(benchmark::State& state) {
    World& w = TheWorld();
    std::vector<Placed> mix;
    const auto& list = w.scene.Of(static_cast<Kind>(state.range(0)), mix);
    for (auto _ : state) {
        for (const Placed& p : list) w.sdl.Draw(p);
        benchmark::ClobberMemory();
    }
    Report(state, list.size());
}

// Each variant on the mixed scene, through the extended draw.
void BM_Variant(benchmark::State& state) {
    World& w = TheWorld();
    static std::vector<uint8_t> rop(65536), map(256);
    // A multiplicative hash whose top byte scatters the entries: 1 gives 0x9E, 2 gives 0x3C. The
    // unsigned constant makes the product wrap instead of overflowing.
    for (int i = 0; i < 65536; ++i) rop[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(255 - i);
    std::vector<Placed> mix;
    const auto& list = w.scene.Of(Mix, mix);
    PatDrawParam q;
    q.flags = static_cast<uint32_t>(state.range(0));
    q.xScale = static_cast<int>(state.range(1));
    q.yScale = static_cast<int>(state.range(2));
    // These are set whatever the flags are, so variants differ only in flags, scales and table.
    q.meshMask = 0xAA55AA55;
    q.wavePeriod = 40;
    q.waveAmplitude = 12;
    // Flag 0x04 without 0x08 gets the 65536-entry table, every other combination the 256-entry
    // one: 0x06 takes rop, 0x0C takes map.
    q.table = (q.flags & 0x04) && !(q.flags & 0x08) ? rop.data() : map.data();
    for (auto _ : state) {
        for (const Placed& p : list) {
            q.pattern = p.pattern;
            q.x = p.x;
            q.y = p.y;
            PatDrawEx(&w.ours.display, q);
        }
        benchmark::ClobberMemory();
    }
    Report(state, list.size());
}

// Both sides frame by frame, alternating, timed by hand: on a shared machine a disturbance
// then hits both alike. Reports each side's median and fastest frame and SDL's time over ours.
void BM_SideBySide(benchmark::State& state) {
    World& w = TheWorld();
    std::vector<Placed> mix;
    const auto& list = w.scene.Of(static_cast<Kind>(state.range(0)), mix);
    std::vector<double> ours, sdl;
    // The clobber stands inside the measured span, so the compiler cannot move the frame's writes
    // past the second clock reading. Storing the sample happens after it.
    auto time = [](auto&& draw) {
        const auto t0 = std::chrono::steady_clock::now();
        draw();
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
            .count();
    };
    auto drawOurs = [&] {
        for (const Placed& p : list)
            PatDraw(&w.ours.display, p.x, p.y, p.pattern, 256, BlitTable[0], nullptr);
    };
    auto drawSdl = [&] {
        for (const Placed& p : list) w.sdl.Draw(p);
    };
    bool oursFirst = true;
    for (auto _ : state) {
        // Swapping the order each time keeps either side from regularly profiting from the caches
        // the other has left.
        if (oursFirst) {
            ours.push_back(time(drawOurs));
            sdl.push_back(time(drawSdl));
        } else {
            sdl.push_back(time(drawSdl));
            ours.push_back(time(drawOurs));
        }
        oursFirst = !oursFirst;
    }
    // Takes a copy, so sorting leaves the samples in order. It needs at least one sample; with an
    // even number it returns the upper of the middle two, the third of four.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double om = median(ours), sm = median(sdl);
    const double of = *std::min_element(ours.begin(), ours.end()),
                 sf = *std::min_element(sdl.begin(), sdl.end());
    state.counters["ours_us"] = om;
    state.counters["sdl_us"] = sm;
    state.counters["ours_best_us"] = of;
    state.counters["sdl_best_us"] = sf;
    // Above 1 means ours is faster: 300 for SDL against 200 for ours gives 1.5.
    state.counters["sdl_over_ours"] = sm / om;
    state.counters["best_ratio"] = sf / of;
}

void BM_MemcpyFrame(benchmark::State& state) {
    // Filling both vectors touches their memory before timing starts, so first-use page faults
    // stay out of the result.
    std::vector<uint8_t> a(kW * kH, 1), b(kW * kH, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}

}  // namespace

// The machine may be shared: with repetitions, the fastest run is the least disturbed one.
double Fastest(const std::vector<double>& v) {
    // Receives one value per repetition. The library applies it to counters as well, so under
    // "min" the time is the fastest run's while items_per_second is the lowest rate.
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_SideBySide)->ArgName("scene")->DenseRange(Tiles, Mix)->MinTime(1.0);
BENCHMARK(BM_Ours)->ArgName("scene")->DenseRange(Tiles, Mix)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_SDL)->ArgName("scene")->DenseRange(Tiles, Mix)->ComputeStatistics("min", Fastest);
// flags, xScale, yScale
BENCHMARK(BM_Variant)
    ->ArgNames({"flags", "xs", "ys"})
    ->Args({0x00, 256, 256})
    ->Args({0x01, 256, 256})
    ->Args({0x04, 256, 256})
    ->Args({0x05, 256, 256})
    ->Args({0x08, 256, 256})
    ->Args({0x09, 256, 256})
    ->Args({0x0C, 256, 256})
    ->Args({0x0D, 256, 256})
    ->Args({0x10, 256, 256})
    ->Args({0x11, 256, 256})
    ->Args({0x02, 192, 256})
    ->Args({0x02, 384, 256})
    ->Args({0x03, 384, 256})
    ->Args({0x22, 384, 256})
    ->Args({0x06, 384, 256})
    ->Args({0x0A, 384, 256})
    ->Args({0x0E, 384, 256})
    ->Args({0x12, 384, 256})
    ->Args({0x80, 256, 256})
    ->Args({0x100, 256, 384})
    ->Args({0x100, 256, 192})
    ->Args({0x700, 256, 384})
    ->Args({0x200, 256, 256})
    ->Args({0x400, 256, 256})
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_MemcpyFrame)->ComputeStatistics("min", Fastest);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the library's own options by now, so whatever remains is a mistyped
    // one and stops the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The plain copy moves 32-byte blocks on processors with AVX2; QV_BLIT_WIDTH=128 measures
    // the 16-byte kernels that the others take.
    benchmark::AddCustomContext("plain copy blocks",
                                std::to_string(plexa_detail::PlainCopyBlockBytes()) + " bytes");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
