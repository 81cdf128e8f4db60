// The plain copy draws keyed patterns from a decoded copy of their rows. These cases check it
// where the random comparison of BlitTest does not reach: patterns wider than any block (merged
// span by span), patterns that have no such copy and are drawn from their runs, and copies
// that must follow a pattern whose rows are built anew.

#include <gtest/gtest.h>

#include <random>

#include "BlitReference.h"
#include "PlexaTestSupport.h"
#include "plexa/BlitForm.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"

namespace {

// An 8-bit target in its own memory, random bytes, with guard bytes that nothing may touch.
struct Canvas {
    static constexpr int kGuard = 80;
    int width, height, stride;
    bool bottomUp;
    std::vector<uint8_t> mem;

    Canvas(int w, int h, bool bu, std::mt19937& rng)
        : width(w), height(h), stride(w + 3), bottomUp(bu) {
        mem.resize(2 * kGuard + static_cast<size_t>(stride) * h);
        for (auto& b : mem) b = static_cast<uint8_t>(rng());
    }
    size_t Offset(int x, int y) const {
        const int first = bottomUp ? (height - 1) * stride : 0;
        return kGuard + first + static_cast<ptrdiff_t>(y) * (bottomUp ? -stride : stride) + x;
    }
    PlexaView View(const RECT& clip) {
        return PlexaView{width,
                         height,
                         mem.data() + kGuard,
                         bottomUp ? (height - 1) * stride : 0,
                         bottomUp ? -stride : stride,
                         clip.left,
                         clip.top,
                         clip.right,
                         clip.bottom,
                         1};
    }
    ref::Target Model(const RECT& clip) const {
        ref::Target t;
        t.width = width;
        t.height = height;
        t.clipLeft = clip.left;
        t.clipTop = clip.top;
        t.clipRight = clip.right;
        t.clipBottom = clip.bottom;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) t.px.push_back(mem[Offset(x, y)]);
        return t;
    }
    // Where the memory first differs from the original with the model's pixels written in.
    std::string Difference(const std::vector<uint8_t>& before, const ref::Target& t) const {
        std::vector<uint8_t> want = before;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) want[Offset(x, y)] = t.px[y * width + x];
        for (size_t i = 0; i < want.size(); ++i) {
            if (mem[i] == want[i]) continue;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (Offset(x, y) == i)
                        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                               std::to_string(mem[i]) + ", want " + std::to_string(want[i]);
            return "byte " + std::to_string(i) + " outside the target written";
        }
        return "";
    }
};

class BlitFormTest : public PlexaFixture {
protected:
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Chance(int percent) { return Rand(0, 99) < percent; }

    // Patterns of every width class up to several blocks: opaque ones, keyed ones with every
    // share of transparency, ones of long runs with gaps (most sprites), and ones whose runs
    // are split at random places.
    void MakePool() {
        const int widths[] = {1,  2,  3,  7,  8,  15, 16,  17,  31,  32,  33,  47,
                              63, 64, 65, 80, 96, 97, 127, 128, 129, 200, 255, 300};
        ArchiveBuilder archive(1);
        int i = 0;
        for (int w : widths) {
            for (int style = 0; style < 3; ++style, ++i) {
                const int h = Rand(1, 18);
                const bool opaque = i % 7 == 0;
                const int share = std::vector<int>{0, 5, 30, 60, 95, 100}[i % 6];
                std::vector<std::vector<int>> rows(h, std::vector<int>(w));
                for (auto& row : rows) {
                    bool inside = Chance(50);
                    for (auto& v : row) {
                        if (style == 2 && Chance(8)) inside = !inside;  // long runs, gaps
                        const bool clear = style == 2 ? !inside : Chance(share);
                        v = !opaque && clear ? -1 : Rand(0, 255);
                    }
                }
                int pitch = 0;
                auto bytes = EncodeRows(rows, w, pitch,
                                        [&](int) { return !opaque && style == 1 && Chance(25); });
                ArchiveBuilder::Fields f;
                f.width = w;
                f.storedHeight = h;
                f.visibleHeight = Rand(1, h);
                f.pitch = pitch;
                f.key = opaque ? -1 : 7;
                f.hotspotX = Rand(-8, w + 8);
                f.hotspotY = Rand(-4, h + 4);
                archive.Add(f, 14, bytes);
            }
        }
        const int n = PatEntryDAR(0, i, PAT_SOURCE_ARCHIVE, archive.Bytes());
        ASSERT_EQ(n, i);
        for (int k = 0; k < n; ++k) m_models.push_back(ref::FromEntry(*PatGetEntry(k)));
    }

    // One plain-copy draw of pattern number with the given flags at a random place, possibly
    // clipped on every side, compared with the model.
    void CheckPlainDraw(int number, uint32_t flags) {
        const ref::Pattern& model = m_models[number];
        Canvas c(Rand(1, 340), Rand(1, 30), Chance(60), m_rng);
        RECT clip{0, 0, c.width, c.height};
        if (Chance(60)) {
            clip.left = Rand(0, c.width - 1);
            clip.right = Rand(clip.left + 1, c.width);
            clip.top = Rand(0, c.height - 1);
            clip.bottom = Rand(clip.top + 1, c.height);
        }
        PatDrawParam q;
        q.flags = flags;
        q.pattern = number;
        q.yScale = Chance(50) ? Rand(40, 255) : Rand(257, 900);
        q.x = Rand(clip.left - model.width - 10, clip.right + 10);
        q.y = Rand(clip.top - 3 * model.height - 10, clip.bottom + 10);
        ref::Target t = c.Model(clip);
        const std::vector<uint8_t> before = c.mem;
        ref::DrawView(t, model, q);
        PatDrawView(c.View(clip), q);
        const std::string difference = c.Difference(before, t);
        if (!difference.empty()) {
            ADD_FAILURE() << difference << "\n flags 0x" << std::hex << flags << std::dec
                          << " pattern " << number << " (" << model.width << "x" << model.height
                          << ") at " << q.x << "," << q.y << " yScale " << q.yScale << " target "
                          << c.width << "x" << c.height << " clip " << clip.left << "," << clip.top
                          << "-" << clip.right << "," << clip.bottom;
            ++m_failures;
        }
    }

