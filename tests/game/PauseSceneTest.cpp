// The pause menu: its quiet start, the cursor and the events of its items, and what its drawing
// puts on screen (the drifting tiles, the field's panel, the items with the wobble and the
// grey, the bars, the caption and the stage's title).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "field/FieldTestSupport.h"
#include "field/PlayField.h"
#include "game/GameTestSupport.h"
#include "game/PauseScene.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"
#include "plexa/RopSet.h"
#include "scene/PatternText.h"

using namespace gametest;

namespace {

class PauseScene : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::vector<std::string> rows(10, fieldtest::Row(14));
        rows[2] = fieldtest::RowWith(14, {{3, 17}});
        rows[4] = fieldtest::RowWith(14, {{6, 16}});
        stage = fieldtest::MakeStage(rows, 0, false, "Cave");
        field = MakeRef<CPlayField>(&game, stage.Get(), CarriedState{});
    }
    CPauseScene* Open() {
        pause = MakeRef<CPauseScene>(&game, field.Get());
        Show(pause.Get());
        sound->Clear();
        return pause.Get();
    }
    // Ticks with nothing held until the menu's frame count is frame - 1, then one tick with
    // buttons pressed (released again for the next tick, so presses need a tick between).
    void PressOnTick(int frame, int buttons) {
        while (pause->GetFrameCount() < frame - 1) game.Tick();
        input->Hold(buttons);
        game.Tick();
        input->Release();
    }
    std::vector<int> Events() const {
        std::vector<int> out;
        for (const auto& e : flow->events) out.push_back(std::get<0>(e));
        return out;
    }

    CRefPtr<CQuilEditDoc> stage;
    CRefPtr<CPlayField> field;
    CRefPtr<CPauseScene> pause;
};

TEST_F(PauseScene, OpensWithASoundAndIgnoresButtonsForItsFirstNineTicks) {
    for (int tick = 1; tick <= 9; ++tick) {
        SCOPED_TRACE(tick);
        Open();
        PressOnTick(tick, BTN_CANCEL | BTN_FIRE | BTN_RIGHT);
        while (pause->GetFrameCount() < 9) game.Tick();
        EXPECT_TRUE(flow->events.empty());
        EXPECT_EQ(pause->GetCursor(), 0);
        EXPECT_EQ(sound->Effects(), std::vector<std::string>{"Open.wav@0"});
    }
    // From the tenth tick cancel goes back to the game, and only that.
    Open();
    PressOnTick(10, BTN_CANCEL | BTN_FIRE);
    EXPECT_EQ(Events(), std::vector<int>{EV_RESUME});
    EXPECT_EQ(sound->Effects(), (std::vector<std::string>{"Open.wav@0", "Cancel.wav@0"}));
}

TEST_F(PauseScene, LeftAndRightMoveWithinTheFourItemsEvenInOneTick) {
    struct Case {
        int start;
        int buttons;
        int cursor;
        int moves;
    } cases[] = {
        {0, BTN_LEFT | BTN_RIGHT, 0, 2},  // right, then back left
        {3, BTN_LEFT | BTN_RIGHT, 2, 1},  // right is at the end already
        {0, BTN_LEFT, 0, 0},
        {3, BTN_RIGHT, 3, 0},
        {1, BTN_RIGHT, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.buttons);
        Open();
        int frame = 10;
        for (int i = 0; i < c.start; ++i, frame += 2) PressOnTick(frame, BTN_RIGHT);
        while (pause->GetFrameCount() < frame - 1) game.Tick();
        ASSERT_EQ(pause->GetCursor(), c.start);
        sound->Clear();
        PressOnTick(frame, c.buttons);
        EXPECT_EQ(pause->GetCursor(), c.cursor);
        EXPECT_EQ(sound->Effects(), std::vector<std::string>(c.moves, "MenuMove.wav@0"));
        EXPECT_TRUE(flow->events.empty());
    }
}

TEST_F(PauseScene, FireSendsTheEventOfTheItemUnderTheCursor) {
    const int expected[] = {EV_RESUME, EV_GIVE_UP, EV_TITLE, EV_QUIT};
    for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(item);
        Open();
        flow->events.clear();
        int frame = 10;
        for (int i = 0; i < item; ++i, frame += 2) PressOnTick(frame, BTN_RIGHT);
        while (pause->GetFrameCount() < frame - 1) game.Tick();
        sound->Clear();
        PressOnTick(frame, BTN_FIRE);
        EXPECT_EQ(Events(), std::vector<int>{expected[item]});
        EXPECT_EQ(sound->Effects(), std::vector<std::string>{"MenuSelect.wav@0"});
    }
    EXPECT_EQ(host.closeRequests, 1) << "quit asks the window to close";
}

TEST_F(PauseScene, TheCaptionNamesTheStageInItsSetOrSaysItStandsAlone) {
    struct Case {
        StagePosition position;
        const char* caption;
    };
    for (const Case& c : {Case{{}, "(StageUnit)"},
                          Case{{.stageIndex = 1, .stageCount = 3, .lives = 2}, "Stage 2 / 3"},
                          Case{{.stageIndex = 0, .stageCount = 12, .lives = 0}, "Stage 1 / 12"}}) {
        field = MakeRef<CPlayField>(&game, stage.Get(), CarriedState{}, c.position);
        EXPECT_EQ(Open()->GetCaption(), c.caption);
    }
}

