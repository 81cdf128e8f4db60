// The play field as a whole: what the map scan builds, the tick order's visible effects (pause,
// the clock, the end of an attempt and its events), the carried state between attempts, the
// camera, the draw order, and that a run depends on its inputs only.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "field/FieldTestSupport.h"
#include "input/GameInput.h"
#include "plexa/Pattern.h"
#include "scene/GameFrame.h"

using namespace fieldtest;

namespace {

class PlayFieldTest : public FieldFixture {};

// ---- Building the stage ----

TEST_F(PlayFieldTest, MapScanBuildsEveryKindWithItsIdsAndSettings) {
    Start({
        RowWith(12, {{0, 16}, {1, 30}, {2, 25}, {3, 17}, {4, 29}, {5, 36}}),
        RowWith(12, {{0, 1}, {1, 7}, {2, 15}, {3, 31}, {4, 40}, {5, 41}}),
        RowWith(12, {{0, 32}, {1, 33}, {2, 34}, {3, 35}, {4, 19}, {5, 23}}),
        RowWith(12, {{7, 18}, {8, 20}, {9, 42}, {10, 46}}),
    });
    // Golds and items share one counter from 2, in row-major order.
    ASSERT_EQ(Count(field->Golds()), 2u);
    EXPECT_EQ(Gold(0)->id, 2);
    EXPECT_EQ(Gold(1)->id, 4);
    EXPECT_EQ(Gold(0)->path, nullptr);
    EXPECT_NE(Gold(1)->path, nullptr);
    ASSERT_EQ(Count(field->ExtraLives()), 2u);
    EXPECT_EQ(Nth<CExtraLife>(field->ExtraLives(), 0)->id, 3);
    EXPECT_EQ(Nth<CExtraLife>(field->ExtraLives(), 1)->id, 5);
    EXPECT_NE(Nth<CExtraLife>(field->ExtraLives(), 1)->path, nullptr);
    EXPECT_EQ(field->GetTargetsTotal(), 2);
    EXPECT_EQ(field->GetTargetsLeft(), 2);

    ASSERT_EQ(Count(field->Balls()), 2u);
    EXPECT_EQ(Ball(0)->facing, 0);
    EXPECT_EQ(Ball(1)->facing, 1);
    EXPECT_EQ(Ball(0)->body.Position(), Cell(3, 0));
    EXPECT_EQ(Ball(0)->body.vy, -11.2);
    EXPECT_EQ(Ball(0)->body.mass, 14.0);

    // Blocks: code 1 full of style 5, 7 the lower-left half of style 10, 15 the upper-right
    // half of style 15.
    ASSERT_EQ(Count(field->Blocks()), 3u);
    const int shapes[3][2] = {{0, 5}, {1, 10}, {4, 15}};
    for (size_t i = 0; i < 3; ++i) {
        CBlock* b = Nth<CBlock>(field->Blocks(), i);
        EXPECT_EQ(b->shapeIndex, shapes[i][0]) << i;
        EXPECT_EQ(b->style, shapes[i][1]) << i;
        EXPECT_EQ(b->shape, field->GetShapes().block[b->shapeIndex].Get());
    }

    ASSERT_EQ(Count(field->Launchers()), 3u);
    EXPECT_EQ(Nth<CLauncher>(field->Launchers(), 0)->period, 500);
    EXPECT_EQ(Nth<CLauncher>(field->Launchers(), 1)->period, 300);
    EXPECT_EQ(Nth<CLauncher>(field->Launchers(), 2)->period, 100);
    ASSERT_EQ(Count(field->Fans()), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Nth<CFan>(field->Fans(), i)->direction, i);
    ASSERT_EQ(Count(field->Hazards()), 2u);
    EXPECT_EQ(Nth<CHazard>(field->Hazards(), 0)->path, nullptr);
    EXPECT_NE(Nth<CHazard>(field->Hazards(), 1)->path, nullptr);

    // The player stands on its cell's column, always at the same height.
    EXPECT_EQ(field->GetPlayer()->body.Position(), (Vec2i{Cell(7, 3).x, 7072}));
    EXPECT_EQ(field->GetWorldWidth(), 12 * 48);
    EXPECT_EQ(field->GetTimeLeft(), -1);
    EXPECT_EQ(field->GetTitlePattern(), -1);
    EXPECT_EQ(field->GetStageIndex(), -1);
    EXPECT_EQ(field->GetLives(), -1);
    EXPECT_EQ(field->GetState(), FieldState::Playing);
    // The caption is the only overlay; the panel is a member, not in a list.
    EXPECT_EQ(Count(field->Overlays()), 1u);
    EXPECT_EQ(CountOf<CStageCaption>(field->Overlays()), 1u);
}

TEST_F(PlayFieldTest, BlockCodesMapToShapeAndStyle) {
    std::vector<std::pair<int, int>> placed;
    for (int code = 1; code <= 15; ++code) placed.push_back({code - 1, code});
    Start({RowWith(15, placed)});
    ASSERT_EQ(Count(field->Blocks()), 15u);
    for (int code = 1; code <= 15; ++code) {
        CBlock* b = Nth<CBlock>(field->Blocks(), code - 1);
        EXPECT_EQ(b->shapeIndex, (code - 1) % 5) << code;
        EXPECT_EQ(b->style, 5 * ((code - 1) / 5 + 1)) << code;
        // The pattern drawn is style + shape index: 5..19 in code order.
        EXPECT_EQ(b->style + b->shapeIndex, code + 4) << code;
    }
}

TEST_F(PlayFieldTest, TitlePatternIsMadeFromTheCaption) {
    // The text drawing itself is the text library's; here a plain pattern stands for the text.
    services.textMaker = [](const CHeadlessServices::TextRequest&) {
        return PatAlloc(std::max(PatGetCount(), kFirstTextPattern), 60, 16, 11, -1);
    };
    CRefPtr<CQuilEditDoc> doc = MakeStage({Row(14)}, 0, false, "はじまりの部屋");
    Start(doc.Get());
    EXPECT_EQ(
        services.textRequests,
        (std::vector<CHeadlessServices::TextRequest>{{32, "はじまりの部屋", "ＭＳ Ｐゴシック"}}));
    EXPECT_EQ(field->GetTitlePattern(), 169);
    // The next attempt's title replaces this one instead of piling up.
    field = MakeRef<CPlayField>(&services, doc.Get(), field->MakeCarriedState());
    EXPECT_EQ(field->GetTitlePattern(), 169);
    EXPECT_EQ(PatGetCount(), 170);
}

// ---- Pause and the clock ----

TEST_F(PlayFieldTest, CancelPostsPauseAndEndsTheTickBeforeAnythingMoves) {
    Start({Row(14), RowWith(14, {{3, 17}})}, 10);
    Tick(5);
    const int timeLeft = field->GetTimeLeft();
    const Vec2i ball = Ball()->body.Position();
    services.events.clear();
    input->Hold(BTN_CANCEL);
    Tick();
    EXPECT_EQ(Events(), std::vector<int>{EV_PAUSE});
    EXPECT_EQ(field->GetTimeLeft(), timeLeft);
    EXPECT_EQ(Ball()->body.Position(), ball);
    EXPECT_EQ(field->GetFrameCount(), 6);
    // No EV_PLAY_TICK either on that tick; held down, cancel does not pause again.
    EXPECT_EQ(services.events.size(), 1u);
    Tick();
    EXPECT_EQ(Events(), std::vector<int>{EV_PAUSE});
    EXPECT_EQ(field->GetTimeLeft(), timeLeft - 1);
}

TEST_F(PlayFieldTest, PlayTickIsPostedOnlyWhilePlaying) {
    Start({Row(14), RowWith(14, {{3, 17}})});
    Tick(3);
    ASSERT_EQ(services.events.size(), 3u);
    for (const auto& e : services.events)
        EXPECT_EQ(e, (CHeadlessServices::Event{EV_PLAY_TICK, 0, 0}));
    field->BallLost(nullptr);
    services.events.clear();
    Tick(3);
    EXPECT_TRUE(services.events.empty());
}

TEST_F(PlayFieldTest, ClockOfTenSecondsWarnsAt29AndBurstsEveryBallAt0) {
    Start({Row(14), RowWith(14, {{3, 17}, {9, 29}})}, 10);
    EXPECT_EQ(field->GetTimeLeft(), 999);
    const int warned = TickUntil([&] { return CountEffect("Pipipi.wav@0") > 0; });
    EXPECT_EQ(warned, 970);
    EXPECT_EQ(field->GetTimeLeft(), 29);
    Tick(28);
    EXPECT_EQ(field->GetState(), FieldState::Playing);
    EXPECT_EQ(field->GetTimeLeft(), 1);
    Tick();  // the 999th playing tick
    EXPECT_EQ(field->GetTimeLeft(), 0);
    EXPECT_EQ(field->GetState(), FieldState::Missed);
    EXPECT_FALSE(Ball(0)->alive);
    EXPECT_FALSE(Ball(1)->alive);
    EXPECT_EQ(CountOf<CBallBurst>(field->Effects()), 2u);
    EXPECT_EQ(CountEffect("Miss.wav@0"), 1);
    // The clock stops with the attempt.
    Tick(10);
    EXPECT_EQ(field->GetTimeLeft(), 0);
}

TEST_F(PlayFieldTest, CancelOnTheTickTheClockWouldRunOutPausesFirst) {
    Start({Row(14), RowWith(14, {{3, 17}})}, 1);
    Tick(98);
    ASSERT_EQ(field->GetTimeLeft(), 1);
    input->Hold(BTN_CANCEL);
    Tick();
    EXPECT_EQ(field->GetTimeLeft(), 1);
    EXPECT_EQ(field->GetState(), FieldState::Playing);
    input->Release();
    Tick();
    EXPECT_EQ(field->GetState(), FieldState::Missed);
}

TEST_F(PlayFieldTest, HugeTimeLimitIsHeldToTheClocksRange) {
    Start({Row(14)}, 2000000000);
    EXPECT_EQ(field->GetTimeLeft(), INT_MAX);
    Tick();
    EXPECT_EQ(field->GetTimeLeft(), INT_MAX - 1);
}

// ---- Ends of an attempt ----

TEST_F(PlayFieldTest, BallOnAHazardBurstsShowsTheBannerAndAsksForARetry) {
    struct Case {
        int lives;
        int banner;
        int ticks;
    };
    for (Case c : {Case{.lives = -1, .banner = 46, .ticks = 200},
                   Case{.lives = 2, .banner = 46, .ticks = 200},
                   Case{.lives = 0, .banner = 47, .ticks = 400}}) {
        SCOPED_TRACE(c.lives);
        Start({Row(14), RowWith(14, {{3, 17}}), Row(14), Row(14), RowWith(14, {{3, 19}})}, 0, false,
              {}, {.lives = c.lives});
        const int hit = TickUntil([&] { return field->GetState() != FieldState::Playing; });
        ASSERT_GT(hit, 0);
        EXPECT_EQ(field->GetState(), FieldState::Missed);
        EXPECT_FALSE(Ball()->alive);
        ASSERT_EQ(Count(field->Effects()), 1u);
        CBallBurst* burst = Nth<CBallBurst>(field->Effects(), 0);
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->body.Position(), Ball()->body.Position());
        EXPECT_EQ(burst->facing, Ball()->facing);
        EXPECT_EQ(Effects(), std::vector<std::string>{"Miss.wav@0"});
        ASSERT_EQ(CountOf<CBanner>(field->Overlays()), 1u);
        CBanner* banner = Nth<CBanner>(field->Overlays(), Count(field->Overlays()) - 2);
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->pattern, c.banner);
        EXPECT_EQ(banner->lifetime, c.ticks);
        EXPECT_EQ(CountOf<CTimerActor>(field->Overlays()), 1u);

