#pragma once
// Actors never overlap. A moving actor sweeps its shape along this step's displacement against
// the shapes it may touch; of all contacts only the best one (earliest, then the more grazing,
// then the one tested first) counts. Its response runs in place of the move, so the mover stays
// where it is for this step; with no contact the mover moves by the whole displacement.
//
// A move step:
//   CollisionQuery q;
//   q.Begin(mover, displacement);
//   if (q.Probe(otherShape, other.position, moverShape)) q.Offer(handler for that pair);
//   ...
//   q.Finish();
// Every Offer follows a Probe that returned true, so the handler left at Finish belongs to the
// best contact, or is still the plain move.

#include <memory>
#include <utility>

#include "geometry/Shape.h"
#include "geometry/Vector.h"

class CBodyActor;
class CBall;
class CExtraLife;
class CGold;
class CHazard;
class CPlayer;
class CShot;

// What runs at the end of a move step: the move itself or the response to the best contact.
class HitHandler {
public:
    virtual ~HitHandler() = default;
    virtual void Run() = 0;
};

// No contact: the mover moves by its displacement.
class MoveHandler final : public HitHandler {
public:
    MoveHandler(CBodyActor* mover, Vec2i displacement) : m_pMover(mover), m_d(displacement) {}
    void Run() override;

private:
    CBodyActor* m_pMover;
    Vec2i m_d;
};

// A response bound to its actors, the contact as its first actor sees it, and the numbers it
// takes: a callable run once, at Finish, if it is still the best.
template <class F>
class ResponseHandler final : public HitHandler {
public:
    explicit ResponseHandler(F f) : m_f(std::move(f)) {}
    void Run() override { m_f(); }

private:
    F m_f;
};

template <class F>
std::unique_ptr<HitHandler> MakeResponse(F f) {
    return std::make_unique<ResponseHandler<F>>(std::move(f));
}

class CollisionQuery {
public:
    // Clears the contact and makes the plain move the handler.
    void Begin(CBodyActor* mover, Vec2i displacement);
    // The swept test of the mover's shape against another's at otherPosition; true when this
    // contact is better than the one recorded so far (it is then recorded). A displacement of
    // (0, 0) never touches anything.
    bool Probe(const CShape& otherShape, Vec2i otherPosition, const CShape& moverShape);
    // Makes handler the current one, dropping the previous.
    void Offer(std::unique_ptr<HitHandler> handler) { m_handler = std::move(handler); }
    // Runs the current handler, then drops it.
    void Finish();

    // The recorded normal (the touched shape's outward normal, pointing toward the mover), and
    // the same as seen from the other party.
    Vec2i Normal() const { return contact.normal; }
    Vec2i NegatedNormal() const { return -contact.normal; }

    ContactRecord contact;
    CBodyActor* mover = nullptr;
    Vec2i d;

private:
    std::unique_ptr<HitHandler> m_handler;
};

// ---- The move steps of each kind: the pairs tested, in their order ----

// The ball against the boundary, blocks, golds, extra-life items, flying shots, the player,
// the other balls, hazards and launchers.
void ProbeBallContacts(CollisionQuery& q, CBall& ball);
// The player against its box, then every ball.
void ProbePlayerContacts(CollisionQuery& q, CPlayer& player);
// A flying shot against every ball.
void ProbeShotContacts(CollisionQuery& q, CShot& shot);
// Objects on paths against every ball.
void ProbeGoldContacts(CollisionQuery& q, CGold& gold);
void ProbeExtraLifeContacts(CollisionQuery& q, CExtraLife& item);
void ProbeHazardContacts(CollisionQuery& q, CHazard& hazard);

// ---- Responses ----

// The elastic exchange along normal n with restitution e, the tangent parts kept times k.
void Exchange(CBodyActor& a, CBodyActor& b, Vec2i n, double e, double k);

void ShotHitsBall(CShot& shot, CBall& ball, Vec2i n);
void PlayerPushesBall(CPlayer& player, CBall& ball, Vec2i n);
void BallBouncesOffPlayer(CBall& ball, Vec2i n);
void BallHitsWall(CBall& ball, Vec2i n);
void BallHitsBall(CBall& mover, CBall& other, Vec2i n, double e, double k);
void PlayerHitsBox(CPlayer& player, Vec2i n, double e, double k);
void BallHitsDeadly(CBall& ball);
void BallTakesGold(CBall& ball, CGold& gold);
void BallTakesExtraLife(CBall& ball, CExtraLife& item);

// The wall sound's volume for an impact of c = |normal velocity|^2 / 256: hundredths of a
// decibel, 0 full, held to -10000..0.
int WallHitVolume(double c);
