#include "text/TextPattern.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <map>

#include "plexa/PlexaTestSupport.h"
#include "plexa/RopTestSupport.h"
#include "text/TextTestSupport.h"

namespace {

class TextPatternTest : public PlexaFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PlexaTextInit(ShippedFontsConf())); }
    void SetUp() override {
        PlexaFixture::SetUp();
        // The work pattern, as the game makes it at start.
        ASSERT_EQ(PatAlloc(kTextWorkPattern, kTextWorkWidth, kTextWorkHeight, 0, -1),
                  kTextWorkPattern);
    }
    // The text's extent at double size, as the pattern is measured.
    static std::pair<int, int> Extent(int size, const std::string& text, const char* face) {
        PlexaDC* dc = PlexaCreateDC();
        PlexaDCSetFont(dc, 2 * size, face);
        int cx = 0, cy = 0;
        PlexaDCGetTextExtent(dc, text, &cx, &cy);
        PlexaDeleteDC(dc);
        return {cx, cy};
    }
    // Pixel values of a pattern, -1 transparent.
    static std::map<int, int> Histogram(const std::vector<DecodedRow>& rows) {
        std::map<int, int> h;
        for (const auto& row : rows)
            for (int v : row) ++h[v];
        return h;
    }
};

// The 2 x 2 reduction on hand-made masks: shades by coverage, the outline where the twelve
// neighbours count two or more, the key elsewhere.
TEST_F(TextPatternTest, ReductionShadesAndOutline) {
    auto ring = [](int X, int Y, int colour) {
        std::map<std::pair<int, int>, int> m;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int d = std::abs(dx) + std::abs(dy);
                if (d >= 1 && d <= 2) m[{X + dx, Y + dy}] = colour;
            }
        return m;
    };
    // The lone pixel.
    {
        Canvas work(8, 8, 0), out(8, 8, 0);
        work.At(3, 5) = 255;
        ReduceTextMask(work.View(), 8, 8, out.View());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(out.At(x, y), x == 3 && y == 4 ? 11 : kTextKey) << x << "," << y;
    }
    // Coverage 1..4 of one cell, with the outline from two pixels on.
    for (int n = 1; n <= 4; ++n) {
        Canvas work(8, 8, 0), out(8, 8, 0);
        const std::pair<int, int> cell[4] = {{2, 4}, {3, 4}, {2, 5}, {3, 5}};  // to (3, 4)
        for (int i = 0; i < n; ++i) work.At(cell[i].first, cell[i].second) = 1;
        ReduceTextMask(work.View(), 8, 8, out.View());
        auto want = n >= 2 ? ring(3, 4, kTextOutline) : std::map<std::pair<int, int>, int>{};
        want[{3, 4}] = kTextShades[n];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const auto it = want.find({x, y});
                ASSERT_EQ(out.At(x, y), it == want.end() ? kTextKey : it->second)
                    << n << ": " << x << "," << y;
            }
    }
    // Odd extents: the last column and row reach past the margin without harm.
    Canvas work(9, 7, 0), out(9 / 2 + 4, 7 / 2 + 4, 0);
    for (int y = 0; y < 7; ++y) work.At(8, y) = 1;
    for (int x = 0; x < 9; ++x) work.At(x, 6) = 1;
    ReduceTextMask(work.View(), 9, 7, out.View());
    EXPECT_EQ(out.At(6, 5), 11);  // (8, 6) alone in its cell
    EXPECT_EQ(out.At(7, 5), kTextOutline);
    EXPECT_EQ(out.At(6, 6), kTextOutline);
}

TEST_F(TextPatternTest, EmptyTextIsAllTransparent) {
    const auto [cx, cy] = Extent(32, "", "ＭＳ Ｐゴシック");
    const int n = MakeTextPattern(32, "", "ＭＳ Ｐゴシック");
    ASSERT_GE(n, kTextWorkPattern + 1);
    const PatternEntry* p = PatGetEntry(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 4);
    EXPECT_EQ(p->visibleHeight, cy / 2 + 4);
    EXPECT_EQ(p->key, kTextKey);
    EXPECT_EQ(p->hotspotX, 0);
    EXPECT_EQ(p->hotspotY, 0);
    const auto h = Histogram(DecodePattern(*p));
    EXPECT_EQ(h.size(), 1u);
    EXPECT_EQ(h.count(-1), 1u);
    EXPECT_EQ(cx, 0);
}