        // The retry comes c.ticks ticks after the loss, as the banner goes.
        Tick(c.ticks - 1);
        EXPECT_TRUE(Events().empty());
        EXPECT_TRUE(banner->alive);
        Tick();
        EXPECT_EQ(Events(), std::vector<int>{EV_RETRY});
        EXPECT_FALSE(banner->alive);
    }
}

TEST_F(PlayFieldTest, OnlyTheFirstLossOfAnAttemptCounts) {
    Start({Row(14), RowWith(14, {{3, 17}, {8, 17}})});
    Tick();
    CRefPtr<CBall> first = Ball(0), second = Ball(1);
    field->BallLost(first.Get());
    field->BallLost(second.Get());
    field->BallLost(nullptr);
    EXPECT_EQ(Effects(), std::vector<std::string>{"Miss.wav@0"});
    EXPECT_FALSE(first->alive);
    EXPECT_TRUE(second->alive);  // frozen where it was, no longer updated
    const Vec2i frozen = second->body.Position();
    Tick(20);
    EXPECT_EQ(second->body.Position(), frozen);
    EXPECT_EQ(CountOf<CBanner>(field->Overlays()), 1u);
    EXPECT_EQ(CountOf<CTimerActor>(field->Overlays()), 1u);
}

TEST_F(PlayFieldTest, GiveUpBurstsEveryBall) {
    Start({Row(14), RowWith(14, {{3, 17}, {8, 29}})});
    Tick();
    field->Miss();
    EXPECT_EQ(field->GetState(), FieldState::Missed);
    EXPECT_EQ(CountOf<CBallBurst>(field->Effects()), 2u);
    EXPECT_EQ(Nth<CBallBurst>(field->Effects(), 1)->facing, 1);
}