    // Many draws over the whole pool: plain, upside down, and the vertical modes that call the
    // copy once per row or with the same source row for several target rows.
    void CheckPool() {
        const uint32_t flags[] = {0x000, 0x080, 0x100, 0x180, 0x700, 0x014};
        for (int trial = 0; trial < 4000 && m_failures < 10; ++trial)
            CheckPlainDraw(Rand(0, static_cast<int>(m_models.size()) - 1), flags[trial % 6]);
    }

    std::mt19937 m_rng{19930712};
    std::vector<ref::Pattern> m_models;
    int m_failures = 0;
};

TEST_F(BlitFormTest, PatternsOfEveryWidthMatchTheModel) {
    MakePool();
    ASSERT_FALSE(HasFatalFailure());
    CheckPool();
}

// Without the decoded copy (too large a pattern, or no memory for it) the same pixels come
// from walking the runs.
TEST_F(BlitFormTest, PatternsWithoutADecodedCopyAreDrawnFromTheirRuns) {
    MakePool();
    ASSERT_FALSE(HasFatalFailure());
    for (int n = 0; n < static_cast<int>(m_models.size()); ++n) plexa_detail::DropDrawForm(n);
    CheckPool();
}

// Draws pattern 0 at (1, 1) into a 48 x 12 target of 0s and returns it, top row first.
std::vector<uint8_t> DrawAlone(int x = 1) {
    std::vector<uint8_t> px(48 * 12, 0);
    PatDrawParam q;
    q.x = x;
    q.y = 1;
    PatDrawView(PlexaView{48, 12, px.data(), 0, 48, 0, 0, 48, 12, 1}, q);
    return px;
}

// What DrawAlone must give: the model of the pattern as it now stands.
std::vector<uint8_t> Expected(int x = 1) {
    ref::Target t;
    t.width = 48;
    t.height = 12;
    t.clipRight = 48;
    t.clipBottom = 12;
    t.px.assign(48 * 12, 0);
    PatDrawParam q;
    q.x = x;
    q.y = 1;
    ref::DrawView(t, ref::FromEntry(*PatGetEntry(0)), q);
    return t.px;
}

// Registers a w x h keyed pattern (key 7) of random strokes as pattern 0 from an archive.
void RegisterStrokes(std::mt19937& rng, int w, int h) {
    std::vector<std::vector<int>> rows(h, std::vector<int>(w));
    for (auto& row : rows)
        for (auto& v : row) v = rng() % 3 ? -1 : static_cast<int>(rng() % 200) + 20;
    int pitch = 0;
    auto bytes = EncodeRows(rows, w, pitch, [](int) { return false; });
    ArchiveBuilder archive(1);
    archive.Add(ArchiveBuilder::Make(w, h, pitch, 7), 8, bytes);
    ASSERT_EQ(PatEntryDAR(0, 1, PAT_SOURCE_ARCHIVE, archive.Bytes()), 1);
}

// Editing a pattern gives it new rows; the copy must be drawn from the new ones, whatever
// they look like now, and a pattern made anew in the same slot must not inherit the old one.
TEST_F(BlitFormTest, EditedAndReplacedPatternsDrawTheirNewPixels) {
    std::mt19937 rng(5);
    RegisterStrokes(rng, 40, 9);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(DrawAlone(), Expected());
    PlexaView view{};
    auto edit = [&](auto&& paint) {
        ASSERT_EQ(PatLock(&view, 0), 1);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 40; ++x)
                paint(x, y, view.bits[view.firstRowOffset + y * view.rowStep + x]);
        ASSERT_EQ(PatUnlock(view, 0), 1);
    };
    // Other strokes.
    edit([&](int x, int y, uint8_t& v) { v = (x + y) % 5 == 0 ? 7 : 100 + (rng() & 63); });
    const std::vector<uint8_t> strokes = DrawAlone();
    EXPECT_EQ(strokes, Expected());
    EXPECT_EQ(DrawAlone(-5), Expected(-5));
    // Every pixel opaque now: one run per row.
    edit([&](int x, int y, uint8_t& v) { v = static_cast<uint8_t>(x * 5 + y + 8); });
    EXPECT_EQ(DrawAlone(), Expected());
    // Holes again, elsewhere.
    edit([&](int x, int, uint8_t& v) {
        if (x > 30) v = 7;
    });
    EXPECT_EQ(DrawAlone(), Expected());
    EXPECT_NE(DrawAlone(), strokes);

    // Replaced by a smaller keyed pattern made at run time, then by one from an archive.
    PlexaView fresh{};
    ASSERT_EQ(PatAlloc2(&fresh, 0, 17, 5, nullptr, 9, 3), 0);
    fresh.bits[fresh.firstRowOffset + 2 * fresh.rowStep + 4] = 3;
    ASSERT_EQ(PatUnlock(fresh, 0), 1);
    EXPECT_EQ(DrawAlone(), Expected());
    RegisterStrokes(rng, 23, 4);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(DrawAlone(), Expected());
}

}  // namespace
