#include "field/Collision.h"

#include "field/Ball.h"
#include "field/PlayField.h"
#include "field/Player.h"
#include "field/ShapeIndex.h"
#include "field/StageObjects.h"

void MoveHandler::Run() {
    m_pMover->body.x += m_d.x;
    m_pMover->body.y += m_d.y;
}

void CollisionQuery::Begin(CBodyActor* moving, Vec2i displacement) {
    contact.Clear();
    mover = moving;
    d = displacement;
    m_handler = nullptr;
}

bool CollisionQuery::Probe(const CShape& otherShape, Vec2i otherPosition,
                           const CShape& moverShape) {
    return Collide(contact, otherShape, moverShape, mover->body.Position() - otherPosition, d);
}

void CollisionQuery::Finish() {
    // The plain move is the handler until a contact is offered; it is the common case, so it
    // is run in place rather than made and dropped for every step.
    if (m_handler) {
        std::unique_ptr<HitHandler> h = std::move(m_handler);
        h->Run();
    } else {
        MoveHandler(mover, d).Run();
    }
}

// ---- The pairs, in the order each mover tests them ----

void ProbeBallContacts(CollisionQuery& q, CBall& ball) {
    // A ball that does not move this step touches nothing (every test would say so).
    if (q.d.x == 0 && q.d.y == 0) return;
    CPlayField& field = *ball.Field();
    const FieldShapes& s = field.GetShapes();
    const CShape& me = *s.ball;
    // The lists of things that stay put are asked only for what the ball can reach; the rest
    // are looked at in turn, and passed over at once when they are out of reach.
    const Reach reach = ReachOf(me, ball.body.Position(), q.d);

    auto wall = [&] { q.Offer(MakeResponse([&ball, n = q.Normal()] { BallHitsWall(ball, n); })); };
    if (q.Probe(*s.boundary, {0, 0}, me)) wall();
    field.Blocks().ForEachAliveNear(reach, nullptr, [&](CBlock& block) {
        if (q.Probe(*block.shape, {block.x, block.y}, me)) wall();
    });
    field.Golds().ForEachAliveNear(reach, s.gold.Get(), [&](CGold& gold) {
        if (q.Probe(*s.gold, gold.body.Position(), me))
            q.Offer(MakeResponse([&ball, &gold] { BallTakesGold(ball, gold); }));
    });
    field.ExtraLives().ForEachAliveNear(reach, s.gold.Get(), [&](CExtraLife& item) {
        if (q.Probe(*s.gold, item.body.Position(), me))
            q.Offer(MakeResponse([&ball, &item] { BallTakesExtraLife(ball, item); }));
    });
    const BoundingBox& shotBox = s.shot->GetBoundingBox();
    field.Shots().ForEachAlive([&](CShot& shot) {
        if (!shot.IsFlying() || !reach.Touches(shotBox, shot.body.Position())) return;
        if (q.Probe(*s.shot, shot.body.Position(), me))
            q.Offer(MakeResponse(
                [&shot, &ball, n = q.NegatedNormal()] { ShotHitsBall(shot, ball, n); }));
    });
    CPlayer* player = field.GetPlayer();
    if (player && player->alive && q.Probe(*s.player, player->body.Position(), me))
        q.Offer(MakeResponse([&ball, n = q.Normal()] { BallBouncesOffPlayer(ball, n); }));
    const BoundingBox& ballBox = me.GetBoundingBox();
    field.Balls().ForEachAlive([&](CBall& other) {
        if (&other == &ball || !reach.Touches(ballBox, other.body.Position())) return;
        if (q.Probe(*s.ball, other.body.Position(), me))
            q.Offer(MakeResponse(
                [&ball, &other, n = q.Normal()] { BallHitsBall(ball, other, n, 0.7, 1.0); }));
    });
    auto deadly = [&] { q.Offer(MakeResponse([&ball] { BallHitsDeadly(ball); })); };
    field.Hazards().ForEachAliveNear(reach, s.hazard.Get(), [&](CHazard& hazard) {
        if (q.Probe(*s.hazard, hazard.body.Position(), me)) deadly();
    });
    field.Launchers().ForEachAliveNear(reach, s.launcher.Get(), [&](CLauncher& launcher) {
        if (q.Probe(*s.launcher, launcher.body.Position(), me)) deadly();
    });
}

void ProbePlayerContacts(CollisionQuery& q, CPlayer& player) {
    if (q.d.x == 0 && q.d.y == 0) return;
    CPlayField& field = *player.Field();
    const FieldShapes& s = field.GetShapes();
    const CShape& me = *s.player;
    if (q.Probe(*s.playerBox, {0, 0}, me))
        q.Offer(MakeResponse([&player, n = q.Normal()] { PlayerHitsBox(player, n, 0.5, 1.0); }));
    field.Balls().ForEachAlive([&](CBall& ball) {
        if (q.Probe(*s.ball, ball.body.Position(), me))
            q.Offer(MakeResponse(
                [&player, &ball, n = q.Normal()] { PlayerPushesBall(player, ball, n); }));
    });
}

void ProbeShotContacts(CollisionQuery& q, CShot& shot) {
    if (q.d.x == 0 && q.d.y == 0) return;
    CPlayField& field = *shot.Field();
    const FieldShapes& s = field.GetShapes();
    field.Balls().ForEachAlive([&](CBall& ball) {
        if (q.Probe(*s.ball, ball.body.Position(), *s.shot))
            q.Offer(MakeResponse([&shot, &ball, n = q.Normal()] { ShotHitsBall(shot, ball, n); }));
    });
}

