// The order of one play-field tick where it shows: fans before the player before the balls
// before the shots, actors made during a tick joining their lists at the next tick's merge, and
// the clock counting down after the updates of the tick in which a ball was lost.

#include "field/FieldTestSupport.h"
#include "input/GameInput.h"

using namespace fieldtest;

namespace {

class UpdateOrderTest : public FieldFixture {
protected:
    int BallBottom() const { return field->GetShapes().ball->GetBoundingBox().bottom; }
};

// A ball that lands on the floor in the tick a fan blows on it: the fan has pushed it before it
// moves, so the bounce takes the pushed velocity and, pushed, keeps all of its speed along the
// floor. Blown on after the bounce, the push would come on top and the floor would brake it.
TEST_F(UpdateOrderTest, FanPushesBeforeTheSameTicksWallBounce) {
    constexpr double vx = 5, vy = 10;  // 10 units down a tick, 4 above the floor: it lands
    struct Case {
        const char* fan;
        int code, column;
        double vxAfter, vyAfter;  // before the air's drag and the gravity of the tick
    };
    const Case cases[] = {
        {"none near", 33, 12, 0.95 * vx, -0.7 * vy},
        {"right", 33, 5, vx + 0.048, -0.7 * vy},
        {"up", 34, 5, vx, -0.7 * (vy - 0.096)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fan);
        // Floor blocks on row 4, their tops at 3072; the fan on the row above, under the ball.
        Start({Row(14), RowWith(14, {{5, 17}}), Row(14), RowWith(14, {{c.column, c.code}}),
               Row(14, "1")});
        Tick();
        CBall* ball = Ball();
        ball->body.y = 3072 - BallBottom() - 4;
        ball->body.SetVelocity({vx, vy});
        Tick();
        EXPECT_DOUBLE_EQ(ball->body.vx, c.vxAfter * 0.995);
        EXPECT_DOUBLE_EQ(ball->body.vy, (c.vyAfter + 0.017 * 16) * 0.995);
    }
}

// The player runs into a resting ball: the push comes before the ball's own move, which already
// carries it away in the same tick.
TEST_F(UpdateOrderTest, PlayerPushReachesTheBallsMoveInTheSameTick) {
    Start({Row(14), Row(14), RowWith(14, {{2, 18}, {6, 17}})});
    CBall* ball = Ball();
    // Let the ball come down and settle on the bottom of its room.
    Tick(600);
    ASSERT_EQ(ball->body.vx, 0);
    input->Hold(BTN_RIGHT);
    int x = ball->body.x;
    const int pushed = TickUntil([&] {
        if (ball->body.vx > 0) return true;
        x = ball->body.x;
        return false;
    });
    ASSERT_GT(pushed, 0);
    // The push's whole speed (before this tick's drag) is already covered in this tick.
    EXPECT_GT(ball->body.vx, 30);
    EXPECT_NEAR(ball->body.x - x, ball->body.vx / 0.995, 1.0);
}

// A shot fired in a tick waits among its list's spawned actors until the next merge, so nothing
// of that tick moves it or meets it: a ball hovering just above it, within reach of the shot's
// first move, is left alone. In the next tick the balls move first and the shot then hits it.
TEST_F(UpdateOrderTest, ShotFiredInATickActsFromTheNextOne) {
    Start({Row(14), RowWith(14, {{5, 17}}), Row(14), RowWith(14, {{5, 18}})});
    Tick();
    CBall* ball = Ball();
    const CPlayer& player = *field->GetPlayer();
    // The ball's bottom 40 units above the player's head, within the shot's first move.
    ball->body.x = player.body.x;
    ball->body.y = player.body.y - 384 - BallBottom() - 40;
    ball->body.SetVelocity({0, 0});
    const int y = ball->body.y;
    ClearEffects();

    input->Tap(BTN_FIRE);
    Tick();
    ASSERT_EQ(Count(field->Shots()), 1u);
    EXPECT_TRUE(field->Shots().GetLive().empty());
    CShot* shot = Nth<CShot>(field->Shots(), 0);
    EXPECT_EQ(shot->age, 0);
    EXPECT_EQ(shot->body.Position(), (Vec2i{player.body.x, 7072 - 256}));
    EXPECT_EQ(Effects(), std::vector<std::string>{"Bakyun.wav@0"});
    EXPECT_DOUBLE_EQ(ball->body.vy, (0 + 0.017 * 16) * 0.995);  // gravity only

    ClearEffects();
    Tick();
    EXPECT_EQ(field->Shots().GetLive().size(), 1u);
    EXPECT_EQ(Effects(), std::vector<std::string>{"Heko.wav@0"});
    EXPECT_EQ(shot->dying, 20);
    EXPECT_LT(ball->body.vy, -10);
    // It had moved before the shot came: too slowly yet to have left its place.
    EXPECT_EQ(ball->body.y, y);
}

// Whether the field plays is settled once at the start of the updates: when a ball is lost in
// its update, the balls after it are still updated in that tick and the clock still counts it;
// from the next tick on everything is frozen.
TEST_F(UpdateOrderTest, ClockAndLaterBallsStillRunInTheTickABallIsLost) {
    Start({Row(14), RowWith(14, {{3, 17}, {9, 29}}), Row(14), Row(14), RowWith(14, {{3, 19}})}, 30);
    CBall* other = nullptr;
    int timeLeft = 0;
    Vec2i otherAt;
    const int lost = TickUntil([&] {
        if (field->GetState() == FieldState::Playing) {
            other = Ball(1);
            timeLeft = field->GetTimeLeft();
            otherAt = other->body.Position();
            return false;
        }
        return true;
    });
    ASSERT_GT(lost, 1);
    ASSERT_FALSE(Ball(0)->alive);
    ASSERT_TRUE(other->alive);
    EXPECT_EQ(field->GetTimeLeft(), timeLeft - 1);
    EXPECT_NE(other->body.Position(), otherAt);
    const Vec2i frozen = other->body.Position();
    Tick(5);
    EXPECT_EQ(field->GetTimeLeft(), timeLeft - 1);
    EXPECT_EQ(other->body.Position(), frozen);
}

}  // namespace
