// The title scene: the intro that ignores keys, the menu with its input lock, moves and choices,
// the music it stops and starts, the caption, and what its drawing puts on screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameTestSupport.h"
#include "game/TitleScene.h"
#include "plexa/Pattern.h"
#include "plexa/RopSet.h"

using namespace gametest;

namespace {

class TitleScene : public GameFixture {
protected:
    CTitleScene* MakeTitle(int stageCount = 12, int furthest = 0) {
        title = new CTitleScene(&game, "/home/player/sets/abc.qvl", stageCount, furthest, 7);
        Show(title.Get());
        return title.Get();
    }
    // Runs the intro out: afterwards the menu is current and takes input on the next tick.
    void EnterMenu() {
        TickTo(kTitleIntroTicks - 1);
        game.Tick();
        ASSERT_EQ(title->GetState(), CTitleScene::STATE_MENU);
        Ticks(kTitleInputLock - 1);
        sound->Clear();
    }
    void Press(int buttons) {
        input->Hold(buttons);
        game.Tick();
        input->Release();
        game.Tick();
    }
    CRefPtr<CTitleScene> title;
};

TEST_F(TitleScene, ConstructionStopsTheMusicAndRendersTheCaption) {
    game.PlayBgm(BGM_TRACK_MAIN);
    sound->Clear();
    MakeTitle(12, 3);
    EXPECT_EQ(sound->Music(), std::vector<std::string>{"stop"});
    EXPECT_EQ(game.GetBgmTrack(), BGM_TRACK_NONE);
    EXPECT_EQ(title->GetSetName(), "abc.qvl");
    EXPECT_EQ(title->GetCaption(), "abc.qvl - 全12面 -");
    EXPECT_EQ(title->GetStageCount(), 12);
    // The first tick of the intro ran inside construction.
    EXPECT_EQ(title->GetState(), CTitleScene::STATE_INTRO);
    EXPECT_EQ(title->GetFrameCount(), 1);
    // The caption is a text pattern after the archive and the work pattern.
    EXPECT_GE(title->GetCaptionPattern(), 169);
    const PatternEntry* caption = PatGetEntry(title->GetCaptionPattern());
    ASSERT_NE(caption, nullptr);
    EXPECT_GT(caption->width, 100);
    EXPECT_EQ(caption->key, 249);

    // A second title drops the first one's caption pattern.
    const int before = PatGetCount();
    CRefPtr<CTitleScene> another = new CTitleScene(&game, "x.qvl", 1, 0, 0);
    EXPECT_EQ(another->GetCaptionPattern(), title->GetCaptionPattern());
    EXPECT_EQ(PatGetCount(), before);
}

TEST_F(TitleScene, TheSavedProgressLimitsWhatStartMayBeginWith) {
    struct Case {
        int stages, furthest, selectable;
    } cases[] = {{12, 0, 0}, {12, 3, 3}, {12, 20, 12}, {0, 2, 0}};
    for (const Case& c : cases) {
        CRefPtr<CTitleScene> t = new CTitleScene(&game, "a.qvl", c.stages, c.furthest, 0);
        EXPECT_EQ(t->GetSelectable(), c.selectable);
    }
}

TEST_F(TitleScene, ProgressBeyondTheFirstStageOffersContinueWhereItStands) {
    struct Case {
        int stages, furthest, stageIndex, continueStage;
    } cases[] = {
        {12, 0, 0, -1},  // no progress: the title as it always was
        {12, 5, 0, -1},  // started afresh since: continue would be start
        {12, 5, 5, 5},  {12, 5, 3, 3},
        {12, 3, 7, -1},  // a record beyond the furthest stage is not offered
        {3, 3, 3, 2},    // a finished set continues at its last stage
        {1, 1, 1, -1},  {0, 2, 2, -1},
    };
    for (const Case& c : cases) {
        CRefPtr<CTitleScene> t =
            new CTitleScene(&game, "a.qvl", c.stages, c.furthest, c.stageIndex);
        EXPECT_EQ(t->GetContinueStage(), c.continueStage) << c.stages << " " << c.stageIndex;
        EXPECT_EQ(t->GetItemCount(), c.continueStage >= 0 ? 3 : 2);
        EXPECT_EQ(t->GetContinuePattern() >= 0, c.continueStage >= 0);
    }
}

TEST_F(TitleScene, ContinueStandsBetweenStartAndQuitAndBeginsItsStage) {
    title = new CTitleScene(&game, "abc.qvl", 12, 5, 5);
    Show(title.Get());
    // Its picture is made after the caption, with start's size, and nothing else is left.
    const int item = title->GetContinuePattern();
    EXPECT_EQ(item, title->GetCaptionPattern() + 1);
    EXPECT_EQ(PatGetCount(), item + 1);
    ASSERT_NE(PatGetEntry(item), nullptr);
    EXPECT_EQ(PatGetEntry(item)->width, PatternWidth(156));
    EXPECT_EQ(PatGetEntry(item)->visibleHeight, kPatternHeight);
    EXPECT_EQ(title->GetItemKind(0), CTitleScene::KIND_START);
    EXPECT_EQ(title->GetItemKind(1), CTitleScene::KIND_CONTINUE);
    EXPECT_EQ(title->GetItemKind(2), CTitleScene::KIND_QUIT);
    // A second title drops it with the caption.
    CRefPtr<CTitleScene> plain = new CTitleScene(&game, "x.qvl", 1, 0, 0);
    EXPECT_EQ(PatGetCount(), plain->GetCaptionPattern() + 1);
    title = new CTitleScene(&game, "abc.qvl", 12, 5, 5);
    Show(title.Get());

    EnterMenu();
    Press(BTN_RIGHT);
    EXPECT_EQ(title->GetCursor(), 1);
    Ticks(100);
    // Selected, it glides to the middle of the row, start to its left, quit to its right.
    game.Draw();
    // (In the test archive the plate keeps start's grey.)
    EXPECT_GT(frame.CountColour(312, 262, 328, 282, PatternColour(156)), 0);
    EXPECT_GT(frame.CountColour(152, 262, 168, 282, PatternColour(156)), 0);
    EXPECT_GT(frame.CountColour(472, 262, 488, 282, PatternColour(157)), 0);
    Press(BTN_RIGHT);
    EXPECT_EQ(title->GetCursor(), 2);
    Press(BTN_RIGHT);
    EXPECT_EQ(title->GetCursor(), 2);
    Press(BTN_LEFT);
    sound->Clear();
    input->Hold(BTN_FIRE);
    game.Tick();
    EXPECT_EQ(flow->events, (std::vector<Event>{{EV_START, 5, 0}}));
    EXPECT_EQ(sound->Effects(), (std::vector<std::string>{"MenuSelect.wav@0", "MenuSelect.wav@0"}));
}

TEST_F(TitleScene, IntroIgnoresKeysAndTheMenuStartsAtTick232WithTheTitleMusic) {
    MakeTitle();
    sound->Clear();
    for (int fc = 2; fc < kTitleIntroTicks; ++fc) {
        input->Hold(fc % 2 ? BTN_FIRE | BTN_RIGHT : BTN_CANCEL);
        game.Tick();
        ASSERT_EQ(title->GetFrameCount(), fc);
        ASSERT_EQ(title->GetState(), CTitleScene::STATE_INTRO);
    }
    EXPECT_TRUE(sound->calls.empty());
    EXPECT_TRUE(flow->events.empty());
    input->Release();
    game.Tick();  // frame count 232
    EXPECT_EQ(title->GetState(), CTitleScene::STATE_MENU);
    // The player is stopped and closed before the song is opened.
    EXPECT_EQ(sound->Music(), (std::vector<std::string>{"stop", "midi BGMTitle.mid"}));
    EXPECT_EQ(game.GetBgmTrack(), BGM_TRACK_TITLE);
    EXPECT_EQ(title->GetCursor(), CTitleScene::ITEM_START);
}

TEST_F(TitleScene, TheMenuIgnoresInputForItsFirstTenTicks) {
    MakeTitle();
    TickTo(kTitleIntroTicks - 1);
    game.Tick();  // the menu's first tick ran inside this one
    for (int i = 1; i < kTitleInputLock; ++i) {
        input->Hold(i % 2 ? 0 : BTN_FIRE | BTN_RIGHT);
        game.Tick();
    }
    EXPECT_TRUE(flow->events.empty());
    EXPECT_EQ(title->GetCursor(), CTitleScene::ITEM_START);
    EXPECT_TRUE(sound->Effects().empty());
    input->Hold(BTN_RIGHT);
    game.Tick();
    EXPECT_EQ(title->GetCursor(), CTitleScene::ITEM_QUIT);
}

TEST_F(TitleScene, ArrowsMoveTheCursorWithinTheTwoItemsAndTheRowEasesAlong) {
    MakeTitle();
    EnterMenu();
    struct Step {
        int buttons;
        int cursor;
        int moves;  // MenuMove sounds
    } steps[] = {{BTN_LEFT, 0, 0},
                 {BTN_RIGHT, 1, 1},
                 {BTN_RIGHT, 1, 0},
                 {BTN_LEFT, 0, 1},
                 {BTN_LEFT | BTN_RIGHT, 1, 1},
                 // Both at once on quit: left first, then right again.
                 {BTN_LEFT | BTN_RIGHT, 1, 2}};
    for (const Step& s : steps) {
        sound->Clear();
        input->Hold(s.buttons);
        game.Tick();
        EXPECT_EQ(title->GetCursor(), s.cursor);
        EXPECT_EQ(sound->Effects(), std::vector<std::string>(s.moves, "MenuMove.wav@0"));
        input->Release();
        game.Tick();
    }
    // The row glides toward cursor * 160 by a tenth of the way each tick.
    const double before = title->GetScroll();
    game.Tick();
    EXPECT_NEAR(title->GetScroll(), before + (160 - before) * 0.1, 1e-9);
    Ticks(300);
    EXPECT_NEAR(title->GetScroll(), 160, 1e-6);
    EXPECT_TRUE(flow->events.empty());
}

TEST_F(TitleScene, FireOnStartBeginsStageZeroWithinTheSameTickWhateverTheProgress) {
    for (int furthest : {0, 5}) {
        flow->events.clear();
        MakeTitle(12, furthest);
        EnterMenu();
        input->Hold(BTN_FIRE);
        game.Tick();
        EXPECT_EQ(flow->events, (std::vector<Event>{{EV_START, 0, 0}}));
        EXPECT_EQ(title->GetState(), CTitleScene::STATE_START);
        EXPECT_EQ(sound->Effects(),
                  (std::vector<std::string>{"MenuSelect.wav@0", "MenuSelect.wav@0"}));
        input->Release();
    }
}

TEST_F(TitleScene, AnEmptySetStillStartsAndLeavesTheRestToTheFlow) {
    MakeTitle(0, 0);
    EXPECT_EQ(title->GetCaption(), "abc.qvl - 全0面 -");
    EnterMenu();
    input->Hold(BTN_FIRE);
    game.Tick();
    EXPECT_EQ(flow->events, (std::vector<Event>{{EV_START, 0, 0}}));
}

TEST_F(TitleScene, FireOnQuitClosesTheWindow) {
    MakeTitle();
    EnterMenu();
    Press(BTN_RIGHT);
    sound->Clear();
    input->Hold(BTN_FIRE);
    game.Tick();
    EXPECT_EQ(flow->events, (std::vector<Event>{{EV_QUIT, 0, 0}}));
    EXPECT_EQ(host.closeRequests, 1);
    EXPECT_EQ(sound->Effects(), std::vector<std::string>{"MenuSelect.wav@0"});
    EXPECT_EQ(title->GetState(), CTitleScene::STATE_MENU);
}

TEST_F(TitleScene, TheIntroUnfoldsTheBannerAndShrinksTheLogo) {
    MakeTitle();
    // t = state ticks * 3 / 2. Before t = 32 only the clear colour 16.
    game.Draw();
    EXPECT_EQ(frame.CountColour(0, 0, 640, 480, 16), 640 * 480);

    // t = 78: the banner 164 is almost unfolded (a = 46 * 256 / 48 = 245, top at
    // 200 - 245 * 29 / 256 = 173) and the logo 165, enlarged 1.5 times sparsely, has its
    // top-left at (320 - 384 * 178 / 256, 240 - 384 * 67 / 512) = (53, 190).
    TickTo(52);
    ASSERT_EQ(title->GetStateTicks(), 52);
    game.Draw();
    EXPECT_EQ(frame.Pixel(144, 173), PatternColour(164));
    EXPECT_EQ(frame.Pixel(144, 172), 16);
    // Sparse enlargement leaves gaps; every logo pixel lies in the 6 x 9 box from (53, 190).
    const int logo = frame.CountColour(0, 0, 640, 480, PatternColour(165));
    EXPECT_GT(logo, PatternWidth(165) * kPatternHeight / 2);
    EXPECT_EQ(frame.CountColour(53, 190, 53 + 6, 190 + 9, PatternColour(165)), logo);

    // t = 120: the banner at (144, 200 - 29), the logo at its own size at (142, 207).
    TickTo(80);
    game.Draw();
    EXPECT_EQ(frame.Pixel(144, 171), PatternColour(164));
    EXPECT_EQ(frame.Pixel(142, 207), PatternColour(165));
    EXPECT_EQ(frame.CountColour(0, 0, 640, 480, PatternColour(165)),
              PatternWidth(165) * kPatternHeight);

    // t = 300 and on: cleared again until the menu.
    TickTo(200);
    game.Draw();
    EXPECT_EQ(frame.CountColour(0, 0, 640, 480, 16), 640 * 480);
}

TEST_F(TitleScene, TheMenuShowsCaptionItemsAndAFadingInBackground) {
    MakeTitle();
    // Make the half-dark map visible: the unselected item's colour maps to 3.
    auto& rop = const_cast<RopSet&>(game.GetRopSet());
    rop.halfDark[PatternColour(157)] = 3;
    EnterMenu();

    auto tiles = [&] { return frame.CountColour(0, 0, 640, 480, PatternColour(159)); };
    game.Draw();
    const int early = tiles();
    EXPECT_EQ(frame.Pixel(1, 1), 15);
    // The caption at the middle, top at 350.
    const PatternEntry* caption = PatGetEntry(title->GetCaptionPattern());
    ASSERT_NE(caption, nullptr);
    int captionPixels = 0;
    for (int y = 350; y < 350 + caption->visibleHeight; ++y)
        for (int x = 320 - caption->width / 2; x < 320 - caption->width / 2 + caption->width; ++x)
            captionPixels += frame.Pixel(x, y) == 255 || frame.Pixel(x, y) == 10;
    EXPECT_GT(captionPixels, 50);
    // Start (156) centred on the middle, bobbing; quit (157) 160 to the right, half dark.
    EXPECT_EQ(frame.CountColour(300, 250, 340, 290, PatternColour(156)),
              PatternWidth(156) * kPatternHeight);
    EXPECT_EQ(frame.CountColour(470, 260, 490, 280, 3), PatternWidth(157) * kPatternHeight);
    EXPECT_EQ(frame.CountColour(0, 0, 640, 480, PatternColour(157)), 0);

    Ticks(50);
    game.Draw();
    const int half = tiles();
    Ticks(60);
    game.Draw();
    const int full = tiles();
    EXPECT_LT(early, half);
    EXPECT_LT(half, full);
    Ticks(7);
    game.Draw();
    EXPECT_NEAR(tiles(), full, full / 10) << "fully shown, just drifting";
}

}  // namespace
