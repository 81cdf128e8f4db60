#pragma once
// The actors of a running stage: everything on the play field apart from the field itself.
//
//   CActor        alive flag and age; Update() and Draw()
//   CFieldActor   + the play field and a stage-wide id; joins the draw queue when built
//   CBodyActor    + position, velocity and mass, and the step accumulator
//   CPathActor    + an owned movement path
//   CTimerActor   a countdown that calls a play-field operation when it runs out
//
// Units: positions are integers in sixteenths of a pixel (a 48-pixel tile is 768 units), world
// origin at the top-left of the map, y down; velocities are doubles in units per tick. A world
// position (x, y) is drawn at (x / 16 - cameraX, y / 16 - cameraY), dividing toward zero.
//
// Lifetime: actors are reference counted (CRefObject) and start at 0. A field actor's
// constructor puts it in the draw queue (count 1); the code that made it adds it to a list with
// CActorList::AddSpawned (count 2). An actor dies by having alive set to false, nothing more;
// the next merge of its list and the next CDrawQueue::RemoveDead each drop their reference, and
// the last one destroys it. A dead actor is never updated again, but the frame drawn right
// after its death still shows it.
//
// Actors are not copied, and all of this runs on the game thread.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>

#include "base/RefObject.h"
#include "field/PlayFieldBase.h"
#include "geometry/Vector.h"

// The alive flag: true at construction; an actor dies when it is set false. Lists and the draw
// queue keep their dead until their next sweep, and a sweep looks at every actor it holds; so
// that it can be passed over when no actor has died since it last ran, every fall of a flag
// from true to false is counted, on all threads together.
class CAliveFlag {
public:
    CAliveFlag() = default;
    CAliveFlag(const CAliveFlag&) = delete;
    CAliveFlag& operator=(const CAliveFlag&) = delete;

    operator bool() const { return m_alive; }
    CAliveFlag& operator=(bool alive) {
        if (m_alive && !alive) s_deaths.fetch_add(1, std::memory_order_relaxed);
        m_alive = alive;
        return *this;
    }

    // Deaths so far: when it reads the same as at a sweep's start, nothing has died since.
    static uint64_t Deaths() { return s_deaths.load(std::memory_order_relaxed); }

private:
    bool m_alive = true;
    static inline std::atomic<uint64_t> s_deaths{0};
};

class CActor : public CRefObject {
public:
    CActor() = default;
    CActor(const CActor&) = delete;
    CActor& operator=(const CActor&) = delete;
    // Virtual operations, in this order: the destructor (inherited slot), Update, Draw.
    ~CActor() override = default;

    // Advances one tick. The base counts the actor's age.
    virtual void Update();
    // Draws into the display. The base draws nothing.
    virtual void Draw();

    CAliveFlag alive;
    int age = 0;
};

// Every actor but the timers: it belongs to a play field and is drawn through its queue.
class CFieldActor : public CActor {
public:
    // The owning play field as its own class: GetField<CPlayField>().
    template <std::derived_from<CPlayFieldBase> Field>
    Field* GetField() const {
        return static_cast<Field*>(field);
    }

    // Not reference counted: the play field outlives its actors' use of it.
    CPlayFieldBase* const field;
    // Golds and extra-life items carry a stage-wide id; everything else keeps -1.
    int id = -1;

protected:
    // Registers the actor in the field's draw queue on the given layer (see DrawLayer), which
    // takes the first reference. A kind's constructor sets its own fields after this; nothing
    // is drawn before the next frame, so the order makes no difference. Without a field (tests
    // of a single kind) the actor is simply not drawn.
    CFieldActor(CPlayFieldBase* field, int layer);
};

// Position, velocity and mass of a body on the field.
struct ActorBody {
    int x = 0;
    int y = 0;
    double vx = 0;
    double vy = 0;
    double mass = 1.0;

    Vec2i Position() const { return {x, y}; }
    Vec2d Velocity() const { return {vx, vy}; }
    void SetVelocity(Vec2d v) {
        vx = v.x;
        vy = v.y;
    }
};

// Turns a real velocity into whole-unit moves without drift, each axis on its own: the
// fraction a step leaves behind is carried into the next one.
struct StepAccumulator {
    double fracX = 0;
    double fracY = 0;

    // t = v + frac; the step is t truncated toward zero; frac keeps the rest (same sign as t,
    // less than 1 in size). So 0.4 a tick moves 0, 0, 1 and leaves 0.2.
    Vec2i TakeStep(double vx, double vy);
};

class CBodyActor : public CFieldActor {
public:
    ActorBody body;  // velocity 0 and mass 1.0 unless the kind says otherwise
    StepAccumulator step;

protected:
    CBodyActor(CPlayFieldBase* field, int layer, Vec2i position = {});
};

// A movement path: a small object owned by one actor that hands out its next position every
// tick. Not reference counted; it dies with its actor. The kinds come with the play field.
class CPath {
public:
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Virtual operations, in this order: IsRunning, NextPosition, the destructor.
    // Whether the path still has positions to give. The base never ends.
    virtual bool IsRunning() const;
    // Advances one tick and returns the position to move to, in units.
    virtual Vec2i NextPosition() = 0;
    virtual ~CPath() = default;

    CPlayFieldBase* const field;

protected:
    explicit CPath(CPlayFieldBase* field) : field(field) {}
};

class CPathActor : public CBodyActor {
public:
    // Owned; may be null (an object that does not move).
    std::unique_ptr<CPath> path;

protected:
    CPathActor(CPlayFieldBase* field, int layer, Vec2i position = {},
               std::unique_ptr<CPath> path = nullptr);
};

// Counts down once per update and, on the update that brings the count to 0 or below, dies
// and calls its play-field operation: made with countdown N, it fires during its N-th update
// (and with N <= 1, during its first). Timers live in the overlay list and are never drawn.
class CTimerActor : public CActor {
public:
    using Callback = void (CPlayFieldBase::*)();

    CTimerActor(CPlayFieldBase* target, int countdown, Callback callback);
    // With an operation of the play field's own class:
    //   new CTimerActor(this, 300, &CPlayField::OnClearTimer)
    template <std::derived_from<CPlayFieldBase> Field>
    CTimerActor(Field* target, int countdown, void (Field::*callback)())
        : CTimerActor(static_cast<CPlayFieldBase*>(target), countdown,
                      static_cast<Callback>(callback)) {}

    void Update() override;
    void Draw() override;

    CPlayFieldBase* target;  // may be null
    int countdown;
    Callback callback;  // may be null
};