TEST_F(PlayFieldTest, LastGoldSendsRocketsShowsTheBannerJinglesAndClears) {
    // Ball 0 falls on the only gold; ball 1 is elsewhere and leaves as a rocket too.
    Start({Row(14), RowWith(14, {{3, 17}, {10, 29}}), Row(14), RowWith(14, {{3, 16}})});
    const int taken = TickUntil([&] { return field->GetState() != FieldState::Playing; });
    ASSERT_GT(taken, 0);
    EXPECT_EQ(field->GetState(), FieldState::Cleared);
    EXPECT_EQ(field->GetTargetsLeft(), 0);
    EXPECT_EQ(field->GetCarried().takenIds, std::set<int>{2});
    EXPECT_EQ(Effects(), std::vector<std::string>{"Gold.wav@0"});
    // The flow hears of the clear at once (it keeps its time), of the next stage later.
    EXPECT_EQ(Events(), std::vector<int>{EV_STAGE_CLEARED});
    EXPECT_FALSE(Ball(0)->alive);
    EXPECT_FALSE(Ball(1)->alive);

    // The taking ball's rocket goes to the effects (the camera follows it), the other's to the
    // overlays; both start where their balls were, sinking at 80 a tick.
    ASSERT_EQ(Count(field->Effects()), 1u);
    CBallRocket* first = Nth<CBallRocket>(field->Effects(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->body.Position(), Ball(0)->body.Position());
    EXPECT_EQ(first->body.vy, 80.0);
    EXPECT_EQ(first->body.vx, Ball(0)->body.vx);
    for (const Vec2i& p : first->trail) EXPECT_EQ(p, first->body.Position());
    ASSERT_EQ(CountOf<CBallRocket>(field->Overlays()), 1u);
    // Overlays: caption, then in this order the banner, the two timers, the second rocket.
    const auto& spawned = field->Overlays().GetSpawned();
    ASSERT_EQ(spawned.size(), 4u);
    auto* banner = dynamic_cast<CBanner*>(spawned[0].Get());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->pattern, 48);
    EXPECT_EQ(banner->lifetime, 300);
    EXPECT_EQ(dynamic_cast<CTimerActor*>(spawned[1].Get())->countdown, 300);
    EXPECT_EQ(dynamic_cast<CTimerActor*>(spawned[2].Get())->countdown, 10);
    EXPECT_NE(dynamic_cast<CBallRocket*>(spawned[3].Get()), nullptr);

    ClearEffects();
    Tick(9);
    EXPECT_TRUE(Effects().empty());
    Tick();
    EXPECT_EQ(Effects(), std::vector<std::string>{"Clear.wav@0"});
    Tick(289);
    EXPECT_EQ(Events(), std::vector<int>{EV_STAGE_CLEARED});
    Tick();
    EXPECT_EQ(Events(), (std::vector<int>{EV_STAGE_CLEARED, EV_NEXT_STAGE}));
}

