#include "text/Text.h"

#include <gtest/gtest.h>

#include "plexa/PlexaTestSupport.h"
#include "plexa/RopTestSupport.h"
#include "text/TextTestSupport.h"

namespace {

class TextTest : public PlexaFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PlexaTextInit(ShippedFontsConf())); }
    void SetUp() override {
        PlexaFixture::SetUp();
        dc = PlexaCreateDC();
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override {
        PlexaDeleteDC(dc);
        PlexaFixture::TearDown();
    }
    int Width(const std::string& text) {
        int cx = 0, cy = 0;
        PlexaDCGetTextExtent(dc, text, &cx, &cy);
        return cx;
    }
    PlexaDC* dc = nullptr;
};

TEST_F(TextTest, WindowsFaceNamesMapToTheIpaFonts) {
    EXPECT_EQ(PlexaTextFontFamily("ＭＳ ゴシック"), "IPAGothic");
    EXPECT_EQ(PlexaTextFontFamily("ＭＳ Ｐゴシック"), "IPAPGothic");
    // The fixed-pitch face gives every half-width character half the em; the proportional
    // one does not.
    PlexaDCSetFont(dc, 32, "ＭＳ ゴシック");
    EXPECT_EQ(Width("1111"), 64);
    EXPECT_EQ(Width("WWWW"), 64);
    EXPECT_EQ(Width("日本"), 64);
    PlexaDCSetFont(dc, 32, "ＭＳ Ｐゴシック");
    EXPECT_LT(Width("iiii"), Width("WWWW"));
    int cx = 0, cy = 0;
    PlexaDCGetTextExtent(dc, "", &cx, &cy);
    EXPECT_EQ(cx, 0);
    EXPECT_GE(cy, 32);  // the line height of the font, with or without text
    EXPECT_LE(cy, 40);
}

// Without the fontconfig file, or with a face nobody has, Japanese still comes out.
TEST_F(TextTest, MissingFileOrFaceFallsBack) {
    EXPECT_FALSE(PlexaTextInit("/nonexistent/fonts.conf"));
    for (const char* face : {"ＭＳ ゴシック", "No Such Face At All"}) {
        PlexaDCSetFont(dc, 24, face);
        Canvas canvas(200, 40, 0);
        TextDraw2(canvas.View(), dc, 0, 0, "日本語のテキスト", 255);
        EXPECT_GT(canvas.Count(255), 100) << face;
        EXPECT_FALSE(PlexaTextFontFamily(face).empty());
    }
    EXPECT_TRUE(PlexaTextInit(ShippedFontsConf()));
}

// Fonts started in the background are those of a plain start, and the first use waits for them.
TEST_F(TextTest, ABackgroundStartIsWaitedFor) {
    PlexaTextInit("/nonexistent/fonts.conf");       // no aliases...
    PlexaTextInitInBackground(ShippedFontsConf());  // ...until this start has run
    EXPECT_EQ(PlexaTextFontFamily("ＭＳ ゴシック"), "IPAGothic");
}

// Only text pixels change, all to the one colour, and only inside the text's extent.
TEST_F(TextTest, DrawsOneColourInsideTheExtent) {
    PlexaDCSetFont(dc, 24, "ＭＳ Ｐゴシック");
    int cx = 0, cy = 0;
    PlexaDCGetTextExtent(dc, "Quill 1234", &cx, &cy);
    Canvas canvas(cx + 40, cy + 40, 7);
    TextDraw2(canvas.View(), dc, 20, 20, "Quill 1234", 42);
    int text = 0;
    for (int y = 0; y < canvas.h; ++y) {
        for (int x = 0; x < canvas.w; ++x) {
            const uint8_t v = canvas.At(x, y);
            ASSERT_TRUE(v == 7 || v == 42);
            if (v == 42) {
                ++text;
                EXPECT_TRUE(x >= 20 && x < 20 + cx && y >= 20 && y < 20 + cy) << x << "," << y;
            }
        }
    }
    EXPECT_GT(text, 100);
}

// A clipped drawing is the unclipped one cut at the clip edges; nothing outside changes,
// whether the clip cuts the text on one side or it starts far outside the view.
TEST_F(TextTest, ClipsToTheViewsClipRectangle) {
    PlexaDCSetFont(dc, 32, "ＭＳ ゴシック");
    Canvas full(160, 60, 0);
    TextDraw2(full.View(), dc, -10, 5, "Clip日本ABC", 200);
    struct Clip {
        int left, top, right, bottom;
    };
    for (const Clip c : {Clip{0, 0, 160, 60}, Clip{20, 12, 90, 30}, Clip{0, 0, 5, 60},
                         Clip{150, 50, 160, 60}, Clip{30, 30, 30, 40}}) {
        Canvas cut(160, 60, 0);
        PlexaView view = cut.View();
        view.clipLeft = c.left;
        view.clipTop = c.top;
        view.clipRight = c.right;
        view.clipBottom = c.bottom;
        TextDraw2(view, dc, -10, 5, "Clip日本ABC", 200);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 160; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                ASSERT_EQ(cut.At(x, y), inside ? full.At(x, y) : 0) << x << "," << y;
            }
    }
    // Far outside: nothing drawn, nothing touched.
    Canvas away(40, 40, 9);
    TextDraw2(away.View(), dc, -100000, 2000000000, "far away", 1);
    TextDraw2(away.View(), dc, 2000000000, 0, "far away", 1);
    EXPECT_EQ(away.Count(9), 40 * 40);
}

