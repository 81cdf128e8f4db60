/*
 * Moves and draws the ball and the two effects that start from its position and facing. The ball
 * takes its displacement from the step accumulator, lets the collision query either move it or run
 * a response, and applies gravity and drag afterwards. The effects skip collisions and die at age
 * 200. All three draw through one figure routine, with the camera already subtracted.
 */
#include "field/Ball.h"

#include <string>

#include "field/Collision.h"
#include "field/DrawQueue.h"
#include "field/PlayField.h"
#include "plexa/PatDraw.h"
#include "plexa/SpriteRequest.h"
#include "scene/PatternText.h"

namespace {

constexpr int kWingTable[11] = {0, 0, 1, 1, 2, 3, 4, 3, 2, 1, 1};

// Where the three parts sit around the body, by facing.
struct FigurePart {
    bool wing;  // a wing (28 + frame) rather than the body
    int dx, dy;
    bool mirrored;
};
// Drawn in array order, so the last wing goes over the body. The body has its own pattern for each
// facing and is never mirrored.
constexpr FigurePart kFacingLeft[3] = {
    {true, -55, -24, true}, {false, 0, 0, false}, {true, 60, -24, false}};
constexpr FigurePart kFacingRight[3] = {
    {true, 55, -24, false}, {false, 0, 0, false}, {true, -60, -24, true}};

constexpr int kMoveSteps = 4;
constexpr double kDrag = 0.995;
constexpr double kTurnSpeed = 4.8;

}  // namespace

CPlayField* CBall::Field() const {
    return GetField<CPlayField>();
}
CPlayField* CBallBurst::Field() const {
    return GetField<CPlayField>();
}
CPlayField* CBallRocket::Field() const {
    return GetField<CPlayField>();
}

// Adding 11 keeps the index in range for negative counters: -1 gives 10, not -1.
int WingFrame(int counter) {
    return kWingTable[((counter % 11) + 11) % 11];
}

void DrawBallFigure(CPlayField& field, int sx, int sy, int facing, int a, int scale) {
    PLEXA* display = field.GetDisplay();
    if (!display) return;
    const FigurePart* parts = facing ? kFacingRight : kFacingLeft;
    const int body = facing ? kBallBodyRightPattern : kBallBodyLeftPattern;
    for (int i = 0; i < 3; ++i) {
        const FigurePart& p = parts[i];
        CSpriteRequest r;
        r.Reset().Place(sx, sy, p.wing ? kBallWingPattern + a : body);
        if (p.mirrored) r.flags |= PDF_MIRROR;
        r.ScaleSparse(scale, scale).Centre(p.dx, p.dy).Draw(display);
    }
}

// ---- Ball ----

CBall::CBall(CPlayField* field, Vec2i position, bool facingRight)
    : CBodyActor(field, DrawLayer::kBall, position), facing(facingRight ? 1 : 0) {
    body.vy = -11.2;
    body.mass = 14.0;
}

void CBall::Update() {
    ++age;
    Vec2i d = step.TakeStep(body.vx, body.vy);
    for (int i = 0; i < kMoveSteps; ++i) {
        CollisionQuery q;
        q.Begin(this, d);
        ProbeBallContacts(q, *this);
        q.Finish();
        if (!q.contact.hit || !alive) break;
        // The response ran in place of the move; try the rest of the motion along the surface,
        // with the velocity the response left.
        d = SlideVector(step.TakeStep(body.vx, body.vy), q.contact.normal);
    }
    // Gravity adds 0.272 a tick before the drag, so a free fall levels off near 54.1 units a tick,
    // about 3.4 pixels.
    body.vy = (body.vy + 0.017 * 16) * kDrag;
    body.vx = body.vx * kDrag;
    // Cleared only after the collision steps, since BallHitsWall reads it during them.
    fanPushed = false;
    // Between -4.8 and 4.8 the facing stays as it was, so a slow ball does not flip back and
    // forth.
    if (body.vx < -kTurnSpeed)
        facing = 0;
    else if (body.vx > kTurnSpeed)
        facing = 1;
}

void CBall::Draw() {
    CPlayField& f = *Field();
    const int sx = body.x / 16 - f.CameraLeft();
    const int sy = body.y / 16 - f.CameraTop();
    DrawBallFigure(f, sx, sy, facing, WingFrame(f.GetFrameCount() / 3), 256);
    const int timeLeft = f.GetTimeLeft();
    if (timeLeft >= 1 && f.GetDisplay()) {
        // Whole seconds left, rounded up, over the wing on the side it faces.
        DrawPatternText(f.GetDisplay(), facing ? sx + 10 : sx - 10, sy - 64,
                        std::to_string(timeLeft / 100 + 1), kPatternFontFirst, 0, PTA_CENTRE);
    }
}

// ---- Burst ----

CBallBurst::CBallBurst(const CBall& ball)
    : CBodyActor(ball.field, DrawLayer::kBallEffect, ball.body.Position()), facing(ball.facing) {}

void CBallBurst::Update() {
    ++age;
    if (age == 200) alive = false;
}

void CBallBurst::Draw() {
    // Age 200 still passes, so the frame right after death shows the burst at scale 1856, 7.25
    // times normal size.
    if (age > 200) return;
    CPlayField& f = *Field();
    DrawBallFigure(f, body.x / 16 - f.CameraLeft(), body.y / 16 - f.CameraTop(), facing,
                   WingFrame(f.GetFrameCount() / 3), 256 + 8 * age);
}

// ---- Rocket ----

CBallRocket::CBallRocket(const CBall& ball)
    : CBodyActor(ball.field, DrawLayer::kBallEffect, ball.body.Position()), facing(ball.facing) {
    body.vx = ball.body.vx;
    // Downward at first; losing 2.4 a tick, it turns upward after 34 updates.
    body.vy = 80.0;
    trail.fill(ball.body.Position());
}

void CBallRocket::Update() {
    ++age;
    // Copied from the oldest end, since going the other way would spread trail[0] over the whole
    // array.
    for (int i = kTrailLength - 1; i >= 1; --i) trail[i] = trail[i - 1];
    trail[0] = body.Position();
    const Vec2i d = step.TakeStep(body.vx, body.vy);
    body.x += d.x;
    body.y += d.y;
    body.vy -= 2.4;
    if (age == 200) alive = false;
}

void CBallRocket::Draw() {
    CPlayField& f = *Field();
    // The stage's golds strung along the trail, at most one per point, oldest first.
    const int step = f.GetTargetsTotal() + 1;
    // With 5 golds step is 6, so acc reaches 30, 60, 90, 120 and 150 at i = 5, 10, 15, 20 and 25:
    // five golds. Nothing is drawn at i = 0, which caps the string at 29.
    int acc = 0;
    int threshold = 30;
    for (int i = 0; i < kTrailLength; ++i) {
        if (acc >= threshold) {
            f.DrawPatternAt(trail[kTrailLength - 1 - i], kGoldPattern);
            threshold += 30;
        }
        acc += step;
    }
    DrawBallFigure(f, body.x / 16 - f.CameraLeft(), body.y / 16 - f.CameraTop(), facing,
                   WingFrame((2 * f.GetFrameCount()) / 3), 256);
}