TEST_F(PlayFieldTest, GoldWithOthersLeftShowsTheGoldBanner) {
    Start({Row(14), RowWith(14, {{3, 17}}), Row(14), RowWith(14, {{3, 16}, {10, 16}})});
    TickUntil([&] { return !Gold(0)->alive; });
    EXPECT_EQ(field->GetState(), FieldState::Playing);
    EXPECT_EQ(field->GetTargetsLeft(), 1);
    ASSERT_EQ(CountOf<CBanner>(field->Overlays()), 1u);
    EXPECT_EQ(Nth<CBanner>(field->Overlays(), 1)->pattern, 45);
    EXPECT_EQ(Nth<CBanner>(field->Overlays(), 1)->lifetime, 100);
    EXPECT_TRUE(Ball()->alive);
}

TEST_F(PlayFieldTest, ExtraLifeIsAnnouncedPostedAndCountedInASet) {
    struct Case {
        StagePosition position;
        int livesAfter;
    };
    for (const Case& c : {Case{{}, -1}, Case{{.stageIndex = 2, .stageCount = 3, .lives = 0}, 1}}) {
        SCOPED_TRACE(c.livesAfter);
        Start({Row(14), RowWith(14, {{3, 17}}), Row(14), RowWith(14, {{3, 30}})}, 0, false, {},
              c.position);
        TickUntil([&] { return !Nth<CExtraLife>(field->ExtraLives(), 0)->alive; });
        EXPECT_EQ(Effects(), std::vector<std::string>{"Gold.wav@0"});
        EXPECT_EQ(Events(), std::vector<int>{EV_EXTRA_LIFE});
        EXPECT_EQ(Nth<CBanner>(field->Overlays(), 1)->pattern, 49);
        EXPECT_EQ(Nth<CBanner>(field->Overlays(), 1)->lifetime, 150);
        EXPECT_EQ(field->GetCarried().takenIds, std::set<int>{2});
        EXPECT_EQ(field->GetState(), FieldState::Playing);
        // A single stage counts no tries; a set's field shows the new count at once.
        EXPECT_EQ(field->GetLives(), c.livesAfter);
    }
}

