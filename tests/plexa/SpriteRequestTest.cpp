// Sprite requests and fade masks.

#include "plexa/SpriteRequest.h"

#include <gtest/gtest.h>

#include <bit>

#include "PlexaTestSupport.h"

namespace {

using SpriteRequestTest = PlexaFixture;

// Checks the values a sprite request gathers before drawing, and then one real draw. FadeMask
// turns a strength into a dither mask by truncating strength * 17 to a table entry, with the ends
// clamped. CSpriteRequest calls chain on one object and add up flags, scales and a table pointer
// until Reset clears them, and Draw hands the result to a display.
TEST(FadeMaskTest, StepsThroughTheDitherTable) {
    EXPECT_EQ(FadeMask(0), 0u);
    EXPECT_EQ(FadeMask(-0.5), 0u);
    EXPECT_EQ(FadeMask(1.0), 0xFFFFFFFFu);
    EXPECT_EQ(FadeMask(7.0), 0xFFFFFFFFu);
    EXPECT_EQ(FadeMask(0.5), 0xAA55AA55u);  // 8.5 truncates to entry 8
    EXPECT_EQ(FadeMask(1.0 / 17), 0x88000000u);
    EXPECT_EQ(FadeMask(0.9), 0xFFFFBBFFu);   // 15.3
    EXPECT_EQ(FadeMask(0.99), 0xFFFFFFFFu);  // 16.83
    // Entry i has 2 * i bits set. Adding 0.5 aims at the middle of each step, so rounding cannot
    // slip into a neighbouring entry.
    for (int i = 0; i <= 16; ++i) EXPECT_EQ(std::popcount(FadeMask((i + 0.5) / 17)), 2 * i);
}

TEST_F(SpriteRequestTest, ScalesSetFlagsOnlyWhenTheyScale) {
    CSpriteRequest r;
    // 256 is the 1:1 scale, so neither call sets a flag.
    r.Reset().Place(10, 20, 3).Scale(256, 256).ScaleSparse(256, 256);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.xScale, 256);
    EXPECT_EQ(r.pattern, 3);
    r.Scale(512, 128);
    EXPECT_EQ(r.flags, uint32_t{PDF_XSCALE | PDF_VSCALE});
    EXPECT_EQ(r.xScale, 512);
    EXPECT_EQ(r.yScale, 128);
    r.Reset().ScaleSparse(300, 400);
    EXPECT_EQ(r.flags, uint32_t{PDF_XSCALE | PDF_SPARSE | PDF_VSPARSE});
    // The vertical mode is a field of several bits that must be cleared first: or-ing 1 into 7
    // would leave 7.
    r.Scale(256, 200);  // vertical mode 1 replaces mode 7
    EXPECT_EQ(r.flags & PDF_VMODE_MASK, uint32_t{PDF_VSCALE});
    // Left unfilled, since only the addresses are stored and compared.
    uint8_t map[256], rop[65536];
    r.Reset().DimWith(map);
    EXPECT_EQ(r.flags, uint32_t{PDF_SRCMAP});
    EXPECT_EQ(r.table, map);
    r.Reset().TranslucentWith(rop);
    EXPECT_EQ(r.flags, uint32_t{PDF_ROP});
    EXPECT_EQ(r.table, rop);
    // No Reset before this, so the mesh flag joins the translucency flag.
    r.DitherWith(0x12345678);
    EXPECT_EQ(r.flags, uint32_t{PDF_ROP | PDF_MESH});
    EXPECT_EQ(r.meshMask, 0x12345678u);
}

TEST_F(SpriteRequestTest, CentreMovesThePatternsCentreOntoThePosition) {
    ASSERT_EQ(PatAlloc(0, 31, 20, 1, -1), 0);
    CSpriteRequest r;
    r.Reset().Place(100, 100, 0).Centre(0, 0);
    EXPECT_EQ(r.x, 85);  // 31 / 2 = 15
    EXPECT_EQ(r.y, 90);
    r.Reset().Place(100, 100, 0).Centre(3, -2);
    EXPECT_EQ(r.x, 88);
    EXPECT_EQ(r.y, 88);
    // Scaled: x += -((31 - 2 dx) * xs / 256) / 2, truncating at each step.
    r.Reset().Place(100, 100, 0).Scale(384, 256).Centre(1, 0);
    EXPECT_EQ(r.x, 100 + (-((31 - 2) * 384 / 256)) / 2);  // -43 / 2 = -21
    EXPECT_EQ(r.y, 90);
    r.Reset().Place(100, 100, 0).ScaleSparse(256, 512).Centre(0, 0);
    EXPECT_EQ(r.x, 85);
    EXPECT_EQ(r.y, 80);
}

TEST_F(SpriteRequestTest, DrawGoesThroughTheExtendedDraw) {
    PLEXA display{};
    PlexaInitEx(&display, nullptr);
    PlexaSize(&display, 8, 8, 0, nullptr);
    PlexaClear(&display, 0);
    ASSERT_EQ(PatAlloc(0, 2, 2, 5, -1), 0);
    // The pattern is filled with 5, which the map turns into 6.
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i + 1);
    CSpriteRequest r;
    EXPECT_EQ(r.Reset().Place(3, 4, 0).DimWith(map).Draw(&display), 1);
    EXPECT_EQ(display.bits[display.firstRowOffset + 4 * display.rowStep + 3], 6);
    // The 2 x 2 pattern at (3, 4) ends at (4, 5); the pixel above its corner must stay 0.
    EXPECT_EQ(display.bits[display.firstRowOffset + 5 * display.rowStep + 4], 6);
    EXPECT_EQ(display.bits[display.firstRowOffset + 3 * display.rowStep + 3], 0);
    EXPECT_EQ(r.Reset().Place(3, 4, 0).DitherWith(FadeMask(0)).Draw(&display), 1);
    // x = 30 lies outside the 8-wide display, so Draw returns 0, whereas an empty mask still
    // returns 1.
    EXPECT_EQ(r.Reset().Place(30, 4, 0).Draw(&display), 0);
    PlexaEnd(&display);
}

}  // namespace
