// The frame conversion: palette lookup, row order through the first-row offset and row step,
// the zoom, placement and clipping to the target.

#include <gtest/gtest.h>

#include <vector>

#include "app/PresentConvert.h"

namespace {

// A w x h picture stored bottom-up (as the display stores it), pixel (x, y) = y * 16 + x.
struct BottomUpPicture {
    int w, h, stride;
    std::vector<uint8_t> bytes;
    BottomUpPicture(int w_, int h_) : w(w_), h(h_), stride((w_ + 3) / 4 * 4) {
        bytes.assign(static_cast<size_t>(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bytes[(h - 1 - y) * stride + x] = Pixel(x, y);
    }
    static uint8_t Pixel(int x, int y) { return static_cast<uint8_t>(y * 16 + x); }
    PlexaFrame Frame(const RGBQUAD* colours, int zoom = 1) const {
        PlexaFrame f{};
        f.bits = bytes.data();
        f.width = w;
        f.height = h;
        f.firstRowOffset = (h - 1) * stride;
        f.rowStep = -stride;
        f.colours = colours;
        f.zoom = zoom;
        auto scale = [zoom](int v) { return zoom >= 1 ? v * zoom : v / 2; };
        f.destWidth = scale(w);
        f.destHeight = scale(h);
        return f;
    }
};

std::vector<RGBQUAD> TestPalette() {
    std::vector<RGBQUAD> p(256);
    for (int i = 0; i < 256; ++i)
        p[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                       static_cast<uint8_t>(i ^ 0x5A), 0xEE};
    return p;
}

uint32_t Expected(const std::vector<RGBQUAD>& pal, int index) {
    const RGBQUAD& c = pal[index];
    return (uint32_t{c.rgbRed} << 16) | (uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
}

struct Target {
    int w, h;
    std::vector<uint32_t> px;
    Target(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, 0xDEADBEEF) {}
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(px.data()); }
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

TEST(PresentConvertTest, PaletteTableIsRedGreenBlueWithoutTheReservedByte) {
    auto pal = TestPalette();
    PaletteTable t = MakePaletteTable(pal.data());
    for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], Expected(pal, i)) << i;
}

TEST(PresentConvertTest, OneToOneKeepsTheTopRowOnTopStreamedOrNot) {
    auto pal = TestPalette();
    BottomUpPicture pic(13, 5);  // odd width: rows padded, and a tail after the unrolled part
    for (bool stream : {false, true}) {
        // Rows of 13 pixels start at every alignment the streaming stores must work up to.
        Target t(13, 5);
        ConvertFrame(pic.Frame(pal.data()), MakePaletteTable(pal.data()), t.Data(), t.w * 4, t.w,
                     t.h, {true, stream});
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(t.At(x, y), Expected(pal, BottomUpPicture::Pixel(x, y)))
                    << x << "," << y << " stream " << stream;
    }
}

TEST(PresentConvertTest, ZoomRepeatsAndHalfTakesEveryOtherPixel) {
    auto pal = TestPalette();
    auto table = MakePaletteTable(pal.data());
    BottomUpPicture pic(6, 4);
    Target two(12, 8);
    ConvertFrame(pic.Frame(pal.data(), 2), table, two.Data(), two.w * 4, two.w, two.h);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(two.At(x, y), Expected(pal, BottomUpPicture::Pixel(x / 2, y / 2)));
    Target half(3, 2);
    ConvertFrame(pic.Frame(pal.data(), 0), table, half.Data(), half.w * 4, half.w, half.h);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            ASSERT_EQ(half.At(x, y), Expected(pal, BottomUpPicture::Pixel(x * 2, y * 2)));
}

TEST(PresentConvertTest, PlacedPictureIsClippedAndLeavesTheRestAlone) {
    auto pal = TestPalette();
    BottomUpPicture pic(8, 8);
    PlexaFrame f = pic.Frame(pal.data());
    f.destX = 5;
    f.destY = -3;
    Target t(10, 10);
    ConvertFrame(f, MakePaletteTable(pal.data()), t.Data(), t.w * 4, t.w, t.h);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool covered = x >= 5 && y < 5;
            const uint32_t want =
                covered ? Expected(pal, BottomUpPicture::Pixel(x - 5, y + 3)) : 0xDEADBEEFu;
            ASSERT_EQ(t.At(x, y), want) << x << "," << y;
        }
    }
}

