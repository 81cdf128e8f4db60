// The blitters against the per-pixel model, over random patterns, targets, positions clipped
// on every side, scales, masks, waves and tables; then the edge cases worth a hand check.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "BlitReference.h"
#include "PlexaTestSupport.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "plexa/SpriteRequest.h"

namespace {

// An 8-bit target in its own memory, with guard bytes around it that nothing may touch.
struct Surface {
    static constexpr int kGuard = 96;
    int width, height, stride;
    bool bottomUp;
    std::vector<uint8_t> mem;

    // Guards and row padding get random bytes as well, so a stray write is likely to change a
    // value that SameMemory compares.
    Surface(int w, int h, int extraStride, bool bu, std::mt19937& rng)
        : width(w), height(h), stride(w + extraStride), bottomUp(bu) {
        mem.resize(2 * kGuard + static_cast<size_t>(stride) * h);
        for (auto& b : mem) b = static_cast<uint8_t>(rng());
    }
    uint8_t* Bits() { return mem.data() + kGuard; }
    // Bottom-up memory holds the top row last: with height 10 and stride 8, row 0 starts at byte
    // 72 and the step to the next row is -8.
    int FirstRowOffset() const { return bottomUp ? (height - 1) * stride : 0; }
    int RowStep() const { return bottomUp ? -stride : stride; }
    size_t Offset(int x, int y) const {
        return kGuard +
               static_cast<size_t>(FirstRowOffset() + static_cast<ptrdiff_t>(y) * RowStep() + x);
    }
    PlexaView View(const RECT& clip) {
        return PlexaView{width,     height,   Bits(),     FirstRowOffset(), RowStep(),
                         clip.left, clip.top, clip.right, clip.bottom,      1};
    }
    ref::Target Model(const RECT& clip) const {
        ref::Target t;
        t.width = width;
        t.height = height;
        t.clipLeft = clip.left;
        t.clipTop = clip.top;
        t.clipRight = clip.right;
        t.clipBottom = clip.bottom;
        t.px.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) t.px[y * width + x] = mem[Offset(x, y)];
        return t;
    }
    // The memory as it must look when the model's pixels are written back into the original.
    std::vector<uint8_t> Expected(const std::vector<uint8_t>& before, const ref::Target& t) const {
        // Starting from the old memory makes the untouched bytes part of the expectation: guards
        // and the stride's spare columns must come out unchanged.
        std::vector<uint8_t> out = before;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out[Offset(x, y)] = t.px[y * width + x];
        return out;
    }
};

// Reports the first differing pixel.
::testing::AssertionResult SameMemory(const Surface& s, const std::vector<uint8_t>& want) {
    for (size_t i = 0; i < want.size(); ++i) {
        if (s.mem[i] == want[i]) continue;
        auto m = ::testing::AssertionFailure();
        if (i < Surface::kGuard || i >= want.size() - Surface::kGuard)
            return m << "guard byte " << i << " written";
        const long rel = static_cast<long>(i) - Surface::kGuard - s.FirstRowOffset();
        // In bottom-up memory rel is negative below the top row, and division rounds toward zero,
        // so stride - 1 is taken off first. With stride 8, pixel (2, 1) has rel -6: (-6 - 7) / 8 =
        // -1 gives row 1, and x = -6 + 8 = 2. A plain -6 / 8 would give row 0.
        const long y = s.bottomUp ? -((rel - (s.stride - 1)) / s.stride) : rel / s.stride;
        const long x = rel - y * s.RowStep();
        return m << "pixel (" << x << ", " << y << ") is " << int(s.mem[i]) << ", want "
                 << int(want[i]);
    }
    return ::testing::AssertionSuccess();
}

