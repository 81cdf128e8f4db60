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

TEST(PresentConvertTest, OneToOneKeepsTheTopRowOnTop) {
    auto pal = TestPalette();
    BottomUpPicture pic(13, 5);  // odd width: rows padded, and a tail after the unrolled part
    Target t(13, 5);
    ConvertFrame(pic.Frame(pal.data()), MakePaletteTable(pal.data()), t.Data(), t.w * 4, t.w, t.h);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(t.At(x, y), Expected(pal, BottomUpPicture::Pixel(x, y))) << x << "," << y;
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
    ConvertFrame(pic.Frame(pal.data()), table, fast.Data(), fast.w * 4, fast.w, fast.h, true);
    ConvertFrame(pic.Frame(pal.data()), table, plain.Data(), plain.w * 4, plain.w, plain.h, false);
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

// A full-screen frame is a screen of the chosen mode; the window covering the monitor shows
// it at the largest whole scale that fits, centred.
TEST(PresentConvertTest, FullScreenFrameIsScaledOntoTheMonitorAndCentred) {
    struct Case {
        int targetW, targetH;  // the chosen mode
        int offsetX, offsetY;  // centring offsets inside it
        int zoom;
        int windowW, windowH;  // the monitor
        int x, y, w, h, z;     // where the picture lands, at which zoom
    } cases[] = {
        // The mode is the monitor: the picture at the mode's top left, as it was placed.
        {1024, 768, 0, 0, 1, 1024, 768, 0, 0, 640, 480, 1},
        // A 640 x 480 mode on a 1920 x 1080 monitor: twice the size, centred.
        {640, 480, 0, 0, 1, 1920, 1080, 320, 60, 1280, 960, 2},
        // Centred in an 800 x 600 mode, shown once on a slightly larger screen.
        {800, 600, 80, 60, 1, 1025, 769, 80 + 112, 60 + 84, 640, 480, 1},
        // The window still has its old size for a moment: never below scale 1, centred all
        // the same (the picture's part that falls outside is cut when converting).
        {1024, 768, 0, 0, 1, 640, 480, -192, -144, 640, 480, 1},
        // A picture at zoom 2 on a 1280 x 960 mode: once on a wide monitor, centred across,
        // and twice on one of twice the size.
        {1280, 960, 0, 0, 2, 2560, 1440, 640, 240, 1280, 960, 2},
        {1280, 960, 0, 0, 2, 2560, 1920, 0, 0, 2560, 1920, 4},
        // Half size shown at twice: whole pixels.
        {320, 240, 0, 0, 0, 640, 480, 0, 0, 640, 480, 1},
    };
    for (const Case& c : cases) {
        PlexaFrame f{};
        f.width = 640;
        f.height = 480;
        f.zoom = c.zoom;
        f.fullscreen = 1;
        f.targetWidth = c.targetW;
        f.targetHeight = c.targetH;
        f.offsetX = c.offsetX;
        f.offsetY = c.offsetY;
        f.destX = c.offsetX;
        f.destY = c.offsetY;
        f.destWidth = c.zoom >= 1 ? 640 * c.zoom : 320;
        f.destHeight = c.zoom >= 1 ? 480 * c.zoom : 240;
        const PlexaFrame p = PlaceOnWindow(f, c.windowW, c.windowH);
        SCOPED_TRACE(::testing::Message()
                     << c.targetW << "x" << c.targetH << " on " << c.windowW << "x" << c.windowH);
        EXPECT_EQ(p.destX, c.x);
        EXPECT_EQ(p.destY, c.y);
        EXPECT_EQ(p.destWidth, c.w);
        EXPECT_EQ(p.destHeight, c.h);
        EXPECT_EQ(p.zoom, c.z);
    }
    // A windowed frame is left alone.
    PlexaFrame windowed{};
    windowed.width = 640;
    windowed.destWidth = 640;
    windowed.zoom = 1;
    const PlexaFrame same = PlaceOnWindow(windowed, 2000, 2000);
    EXPECT_EQ(same.destX, 0);
    EXPECT_EQ(same.destWidth, 640);
    EXPECT_EQ(same.zoom, 1);
}

// Placed and converted: the picture where the placement says, black (untouched) around it.
TEST(PresentConvertTest, FullScreenPictureConvertsAtItsPlace) {
    const auto pal = TestPalette();
    BottomUpPicture pic(4, 3);
    PlexaFrame f = pic.Frame(pal.data());
    f.fullscreen = 1;
    f.targetWidth = 4;
    f.targetHeight = 3;
    const PlexaFrame p = PlaceOnWindow(f, 10, 7);  // scale 2, at (1, 0)
    Target t(10, 7);
    ConvertFrame(p, MakePaletteTable(pal.data()), t.Data(), 10 * 4, 10, 7);
    EXPECT_EQ(t.At(0, 0), 0xDEADBEEFu);
    EXPECT_EQ(t.At(1, 0), Expected(pal, BottomUpPicture::Pixel(0, 0)));
    EXPECT_EQ(t.At(2, 1), Expected(pal, BottomUpPicture::Pixel(0, 0)));
    EXPECT_EQ(t.At(8, 5), Expected(pal, BottomUpPicture::Pixel(3, 2)));
    EXPECT_EQ(t.At(9, 5), 0xDEADBEEFu);
    EXPECT_EQ(t.At(1, 6), 0xDEADBEEFu);
}

}  // namespace