TEST(PresentConvertTest, VectorCodeGivesThePlainCodesPixels) {
    if (!HasFastFrameConversion()) GTEST_SKIP() << "this processor has no AVX-512BW";
    // Random indices and colours over a width that leaves a tail after the 32-pixel steps,
    // with every index present so that all four table quarters and both halves are used.
    auto pal = TestPalette();
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (auto& c : pal) {
        const uint32_t r = next();
        c = RGBQUAD{static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8),
                    static_cast<uint8_t>(r >> 16), 0};
    }
    BottomUpPicture pic(100, 30);
    for (size_t i = 0; i < pic.bytes.size(); ++i)
        pic.bytes[i] = static_cast<uint8_t>(i < 256 ? i : next());
    auto table = MakePaletteTable(pal.data());
    Target fast(100, 30), plain(100, 30);
    ConvertFrame(pic.Frame(pal.data()), table, fast.Data(), fast.w * 4, fast.w, fast.h, {true});
    ConvertFrame(pic.Frame(pal.data()), table, plain.Data(), plain.w * 4, plain.w, plain.h,
                 {false});
    EXPECT_EQ(fast.px, plain.px);
}

TEST(PresentConvertTest, ZoomedPictureCutAtASpanStillLinesUp) {
    auto pal = TestPalette();
    BottomUpPicture pic(5, 5);
    PlexaFrame f = pic.Frame(pal.data(), 3);  // 15 x 15
    f.destX = -4;                             // cuts into the second source column's span
    f.destY = -1;
    Target t(12, 14);
    ConvertFrame(f, MakePaletteTable(pal.data()), t.Data(), t.w * 4, t.w, t.h);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(t.At(x, y), Expected(pal, BottomUpPicture::Pixel((x + 4) / 3, (y + 1) / 3)))
                << x << "," << y;
    EXPECT_EQ(t.At(11, 0), 0xDEADBEEFu);  // past the picture's right edge
}

// Every zoom, cut at either side anywhere in a span: each pixel shows the source pixel under it,
// and nothing outside the picture is touched.
TEST(PresentConvertTest, ZoomedRowsCutAtBothSides) {
    auto pal = TestPalette();
    BottomUpPicture pic(7, 3);
    for (int zoom : {2, 3, 4}) {
        for (int destX : {-5, -3, -1, 0, 1, 2}) {
            for (int width : {9, 13, 40}) {
                PlexaFrame f = pic.Frame(pal.data(), zoom);
                f.destX = destX;
                Target t(width, 3 * zoom);
                ConvertFrame(f, MakePaletteTable(pal.data()), t.Data(), t.w * 4, t.w, t.h);
                for (int x = 0; x < width; ++x) {
                    const int sx = x - destX;
                    const bool covered = sx >= 0 && sx < 7 * zoom;
                    const uint32_t want =
                        covered ? Expected(pal, BottomUpPicture::Pixel(sx / zoom, 1)) : 0xDEADBEEFu;
                    ASSERT_EQ(t.At(x, zoom), want)
                        << "zoom " << zoom << " at " << destX << " width " << width << " x " << x;
                }
            }
        }
    }
}

// Any size, whole factor or not: every pixel shows the source pixel under it by the nearest-
// neighbour rule, cut where the target ends; a row range writes only the rows showing it.
TEST(PresentConvertTest, AnySizeIsNearestNeighbourAndRowRangesWriteOnlyTheirRows) {
    auto pal = TestPalette();
    const auto table = MakePaletteTable(pal.data());
    BottomUpPicture pic(8, 6);
    struct Case {
        int destX, destY, destW, destH;
    } cases[] = {
        {0, 0, 18, 13},    // 2.25 times, as filling a wide screen's height gives
        {3, 1, 8, 6},      // once, moved
        {-4, -2, 24, 18},  // three times, cut at the top left
        {2, 0, 5, 3},      // smaller than the picture
        {0, 0, 32, 24},    // four times
    };
    for (const Case& c : cases) {
        for (RowSpan rows : {RowSpan{0, 6}, RowSpan{2, 4}, RowSpan{5, 99}}) {
            PlexaFrame f = pic.Frame(pal.data());
            f.destX = c.destX;
            f.destY = c.destY;
            f.destWidth = c.destW;
            f.destHeight = c.destH;
            Target t(20, 16);
            ConvertFrame(f, table, t.Data(), t.w * 4, t.w, t.h, {true, false, rows});
            for (int y = 0; y < t.h; ++y) {
                for (int x = 0; x < t.w; ++x) {
                    const int dx = x - c.destX, dy = y - c.destY;
                    const int sx = dx * 8 / c.destW, sy = dy * 6 / c.destH;
                    const bool covered = dx >= 0 && dy >= 0 && dx < c.destW && dy < c.destH &&
                                         sy >= rows.first && sy < rows.last;
                    const uint32_t want =
                        covered ? Expected(pal, BottomUpPicture::Pixel(sx, sy)) : 0xDEADBEEFu;
                    ASSERT_EQ(t.At(x, y), want)
                        << c.destW << "x" << c.destH << " at " << c.destX << "," << c.destY
                        << " rows " << rows.first << " pixel " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