// Holds the random tables, the pattern pool and its models. The tests draw their random choices
// from one generator with a fixed seed, so a failure repeats on the next run, but adding or moving
// a single random call changes the cases after it.
class BlitTest : public PlexaFixture {
protected:
    void SetUp() override {
        PlexaFixture::SetUp();
        for (auto& b : m_rop) b = static_cast<uint8_t>(m_rng());
        for (auto& b : m_map) b = static_cast<uint8_t>(m_rng());
        MakePatterns();
    }

    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Chance(int percent) { return Rand(0, 99) < percent; }

    // A pool of random patterns: opaque ones, keyed ones with every share of transparency,
    // and keyed ones whose opaque runs are split at random places.
    void MakePatterns() {
        ArchiveBuilder archive(1);
        for (int i = 0; i < 48; ++i) {
            const int w = i == 0 ? 1 : Rand(1, 44), h = Rand(1, 26);
            const bool opaque = i % 4 == 0;
            const int transparentShare =
                opaque ? 0 : std::vector<int>{0, 10, 30, 50, 80, 100}[i % 6];
            std::vector<std::vector<int>> rows(h, std::vector<int>(w));
            for (auto& row : rows)
                for (auto& v : row) v = Chance(transparentShare) ? -1 : Rand(0, 255);
            // Splitting changes the runs but not the pixels, which exercises the mesh's restart at
            // each run. Since i % 3 is 0, these patterns have a transparent share of 0 or 50:
            // pattern 6 is solid and pattern 3 about half transparent.
            const bool split = !opaque && i % 3 == 0;
            int pitch = 0;
            auto bytes = EncodeRows(rows, w, pitch, [&](int) { return split && Chance(30); });
            ArchiveBuilder::Fields f;
            f.width = w;
            f.storedHeight = h;
            f.pitch = pitch;
            f.key = opaque ? -1 : 7;
            f.hotspotX = Rand(-8, w + 8);
            f.hotspotY = Rand(-8, h + 8);
            archive.Add(f, 14, bytes);
        }
        const int n = PatEntryDAR(0, 48, PAT_SOURCE_ARCHIVE, archive.Bytes());
        ASSERT_EQ(n, 48);
        // Models come from the loaded entries, not from the rows above, so a fault in encoding or
        // loading can reach both sides of the comparison unseen. Model i belongs to pattern number
        // i. If the assertion above fails, googletest skips the test body, which would otherwise
        // pick from an empty pool.
        for (int i = 0; i < n; ++i) m_models.push_back(ref::FromEntry(*PatGetEntry(i)));
    }

    // Mixes scales that take different paths: 256 drops the scaling, smaller ones shrink, larger
    // ones enlarge, and 0 or less must draw nothing. Half of the calls give 40 to 700.
    int RandomScale() {
        switch (Rand(0, 9)) {
            case 0:
                return 256;
            case 1:
                return Rand(1, 255);
            case 2:
                return Rand(257, 1100);
            case 3:
                return std::vector<int>{128, 512, 255, 257, 384, 768, 1024, 2048}[Rand(0, 7)];
            case 4:
                return Rand(-300, 0);
            default:
                return Rand(40, 700);
        }
    }
    // Includes both ends of the range: a full mask makes the model drop the mesh, and a zero mask
    // makes it skip each row.
    uint32_t RandomMask() {
        switch (Rand(0, 5)) {
            case 0:
                return 0xFFFFFFFF;
            case 1:
                return FadeMask(Rand(0, 17) / 17.0);
            case 2:
                return 0;
            case 3:
                return 0xFF00FF00;
            default:
                return static_cast<uint32_t>(m_rng());
        }
    }