TEST_F(PauseScene, DrawsTilesPanelItemsBarsCaptionAndTitle) {
    // Grey items show in colour 5, so the greying can be seen.
    auto& rop = const_cast<RopSet&>(game.GetRopSet());
    for (int i = 152; i <= 154; ++i) rop.grayscale[PatternColour(i)] = 5;
    Open();
    while (pause->GetFrameCount() < 70) game.Tick();
    PlexaClear(&frame.display, 1);
    game.Draw();

    // Tiles of pattern 0 every 64 pixels from (-(70 % 64), -(35 % 64)) = (-6, -35).
    const int tile = PatternColour(0);
    EXPECT_EQ(frame.Pixel(570, 413), tile);
    EXPECT_EQ(frame.Pixel(570 + PatternWidth(0) - 1, 413 + kPatternHeight - 1), tile);
    EXPECT_NE(frame.Pixel(569, 413), tile);
    EXPECT_NE(frame.Pixel(570, 412), tile);

    // The field's status panel at (20, 190).
    EXPECT_EQ(frame.Pixel(20, 190), PatternColour(33));

    // The items centred on (289 + 80 i, 320); the selected first one wobbles, the rest grey.
    const int dx = static_cast<int>(5 * std::sin(0.2 * 70));
    ASSERT_NE(dx, 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int pattern = 151 + i;
        const int left = 289 + 80 * i + (i == 0 ? dx : 0) - PatternWidth(pattern) / 2;
        const int top = 320 - kPatternHeight / 2;
        const int colour = i == 0 ? PatternColour(pattern) : 5;
        EXPECT_EQ(frame.CountColour(left, top, left + PatternWidth(pattern), top + kPatternHeight,
                                    colour),
                  PatternWidth(pattern) * kPatternHeight);
        EXPECT_NE(frame.Pixel(left - 1, top), colour);
        if (i > 0) {
            EXPECT_EQ(frame.CountColour(0, 0, 640, 480, PatternColour(pattern)), 0);
        }
    }

    // The two bars.
    EXPECT_EQ(frame.CountColour(0, 22, 640, 30, 11), 640 * 8);
    EXPECT_EQ(frame.CountColour(0, 136, 640, 144, 11), 640 * 8);
    EXPECT_NE(frame.Pixel(300, 21), 11);
    EXPECT_NE(frame.Pixel(300, 144), 11);

    // The caption centred on 320 at the top 40, from its first glyph on.
    const std::string caption = "(StageUnit)";
    const int captionLeft =
        320 - PatternTextWidth(caption, kPatternFontFirst, kPatternFontSpacing) / 2;
    EXPECT_EQ(frame.Pixel(captionLeft, 40), PatternColour('(' + kPatternFontFirst));
    EXPECT_NE(frame.Pixel(captionLeft - 1, 40), PatternColour('(' + kPatternFontFirst));

    // The stage's title pattern centred on 320 with its top at 90.
    const int title = field->GetTitlePattern();
    ASSERT_GE(title, 169);
    const PatternEntry* p = PatGetEntry(title);
    ASSERT_NE(p, nullptr);
    int drawn = 0;
    for (int y = 90; y < 90 + p->visibleHeight; ++y)
        for (int x = 320 - p->width / 2; x < 320 - p->width / 2 + p->width; ++x)
            drawn += frame.Pixel(x, y) != 1 && frame.Pixel(x, y) != tile;
    EXPECT_GT(drawn, 30);
    EXPECT_EQ(frame.CountColour(0, 60, 640, 89, 1) + frame.CountColour(0, 60, 640, 89, tile),
              640 * 29)
        << "nothing above the title";
}

TEST_F(PauseScene, TheTilesDriftLeftEveryTickAndUpEverySecondTick) {
    std::vector<std::string> rows(10, fieldtest::Row(14));
    stage = fieldtest::MakeStage(rows);  // no caption: no title pattern
    field = MakeRef<CPlayField>(&game, stage.Get(), CarriedState{});
    ASSERT_EQ(field->GetTitlePattern(), -1);
    Open();
    const int tile = PatternColour(0);
    for (int f : {1, 2, 3, 63, 64, 65, 129}) {
        SCOPED_TRACE(f);
        while (pause->GetFrameCount() < f) game.Tick();
        PlexaClear(&frame.display, 1);
        game.Draw();
        // A tile of the grid that starts at (-(f mod 64), -((f / 2) mod 64)), clear of
        // everything else the menu draws.
        const int x = 64 * 9 - f % 64;
        const int y = 64 * 7 - (f / 2) % 64;
        EXPECT_EQ(frame.Pixel(x, y), tile);
        EXPECT_NE(frame.Pixel(x - 1, y), tile);
        EXPECT_NE(frame.Pixel(x, y - 1), tile);
        // Where a title would be, only tiles.
        EXPECT_EQ(frame.CountColour(0, 90, 640, 130, 1) + frame.CountColour(0, 90, 640, 130, tile),
                  640 * 40);
    }
}

}  // namespace
