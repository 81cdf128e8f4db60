/*
 * Updates and draws the stage's objects in units of a sixteenth of a pixel, which each Draw
 * divides by 16 and shifts by the camera. Objects on paths share one Update: it takes the path's
 * next position and opens a collision query, and the concrete kind fills that query with its own
 * probe. Launchers and fans search the field's live balls instead; a launcher spawns hazards that
 * then travel through that shared Update, while a fan alters ball speeds directly. Draw only reads
 * what Update left, such as charge and active, together with the field's frame count.
 */
#include "field/StageObjects.h"

#include <cmath>
#include <cstdlib>

#include "field/Ball.h"
#include "field/Collision.h"
#include "field/DrawQueue.h"
#include "field/Path.h"
#include "field/PlayField.h"
#include "plexa/PatDraw.h"
#include "plexa/SpriteRequest.h"

namespace {

// Does nothing when the field has no display, so callers need no check of their own.
void Plain(CPlayField& f, int x, int y, int pattern) {
    if (PLEXA* display = f.GetDisplay())
        PatDraw(display, x, y, pattern, 256, BlitTable[0], nullptr);
}

// The idle wobble of a gold or an item that does not travel, in units. Across, frame / 13 is an
// integer division taken before the sine, so the phase moves on in whole radians every 13
// ticks and the item jumps between a few places; up and down it runs smoothly.
Vec2i Bob(Vec2i p, int frame) {
    // At frame 30 the shift across is 48 * sin(2), cut to 43 units, and the shift down is 48 *
    // sin(3), cut to 6. Neither reaches 48 units, so the wobble stays under three pixels each way.
    return {p.x + static_cast<int>(48 * std::sin(static_cast<double>(frame / 13))),
            p.y + static_cast<int>(48 * std::sin(0.1 * frame))};
}

}  // namespace

CPlayField* CBlock::Field() const {
    return GetField<CPlayField>();
}
CPlayField* CPathMover::Field() const {
    return GetField<CPlayField>();
}
CPlayField* CLauncher::Field() const {
    return GetField<CPlayField>();
}
CPlayField* CFan::Field() const {
    return GetField<CPlayField>();
}

// ---- Block ----

CBlock::CBlock(CPlayField* field, Vec2i position, int shapeIndex, int style)
    : CFieldActor(field, DrawLayer::kBlock),
      x(position.x),
      y(position.y),
      shapeIndex(shapeIndex),
      style(style),
      shape(field->GetShapes().block[shapeIndex].Get()) {}

void CBlock::Draw() {
    CPlayField& f = *Field();
    const int sx = x / 16 - f.CameraLeft();
    // sx is the block's centre, so the limits are the screen's edges widened by the 24 pixels from
    // centre to left edge: at 664 the picture would start at 640. Only the horizontal position is
    // tested. Style 5 with shape 2 draws pattern 7.
    if (-24 < sx && sx < 664) Plain(f, sx - 24, y / 16 - f.CameraTop() - 24, style + shapeIndex);
}

// ---- Objects on paths ----

CPathMover::CPathMover(CPlayField* field, int layer, Vec2i position, std::unique_ptr<CPath> path)
    : CPathActor(field, layer, position, std::move(path)) {}

void CPathMover::Update() {
    // Without a path the object stays put and does not age. Outside play the path is not asked for
    // a position, so it resumes from the same point.
    if (!path || Field()->GetState() != FieldState::Playing) return;
    ++age;
    if (!path->IsRunning()) {
        alive = false;
        return;
    }
    // The motion runs from where the body really is, not from the path's previous position, so an
    // object held back by a ball makes up the lost ground in its next step.
    const Vec2i next = path->NextPosition();
    CollisionQuery q;
    q.Begin(this, next - body.Position());
    ProbeContacts(q);
    q.Finish();
}

CGold::CGold(CPlayField* field, Vec2i position, int goldId, std::unique_ptr<CPath> path)
    : CPathMover(field, DrawLayer::kGold, position, std::move(path)) {
    id = goldId;
}

// Runs from CPathMover::Update between the query's Begin and Finish, so it only adds contacts and
// leaves the move itself to the caller.
void CGold::ProbeContacts(CollisionQuery& q) {
    ProbeGoldContacts(q, *this);
}

void CGold::Draw() {
    CPlayField& f = *Field();
    // The wobble exists only in the picture: the body keeps its place, and contacts are tested
    // there.
    const Vec2i p = path ? body.Position() : Bob(body.Position(), f.GetFrameCount());
    const int sx = p.x / 16 - f.CameraLeft();
    if (-25 < sx && sx < 665) Plain(f, sx - 25, p.y / 16 - f.CameraTop() - 21, kGoldPattern);
}

CExtraLife::CExtraLife(CPlayField* field, Vec2i position, int itemId, std::unique_ptr<CPath> path)
    : CPathMover(field, DrawLayer::kGold, position, std::move(path)) {
    id = itemId;
}

void CExtraLife::ProbeContacts(CollisionQuery& q) {
    ProbeExtraLifeContacts(q, *this);
}

void CExtraLife::Draw() {
    CPlayField& f = *Field();
    const Vec2i p = path ? body.Position() : Bob(body.Position(), f.GetFrameCount());
    const int sx = p.x / 16 - f.CameraLeft();
    if (-32 < sx && sx < 672) Plain(f, sx - 32, p.y / 16 - f.CameraTop() - 32, kExtraLifePattern);
}