    // One random extended draw with the given flags, compared with the model.
    void CheckOneDraw(uint32_t flags) {
        const int number = Rand(0, static_cast<int>(m_models.size()) - 1);
        const ref::Pattern& model = m_models[number];
        Surface s(Rand(1, 72), Rand(1, 48), Rand(0, 5), Chance(70), m_rng);
        RECT clip{0, 0, s.width, s.height};
        if (Chance(60)) {
            clip.left = Rand(0, s.width - 1);
            clip.right = Rand(clip.left + 1, s.width);
            clip.top = Rand(0, s.height - 1);
            clip.bottom = Rand(clip.top + 1, s.height);
        }
        PatDrawParam q;
        q.flags = flags;
        q.pattern = number;
        q.xScale = RandomScale();
        q.yScale = RandomScale();
        // Positions go about one enlarged pattern past the clip on both sides, so cut draws and
        // wholly outside ones both occur. Width 20 at scale 512 reaches 20 * 512 / 256 + 10 = 50
        // columns.
        const int reachX = model.width * std::max(q.xScale, 256) / 256 + 10;
        const int reachY = model.height * std::max(q.yScale, 256) / 256 + 10;
        q.x = Rand(clip.left - reachX, clip.right + reachX);
        q.y = Rand(clip.top - reachY, clip.bottom + reachY);
        q.wavePeriod = Chance(10) ? 0 : Rand(-60, 60);
        q.waveAmplitude = Chance(15) ? 0 : (Chance(20) ? Rand(256, 1 << 20) : Rand(-128, 127));
        q.wavePhase = Rand(-300, 300);
        q.meshMask = RandomMask();
        // The operation of 0x04 without 0x08 looks up source and target together and needs all
        // 65536 bytes; the maps need 256.
        q.table = (flags & 0x04) && !(flags & 0x08) ? static_cast<const void*>(m_rop.data())
                                                    : static_cast<const void*>(m_map.data());
        // Flags with 0x10 keep their table even when both mesh bits are set: a full mask clears
        // those bits, and the 0x10 left over reads the table.
        if ((flags & 0x0C) == 0x0C && !(flags & 0x10)) q.table = nullptr;  // the mesh reads none

        // The model's pixels and the copy of the memory must both be taken before PatDrawView
        // changes s.mem.
        ref::Target t = s.Model(clip);
        const std::vector<uint8_t> before = s.mem;
        ref::DrawView(t, model, q);
        PatDrawView(s.View(clip), q);
        const auto result = SameMemory(s, s.Expected(before, t));
        if (!result) {
            ADD_FAILURE() << result.message() << "\n flags 0x" << std::hex << flags << std::dec
                          << " pattern " << number << " (" << model.width << "x" << model.height
                          << " hotspot " << model.hotspotX << "," << model.hotspotY << ") at "
                          << q.x << "," << q.y << " scales " << q.xScale << "/" << q.yScale
                          << " wave " << q.wavePeriod << "/" << q.waveAmplitude << "/"
                          << q.wavePhase << " mask 0x" << std::hex << q.meshMask << std::dec
                          << " target " << s.width << "x" << s.height
                          << (s.bottomUp ? " bottom-up" : " top-down") << " clip " << clip.left
                          << "," << clip.top << "-" << clip.right << "," << clip.bottom;
            ++m_failures;
        }
    }

    std::mt19937 m_rng{20240611};
    std::vector<uint8_t> m_rop = std::vector<uint8_t>(65536);
    std::vector<uint8_t> m_map = std::vector<uint8_t>(256);
    std::vector<ref::Pattern> m_models;
    // Counts mismatches within one test, as googletest builds a new fixture for each; the loops
    // stop once it reaches 10.
    int m_failures = 0;
};

// Every entry of the routine table, in every vertical mode, both ways up.
TEST_F(BlitTest, EveryRoutineAndVerticalModeMatchesTheModel) {
    // Runs up to 64 * 8 * 2 * 14 = 14336 draws. Bits 0 to 5 pick the routine, bit 7 the direction
    // and bits 8 to 10 the vertical mode.
    for (uint32_t low = 0; low < 64 && m_failures < 10; ++low)
        for (uint32_t mode = 0; mode < 8 && m_failures < 10; ++mode)
            for (uint32_t up = 0; up < 2 && m_failures < 10; ++up)
                for (int trial = 0; trial < 14 && m_failures < 10; ++trial)
                    CheckOneDraw(low | mode << 8 | (up ? 0x80u : 0u));
}