TEST_F(PlayFieldTest, StageWithoutGoldsCannotBeCleared) {
    Start({Row(14), RowWith(14, {{3, 17}})}, 2);
    EXPECT_EQ(field->GetTargetsTotal(), 0);
    Tick(199);
    EXPECT_EQ(field->GetState(), FieldState::Missed);
}

// ---- Retries ----

// Five golds in a row under nothing, and an extra-life item.
std::vector<std::string> FiveGolds() {
    return {Row(14), RowWith(14, {{2, 16}, {4, 16}, {6, 16}, {8, 16}, {10, 16}}),
            RowWith(14, {{12, 30}}), RowWith(14, {{7, 17}})};
}

TEST_F(PlayFieldTest, RetryKeepsTakenGoldsUnlessTheStageResetsThem) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        Start(FiveGolds(), 0, reset);
        Tick();
        BallTakesGold(*Ball(), *Gold(1));
        BallTakesGold(*Ball(), *Gold(3));
        BallTakesExtraLife(*Ball(), *Nth<CExtraLife>(field->ExtraLives(), 0));
        EXPECT_EQ(field->GetTargetsLeft(), 3);
        CarriedState carried = field->MakeCarriedState();
        EXPECT_EQ(carried.takenIds, (std::set<int>{3, 5, 7}));
        EXPECT_FALSE(carried.fresh);
        EXPECT_EQ(carried.stage.Get(), stage.Get());

        field = MakeRef<CPlayField>(&services, stage.Get(), carried);
        EXPECT_EQ(field->GetTargetsTotal(), 5);
        // Items never come back; golds do when the stage says so.
        EXPECT_EQ(Count(field->ExtraLives()), 0u);
        std::vector<int> ids;
        for (size_t i = 0; i < Count(field->Golds()); ++i) ids.push_back(Gold(i)->id);
        if (reset) {
            EXPECT_EQ(field->GetTargetsLeft(), 5);
            EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6}));
        } else {
            EXPECT_EQ(field->GetTargetsLeft(), 3);
            EXPECT_EQ(ids, (std::vector<int>{2, 4, 6}));
        }
        // The taken set goes on to the next attempt either way.
        EXPECT_EQ(field->GetCarried().takenIds, (std::set<int>{3, 5, 7}));
    }
}