TEST_F(TextTest, OddInputIsDrawnSafely) {
    PlexaDCSetFont(dc, 16, "ＭＳ ゴシック");
    Canvas canvas(300, 30, 0);
    const std::string broken = "abc\xff\xfe\xe3\x81";  // invalid and cut-off sequences
    TextDraw2(canvas.View(), dc, 0, 0, broken.c_str(), 5);
    EXPECT_GT(Width(broken), Width("abc"));
    EXPECT_GT(canvas.Count(5), 0);
    TextDraw2(canvas.View(), nullptr, 0, 0, "x", 5);
    TextDraw2(canvas.View(), dc, 0, 0, nullptr, 5);
    PlexaDCSetFont(nullptr, 10, "x");
    int cx = 1, cy = 1;
    EXPECT_FALSE(PlexaDCGetTextExtent(nullptr, "x", &cx, &cy));
    EXPECT_EQ(cx + cy, 0);
    // Heights are held to what can be drawn.
    PlexaDCSetFont(dc, 1000000, "ＭＳ ゴシック");
    PlexaDCGetTextExtent(dc, "W", &cx, &cy);
    EXPECT_EQ(cx, 1024);
    TextDraw2(canvas.View(), dc, -200, -1200, "W", 6);
    EXPECT_GT(canvas.Count(6), 0);
}

// The drawing context over a display: colours as RGB matched to the palette, background
// modes, and word-wrapped layout in a rectangle.
class TextDisplayTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        const Palette pal = GameLikePalette();
        PlexaInitEx(&display, nullptr);
        std::memcpy(display.colours, pal.data(), sizeof display.colours);
        PlexaSize(&display, 640, 480, -1, nullptr);
        PlexaClear(&display, 12);
    }
    void TearDown() override {
        PlexaEnd(&display);
        TextTest::TearDown();
    }
    uint8_t At(int x, int y) {
        return display.bits[display.firstRowOffset + y * display.rowStep + x];
    }
    int CountIn(const RECT& r, uint8_t v) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(x, y) == v;
        return n;
    }
    PLEXA display{};
};

TEST_F(TextDisplayTest, TextOutWithTheDefaults) {
    PLEXA bare{};
    PlexaInitEx(&bare, nullptr);
    EXPECT_EQ(PlexaGetDC(&bare), nullptr);  // no buffer yet
    PlexaEnd(&bare);

    PlexaDC* d = PlexaGetDC(&display);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(PlexaGetDC(&display), d);
    // Black on an opaque white background: the extent holds only those two.
    PlexaDCTextOut(d, 0, 0, "ROP作成中...1/6");
    int cx = 0, cy = 0;
    PlexaDCGetTextExtent(d, "ROP作成中...1/6", &cx, &cy);
    const RECT extent{0, 0, cx, cy};
    EXPECT_GT(CountIn(extent, 0), 50);
    EXPECT_EQ(CountIn(extent, 0) + CountIn(extent, 255), cx * cy);
    EXPECT_EQ(At(cx, 0), 12);
    EXPECT_EQ(At(0, cy), 12);
    PlexaReleaseDC(&display);
}

TEST_F(TextDisplayTest, ColoursAreMatchedToThePalette) {
    PlexaDC* d = PlexaGetDC(&display);
    PlexaDCSetBkMode(d, PLEXA_TRANSPARENT);
    PlexaDCSetFont(d, 24, "ＭＳ ゴシック");
    PlexaDCSetTextColor(d, 255, 255, 255);
    PlexaDCTextOut(d, 10, 10, "WHITE");
    PlexaDCSetTextColor(d, 72, 69, 91);  // nearest: entry 11, (70, 70, 90)
    PlexaDCTextOut(d, 10, 50, "SHADE");
    const RECT top{0, 0, 640, 40}, below{0, 40, 640, 90};
    EXPECT_GT(CountIn(top, 255), 50);
    EXPECT_EQ(CountIn(top, 255) + CountIn(top, 12), 640 * 40);  // transparent background
    EXPECT_GT(CountIn(below, 11), 50);
    EXPECT_EQ(CountIn(below, 11) + CountIn(below, 12), 640 * 50);
    PlexaReleaseDC(&display);
}

TEST_F(TextDisplayTest, ReleaseResetsTheContext) {
    PlexaDC* d = PlexaGetDC(&display);
    PlexaDCSetFont(d, 60, "ＭＳ ゴシック");
    PlexaDCSetBkMode(d, PLEXA_TRANSPARENT);
    PlexaReleaseDC(&display);
    d = PlexaGetDC(&display);
    PlexaDC* fresh = PlexaCreateDC();
    int a = 0, b = 0, c = 0, e = 0;
    PlexaDCGetTextExtent(d, "Reset", &a, &b);
    PlexaDCGetTextExtent(fresh, "Reset", &c, &e);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, e);
    PlexaDeleteDC(fresh);
    // A new size drops the context made over the old buffer.
    PlexaSize(&display, 320, 240, -1, nullptr);
    EXPECT_EQ(display.drawDC, nullptr);
    EXPECT_NE(PlexaGetDC(&display), nullptr);
}