// The routines the game leans on, many more times each.
TEST_F(BlitTest, CommonDrawsMatchTheModelOverManyPositions) {
    const uint32_t common[] = {0x00,  0x01,  0x04, 0x08, 0x0C,  0x22, 0x702,
                               0x722, 0x102, 0x0D, 0x8C, 0x200, 0x400};
    for (uint32_t flags : common)
        for (int trial = 0; trial < 400 && m_failures < 10; ++trial) CheckOneDraw(flags);
}

// PatDraw and PatDrawZoom through every routine, on a display.
TEST_F(BlitTest, PatDrawAndPatDrawZoomMatchTheModel) {
    PLEXA display{};
    // The display has to be sized before its bits are written, and PlexaEnd closes it at the
    // bottom. Mismatches in the loop are reported as non-fatal failures, so that call is still
    // reached.
    PlexaInitEx(&display, nullptr);
    PlexaSize(&display, 61, 43, 0, nullptr);
    for (int trial = 0; trial < 3000 && m_failures < 10; ++trial) {
        const int number = Rand(0, static_cast<int>(m_models.size()) - 1);
        const ref::Pattern& model = m_models[number];
        const int index = Rand(0, 63);
        const int xs = Chance(50) ? 256 : RandomScale();
        const int ys = Chance(40) ? 256 : RandomScale();
        // PatDraw takes no vertical scale, so any ys other than 256 has to go through PatDrawZoom;
        // at 256 either one may run.
        const bool zoom = ys != 256 || Chance(50);
        const int x = Rand(-model.width * 4, 61 + 10), y = Rand(-model.height * 4, 43 + 10);
        // The bottom can be as low as 80 on a display of 43 rows, which checks that drawing stops
        // at the display's height and not just at the clip.
        display.clip = Chance(50) ? RECT{0, 0, 61, 43}
                                  : RECT{Rand(0, 20), Rand(0, 20), Rand(30, 61), Rand(30, 80)};
        for (int i = 0; i < 61 * 43; ++i)
            display.bits[display.firstRowOffset + (i / 61) * display.rowStep + i % 61] =
                static_cast<uint8_t>(m_rng());
        ref::Target t;
        t.width = 61;
        t.height = 43;
        t.clipLeft = display.clip.left;
        t.clipTop = display.clip.top;
        t.clipRight = display.clip.right;
        t.clipBottom = display.clip.bottom;
        t.px.resize(61 * 43);
        auto at = [&](int px, int py) -> uint8_t& {
            return display.bits[display.firstRowOffset + py * display.rowStep + px];
        };
        for (int py = 0; py < 43; ++py)
            for (int px = 0; px < 61; ++px) t.px[py * 61 + px] = at(px, py);
        const uint8_t* table = (index & 0x04) && !(index & 0x08) ? m_rop.data() : m_map.data();
        // The model reads the routine's table index as its flags, so BlitTable has to be ordered
        // by the same bits for the two to agree.
        ref::DrawZoom(t, 43, model, x, y, xs, zoom ? ys : 256, index, table);
        if (zoom)
            PatDrawZoom(&display, x, y, number, xs, ys, BlitTable[index], table);
        else
            PatDraw(&display, x, y, number, xs, BlitTable[index], table);
        bool same = true;
        for (int py = 0; py < 43 && same; ++py)
            for (int px = 0; px < 61 && same; ++px)
                if (at(px, py) != t.px[py * 61 + px]) {
                    ADD_FAILURE() << "pixel " << px << "," << py << " routine " << index
                                  << " pattern " << number << " at " << x << "," << y << " scales "
                                  << xs << "/" << ys << (zoom ? " zoom" : "");
                    // Ends both loops at the first difference, so a trial adds one to m_failures
                    // at most.
                    same = false;
                    ++m_failures;
                }
    }
    PlexaEnd(&display);
}

}  // namespace