TEST_F(PlayFieldTest, CarriedStateBringsCameraAndPanelAlong) {
    std::vector<std::string> rows = {Row(60), RowWith(60, {{3, 17}, {40, 18}})};
    Start(rows);
    Tick(400);
    field->GetHudPanel()->slide = -120;
    CarriedState carried = field->MakeCarriedState();
    EXPECT_EQ(carried.cameraX, field->CameraLeft());
    EXPECT_EQ(carried.cameraY, 0);
    EXPECT_EQ(carried.hudSlide, -120);

    carried.cameraX = 777;
    field = MakeRef<CPlayField>(&services, stage.Get(), carried);
    EXPECT_EQ(field->GetCamera().x, 777);
    EXPECT_EQ(field->GetHudPanel()->slide, -120);
    // Not fresh: the panel runs from the first tick.
    Tick();
    EXPECT_NE(field->GetHudPanel()->slide, -120);
}

// ---- Camera ----

TEST_F(PlayFieldTest, FreshCameraCentresThePlayerWithinTheStage) {
    struct Case {
        int columns, playerColumn;
        double cameraX;
    };
    // On a stage narrower than the screen the right-hand clamp wins unless the player starts
    // in its left part.
    for (Case c : {Case{60, 30, 30 * 48 + 24 - 320}, Case{60, 2, 0}, Case{60, 58, 60 * 48 - 640},
                   Case{10, 2, 0}, Case{10, 9, 480 - 640}}) {
        SCOPED_TRACE(c.playerColumn);
        Start({RowWith(c.columns, {{c.playerColumn, 18}})});
        EXPECT_EQ(field->GetCamera().x, c.cameraX);
        EXPECT_EQ(field->GetCamera().y, 0);
    }
}

TEST_F(PlayFieldTest, NarrowStageEndsWithTheCameraLeftOfTheStage) {
    Start({RowWith(10, {{2, 18}})});
    EXPECT_EQ(field->GetCamera().x, 0);
    Tick();
    EXPECT_EQ(field->GetCamera().x, 480 - 640);
    Tick(50);
    EXPECT_EQ(field->GetCamera().x, -160);
}