// A caption checked by its shape: size from the measured extent, every shade present with
// white the most common, an outline, and only the pattern's own colours.
TEST_F(TextPatternTest, CaptionShape) {
    const std::string caption = "Stage 3: The Lantern Garden";
    const auto [cx, cy] = Extent(32, caption, "ＭＳ Ｐゴシック");
    const int n = MakeTextPattern(32, caption, "ＭＳ Ｐゴシック");
    ASSERT_GT(n, kTextWorkPattern);
    const PatternEntry* p = PatGetEntry(n);
    EXPECT_EQ(p->width, cx / 2 + 4);
    EXPECT_EQ(p->visibleHeight, cy / 2 + 4);
    EXPECT_GT(p->width, 27 * 8);  // about half of a 32-pixel em per character
    EXPECT_LT(p->width, 27 * 24);
    const std::vector<DecodedRow> rows = DecodePattern(*p);
    auto h = Histogram(rows);
    for (int v : {10, 11, 12, 13, 255, -1}) EXPECT_GT(h[v], 0) << v;
    EXPECT_EQ(h.size(), 6u);
    EXPECT_GT(h[255], h[11]);
    EXPECT_GT(h[255], h[13]);
    // The outline hugs the text: each outline pixel has text within two steps.
    const int w = p->width, ht = p->visibleHeight;
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) {
            if (rows[y][x] != kTextOutline) continue;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const int X = x + dx, Y = y + dy;
                    if (std::abs(dx) + std::abs(dy) > 2 || X < 0 || Y < 0 || X >= w || Y >= ht)
                        continue;
                    near = rows[Y][X] != kTextOutline && rows[Y][X] != -1;
                }
            ASSERT_TRUE(near) << x << "," << y;
        }
    // Text patterns are freed with the others from 169 on.
    PatFreeAll(kTextWorkPattern + 1);
    EXPECT_EQ(PatGetEntry(n), nullptr);
    EXPECT_NE(PatGetEntry(kTextWorkPattern), nullptr);
}

TEST_F(TextPatternTest, LongAndTallTextsAreCut) {
    const std::string longText(400, 'W');
    const int n = MakeTextPattern(32, longText, "ＭＳ ゴシック");
    ASSERT_GT(n, 0);
    EXPECT_EQ(PatGetEntry(n)->width, 1280 / 2 + 4);
    const int tall = MakeTextPattern(100, "Tall", "ＭＳ ゴシック");
    ASSERT_GT(tall, 0);
    EXPECT_EQ(PatGetEntry(tall)->visibleHeight, 128 / 2 + 4);
    EXPECT_EQ(Histogram(DecodePattern(*PatGetEntry(tall))).count(255), 1u);
}

TEST_F(TextPatternTest, NoWorkPattern) {
    PatFree(kTextWorkPattern);
    const int before = PatGetCount();
    EXPECT_EQ(MakeTextPattern(32, "text", "ＭＳ ゴシック"), -1);
    EXPECT_EQ(PatGetCount(), before);
}

// A contact sheet of text patterns as the game shows them, over a night-sky backdrop, at
// twice the size: $QV_BUILD_DIR/text-contact.png (else the working directory).
TEST_F(TextPatternTest, ContactSheet) {
    const Palette pal = GameLikePalette();
    struct Line {
        const char* text;
        const char* face;
    };
    const std::vector<Line> lines = {
        {"Stage 3: The Lantern Garden", "ＭＳ Ｐゴシック"},
        {"ステージクリア！全部のゴールドを集めた。", "ＭＳ ゴシック"},
        {"0123456789  1:23.45  x3", "ＭＳ ゴシック"},
        {"夜空に花火 — Fireworks!", "ＭＳ Ｐゴシック"},
    };
    std::vector<int> numbers;
    int width = 0, height = 8;
    for (const auto& l : lines) {
        const int n = MakeTextPattern(32, l.text, l.face);
        ASSERT_GT(n, 0);
        numbers.push_back(n);
        width = std::max<int>(width, PatGetEntry(n)->width + 16);
        height += PatGetEntry(n)->visibleHeight + 8;
    }
    const int scale = 2;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto put = [&](int x, int y, uint32_t rgb) {
        for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx)
                reinterpret_cast<uint32_t*>(data + (y * scale + sy) * stride)[x * scale + sx] = rgb;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(x, y, 0x203050 + (y * 0x30 / height) * 0x10101);
    auto rgbOf = [&](int v) {
        // The game's text colours: outline near black, a dark-to-light ramp, white.
        switch (v) {
            case 10:
                return 0x101018u;
            case 11:
                return 0x464650u;
            case 12:
                return 0x9696aau;
            case 13:
                return 0xd7d7e1u;
            default:
                return (uint32_t(pal[v].rgbRed) << 16) | (pal[v].rgbGreen << 8) | pal[v].rgbBlue;
        }
    };
    int top = 8;
    for (int n : numbers) {
        const std::vector<DecodedRow> rows = DecodePattern(*PatGetEntry(n));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] >= 0) put(8 + int(x), top + int(y), rgbOf(rows[y][x]));
        top += int(rows.size()) + 8;
    }
    cairo_surface_mark_dirty(surface);
    const char* dir = std::getenv("QV_BUILD_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/text-contact.png";
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

}  // namespace
