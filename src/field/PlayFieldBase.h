#pragma once
// What the actor framework needs of the play field: the draw queue that every field actor
// joins when it is built.
//
// The play field derives from this (besides its scene base) and so owns the queue. Actors keep
// a plain pointer to it; the field outlives every use they make of it. Timer callbacks are
// member operations of the play field taking no arguments (CTimerActor converts them).

#include "field/DrawQueue.h"

class CPlayFieldBase {
public:
    CDrawQueue& GetDrawQueue() { return m_drawQueue; }
    const CDrawQueue& GetDrawQueue() const { return m_drawQueue; }

protected:
    CPlayFieldBase() = default;
    // Never deleted through this base. The queue is a base member, so it is there before the
    // play field's own constructor builds any actor, and it releases its actors after the play
    // field's own members (lists, player, status panel) have released theirs: the last
    // references usually go here, when the rest of the play field is already gone, so an
    // actor's destructor releases what the actor owns and never reaches into the field.
    ~CPlayFieldBase() = default;
    CPlayFieldBase(const CPlayFieldBase&) = delete;
    CPlayFieldBase& operator=(const CPlayFieldBase&) = delete;

private:
    CDrawQueue m_drawQueue;
};
