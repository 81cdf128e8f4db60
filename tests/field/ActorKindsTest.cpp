// The actor kinds on a running field: the ball's physics against blocks and slopes, shots and
// the player knocking balls, golds taken by balls and moving golds, launchers, fans, the
// collision responses' numbers, paths, and the status panel and caption.

#include <cmath>

#include "field/FieldTestSupport.h"
#include "input/GameInput.h"
#include "stage/TileMap.h"

using namespace fieldtest;

namespace {

class ActorKindsTest : public FieldFixture {
protected:
    int CountEffectsStartingWith(const std::string& prefix) const {
        int n = 0;
        for (const std::string& e : Effects()) n += e.rfind(prefix, 0) == 0;
        return n;
    }

    // Whether the ball overlaps any block (touching is allowed) or has left its room.
    ::testing::AssertionResult BallIsClear(const CBall& ball) {
        const FieldShapes& s = field->GetShapes();
        const CPolygonShape& me = AsPolygon(*s.ball);
        for (size_t i = 0; i < Count(field->Blocks()); ++i) {
            const CBlock* b = Nth<CBlock>(field->Blocks(), i);
            if (Overlap(me, ball.body.Position(), AsPolygon(*b->shape), {b->x, b->y}))
                return ::testing::AssertionFailure() << "ball at (" << ball.body.x << ","
                                                     << ball.body.y << ") inside block " << i;
        }
        const BoundingBox& box = s.ball->GetBoundingBox();
        if (ball.body.y + box.bottom > 7520 || ball.body.x + box.left < 0)
            return ::testing::AssertionFailure() << "ball left its room";
        return ::testing::AssertionSuccess();
    }
};

// ---- Ball ----

TEST_F(ActorKindsTest, BallRisesFallsAndBouncesOnAFloorBlockWithoutEnteringIt) {
    // Floor blocks on row 4: their tops at 4 * 768 = 3072.
    Start({Row(14), RowWith(14, {{3, 17}}), Row(14), Row(14), Row(14, "1")});
    Tick();
    CBall* ball = Ball();
    const int bottom = field->GetShapes().ball->GetBoundingBox().bottom;
    const int startY = ball->body.y;
    int lowest = startY, highestAfterBounce = INT_MAX, risingTicks = 0;
    bool bounced = false;
    for (int t = 0; t < 1500; ++t) {
        const double vy = ball->body.vy;
        Tick();
        ASSERT_TRUE(BallIsClear(*ball)) << "tick " << t;
        if (!bounced && vy < 0) ++risingTicks;
        if (vy > 0 && ball->body.vy < 0) bounced = true;
        if (!bounced) lowest = std::max(lowest, ball->body.y);
        if (bounced) highestAfterBounce = std::min(highestAfterBounce, ball->body.y);
    }
    // A new ball rises for about 40 ticks before gravity brings it down.
    EXPECT_NEAR(risingTicks, 40, 3);
    EXPECT_TRUE(bounced);
    // It came right down to the blocks and bounced up again, not as high as it started.
    EXPECT_GE(lowest + bottom, 3072 - 60);
    EXPECT_GT(highestAfterBounce, startY);
    // By now it rests on them, its bottom just above their tops, where it started across.
    EXPECT_LE(std::abs(ball->body.vy), 1.0);
    EXPECT_LE(ball->body.y + bottom, 3072);
    EXPECT_GE(ball->body.y + bottom, 3072 - 8);
    EXPECT_EQ(ball->body.x, Cell(3, 1).x);
    EXPECT_GT(CountEffectsStartingWith("Tan.wav@"), 0);
}

TEST_F(ActorKindsTest, BallOnASlopeIsTurnedAsideWithoutEnteringIt) {
    // Code 2 is the lower-left half of a cell: its face looks up and to the right.
    Start({Row(14), RowWith(14, {{3, 17}}), Row(14), Row(14), RowWith(14, {{3, 2}}), Row(14),
           Row(14), Row(14), Row(14, "1")});
    Tick();
    CBall* ball = Ball();
    double fastestRight = 0;
    for (int t = 0; t < 800; ++t) {
        Tick();
        ASSERT_TRUE(BallIsClear(*ball)) << "tick " << t;
        fastestRight = std::max(fastestRight, ball->body.vx);
    }
    EXPECT_GT(fastestRight, 3.0);
    EXPECT_GT(ball->body.x, Cell(4, 0).x);
    EXPECT_EQ(ball->facing, 1);  // it turned once it went faster than 4.8 to the right
}

TEST_F(ActorKindsTest, BallTurnsOnlyPastTheThreshold) {
    Start({Row(14), RowWith(14, {{5, 29}})});
    Tick();
    CBall* ball = Ball();
    struct Case {
        double vx;  // before the update; drag makes it 0.995 of this afterwards
        int facing;
    };
    for (Case c : {Case{-4.79 / 0.995, 1}, Case{-4.81 / 0.995, 0}, Case{4.79 / 0.995, 0},
                   Case{4.81 / 0.995, 1}}) {
        ball->body.vx = c.vx;
        ball->body.vy = 0;
        Tick();
        EXPECT_EQ(ball->facing, c.facing) << c.vx;
    }
}

TEST_F(ActorKindsTest, BurstGrowsAndRocketSinksThenRises) {
    Start({Row(14), RowWith(14, {{5, 29}}), Row(14), RowWith(14, {{5, 16}})});
    Tick();
    CRefPtr<CBallBurst> burst = new CBallBurst(*Ball());
    for (int i = 0; i < 199; ++i) burst->Update();
    EXPECT_TRUE(burst->alive);
    burst->Update();
    EXPECT_FALSE(burst->alive);

    CRefPtr<CBallRocket> held = new CBallRocket(*Ball());
    CBallRocket& rocket = *held;
    const Vec2i start = rocket.body.Position();
    int lowest = start.y, lowestAt = 0;
    for (int i = 1; i <= 200; ++i) {
        rocket.Update();
        if (rocket.body.y > lowest) {
            lowest = rocket.body.y;
            lowestAt = i;
        }
        if (i == 4) {
            EXPECT_EQ(rocket.trail[0].y, start.y + 80 + 77 + 75);
            EXPECT_EQ(rocket.trail[3], start);
        }
    }
    EXPECT_NEAR(lowestAt, 34, 1);  // it sinks for about a third of a second
    EXPECT_LT(rocket.body.y, start.y - 16 * 480);
    EXPECT_FALSE(rocket.alive);
}

// ---- Shots and the player ----

TEST_F(ActorKindsTest, ShotKnocksABallUpAndFades) {
    Start({Row(14), Row(14), RowWith(14, {{5, 17}}), Row(14), RowWith(14, {{5, 18}})});
    input->Tap(BTN_FIRE);
    Tick();
    ASSERT_EQ(Count(field->Shots()), 1u);
    CShot* shot = Nth<CShot>(field->Shots(), 0);
    EXPECT_EQ(shot->body.Position(), (Vec2i{Cell(5, 0).x, 7072 - 256}));
    EXPECT_EQ(shot->body.vy, -160);
    EXPECT_EQ(Effects(), std::vector<std::string>{"Bakyun.wav@0"});
    ClearEffects();
    CBall* ball = Ball();
    double vyBefore = 0;
    const int hit = TickUntil([&] {
        if (shot->dying < 0) vyBefore = ball->body.vy;
        return shot->dying >= 0;
    });
    ASSERT_GT(hit, 0);
    EXPECT_LT(hit, 40);
    EXPECT_EQ(shot->dying, 20);
    EXPECT_EQ(Effects(), std::vector<std::string>{"Heko.wav@0"});
    // The 1-unit shot at 160 a tick against the 14-unit ball, restitution 0.5: the ball is
    // sent up at about 16 a tick more than it had, the shot bounces back.
    EXPECT_LT(ball->body.vy, vyBefore - 12);
    EXPECT_GT(shot->body.vy, 0);
    // A fading shot goes through balls and dies 20 ticks later.
    Tick(19);
    EXPECT_TRUE(shot->alive);
    EXPECT_EQ(CountEffect("Heko.wav@0"), 1);
    Tick();
    EXPECT_FALSE(shot->alive);
}

TEST_F(ActorKindsTest, FireCooldownAndLatch) {
    struct Case {
        const char* what;
        std::vector<int> pressAt;  // ticks (from 1) with fire newly down
        bool hold;                 // keep it down in between
        std::vector<int> shotsAt;
    };
    const Case cases[] = {
        {"a press fires at once", {1}, false, {1}},
        {"held down fires once", {1}, true, {1}},
        {"pressed during the cooldown fires when it ends", {1, 4}, false, {1, 16}},
        {"pressed after the cooldown fires at once", {1, 20}, false, {1, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start({Row(14), RowWith(14, {{5, 18}})});
        std::vector<int> shotsAt;
        for (int t = 1; t <= 40; ++t) {
            const bool press = std::find(c.pressAt.begin(), c.pressAt.end(), t) != c.pressAt.end();
            input->Hold(press || (c.hold && t > 1) ? BTN_FIRE : 0);
            const int before = CountEffect("Bakyun.wav@0");
            Tick();
            if (CountEffect("Bakyun.wav@0") > before) shotsAt.push_back(t);
        }
        EXPECT_EQ(shotsAt, c.shotsAt);
    }
}

TEST_F(ActorKindsTest, ShotFadesAfter100TicksOrLeavingTheBand) {
    Start({Row(14), RowWith(14, {{5, 18}})});
    input->Tap(BTN_FIRE);
    Tick();
    CShot* shot = Nth<CShot>(field->Shots(), 0);
    // Straight up at 160 a tick from 6816: above 0 after 43 moves.
    const int left = TickUntil([&] { return shot->dying >= 0; });
    EXPECT_EQ(left, 43);
    EXPECT_LT(shot->body.y, 0);
    Tick(20);
    EXPECT_FALSE(shot->alive);
}

TEST_F(ActorKindsTest, PlayerRunsAndIsHeldByItsBox) {
    Start({RowWith(14, {{1, 18}})});
    CPlayer* player = field->GetPlayer();
    input->Hold(BTN_LEFT);
    Tick(200);
    // Its box keeps the bottom corners inside the stage: x never below half its width.
    EXPECT_GE(player->body.x - 512, 0);
    EXPECT_LT(player->body.x - 512, 60);
    input->Hold(BTN_RIGHT);
    Tick(100);
    EXPECT_NEAR(player->body.vx, 57.6, 0.01);  // top speed, 3.6 pixels a tick
    input->Hold(BTN_LEFT | BTN_RIGHT);
    Tick();
    EXPECT_NEAR(player->body.vx, 57.6 * 0.8, 0.01);  // both keys: it coasts
    input->Hold(BTN_RIGHT);
    Tick(300);
    EXPECT_LE(player->body.x + 512, 14 * 768);
    EXPECT_EQ(player->body.y, 7072);
}

TEST_F(ActorKindsTest, PlayerPushesABall) {
    Start({Row(14), RowWith(14, {{2, 18}, {6, 17}})});
    Tick();
    CBall* ball = Ball();
    CPlayer* player = field->GetPlayer();
    // The ball low over the floor, just right of the player, not moving.
    ball->body.x = player->body.x + 512 + 1024 + 400;
    ball->body.y = 7520 - 716 - 30;
    ball->body.vx = ball->body.vy = 0;
    input->Hold(BTN_RIGHT);
    const CPolygonShape& ps = AsPolygon(*field->GetShapes().player);
    const CPolygonShape& bs = AsPolygon(*field->GetShapes().ball);
    double fastest = 0;
    for (int t = 0; t < 60; ++t) {
        Tick();
        ASSERT_FALSE(Overlap(ps, player->body.Position(), bs, ball->body.Position())) << t;
        fastest = std::max(fastest, ball->body.vx);
        EXPECT_EQ(player->body.vy, 0);
    }
    EXPECT_GT(fastest, 20);
    EXPECT_GT(ball->body.x, player->body.x);
}

// ---- Golds ----

TEST_F(ActorKindsTest, BallTakesAGold) {
    Start({Row(14), RowWith(14, {{3, 17}}), Row(14), RowWith(14, {{3, 16}, {9, 16}})});
    const int taken = TickUntil([&] { return !Gold(0)->alive; });
    ASSERT_GT(taken, 40);  // it rose first
    EXPECT_EQ(field->GetCarried().takenIds, std::set<int>{2});
    EXPECT_EQ(field->GetTargetsLeft(), 1);
    EXPECT_TRUE(Ball()->alive);
    // Taking does not bounce: the ball carries on down on the next steps.
    EXPECT_GT(Ball()->body.vy, 0);
    // A dead gold can not be taken twice.
    BallTakesGold(*Ball(), *Gold(0));
    EXPECT_EQ(field->GetTargetsLeft(), 1);
    EXPECT_EQ(CountEffect("Gold.wav@0"), 1);
}

TEST_F(ActorKindsTest, MovingGoldRunsIntoAStillBall) {
    // A gold on a path going right at the fastest mark, a ball hanging in its way.
    Start({Row(14), Row(14), RowWith(14, {{1, 26}, {2, 45}}), Row(14),
           RowWith(14, {{10, 17}, {12, 16}})});
    Tick();
    CGold* gold = Gold(0);
    CBall* ball = Ball();
    ball->body.x = gold->body.x + 288 + 1024 + 150;
    ball->body.y = gold->body.y;
    ball->body.vx = ball->body.vy = 0;
    const Vec2i ballAt = ball->body.Position();
    const int taken = TickUntil([&] { return !gold->alive; }, 30);
    ASSERT_GT(taken, 0);
    EXPECT_LE(taken, 9);  // about 20 units a tick to cover 150
    EXPECT_EQ(ball->body.x, ballAt.x);
    EXPECT_LT(std::abs(ball->body.y - ballAt.y), 40);
    EXPECT_EQ(field->GetTargetsLeft(), 1);
    EXPECT_EQ(field->GetCarried().takenIds, std::set<int>{2});
}

TEST_F(ActorKindsTest, StillGoldsAndItemsBobButMovingOnesDoNot) {
    Start({RowWith(14, {{2, 16}, {4, 26}, {6, 30}})});
    Tick(40);
    // Only drawing moves them: their bodies stay on their cells unless they have a path.
    EXPECT_EQ(Gold(0)->body.Position(), Cell(2, 0));
    EXPECT_NE(Gold(1)->body.Position(), Cell(4, 0));
    EXPECT_EQ(Gold(0)->age, 0);
    EXPECT_EQ(Gold(1)->age, 40);
}

// ---- Launchers ----

TEST_F(ActorKindsTest, LauncherFiresAt100AndEvery99After) {
    Start({Row(14), RowWith(14, {{2, 41}}), Row(14)});
    CLauncher* launcher = Nth<CLauncher>(field->Launchers(), 0);
    // One ball 288 pixels to the right, falling straight down.
    field->Balls().AddSpawned(new CBall(field.Get(), {launcher->body.x + 4608, 768}, true));
    std::vector<int> firedAt;
    for (int t = 1; t <= 300; ++t) {
        const int before = CountEffect("Hanabi.wav@0");
        Tick();
        if (CountEffect("Hanabi.wav@0") > before) firedAt.push_back(t);
    }
    EXPECT_EQ(firedAt, (std::vector<int>{100, 199, 298}));
    ASSERT_EQ(Count(field->Hazards()), 3u);
    CHazard* h = Nth<CHazard>(field->Hazards(), 0);
    auto* path = dynamic_cast<CLinearPath*>(h->path.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->total, 1000);
    EXPECT_EQ(path->a, launcher->body.Position());
    // Aimed at the ball: to the right, and 16000 units long.
    EXPECT_GT(path->b.x - path->a.x, 14000);
    EXPECT_NEAR(std::hypot(path->b.x - path->a.x, path->b.y - path->a.y), 16000, 2);
    // It has travelled one pixel per tick since.
    EXPECT_NEAR(std::hypot(h->body.x - path->a.x, h->body.y - path->a.y), 16 * 200, 20);
}

TEST_F(ActorKindsTest, LauncherChargesOnlyWithABallInRange) {
    for (int distance : {4799, 4800, -4799, -4800}) {
        SCOPED_TRACE(distance);
        Start({Row(30), RowWith(30, {{15, 41}})});
        CLauncher* launcher = Nth<CLauncher>(field->Launchers(), 0);
        field->Balls().AddSpawned(new CBall(field.Get(), {launcher->body.x + distance, 768}, true));
        Tick(150);
        const bool inRange = std::abs(distance) < 4800;
        EXPECT_EQ(CountEffect("Hanabi.wav@0"), inRange ? 1 : 0);
        EXPECT_EQ(launcher->charge, inRange ? 150 - 100 + 1 : 0);
    }
}

TEST_F(ActorKindsTest, LauncherAimsAtTheEarlierBallOnATie) {
    Start({Row(30), RowWith(30, {{15, 41}})});
    CLauncher* launcher = Nth<CLauncher>(field->Launchers(), 0);
    field->Balls().AddSpawned(new CBall(field.Get(), {launcher->body.x - 3000, 768}, true));
    field->Balls().AddSpawned(new CBall(field.Get(), {launcher->body.x + 3000, 768}, true));
    Tick(101);
    ASSERT_EQ(Count(field->Hazards()), 1u);
    auto* path = dynamic_cast<CLinearPath*>(Nth<CHazard>(field->Hazards(), 0)->path.get());
    EXPECT_LT(path->b.x, path->a.x);
}

TEST_F(ActorKindsTest, FiredHazardDiesAfterItsPath) {
    Start({Row(14), RowWith(14, {{2, 41}})});
    CLauncher* launcher = Nth<CLauncher>(field->Launchers(), 0);
    CHazard* h =
        new CHazard(field.Get(), launcher->body.Position(),
                    std::make_unique<CLinearPath>(field.Get(), Vec2i{0, 0}, Vec2i{16000, 0}, 1000));
    field->Hazards().AddSpawned(h);
    Tick(1000);
    EXPECT_EQ(h->body.Position(), (Vec2i{16000, 0}));
    EXPECT_TRUE(h->alive);
    Tick();
    EXPECT_FALSE(h->alive);
}

// ---- Fans ----

TEST_F(ActorKindsTest, FanPushesBallsInsideItsOval) {
    struct Case {
        int direction;
        int dx, dy;  // ball relative to the fan, units
        bool pushed;
        double dvx, dvy;
    };
    const Case cases[] = {
        {0, 1407, 0, true, -0.048, 0}, {0, 1408, 0, false, 0, 0},  // 88 pixels to the side
        {1, -1407, 0, true, 0.048, 0}, {2, 0, 1100, true, 0, -0.096}, {2, 0, -1101, false, 0, 0},
        {3, 995, 700, true, 0, 0.048}, {3, 995, 800, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.dx << "," << c.dy);
        Start({Row(20), RowWith(20, {{5, 32 + c.direction}, {12, 17}})});
        Tick();
        CFan* fan = Nth<CFan>(field->Fans(), 0);
        CBall* ball = Ball();
        ball->body.x = fan->x + c.dx;
        ball->body.y = fan->y + c.dy;
        ball->body.vx = ball->body.vy = 0;
        fan->Update();
        EXPECT_EQ(fan->active, c.pushed);
        EXPECT_EQ(ball->fanPushed, c.pushed);
        EXPECT_DOUBLE_EQ(ball->body.vx, c.dvx);
        EXPECT_DOUBLE_EQ(ball->body.vy, c.dvy);
        // The ball's update clears the mark again.
        Tick();
        EXPECT_FALSE(ball->fanPushed);
    }
}

TEST_F(ActorKindsTest, UpwardFanSlowsAFallWithoutLifting) {
    Start({Row(14), RowWith(14, {{5, 17}}), Row(14), RowWith(14, {{5, 34}})});
    Tick();
    CBall* ball = Ball();
    ball->body.y = Nth<CFan>(field->Fans(), 0)->y - 1000;
    ball->body.vy = 0;
    Tick(20);
    EXPECT_GT(ball->body.vy, 0);  // still falling
    EXPECT_LT(ball->body.vy, 20 * 0.272);
}

// ---- Responses ----

TEST_F(ActorKindsTest, ExchangeAndResponseNumbers) {
    Start({Row(14), RowWith(14, {{3, 17}, {9, 17}, {6, 18}}), Row(14), Row(14)});
    CBall* ball = Ball(0);
    CBall* other = Ball(1);
    CPlayer* player = field->GetPlayer();

    // The player (24) pushing a still ball (14) head-on, restitution 0.3.
    player->body.SetVelocity({50, 0});
    ball->body.SetVelocity({0, 0});
    PlayerPushesBall(*player, *ball, {-1, 0});
    EXPECT_NEAR(ball->body.vx, 50 * 24 * 1.3 / 38, 1e-9);
    EXPECT_NEAR(player->body.vx, 50 * (24 - 0.3 * 14) / 38, 1e-9);
    // What the player would take up or down goes to the ball.
    player->body.SetVelocity({0, 7});
    ball->body.SetVelocity({0, 0});
    PlayerPushesBall(*player, *ball, {-1, 0});
    EXPECT_DOUBLE_EQ(ball->body.vy, -24.0 * 7 / 14);
    EXPECT_EQ(player->body.vy, 0);

    // Balls of equal mass, restitution 0.7: one still, hit head-on.
    ball->body.SetVelocity({10, 3});
    other->body.SetVelocity({0, 0});
    BallHitsBall(*ball, *other, {-1, 0}, 0.7, 1.0);
    EXPECT_DOUBLE_EQ(ball->body.vx, (10 - 0.7 * 10) / 2);
    EXPECT_DOUBLE_EQ(other->body.vx, (10 - 0.7 * 10) / 2 + 0.7 * 10);
    EXPECT_DOUBLE_EQ(ball->body.vy, 3);  // the tangent part is kept
    EXPECT_DOUBLE_EQ(other->body.vy, 0);

    // Same way across the normal with the other faster: nothing is exchanged.
    ball->body.SetVelocity({2, 0});
    other->body.SetVelocity({5, 0});
    BallHitsBall(*ball, *other, {-1, 0}, 0.7, 1.0);
    EXPECT_EQ(ball->body.Velocity(), (Vec2d{2, 0}));
    EXPECT_EQ(other->body.Velocity(), (Vec2d{5, 0}));

    // The ball off the player: immovable, restitution 0.3, friction 0.95; moving away, nothing.
    ball->body.SetVelocity({4, 10});
    BallBouncesOffPlayer(*ball, {0, -1});
    EXPECT_DOUBLE_EQ(ball->body.vx, 3.8);
    EXPECT_DOUBLE_EQ(ball->body.vy, -3);
    BallBouncesOffPlayer(*ball, {0, -1});
    EXPECT_DOUBLE_EQ(ball->body.vy, -3);

    // The player off its box.
    player->body.SetVelocity({-20, 0});
    PlayerHitsBox(*player, {1, 0}, 0.5, 1.0);
    EXPECT_DOUBLE_EQ(player->body.vx, 10);
}

TEST_F(ActorKindsTest, WallKnockVolumeAndBounce) {
    struct Case {
        double vn;  // speed into the wall
        const char* sound;
    };
    // c = vn^2 / 256: 2 gives full volume, 0.5 gives -750, 0.3 or less nothing.
    for (Case c :
         {Case{std::sqrt(2.0 * 256), "Tan.wav@0"}, Case{std::sqrt(0.5 * 256), "Tan.wav@-750"},
          Case{std::sqrt(0.29 * 256), nullptr}, Case{std::sqrt(100.0 * 256), "Tan.wav@0"}}) {
        Start({Row(14), RowWith(14, {{3, 17}})});
        CBall* ball = Ball();
        ball->body.SetVelocity({3, c.vn});
        BallHitsWall(*ball, {0, -1});
        EXPECT_EQ(Effects(),
                  c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
        EXPECT_DOUBLE_EQ(ball->body.vy, -0.7 * c.vn);
        EXPECT_DOUBLE_EQ(ball->body.vx, 0.95 * 3);
    }
    EXPECT_EQ(WallHitVolume(2), 0);
    EXPECT_EQ(WallHitVolume(0.5), -750);
    EXPECT_EQ(WallHitVolume(1e300), 0);

    // Moving away from the wall: the knock may sound, the velocity stays.
    Start({Row(14), RowWith(14, {{3, 17}})});
    CBall* ball = Ball();
    ball->body.SetVelocity({3, -40});
    BallHitsWall(*ball, {0, -1});
    EXPECT_EQ(Effects(), std::vector<std::string>{"Tan.wav@0"});
    EXPECT_EQ(ball->body.Velocity(), (Vec2d{3, -40}));
    // Under a fan the wall keeps all of the speed along it.
    ball->fanPushed = true;
    ball->body.SetVelocity({3, 10});
    BallHitsWall(*ball, {0, -1});
    EXPECT_DOUBLE_EQ(ball->body.vx, 3);
}

TEST_F(ActorKindsTest, ShotOutrunByTheBallStillSoundsAndFades) {
    Start({Row(14), RowWith(14, {{3, 17}, {6, 18}})});
    CBall* ball = Ball();
    CShot* shot = new CShot(field.Get(), {0, 0}, {0, -10});
    field->Shots().AddSpawned(shot);
    ball->body.SetVelocity({0, -30});
    // The normal as the shot sees it (the ball above it, so pointing down at the shot).
    ShotHitsBall(*shot, *ball, {0, 1});
    EXPECT_EQ(ball->body.Velocity(), (Vec2d{0, -30}));
    EXPECT_EQ(shot->body.Velocity(), (Vec2d{0, -10}));
    EXPECT_EQ(shot->dying, 20);
    EXPECT_EQ(Effects(), std::vector<std::string>{"Heko.wav@0"});
    // A second hit does not restart the fade.
    shot->dying = 7;
    ShotHitsBall(*shot, *ball, {0, 1});
    EXPECT_EQ(shot->dying, 7);
}

TEST_F(ActorKindsTest, OnlyTheBestContactOfAStepIsAnswered) {
    // A ball 6 units over the floor blocks moving 20 down: the response to the blocks' top runs
    // in place of the move.
    Start({Row(14), RowWith(14, {{3, 17}}), Row(14), Row(14, "1")});
    Tick();
    CBall* ball = Ball();
    ball->body.y = 3 * 768 - 716 - 5;
    ball->body.vy = 20;
    CollisionQuery q;
    q.Begin(ball, {0, 20});
    ProbeBallContacts(q, *ball);
    ASSERT_TRUE(q.contact.hit);
    EXPECT_EQ(q.contact.normal, (Vec2i{0, -1}));
    const int y = ball->body.y;
    q.Finish();
    EXPECT_EQ(ball->body.y, y);  // the response ran instead of the move
    EXPECT_LT(ball->body.vy, 0);

    // Nothing touched: the whole move.
    q.Begin(ball, {30, -40});
    ProbeBallContacts(q, *ball);
    EXPECT_FALSE(q.contact.hit);
    q.Finish();
    EXPECT_EQ(ball->body.y, y - 40);
    // A zero move touches nothing, even resting on something.
    q.Begin(ball, {0, 0});
    ProbeBallContacts(q, *ball);
    EXPECT_FALSE(q.contact.hit);
}

// ---- Paths ----

CTileMap MapOf(const std::vector<std::string>& rows) {
    CRefPtr<CQuilEditDoc> doc = MakeStage(rows);
    return doc->m_tileMap;
}

// The step counts from a that a bounce path's positions stand for.
std::vector<int> Steps(CBouncePath& p, int n) {
    std::vector<int> out;
    const int tile = p.total ? (p.b.x - p.a.x + p.b.y - p.a.y) : 1;
    for (int i = 0; i < n; ++i) {
        const Vec2i v = p.NextPosition();
        const int along = v.x - p.a.x + v.y - p.a.y;
        out.push_back(p.total ? static_cast<int>(std::lround(1.0 * along * p.total / tile)) : 0);
    }
    return out;
}

TEST(MovementPaths, GoldBetweenTwoBlocks) {
    const CTileMap map = MapOf({RowWith(12, {{2, 1}, {5, 26}, {9, 1}})});
    auto path = MakeTilePath(nullptr, map, 5, 0, 1);
    auto* p = dynamic_cast<CBouncePath*>(path.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->a, Cell(3, 0));
    EXPECT_EQ(p->b, Cell(8, 0));
    EXPECT_EQ(p->total, 375);
    EXPECT_EQ(p->current, 150);
    EXPECT_TRUE(p->forward);
    EXPECT_TRUE(p->IsRunning());
    // First step: the position of step 150, the gold's own cell; then on to the right.
    EXPECT_EQ(p->NextPosition(), Cell(5, 0));
    EXPECT_EQ(p->NextPosition().x, Cell(5, 0).x + 10);  // 768 / 75 = 10.24, rounded
    // With a speed mark next to it the same path is faster, and the mark does not stop it.
    const CTileMap marked = MapOf({RowWith(12, {{2, 1}, {5, 26}, {6, 44}, {9, 1}})});
    auto fast = MakeTilePath(nullptr, marked, 5, 0, 1);
    auto* f = dynamic_cast<CBouncePath*>(fast.get());
    EXPECT_EQ(f->b, Cell(8, 0));
    EXPECT_EQ(f->total, 250);
    EXPECT_EQ(f->current, 100);
}

TEST(MovementPaths, SpeedMarksAndSolidCells) {
    EXPECT_EQ(SpeedMarkTicks(42), 150);
    EXPECT_EQ(SpeedMarkTicks(43), 107);
    EXPECT_EQ(SpeedMarkTicks(44), 50);
    EXPECT_EQ(SpeedMarkTicks(45), 37);
    EXPECT_EQ(SpeedMarkTicks(0), 75);
    EXPECT_EQ(SpeedMarkTicks(46), 75);
    const CTileMap map = MapOf({"1 15 16 20 21 46 ."});
    const bool solid[] = {true, true, false, true, false, true, false};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(IsSolidForPaths(map, c, 0), solid[c]) << c;
    EXPECT_TRUE(IsSolidForPaths(map, -1, 0));  // outside reads 46
    EXPECT_TRUE(IsSolidForPaths(map, 0, 1));
    EXPECT_EQ(MakeTilePath(nullptr, map, 6, 0, 4), nullptr);
    EXPECT_EQ(MakeTilePath(nullptr, map, 6, 0, -1), nullptr);
}

TEST(MovementPaths, PathAlongTheEdgeStopsAtTheEdge) {
    const CTileMap map = MapOf({RowWith(8, {{5, 25}})});  // going left, in a one-row map
    auto path = MakeTilePath(nullptr, map, 5, 0, 0);
    auto* p = dynamic_cast<CBouncePath*>(path.get());
    EXPECT_EQ(p->a, Cell(7, 0));
    EXPECT_EQ(p->b, Cell(0, 0));
    EXPECT_EQ(p->total, 7 * 75);
    EXPECT_EQ(p->current, 2 * 75);
}

TEST(MovementPaths, HazardGoingUpFromTheTopRow) {
    const CTileMap map = MapOf({RowWith(3, {{1, 23}}), Row(3), Row(3), Row(3, "1")});
    auto path = MakeTilePath(nullptr, map, 1, 0, 2);
    auto* p = dynamic_cast<CBouncePath*>(path.get());
    EXPECT_EQ(p->b, Cell(1, 0));
    EXPECT_EQ(p->a, Cell(1, 2));
    EXPECT_EQ(p->current, p->total);
    // Its own cell, one step beyond it (up), its own cell, then down toward the other end.
    EXPECT_EQ(p->NextPosition(), Cell(1, 0));
    EXPECT_EQ(p->NextPosition(), (Vec2i{Cell(1, 0).x, Cell(1, 0).y - 10}));  // 1536 / 150
    EXPECT_EQ(p->NextPosition(), Cell(1, 0));
    EXPECT_GT(p->NextPosition().y, Cell(1, 0).y);
}

TEST(MovementPaths, ShowsEachEndOnce) {
    const CTileMap map = MapOf({RowWith(6, {{0, 1}, {1, 26}, {4, 1}})});
    auto path = MakeTilePath(nullptr, map, 1, 0, 1);
    auto* p = dynamic_cast<CBouncePath*>(path.get());
    ASSERT_EQ(p->total, 150);
    ASSERT_EQ(p->current, 0);
    std::vector<int> steps = Steps(*p, 2 * 150 + 3);
    EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(std::vector<int>(steps.begin() + 148, steps.begin() + 153),
              (std::vector<int>{148, 149, 150, 149, 148}));
    EXPECT_EQ(std::vector<int>(steps.begin() + 298, steps.end()),
              (std::vector<int>{2, 1, 0, 1, 2}));
}

TEST(MovementPaths, WalledInOnBothSidesStaysOnItsCell) {
    const CTileMap map = MapOf({RowWith(5, {{1, 1}, {2, 26}, {3, 1}})});
    auto path = MakeTilePath(nullptr, map, 2, 0, 1);
    auto* p = dynamic_cast<CBouncePath*>(path.get());
    EXPECT_EQ(p->total, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p->NextPosition(), Cell(2, 0));
}

TEST(MovementPaths, LinearPath) {
    CLinearPath p(nullptr, {0, 0}, {16000, 0}, 1000);
    EXPECT_TRUE(p.IsRunning());
    EXPECT_EQ(p.NextPosition(), (Vec2i{16, 0}));
    for (int i = 2; i < 1000; ++i) p.NextPosition();
    EXPECT_TRUE(p.IsRunning());
    EXPECT_EQ(p.NextPosition(), (Vec2i{16000, 0}));
    EXPECT_FALSE(p.IsRunning());
    // Leftward and upward from elsewhere, each quotient truncated toward zero.
    CLinearPath q(nullptr, {5000, 3000}, {5000 - 16000, 3000 - 7}, 1000);
    EXPECT_EQ(q.NextPosition(), (Vec2i{(1 * -11000) / 1000 + 5000 * 999 / 1000,
                                       (1 * 2993) / 1000 + 3000 * 999 / 1000}));
}

// ---- Overlays ----

TEST_F(ActorKindsTest, StatusPanelWaitsThenSlidesInAwayFromThePlayer) {
    Start({RowWith(14, {{1, 18}})});
    CHudPanel* hud = field->GetHudPanel();
    EXPECT_TRUE(hud->towardRight);  // the player starts in the left half
    Tick(300);
    EXPECT_EQ(hud->slide, 0);
    EXPECT_EQ(hud->PanelLeft(), -179);  // hidden just beyond the left edge
    Tick(35);
    EXPECT_EQ(hud->slide, 175);
    Tick();
    EXPECT_EQ(hud->slide, 179);
    EXPECT_EQ(hud->PanelLeft(), 640 - 179);

    // The player runs right, more than 64 pixels past the centre: the panel goes out through
    // the right edge and comes in on the left.
    input->Hold(BTN_RIGHT);
    const int turned = TickUntil([&] { return !hud->towardRight; }, 400);
    ASSERT_GT(turned, 0);
    EXPECT_GT(field->GetPlayer()->body.x / 16 - field->CameraLeft() - 320, 0);
    input->Release();
    const int out = TickUntil([&] { return hud->slide == -179; }, 200);
    EXPECT_EQ(out, (179 + 179) / 5 + 1);
    EXPECT_EQ(hud->PanelLeft(), 0);
    Tick(50);
    EXPECT_EQ(hud->slide, -179);
}

TEST_F(ActorKindsTest, StatusPanelHeadsLeftWhenThePlayerStartsRight) {
    Start({RowWith(14, {{12, 18}})});
    EXPECT_FALSE(field->GetHudPanel()->towardRight);
    Tick(301);
    EXPECT_EQ(field->GetHudPanel()->slide, -5);
    EXPECT_EQ(field->GetHudPanel()->PanelLeft(), -174);
}

TEST_F(ActorKindsTest, StatusPanelDrawsItsBoxAndNumbers) {
    const std::vector<std::string> rows = {RowWith(14, {{1, 18}, {5, 16}, {6, 16}})};
    Start(rows, 0, false, {}, {.stageIndex = 0, .stageCount = 1, .lives = 3});
    CHudPanel* hud = field->GetHudPanel();
    PlexaClear(&frame.display, 0);
    hud->DrawAt(20, 190);
    // The test archive's panel is a 7 x 6 block of colour 133; digits are patterns 18 + byte.
    EXPECT_EQ(frame.Pixel(20, 190), PatternColour(33));
    EXPECT_EQ(frame.Pixel(20 + 78, 190 + 15), PatternColour('x' + 18));
    // "/" centred on 119, "0" (taken) centred on 89, "2" (total) centred on 149.
    const int slash = '/' + 18, zero = '0' + 18, two = '2' + 18;
    EXPECT_EQ(frame.Pixel(20 + 119 - PatternWidth(slash) / 2, 254), PatternColour(slash));
    EXPECT_EQ(frame.Pixel(20 + 89 - PatternWidth(zero) / 2, 254), PatternColour(zero));
    EXPECT_EQ(frame.Pixel(20 + 149 - PatternWidth(two) / 2, 254), PatternColour(two));
    // Without lives (a single stage) there is no "x" text.
    Start(rows);
    PlexaClear(&frame.display, 0);
    field->GetHudPanel()->DrawAt(20, 190);
    EXPECT_EQ(frame.Pixel(20 + 78, 190 + 15), 0);
}

TEST_F(ActorKindsTest, CaptionTextAndLife) {
    Start({Row(14)});
    EXPECT_EQ(Nth<CStageCaption>(field->Overlays(), 0)->Text(), "(StageUnit)");
    Start({Row(14)}, 0, false, {}, {.stageIndex = 4, .stageCount = 9, .lives = 1});
    CStageCaption* caption = Nth<CStageCaption>(field->Overlays(), 0);
    EXPECT_EQ(caption->Text(), "Stage5");
    Tick(299);
    EXPECT_TRUE(caption->alive);
    Tick();
    EXPECT_FALSE(caption->alive);
}

TEST_F(ActorKindsTest, BannerLivesItsLifetime) {
    Start({Row(14)});
    CRefPtr<CBanner> banner = new CBanner(field.Get(), 45, 100);
    for (int i = 0; i < 99; ++i) banner->Update();
    EXPECT_TRUE(banner->alive);
    banner->Update();
    EXPECT_FALSE(banner->alive);
}

}  // namespace