// Words move to the next line whole; every pixel stays inside the rectangle; the height
// returned counts the lines.
TEST_F(TextDisplayTest, DrawTextWrapsWordsInsideTheRectangle) {
    PlexaDC* d = PlexaGetDC(&display);
    PlexaDCSetFont(d, 24, "ＭＳ ゴシック");
    PlexaDCSetBkMode(d, PLEXA_TRANSPARENT);
    PlexaDCSetTextColor(d, 0, 0, 0);
    int cx = 0, line = 0;
    PlexaDCGetTextExtent(d, "x", &cx, &line);
    const RECT rect{100, 100, 100 + 12 * 10, 400};  // ten half-width characters a line
    const int height = PlexaDCDrawText(d, "one two three four five six", rect, DT_WORDBREAK);
    EXPECT_EQ(height, 3 * line);  // "one two", "three four", "five six"
    EXPECT_GT(CountIn(rect, 0), 100);
    EXPECT_EQ(CountIn(RECT{0, 0, 640, 480}, 0), CountIn(rect, 0));
    // The second line starts with "three": the same pixels as that word drawn alone there.
    Canvas alone(120, line, 12);
    TextDraw2(alone.View(), d, 0, 0, "three", 0);
    for (int y = 0; y < line; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(At(100 + x, 100 + line + y), alone.At(x, y));

    // A line feed breaks too; without DT_WORDBREAK nothing else does, and the rectangle cuts.
    PlexaClear(&display, 12);
    EXPECT_EQ(PlexaDCDrawText(d, "short\nand a line far too long to fit", rect, 0), 2 * line);
    EXPECT_EQ(CountIn(RECT{0, 0, 640, 480}, 0), CountIn(rect, 0));
    PlexaClear(&display, 12);
    PlexaDCDrawText(d, "short\nand a line far too long to fit", rect, DT_NOCLIP);
    EXPECT_GT(CountIn(RECT{rect.right, 0, 640, 480}, 0), 0);
    PlexaReleaseDC(&display);
}

// Japanese breaks between characters, but never puts a closing mark at the start of a line.
TEST_F(TextDisplayTest, JapaneseLineBreaking) {
    PlexaDC* d = PlexaGetDC(&display);
    PlexaDCSetFont(d, 24, "ＭＳ ゴシック");
    PlexaDCSetBkMode(d, PLEXA_TRANSPARENT);
    PlexaDCSetTextColor(d, 0, 0, 0);
    int cx = 0, line = 0;
    PlexaDCGetTextExtent(d, "あ", &cx, &line);
    ASSERT_EQ(cx, 24);
    const RECT rect{40, 40, 40 + 4 * 24, 400};  // four characters a line
    EXPECT_EQ(PlexaDCDrawText(d, "あいうえおかきくけこさし", rect, DT_WORDBREAK), 3 * line);
    PlexaClear(&display, 12);
    // "あいうえ。か": the full stop may not begin the second line, so "え" goes with it.
    EXPECT_EQ(PlexaDCDrawText(d, "あいうえ。か", rect, DT_WORDBREAK), 2 * line);
    Canvas second(96, line, 12);
    TextDraw2(second.View(), d, 0, 0, "え。か", 0);
    for (int y = 0; y < line; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(At(40 + x, 40 + line + y), second.At(x, y));
    PlexaReleaseDC(&display);
}

// The framed message as the game draws it: box, black shadow, white text.
TEST_F(TextDisplayTest, FramedMessage) {
    PlexaFillRect(&display, RECT{24, 24, 616, 456}, 0);
    PlexaFillRect(&display, RECT{25, 25, 615, 455}, 11);
    PlexaFillRect(&display, RECT{32, 32, 608, 448}, 12);
    PlexaDC* d = PlexaGetDC(&display);
    PlexaDCSetFont(d, 24, "ＭＳ ゴシック");
    PlexaDCSetBkMode(d, PLEXA_TRANSPARENT);
    const std::string text =
        "エラーが発生したため動作を停止しました。\nAlt+F4 を押すと終了します。";
    PlexaDCSetTextColor(d, 0, 0, 0);
    PlexaDCDrawText(d, text, RECT{58, 58, 584, 424}, DT_WORDBREAK);
    PlexaDCSetTextColor(d, 255, 255, 255);
    PlexaDCDrawText(d, text, RECT{56, 56, 582, 422}, DT_WORDBREAK);
    PlexaReleaseDC(&display);
    const RECT inside{32, 32, 608, 448};
    EXPECT_GT(CountIn(inside, 255), 500);
    EXPECT_GT(CountIn(inside, 0), 100);  // the shadow shows below and right of the strokes
    EXPECT_EQ(CountIn(inside, 255) + CountIn(inside, 0) + CountIn(inside, 12), 576 * 416);
}

}  // namespace
