// Hand-worked draws: small cases whose every pixel is known, so that the model the random
// comparison trusts is itself checked, and the edge cases that matter.

#include <gtest/gtest.h>

#include <cstring>

#include "PlexaTestSupport.h"
#include "plexa/DarWriter.h"
#include "plexa/PatDraw.h"
#include "plexa/SpriteRequest.h"

namespace {

// A 12 x 6 target filled with 0, top-down, with a clip.
struct Target {
    uint8_t px[6][12] = {};
    PlexaView View(RECT clip = {0, 0, 12, 6}) {
        return PlexaView{12, 6, &px[0][0], 0, 12, clip.left, clip.top, clip.right, clip.bottom, 1};
    }
    std::vector<int> Row(int y) const { return std::vector<int>(px[y], px[y] + 12); }
};

class BlitEdgeTest : public PlexaFixture {
protected:
    // Registers rows (top first, -1 transparent) as pattern 0 with key 99.
    void Make(const std::vector<std::vector<int>>& rows, int hotspotX = 0, int hotspotY = 0) {
        DarImage img;
        img.width = static_cast<int>(rows[0].size());
        img.height = static_cast<int>(rows.size());
        img.key = 99;
        img.hotspotX = hotspotX;
        img.hotspotY = hotspotY;
        for (const auto& r : rows)
            for (int v : r) img.pixels.push_back(static_cast<uint8_t>(v < 0 ? 99 : v));
        PatFreeAll(0);
        ASSERT_EQ(PatEntryDAR(0, 1, PAT_SOURCE_ARCHIVE, WriteDarArchive({img}, {})), 1);
    }
    PatDrawParam At(int x, int y, uint32_t flags = 0) {
        PatDrawParam q;
        q.x = x;
        q.y = y;
        q.flags = flags;
        return q;
    }
};

using R = std::vector<int>;

TEST_F(BlitEdgeTest, ClippedRunsStartAndStopAtTheEdges) {
    Make({{1, 2, 3, -1, -1, 4, 5}});
    Target t;
    PatDrawView(t.View(), At(-2, 0));  // hangs over the left edge by part of a run
    EXPECT_EQ(t.Row(0), (R{3, 0, 0, 4, 5, 0, 0, 0, 0, 0, 0, 0}));
    Target u;
    PatDrawView(u.View(), At(7, 0));  // and over the right edge
    EXPECT_EQ(u.Row(0), (R{0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0}));
    Target v;
    PatDrawView(v.View({0, 0, 9, 6}), At(4, 0));  // the run after the skip reaches the clip
    EXPECT_EQ(v.Row(0), (R{0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0}));
    Target m;
    PatDrawView(m.View(), At(2, 0, PDF_MIRROR));
    EXPECT_EQ(m.Row(0), (R{0, 0, 5, 4, 0, 0, 3, 2, 1, 0, 0, 0}));
}

TEST_F(BlitEdgeTest, OutsideTheClipNothingIsDrawn) {
    Make({{1, 2}, {3, 4}});
    Target t;
    const Target before = t;
    for (auto [x, y] : {std::pair{-2, 0}, {12, 0}, {0, -2}, {0, 6}, {5, 5}}) {
        EXPECT_EQ(PatDrawView(t.View({0, 0, 12, 5}), At(x, y)), 0) << x << "," << y;
    }
    EXPECT_EQ(0, std::memcmp(t.px, before.px, sizeof t.px));
}

TEST_F(BlitEdgeTest, HorizontalScalingSpansAndSparseColumns) {
    Make({{1, 2}});
    Target t;
    PatDrawView(t.View(), [&] {
        auto q = At(0, 0, PDF_XSCALE);
        q.xScale = 384;
        return q;
    }());
    EXPECT_EQ(t.Row(0), (R{1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // spans [0,1) and [1,3)
    Target s;
    PatDrawView(s.View(), [&] {
        auto q = At(0, 0, PDF_XSCALE | PDF_SPARSE);
        q.xScale = 384;
        return q;
    }());
    EXPECT_EQ(s.Row(0), (R{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Make({{1, 2, 3, 4}});
    Target h;
    PatDrawView(h.View(), [&] {
        auto q = At(0, 0, PDF_XSCALE);
        q.xScale = 128;
        return q;
    }());
    EXPECT_EQ(h.Row(0),
              (R{2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // each column: the pixel reaching it
    // A scale of exactly 256 draws as unscaled, hotspot included.
    Make({{1, 2, 3, 4}}, 1, 0);
    Target a, b;
    PatDrawView(a.View(), [&] {
        auto q = At(5, 0, PDF_XSCALE);
        q.xScale = 256;
        return q;
    }());
    PatDrawView(b.View(), At(5, 0));
    EXPECT_EQ(a.Row(0), b.Row(0));
    EXPECT_EQ(a.Row(0)[4], 1);
}

TEST_F(BlitEdgeTest, MeshMasksFollowTargetRowsAndColumns) {
    Make({{1, 1, 1, 1, 1, 1, 1, 1},
          {2, 2, 2, 2, 2, 2, 2, 2},
          {3, 3, 3, 3, 3, 3, 3, 3},
          {4, 4, 4, 4, 4, 4, 4, 4}});
    // Row y uses byte 3 - (y mod 4) of the mask; column x bit 7 - (x mod 8).
    Target t;
    auto q = At(0, 0, PDF_MESH);
    q.meshMask = 0x80FF00F0;
    PatDrawView(t.View(), q);
    EXPECT_EQ(t.Row(0), (R{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // 0x80
    EXPECT_EQ(t.Row(1), (R{2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0}));  // 0xFF
    EXPECT_EQ(t.Row(2), (R{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // 0x00: untouched
    EXPECT_EQ(t.Row(3), (R{4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0}));  // 0xF0
    // Moving the sprite does not move the dither: the pixels under the same bits are drawn.
    Target u;
    q.x = 3;
    q.y = 1;
    PatDrawView(u.View(), q);
    EXPECT_EQ(u.Row(1), (R{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0}));  // 0xFF
    EXPECT_EQ(u.Row(4), (R{0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}));  // row 4 uses 0x80: column 8
    // All ones is a plain copy; alternating all ones and zero draws every other row.
    Target all, plain, alt;
    q = At(0, 0, PDF_MESH);
    q.meshMask = 0xFFFFFFFF;
    PatDrawView(all.View(), q);
    PatDrawView(plain.View(), At(0, 0));
    EXPECT_EQ(0, std::memcmp(all.px, plain.px, sizeof all.px));
    q.meshMask = 0xFF00FF00;
    PatDrawView(alt.View(), q);
    EXPECT_EQ(alt.Row(0)[0], 1);
    EXPECT_EQ(alt.Row(1)[0], 0);
    EXPECT_EQ(alt.Row(2)[0], 3);
    EXPECT_EQ(alt.Row(3)[0], 0);
}

TEST_F(BlitEdgeTest, VerticalModes) {
    Make({{1}, {2}, {3}});
    auto column = [](const Target& t) {
        R c;
        for (int y = 0; y < 6; ++y) c.push_back(t.px[y][0]);
        return c;
    };
    Target sparse, dense, up, none, half;
    auto q = At(0, 0, PDF_VSPARSE);
    q.yScale = 512;
    PatDrawView(sparse.View(), q);
    // Every other row, the rest untouched; the spans are counted from the bottom row up.
    EXPECT_EQ(column(sparse), (R{0, 1, 0, 2, 0, 3}));
    q.flags = PDF_VSCALE;
    PatDrawView(dense.View(), q);
    EXPECT_EQ(column(dense), (R{1, 1, 2, 2, 3, 3}));
    PatDrawView(up.View(), At(0, 0, PDF_UPSIDEDOWN));
    EXPECT_EQ(column(up), (R{3, 2, 1, 0, 0, 0}));
    q = At(0, 0, PDF_VWAVE);
    q.wavePeriod = 0;
    EXPECT_EQ(PatDrawView(none.View(), q), 0);  // a vertical wave needs a period
    q.flags = PDF_VNONE;
    EXPECT_EQ(PatDrawView(none.View(), q), 0);
    EXPECT_EQ(column(none), (R{0, 0, 0, 0, 0, 0}));
    // Shrinking turns the sparse mode into plain vertical scaling.
    q = At(0, 0, PDF_VSPARSE);
    q.yScale = 171;  // 3 * 171 / 256 = 2 rows: source rows 0 and 1 * 256 / 171 = 1
    PatDrawView(half.View(), q);
    EXPECT_EQ(column(half), (R{2, 3, 0, 0, 0, 0}));
    // A horizontal wave with no amplitude is the plain draw.
    Target w, p;
    q = At(0, 0, PDF_WAVE);
    q.wavePeriod = 10;
    q.waveAmplitude = 0;
    PatDrawView(w.View(), q);
    PatDrawView(p.View(), At(0, 0));
    EXPECT_EQ(0, std::memcmp(w.px, p.px, sizeof w.px));
}

// Enlarged so far that the rows cut off below the display number millions: the visible rows
// still show the pattern's top row, not memory before the pattern.
TEST_F(BlitEdgeTest, ZoomMuchTallerThanTheDisplayShowsTheTopRow) {
    Make({{1}, {2}, {3}});
    PLEXA display{};
    PlexaInitEx(&display, nullptr);
    PlexaSize(&display, 4, 6, 0, nullptr);
    std::memset(display.bits, 0, static_cast<size_t>(std::abs(display.rowStep)) * 6);
    ASSERT_EQ(PatDrawZoom(&display, 0, 0, 0, 256, 1 << 30, BlitTable[0], nullptr), 1);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(display.bits[display.firstRowOffset + y * display.rowStep], 1) << "row " << y;
    PlexaEnd(&display);
}

TEST_F(BlitEdgeTest, TablesOfTheOperations) {
    Make({{1, -1, 2}});
    std::vector<uint8_t> rop(65536), map(256);
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) rop[s * 256 + d] = static_cast<uint8_t>(s * 10 + d);
    for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i + 100);
    Target t;
    t.px[0][0] = 5;
    t.px[0][1] = 6;
    t.px[0][2] = 7;
    Target r = t, s = t, d = t;
    auto q = At(0, 0, PDF_ROP);
    q.table = rop.data();
    PatDrawView(r.View(), q);
    EXPECT_EQ(r.Row(0)[0], 15);
    EXPECT_EQ(r.Row(0)[1], 6);  // transparent: untouched
    EXPECT_EQ(r.Row(0)[2], 27);
    q.flags = PDF_SRCMAP;
    q.table = map.data();
    PatDrawView(s.View(), q);
    EXPECT_EQ(s.Row(0)[0], 101);
    EXPECT_EQ(s.Row(0)[2], 102);
    q.flags = PDF_DSTMAP;
    PatDrawView(d.View(), q);
    EXPECT_EQ(d.Row(0)[0], 105);
    EXPECT_EQ(d.Row(0)[1], 6);
    EXPECT_EQ(d.Row(0)[2], 107);
}

TEST_F(BlitEdgeTest, EmptyOrMissingPatternsDrawNothing) {
    Target t;
    EXPECT_EQ(PatDrawView(t.View(), At(0, 0)), 0);
    auto q = At(0, 0);
    q.pattern = 5000;
    EXPECT_EQ(PatDrawView(t.View(), q), 0);
    q.pattern = -1;
    EXPECT_EQ(PatDrawView(t.View(), q), 0);
}

}  // namespace
