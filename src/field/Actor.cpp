/*
 * Supplies the behaviour the actor kinds build on: ageing, entry into the draw queue, fractional
 * velocity turned into whole steps, and a countdown that ends in a callback.
 */
#include "field/Actor.h"

void CActor::Update() {
    ++age;
}

void CActor::Draw() {}

CFieldActor::CFieldActor(CPlayFieldBase* field, int layer) : field(field) {
    if (field) field->GetDrawQueue().Insert(layer, this);
}

Vec2i StepAccumulator::TakeStep(double vx, double vy) {
    const double tx = vx + fracX;
    const double ty = vy + fracY;
    const int32_t sx = static_cast<int32_t>(tx);
    const int32_t sy = static_cast<int32_t>(ty);
    // Moving left at 0.4 a tick, the sums run -0.4, -0.8, -1.2: steps 0, 0, -1, with -0.2 carried
    // on.
    fracX = tx - sx;
    fracY = ty - sy;
    return {sx, sy};
}

CBodyActor::CBodyActor(CPlayFieldBase* field, int layer, Vec2i position)
    : CFieldActor(field, layer) {
    body.x = position.x;
    body.y = position.y;
}

bool CPath::IsRunning() const {
    return true;
}

CPathActor::CPathActor(CPlayFieldBase* field, int layer, Vec2i position,
                       std::unique_ptr<CPath> path)
    : CBodyActor(field, layer, position), path(std::move(path)) {}

CTimerActor::CTimerActor(CPlayFieldBase* target, int countdown, Callback callback)
    : target(target), countdown(countdown), callback(callback) {}

void CTimerActor::Update() {
    ++age;
    if (--countdown <= 0) {
        // Falls before the call, so the operation already finds this timer dead.
        alive = false;
        if (target && callback) (target->*callback)();
    }
}

void CTimerActor::Draw() {}