TEST_F(PlayFieldTest, CameraFollowsThePlayerPastADeadZone) {
    Start({RowWith(60, {{30, 18}})});
    CPlayer* player = field->GetPlayer();
    const double start = field->GetCamera().x;  // 1144
    struct Case {
        int offset;    // player pixels right of where the camera would centre it
        double moved;  // camera change in one tick
    };
    for (Case c :
         {Case{32, 0}, Case{34, 0}, Case{-34, 0}, Case{35, 0.12}, Case{-35, -0.12}, Case{132, 4}}) {
        SCOPED_TRACE(c.offset);
        field->GetCamera().x = start;
        player->body.x = (static_cast<int>(start) + 320 + c.offset) * 16;
        player->body.vx = 0;
        Tick();
        EXPECT_NEAR(field->GetCamera().x - start, c.moved, 1e-9);
    }
}

TEST_F(PlayFieldTest, AfterALossTheCameraFollowsTheBurst) {
    Start({RowWith(60, {{20, 17}, {40, 18}}), Row(60)});
    Tick();
    const double before = field->GetCamera().x;
    field->BallLost(Ball());
    Tick();
    // The burst is far to the left of the player: the camera heads for it.
    EXPECT_LT(field->GetCamera().x, before);
    Tick(150);
    // It comes to rest just inside the dead zone beside the burst.
    const double target = Cell(20, 0).x / 16 - 320;
    EXPECT_GE(field->GetCamera().x, target + 32);
    EXPECT_LE(field->GetCamera().x, target + 34.5);
    Tick(100);
    // Once the burst is gone the camera stays where it is.
    const double rest = field->GetCamera().x;
    field->GetPlayer()->body.x = 0;
    Tick(5);
    EXPECT_EQ(field->GetCamera().x, rest);
}

// ---- Draw order ----

TEST_F(PlayFieldTest, DrawQueueOrdersKindsByLayerAndSameLayerByScan) {
    Start({
        RowWith(14, {{0, 16}, {1, 1}, {2, 17}, {3, 32}, {4, 19}, {5, 31}, {6, 30}, {7, 2}}),
        RowWith(14, {{0, 3}, {1, 16}, {2, 18}}),
    });
    input->Hold(BTN_FIRE);
    Tick();  // a shot
    field->BallLost(Ball());
    field->Draw();

    std::vector<std::pair<int, std::string>> order;
    field->GetDrawQueue().ForEach([&](int layer, CActor* a) {
        std::string kind = dynamic_cast<CBlock*>(a)          ? "block"
                           : dynamic_cast<CBall*>(a)         ? "ball"
                           : dynamic_cast<CFan*>(a)          ? "fan"
                           : dynamic_cast<CHazard*>(a)       ? "hazard"
                           : dynamic_cast<CLauncher*>(a)     ? "launcher"
                           : dynamic_cast<CGold*>(a)         ? "gold"
                           : dynamic_cast<CExtraLife*>(a)    ? "life"
                           : dynamic_cast<CShot*>(a)         ? "shot"
                           : dynamic_cast<CPlayer*>(a)       ? "player"
                           : dynamic_cast<CBallBurst*>(a)    ? "burst"
                           : dynamic_cast<CHudPanel*>(a)     ? "panel"
                           : dynamic_cast<CStageCaption*>(a) ? "caption"
                           : dynamic_cast<CBanner*>(a)       ? "banner"
                                                             : "?";
        order.push_back({layer, kind});
    });
    const std::vector<std::pair<int, std::string>> expected = {
        {10, "block"},   {10, "block"}, {10, "block"},  {9, "ball"},  {8, "fan"},  {7, "hazard"},
        {6, "launcher"}, {5, "gold"},   {5, "life"},    {5, "gold"},  {4, "shot"}, {3, "player"},
        {2, "burst"},    {1, "panel"},  {0, "caption"}, {0, "banner"}};
    EXPECT_EQ(order, expected);
    // Blocks in scan order: code 1 and 2 on row 0, then code 3 on row 1.
    EXPECT_EQ(Nth<CBlock>(field->Blocks(), 0)->style + Nth<CBlock>(field->Blocks(), 0)->shapeIndex,
              5);
}

