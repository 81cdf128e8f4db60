#pragma once
// Movement paths of golds, extra-life items and hazards.
//
// A path laid out in the map moves its object back and forth along a row or a column between
// the nearest solid cells, at the speed of the mark placed next to it in its first direction;
// a launcher sends its hazards along a straight line for a fixed time.

#include <memory>

#include "field/Actor.h"

class CPlayField;
class CTileMap;

// Cells a map path stops at: blocks (1..15), the path stop 20, and everything outside the map.
bool IsSolidForPaths(const CTileMap& map, int column, int row);
// Ticks per tile set by the speed mark code: 42 slowest .. 45 fastest, 75 without a mark.
int SpeedMarkTicks(int code);

// Back and forth between the centres of two end cells, one tile per ticksPerTile ticks.
class CBouncePath : public CPath {
public:
    // From the object's cell (column, row), first in direction (dc, dr), between the last
    // non-solid cells either way; the object starts on its own cell.
    CBouncePath(CPlayFieldBase* field, const CTileMap& map, int column, int row, int dc, int dr,
                int ticksPerTile);

    // The position that belongs to the step count before this tick's change, so the ends are
    // each shown once: ..., total - 1, total, total - 1, ...
    Vec2i NextPosition() override;

    const CTileMap* tileMap;
    Vec2i a;  // the back end cell's centre
    Vec2i b;  // the forward end cell's centre
    int total;
    int current;
    bool forward = true;
};

// From start to end in total ticks, then ended.
class CLinearPath : public CPath {
public:
    CLinearPath(CPlayFieldBase* field, Vec2i start, Vec2i end, int total);

    bool IsRunning() const override { return current < total; }
    Vec2i NextPosition() override;

    Vec2i a;
    Vec2i b;
    int total;
    int current = 0;
};

// The map path of an object at (column, row): directionIndex 0 left, 1 right, 2 up, 3 down,
// speed from the mark next to it in that direction. Any other index gives no path.
std::unique_ptr<CPath> MakeTilePath(CPlayField* field, int column, int row, int directionIndex);
std::unique_ptr<CPath> MakeTilePath(CPlayFieldBase* field, const CTileMap& map, int column, int row,
                                    int directionIndex);
