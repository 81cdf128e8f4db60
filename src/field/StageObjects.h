#pragma once
// The things the map places around the balls: blocks they bounce off, golds they collect
// (taking all of them clears the stage), extra-life items, hazards that cost a life, launchers
// that fire hazards at the nearest ball, and fans that push balls about.

#include "field/Actor.h"

class CollisionQuery;
class CPlayField;
class CShape;

inline constexpr int kExtraLifePattern = 44;
inline constexpr int kLauncherChargingPattern = 42;
inline constexpr int kLauncherIdlePattern = 43;
inline constexpr int kFanRestPattern = 34;     // + direction
inline constexpr int kFanBlowingPattern = 38;  // + direction
inline constexpr int kHazardPattern = 1;       // 1..4, the animation frames

// Fan directions, as the map codes 32..35 give them.
enum FanDirection { FAN_LEFT = 0, FAN_RIGHT = 1, FAN_UP = 2, FAN_DOWN = 3 };

class CBlock : public CFieldActor {
public:
    // shapeIndex 0 full cell, 1..4 the triangular halves; style 5, 10 or 15 picks the artwork.
    CBlock(CPlayField* field, Vec2i position, int shapeIndex, int style);

    void Draw() override;

    CPlayField* Field() const;

    int x;
    int y;
    int shapeIndex;
    int style;
    const CShape* shape;  // the field's shape for shapeIndex
};

// The move of golds, extra-life items and hazards that have a path: one step toward the next
// position of the path against every ball. A ball contact holds the object back for one step;
// the path alone decides where it goes.
class CPathMover : public CPathActor {
protected:
    CPathMover(CPlayField* field, int layer, Vec2i position, std::unique_ptr<CPath> path);

    // The kind's move step against the balls.
    virtual void ProbeContacts(CollisionQuery& q) = 0;

public:
    void Update() override;
    CPlayField* Field() const;
};

class CGold : public CPathMover {
public:
    CGold(CPlayField* field, Vec2i position, int id, std::unique_ptr<CPath> path = nullptr);
    void Draw() override;

protected:
    void ProbeContacts(CollisionQuery& q) override;
};

class CExtraLife : public CPathMover {
public:
    CExtraLife(CPlayField* field, Vec2i position, int id, std::unique_ptr<CPath> path = nullptr);
    void Draw() override;

protected:
    void ProbeContacts(CollisionQuery& q) override;
};

class CHazard : public CPathMover {
public:
    CHazard(CPlayField* field, Vec2i position, std::unique_ptr<CPath> path = nullptr);
    void Draw() override;

protected:
    void ProbeContacts(CollisionQuery& q) override;
};

class CLauncher : public CPathActor {
public:
    // period: ticks of charge before it fires (500, 300 or 100).
    CLauncher(CPlayField* field, Vec2i position, int period);

    void Update() override;
    void Draw() override;

    CPlayField* Field() const;

    int period;
    int charge = 0;
};

class CFan : public CFieldActor {
public:
    CFan(CPlayField* field, Vec2i position, int direction);

    // Pushes every ball inside its oval; does not count age.
    void Update() override;
    void Draw() override;

    CPlayField* Field() const;

    int x;
    int y;
    int direction;
    bool active = false;  // blew on a ball this tick
};