CHazard::CHazard(CPlayField* field, Vec2i position, std::unique_ptr<CPath> path)
    : CPathMover(field, DrawLayer::kHazard, position, std::move(path)) {}

void CHazard::ProbeContacts(CollisionQuery& q) {
    ProbeHazardContacts(q, *this);
}

void CHazard::Draw() {
    CPlayField& f = *Field();
    const int sx = body.x / 16 - f.CameraLeft();
    // Each picture lasts 15 frames, so frame 50 gives 50 / 15 = 3 and the fourth picture. The
    // field's frame count is used rather than age, which keeps all hazards in step.
    if (-32 < sx && sx < 672)
        Plain(f, sx - 32, body.y / 16 - f.CameraTop() - 32,
              kHazardPattern + (f.GetFrameCount() / 15) % 4);
}

// ---- Launcher ----

CLauncher::CLauncher(CPlayField* field, Vec2i position, int period)
    : CPathActor(field, DrawLayer::kLauncher, position), period(period) {}

void CLauncher::Update() {
    ++age;
    CPlayField& f = *Field();
    // The nearest ball within 300 pixels across; the earlier one on a tie.
    CBall* target = nullptr;
    int best = 0;
    f.Balls().ForEachAlive([&](CBall& ball) {
        const int dist = std::abs(ball.body.x - body.x);
        // Height plays no part in the choice. The strict comparison keeps the earlier ball on a
        // tie, and best means nothing until target is set.
        if (dist < 4800 && (!target || dist < best)) {
            target = &ball;
            best = dist;
        }
    });
    if (!target) {
        charge = 0;
        return;
    }
    if (++charge >= period) {
        f.PlaySound(FieldSound::kHanabi);
        // A ball exactly on the launcher gives atan2(0, 0), which is 0, so the shot goes right.
        // The end point lies 1000 pixels away, whatever the ball's distance.
        const double a = std::atan2(target->body.y - body.y, target->body.x - body.x);
        const Vec2i end = {body.x + static_cast<int>(16000 * std::cos(a)),
                           body.y + static_cast<int>(16000 * std::sin(a))};
        f.Hazards().AddSpawned(new CHazard(
            &f, body.Position(), std::make_unique<CLinearPath>(&f, body.Position(), end, 1000)));
        // Restarts at 1, not 0, because 0 means no target and draws the idle picture. With period
        // 100 the first shot comes on the 100th tick with a target, and later ones every 99 ticks.
        charge = 1;
    }
}

void CLauncher::Draw() {
    CPlayField& f = *Field();
    PLEXA* display = f.GetDisplay();
    if (!display) return;
    const int frame = f.GetFrameCount();
    CSpriteRequest r;
    r.Reset().Place(body.x / 16 - f.CameraLeft(),
                    body.y / 16 - f.CameraTop() + static_cast<int>(4 * std::sin(0.05 * frame)),
                    charge == 0 ? kLauncherIdlePattern : kLauncherChargingPattern);
    // It swells by a quarter over the 85 ticks before it fires and shrinks back in the last 15.
    if (charge >= period - 100) {
        // With period 500, charge 400 gives 256, 484 gives 319, 485 gives the peak of 320 and 499
        // gives 260. Multiplying before dividing keeps the integer steps fine.
        const int s = charge < period - 15 ? 256 + ((charge - period + 100) * 64) / 85
                                           : 256 + ((period - charge) * 64) / 15;
        r.Scale(s, s);
    }
    r.Centre(0, 0).Draw(display);
}

// ---- Fan ----

CFan::CFan(CPlayField* field, Vec2i position, int direction)
    : CFieldActor(field, DrawLayer::kFan), x(position.x), y(position.y), direction(direction) {}

void CFan::Update() {
    active = false;
    Field()->Balls().ForEachAlive([&](CBall& ball) {
        const double dx = ball.body.x - x;
        const double dy = ball.body.y - y;
        // The oval reaches 88 pixels across and 68.8 up or down from the fan's centre, and a ball
        // exactly on its edge is not pushed. Speed is added on every tick inside, so overlapping
        // fans add up.
        if ((dy / 1100.8) * (dy / 1100.8) + (dx / 1408) * (dx / 1408) >= 1) return;
        active = true;
        ball.fanPushed = true;
        switch (direction) {
            case FAN_LEFT:
                ball.body.vx -= 0.048;
                break;
            case FAN_RIGHT:
                ball.body.vx += 0.048;
                break;
            case FAN_UP:
                ball.body.vy -= 0.096;
                break;
            case FAN_DOWN:
                ball.body.vy += 0.048;
                break;
        }
    });
}

void CFan::Draw() {
    CPlayField& f = *Field();
    int ox = 0, oy = 0, pattern = kFanRestPattern + direction;
    if (active) {
        // Shakes along its direction while it blows.
        const int o = static_cast<int>(96 * std::sin(0.1 * f.GetFrameCount()));
        // Indexed by direction, so the rows must stay in FanDirection order and direction must be
        // within 0..3.
        const int offsets[4][2] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}};
        ox = offsets[direction][0];
        oy = offsets[direction][1];
        pattern = kFanBlowingPattern + direction;
    }
    const int sx = (x + ox) / 16 - f.CameraLeft();
    const int sy = (y + oy) / 16 - f.CameraTop();
    if (-24 < sx && sx < 664) Plain(f, sx - 24, sy - 24, pattern);
}
