/*
 * Moves the player and its shots one tick at a time and draws them. Each flying actor hands its
 * whole-unit step to a collision query before anything else reads its new position. The player
 * then turns held buttons into the next tick's velocity and may spawn a shot, which flies until
 * something starts its fade.
 */
#include "field/Player.h"

#include "field/Collision.h"
#include "field/DrawQueue.h"
#include "field/PlayField.h"
#include "input/GameInput.h"
#include "plexa/PatDraw.h"

CPlayField* CPlayer::Field() const {
    return GetField<CPlayField>();
}
CPlayField* CShot::Field() const {
    return GetField<CPlayField>();
}

// ---- Player ----

CPlayer::CPlayer(CPlayField* field, Vec2i position)
    : CBodyActor(field, DrawLayer::kPlayer, position) {
    body.mass = 24.0;
}

void CPlayer::Update() {
    ++age;
    CPlayField& f = *Field();
    const Vec2i d = step.TakeStep(body.vx, body.vy);
    CollisionQuery q;
    q.Begin(this, d);
    ProbePlayerContacts(q, *this);
    q.Finish();

    const int held = f.GetHeld();
    const int dir = ((held & BTN_RIGHT) ? 1 : 0) - ((held & BTN_LEFT) ? 1 : 0);
    // Holding one direction approaches 57.6 units a tick, since (57.6 + 14.4) * 0.8 = 57.6; on
    // release, speed drops by a fifth each tick.
    body.vx = (body.vx + 14.4 * dir) * 0.8;

    // A press during the cooldown is remembered and fires as soon as the cooldown ends.
    fireLatch = fireLatch || (f.GetPressed() & BTN_FIRE);
    // Counting down before the test puts latched shots exactly 15 ticks apart.
    if (fireCooldown > 0) --fireCooldown;
    if (fireCooldown <= 0 && fireLatch) {
        f.Shots().AddSpawned(new CShot(&f, {body.x, body.y - 256}, {0, -160}));
        f.PlaySound(FieldSound::kBakyun);
        fireCooldown = kFireCooldown;
        fireLatch = false;
    }
}

void CPlayer::Draw() {
    CPlayField& f = *Field();
    PLEXA* display = f.GetDisplay();
    if (!display) return;
    const int sx = body.x / 16 - f.CameraLeft();
    const int sy = body.y / 16 - f.CameraTop();
    if (-32 < sx && sx < 672)
        PatDraw(display, sx - 32, sy - 32, kPlayerPattern, 256, BlitTable[0], nullptr);
}

// ---- Shot ----

CShot::CShot(CPlayField* field, Vec2i position, Vec2d velocity)
    : CBodyActor(field, DrawLayer::kShot, position) {
    body.SetVelocity(velocity);
    trail.fill(position);
}

void CShot::Update() {
    ++age;
    // Shifts from the oldest end, so each point is copied before it is overwritten; trail[0] then
    // takes the position before this tick's move.
    for (int i = kTrailLength - 1; i >= 1; --i) trail[i] = trail[i - 1];
    trail[0] = body.Position();
    const Vec2i d = step.TakeStep(body.vx, body.vy);
    if (dying >= 0) {
        // Fading: it passes through everything while it goes on moving.
        if (dying == 1) alive = false;
        --dying;
        body.x += d.x;
        body.y += d.y;
    } else {
        CollisionQuery q;
        q.Begin(this, d);
        ProbeShotContacts(q, *this);
        q.Finish();
    }
    // Repeating this during the fade is harmless, as StartDying() never restarts the count.
    if (body.y < 0 || body.y > 7520 || age > 100) StartDying();
}

void CShot::Draw() {
    CPlayField& f = *Field();
    if (f.GetState() != FieldState::Playing) return;
    // The trail from its oldest point, fainter the older, then the head.
    for (int k = kTrailLength - 1; k >= -1; --k) {
        const bool head = k < 0;
        const Vec2i point = head ? body.Position() : trail[k];
        double level = head ? 1.0 : 0.225 * (4 - k);
        // The head falls from 1.0 to 0.7 as the fade starts, and to 0.035 at dying 1.
        if (dying >= 0) level -= 0.035 * (20 - dying) + 0.3;
        if (point.y / 16 < 464)
            f.DrawPatternBlendedAt(point, head ? kShotHeadPattern : kShotTrailPattern, level);
    }
}
