// The message scene: its framed text drawn once, the delay before fire counts, the blinking
// prompt, and the message that never ends.

#include <gtest/gtest.h>

#include "game/GameTestSupport.h"
#include "game/MessageScene.h"

using namespace gametest;

namespace {

using MessageScene = GameFixture;

constexpr int kPromptColour = 100 + 163 % 100;  // the test archive's pattern 163

TEST_F(MessageScene, FireCountsOnlyAfterTheDelayAndLeadsToTheNextScene) {
    CRefPtr<CScene> next = new CScene(&game);
    CRefPtr<CMessageScene> message = new CMessageScene(&game, next.Get(), "続けるには…", 50);
    Show(message.Get());
    // Fire pressed on every other tick from 1 to 50: all ignored.
    for (int t = 1; t <= 50; ++t) {
        input->Hold(t % 2 ? BTN_FIRE : 0);
        game.Tick();
        ASSERT_EQ(message->GetFrameCount(), t);
        ASSERT_EQ(game.GetSwitcher().GetPending(), message.Get()) << "tick " << t;
    }
    input->Hold(BTN_FIRE);
    game.Tick();  // tick 51
    EXPECT_EQ(game.GetSwitcher().GetCurrent(), next.Get());
    EXPECT_TRUE(flow->events.empty());
}

TEST_F(MessageScene, FireHeldThroughTheDelayIsNotAPress) {
    CRefPtr<CScene> next = new CScene(&game);
    CRefPtr<CMessageScene> message = new CMessageScene(&game, next.Get(), "text", 50);
    Show(message.Get());
    input->Hold(BTN_FIRE);
    Ticks(100);
    EXPECT_EQ(game.GetSwitcher().GetCurrent(), message.Get());
    input->Release();
    game.Tick();
    input->Hold(BTN_FIRE);
    game.Tick();
    EXPECT_EQ(game.GetSwitcher().GetCurrent(), next.Get());
}

TEST_F(MessageScene, PromptIsFirstShownAfterTheDelayAndBlinksTwentyNineOnThirtyOneOff) {
    CRefPtr<CScene> next = new CScene(&game);
    CRefPtr<CMessageScene> message = new CMessageScene(&game, next.Get(), "text", 50);
    Show(message.Get());
    // Ticks 1..50 show nothing; from 51 on the prompt is on for d = 1..29 of every 60.
    struct Case {
        int tick;
        bool area = false;   // the prompt's box is filled
        bool shown = false;  // the prompt itself
    };
    const Case cases[] = {
        {.tick = 1},
        {.tick = 50},
        {.tick = 51, .area = true, .shown = true},
        {.tick = 79, .area = true, .shown = true},
        {.tick = 80, .area = true},
        {.tick = 110, .area = true},
        {.tick = 111, .area = true, .shown = true},
        {.tick = 139, .area = true, .shown = true},
        {.tick = 140, .area = true},
    };
    game.Draw();  // the box, once
    for (const Case& c : cases) {
        TickTo(c.tick);
        frame.SetPixel(150, 407, 1);
        frame.SetPixel(490, 420, 1);
        game.Draw();
        EXPECT_EQ(message->IsPromptShown(), c.shown) << c.tick;
        EXPECT_EQ(frame.Pixel(490, 420), c.area ? 12 : 1) << c.tick;
        EXPECT_EQ(frame.Pixel(150, 407), c.shown ? kPromptColour : c.area ? 12 : 1) << c.tick;
    }
}

TEST_F(MessageScene, BoxAndTextAreDrawnOnceWithAShadowedWhiteText) {
    CRefPtr<CMessageScene> message = new CMessageScene(
        &game, nullptr, "エラーが発生したため動作を停止しました。\nAlt+F4 を押すと終了します。",
        50);
    Show(message.Get());
    game.Draw();
    EXPECT_TRUE(message->IsDrawn());
    // The frame: an outline of 0, a border of 11, the field of 12.
    EXPECT_EQ(frame.Pixel(24, 24), 0);
    EXPECT_EQ(frame.Pixel(615, 455), 0);
    EXPECT_EQ(frame.Pixel(25, 25), 11);
    EXPECT_EQ(frame.Pixel(31, 447), 11);
    EXPECT_EQ(frame.Pixel(32, 32), 12);
    EXPECT_EQ(frame.Pixel(607, 447), 12);
    EXPECT_EQ(frame.Pixel(616, 456), 0) << "outside the box nothing was drawn";

    // White text with black shadow, both inside the text area (moved two up-left for white).
    const int white = frame.CountColour(56, 56, 584, 424, 255);
    const int black = frame.CountColour(56, 56, 586, 426, 0);
    EXPECT_GT(white, 200);
    EXPECT_GT(black, 20);
    EXPECT_EQ(frame.CountColour(32, 32, 56, 448, 255), 0);
    EXPECT_EQ(frame.CountColour(32, 426, 608, 448, 255), 0);
    // Two lines: white on the first line's band and on the second's, nothing far below.
    EXPECT_GT(frame.CountColour(56, 56, 584, 84, 255), 50);
    EXPECT_GT(frame.CountColour(56, 84, 584, 120, 255), 50);
    EXPECT_EQ(frame.CountColour(56, 130, 584, 424, 255), 0);

    // Never drawn again: a pixel changed inside the box stays changed.
    frame.SetPixel(300, 300, 77);
    Ticks(100);
    game.Draw();
    EXPECT_EQ(frame.Pixel(300, 300), 77);
    EXPECT_FALSE(message->IsPromptShown()) << "no next scene, no prompt";
}

TEST_F(MessageScene, ReleasingTheMessageReleasesItsNextScene) {
    int refs = 0;
    {
        CRefPtr<CScene> next = new CScene(&game);
        {
            CRefPtr<CMessageScene> message = new CMessageScene(&game, next.Get(), "x", 0);
            EXPECT_EQ(next->GetRefCount(), 2u);
        }
        refs = static_cast<int>(next->GetRefCount());
    }
    EXPECT_EQ(refs, 1);
}

}  // namespace