TEST_F(PlayFieldTest, LaterLayersCoverEarlierOnes) {
    // A block, a gold and the player drawn over one screen spot. The test archive's patterns
    // are small opaque rectangles of colour 100 + number % 100 with their top-left at the
    // point drawn, so each pixel tells which actor was drawn last there.
    Start({RowWith(14, {{3, 1}, {5, 16}})});
    const Vec2i p = Cell(5, 3);
    CBlock* block = Nth<CBlock>(field->Blocks(), 0);
    block->x = p.x;
    block->y = p.y;
    Gold()->body.x = p.x;
    Gold()->body.y = p.y;
    field->GetPlayer()->body.x = p.x + 7 * 16;
    field->GetPlayer()->body.y = p.y + 11 * 16;
    field->Draw();
    const int sx = p.x / 16, sy = p.y / 16;
    EXPECT_EQ(frame.Pixel(sx - 24, sy - 24), PatternColour(5));   // block only
    EXPECT_EQ(frame.Pixel(sx - 19, sy - 18), PatternColour(24));  // gold over block
    EXPECT_EQ(frame.Pixel(sx - 24, sy - 20), PatternColour(22));  // player over both
}

// ---- Determinism ----

int Script(int t) {
    int b = 0;
    if (t % 40 < 18) b |= BTN_RIGHT;
    if (t % 90 > 60) b |= BTN_LEFT;
    if (t % 7 == 0 || t % 11 == 3) b |= BTN_FIRE;
    return b;
}

std::vector<std::string> BusyStage() {
    return {
        Row(20),
        RowWith(20, {{4, 29}, {9, 25}, {15, 17}}),
        RowWith(20, {{2, 16}, {8, 41}, {12, 26}, {13, 44}, {18, 30}}),
        RowWith(20, {{1, 2}, {5, 33}, {11, 22}, {16, 3}}),
        RowWith(20, {{6, 1}, {7, 1}, {14, 34}}),
        RowWith(20, {{3, 18}, {10, 19}}),
    };
}

TEST_F(PlayFieldTest, SameInputsGiveTheSameRunTickForTick) {
    // toggleAt: one tick on which the left button is the other way round.
    auto run = [&](int toggleAt) {
        Start(BusyStage(), 30);
        std::vector<uint64_t> digests;
        for (int t = 0; t < 1500; ++t) {
            input->Hold(Script(t) ^ (t == toggleAt ? BTN_LEFT : 0));
            field->Tick();
            digests.push_back(field->StateDigest());
        }
        return digests;
    };
    const std::vector<uint64_t> a = run(-1);
    const std::string describedA = field->DescribeState();
    const std::vector<uint64_t> b = run(-1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(field->DescribeState(), describedA);
    // One tick of other input changes the run from there on, and only from there on.
    const std::vector<uint64_t> c = run(100);
    EXPECT_EQ(std::vector<uint64_t>(a.begin(), a.begin() + 100),
              std::vector<uint64_t>(c.begin(), c.begin() + 100));
    EXPECT_NE(a[100], c[100]);
    EXPECT_NE(a.back(), c.back());
}

TEST_F(PlayFieldTest, DigestSeesTheSmallestChangeAndTheDescriptionNamesIt) {
    Start(BusyStage());
    Tick(10);
    const uint64_t before = field->StateDigest();
    const std::string text = field->DescribeState();
    EXPECT_NE(text.find("ball[0] pos="), std::string::npos);
    EXPECT_NE(text.find("launcher[0]"), std::string::npos);
    EXPECT_NE(text.find("field frame=10 "), std::string::npos);
    Ball(1)->body.vx = std::nextafter(Ball(1)->body.vx, 1e9);
    EXPECT_NE(field->StateDigest(), before);
    EXPECT_NE(field->DescribeState(), text);
}

}  // namespace
