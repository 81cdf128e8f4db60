// Texts drawn with the pattern font: glyph placement, spacing and the three alignments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameTestSupport.h"
#include "plexa/Plexa.h"
#include "scene/PatternText.h"

using namespace gametest;

namespace {

class PatternText : public ::testing::Test {
protected:
    // The glyph columns found on row y, as (first column, glyph colour) for each run of one
    // colour, left to right.
    std::vector<std::pair<int, int>> Runs(int y) {
        std::vector<std::pair<int, int>> runs;
        int last = -1;
        for (int x = 0; x < 640; ++x) {
            int c = frame.Pixel(x, y);
            if (c != last && c != 0) runs.emplace_back(x, c);
            last = c;
        }
        return runs;
    }
    TestFrame frame;
};

TEST_F(PatternText, GlyphsOverlapByTheSpacingAndAlignMovesTheStart) {
    // "ab": glyphs 97 + 18 = 115 (4 wide) and 116 (5 wide); width 4 - 2 + 5 = 7.
    ASSERT_EQ(PatternWidth(115), 4);
    ASSERT_EQ(PatternWidth(116), 5);
    EXPECT_EQ(PatternTextWidth("ab", 18, -2), 4 + 5 - 2);
    EXPECT_EQ(PatternTextWidth("", 18, -2), 0);

    struct Case {
        int align;
        int left;  // where the first glyph lands for x = 100
    };
    // Width 7: centring moves left by 3 (7 / 2 truncated), right alignment by 7.
    const Case cases[] = {{PTA_LEFT, 100}, {PTA_CENTRE, 97}, {PTA_RIGHT, 93}, {5, 100}};
    for (const Case& c : cases) {
        PlexaClear(&frame.display, 0);
        DrawPatternText(&frame.display, 100, 20, "ab", 18, -2, c.align);
        // The second glyph is drawn over the last two columns of the first.
        EXPECT_EQ(Runs(20), (std::vector<std::pair<int, int>>{{c.left, PatternColour(115)},
                                                              {c.left + 2, PatternColour(116)}}))
            << "align " << c.align;
        // y is the glyphs' top.
        EXPECT_EQ(frame.Pixel(c.left, 19), 0);
        EXPECT_EQ(frame.Pixel(c.left, 20 + kPatternHeight - 1), PatternColour(115));
        EXPECT_EQ(frame.Pixel(c.left, 20 + kPatternHeight), 0);
    }
}

TEST_F(PatternText, TheFrameRateFigureUsesTheGameFont) {
    // "%3dfps" with 100: the default font arguments are 18 and -2.
    PlexaClear(&frame.display, 0);
    DrawPatternText(&frame.display, 10, 10, "100fps");
    int x = 10;
    std::vector<std::pair<int, int>> expected;
    for (char c : std::string("100fps")) {
        const int glyph = c + 18;
        if (expected.empty() || expected.back().second != PatternColour(glyph))
            expected.emplace_back(x, PatternColour(glyph));
        x += PatternWidth(glyph) - 2;
    }
    EXPECT_EQ(Runs(12), expected);
}

TEST_F(PatternText, BytesWithoutAGlyphDrawNothing) {
    // Bytes above 0x7F are taken as signed and give negative glyph numbers, which name no
    // pattern: width 0, only the spacing counts.
    PlexaClear(&frame.display, 0);
    const std::string text = std::string("a") + "\xE5\x85\xA8" + "b";
    EXPECT_EQ(PatternTextWidth(text, 18, -2), PatternTextWidth("ab", 18, -2) + 3 * -2);
    DrawPatternText(&frame.display, 300, 40, text, 18, -2, PTA_LEFT);
    // 'a' at 300..303; then x = 302, three empty glyphs back to 296, where 'b' lands.
    EXPECT_EQ(Runs(40), (std::vector<std::pair<int, int>>{{296, PatternColour(116)},
                                                          {301, PatternColour(115)}}));
}

}  // namespace