void ProbeGoldContacts(CollisionQuery& q, CGold& gold) {
    if (q.d.x == 0 && q.d.y == 0) return;
    CPlayField& field = *gold.Field();
    const FieldShapes& s = field.GetShapes();
    field.Balls().ForEachAlive([&](CBall& ball) {
        if (q.Probe(*s.ball, ball.body.Position(), *s.gold))
            q.Offer(MakeResponse([&ball, &gold] { BallTakesGold(ball, gold); }));
    });
}

void ProbeExtraLifeContacts(CollisionQuery& q, CExtraLife& item) {
    if (q.d.x == 0 && q.d.y == 0) return;
    CPlayField& field = *item.Field();
    const FieldShapes& s = field.GetShapes();
    field.Balls().ForEachAlive([&](CBall& ball) {
        if (q.Probe(*s.ball, ball.body.Position(), *s.gold))
            q.Offer(MakeResponse([&ball, &item] { BallTakesExtraLife(ball, item); }));
    });
}

void ProbeHazardContacts(CollisionQuery& q, CHazard& hazard) {
    if (q.d.x == 0 && q.d.y == 0) return;
    CPlayField& field = *hazard.Field();
    const FieldShapes& s = field.GetShapes();
    field.Balls().ForEachAlive([&](CBall& ball) {
        if (q.Probe(*s.ball, ball.body.Position(), *s.hazard))
            q.Offer(MakeResponse([&ball] { BallHitsDeadly(ball); }));
    });
}

// ---- Responses ----

namespace {

Vec2d Add(Vec2d a, Vec2d b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2d Sub(Vec2d a, Vec2d b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2d Times(double k, Vec2d v) {
    return {k * v.x, k * v.y};
}
double DotD(Vec2d a, Vec2d b) {
    return a.x * b.x + a.y * b.y;
}
double DotN(Vec2d v, Vec2i n) {
    return v.x * n.x + v.y * n.y;
}

// The velocity of a body that bounces off something immovable: the tangent part kept times
// keep, the normal part reversed times restitution, unless it is already moving away.
void Bounce(ActorBody& body, Vec2i n, double keep, double restitution) {
    const Vec2d v = body.Velocity();
    if (DotN(v, n) > 0) return;
    body.SetVelocity(
        Sub(Times(keep, ProjectOnTangent(v, n)), Times(restitution, ProjectOnNormal(v, n))));
}

}  // namespace

void Exchange(CBodyActor& a, CBodyActor& b, Vec2i n, double e, double k) {
    const Vec2d va = a.body.Velocity();
    const Vec2d vb = b.body.Velocity();
    const Vec2d an = ProjectOnNormal(va, n);
    const Vec2d bn = ProjectOnNormal(vb, n);
    // Both moving the same way across the contact with the other one faster: they are parting
    // already (or the other catches up), so nothing is exchanged.
    if (DotD(an, bn) > 0 && DotD(an, an) < DotD(bn, bn)) return;
    const double ma = a.body.mass;
    const double mb = b.body.mass;
    const Vec2d sum = Add(Times(ma - e * mb, an), Times((1 + e) * mb, bn));
    const Vec2d an2 = {sum.x / (ma + mb), sum.y / (ma + mb)};
    const Vec2d bn2 = Add(an2, Times(e, Sub(an, bn)));
    a.body.SetVelocity(Add(Times(k, ProjectOnTangent(va, n)), an2));
    b.body.SetVelocity(Add(Times(k, ProjectOnTangent(vb, n)), bn2));
}

void ShotHitsBall(CShot& shot, CBall& ball, Vec2i n) {
    Exchange(shot, ball, n, 0.5, 1.0);
    shot.Field()->PlaySound(FieldSound::kHeko);
    shot.StartDying();
}

void PlayerPushesBall(CPlayer& player, CBall& ball, Vec2i n) {
    Exchange(player, ball, n, 0.3, 1.0);
    // The player never moves vertically: what it would have taken up or down goes to the ball.
    ball.body.vy -= player.body.mass * player.body.vy / ball.body.mass;
    player.body.vy = 0;
}

void BallBouncesOffPlayer(CBall& ball, Vec2i n) {
    Bounce(ball.body, n, 0.95, 0.3);
}

int WallHitVolume(double c) {
    double volume = 500 * c - 1000;
    if (volume > 0) volume = 0;
    if (volume < -10000) volume = -10000;
    return static_cast<int>(volume);
}

void BallHitsWall(CBall& ball, Vec2i n) {
    const Vec2d vn = ProjectOnNormal(ball.body.Velocity(), n);
    const double c = DotD(vn, vn) / 256;
    // The knock is heard even when the ball only grazes the wall on its way out.
    if (c > 0.3) ball.Field()->PlaySound(FieldSound::kTan, WallHitVolume(c));
    Bounce(ball.body, n, ball.fanPushed ? 1.0 : 0.95, 0.7);
}

void BallHitsBall(CBall& mover, CBall& other, Vec2i n, double e, double k) {
    Exchange(mover, other, n, e, k);
}

void PlayerHitsBox(CPlayer& player, Vec2i n, double e, double k) {
    Bounce(player.body, n, k, e);
}

void BallHitsDeadly(CBall& ball) {
    ball.Field()->BallLost(&ball);
}

void BallTakesGold(CBall& ball, CGold& gold) {
    if (!gold.alive) return;
    gold.alive = false;
    ball.Field()->AddTakenId(gold.id);
    ball.Field()->TargetTaken(&ball);
}

void BallTakesExtraLife(CBall& ball, CExtraLife& item) {
    if (!item.alive) return;
    item.alive = false;
    ball.Field()->AddTakenId(item.id);
    ball.Field()->ExtraLifeTaken();
}
