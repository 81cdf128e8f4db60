/*
 * Turns marks in the tile map into positions over time, in sixteenths of a pixel with 768 units to
 * a cell. MakeTilePath picks direction and speed, CBouncePath finds its two end cells once at
 * construction, and each NextPosition call then advances a path by one tick and returns the point
 * that belongs to it.
 */
#include "field/Path.h"

#include <cmath>

#include "field/PlayField.h"
#include "stage/TileMap.h"

namespace {

Vec2i CellCentre(int column, int row) {
    return {384 + 768 * column, 384 + 768 * row};
}

constexpr int kDirections[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

}  // namespace

bool IsSolidForPaths(const CTileMap& map, int column, int row) {
    const int code = map.GetCell(column, row);
    return (code >= 1 && code <= 15) || code == 20 || code == CTileMap::kOutsideCode;
}

int SpeedMarkTicks(int code) {
    switch (code) {
        case 42:
            return 150;
        case 43:
            return 107;
        case 44:
            return 50;
        case 45:
            return 37;
        default:
            return 75;
    }
}

CBouncePath::CBouncePath(CPlayFieldBase* field, const CTileMap& map, int column, int row, int dc,
                         int dr, int ticksPerTile)
    : CPath(field), tileMap(&map) {
    // The object's own cell is not tested, and marks and other open codes do not stop it.
    int c = column, r = row, stepsForward = 0;
    // The outside of the map counts as solid, so both walks end as long as (dc, dr) is not (0, 0).
    for (;;) {
        ++stepsForward;
        if (IsSolidForPaths(map, c + dc, r + dr)) break;
        c += dc;
        r += dr;
    }
    b = CellCentre(c, r);
    c = column;
    r = row;
    int stepsBack = 0;
    for (;;) {
        ++stepsBack;
        if (IsSolidForPaths(map, c - dc, r - dr)) break;
        c -= dc;
        r -= dr;
    }
    a = CellCentre(c, r);
    // Both counts include the blocked step, hence the 2. From column 5 moving right with solid
    // cells at 3 and 8: stepsForward 3, stepsBack 2, h 3; at 75 ticks per tile total is 225 and
    // current 75, one tile from a.
    const int h = stepsForward + stepsBack - 2;
    total = ticksPerTile * h;
    current = h > 0 ? ticksPerTile * (stepsBack - 1) : 0;
}

Vec2i CBouncePath::NextPosition() {
    const int old = current;
    if (forward) {
        current = old + 1;
        if (old + 1 >= total) forward = false;
    } else {
        current = old - 1;
        if (old - 1 <= 0) forward = true;
    }
    // Walled in on both sides, both ends are the object's own cell: it stays there (the blend
    // below would divide by zero).
    if (total == 0) return a;
    // In the constructor's example the first call has f = 75 / 225, so x = 3456 * 2/3 + 5760 * 1/3
    // = 4224, the centre of column 5.
    const double f = static_cast<double>(old) / total;
    return {static_cast<int>(std::lround(a.x * (1 - f) + b.x * f)),
            static_cast<int>(std::lround(a.y * (1 - f) + b.y * f))};
}

CLinearPath::CLinearPath(CPlayFieldBase* field, Vec2i start, Vec2i end, int total)
    : CPath(field), a(start), b(end), total(total) {}

Vec2i CLinearPath::NextPosition() {
    // Counting first puts the first call one step out and call number total exactly on the end.
    // Nothing holds it there, so IsRunning has to be asked; total must not be 0.
    ++current;
    // 64-bit products: a hazard's path reaches 16000 units out over 1000 ticks.
    const int64_t t = total, n = current;
    return {static_cast<int>(n * b.x / t + a.x * (t - n) / t),
            static_cast<int>(n * b.y / t + a.y * (t - n) / t)};
}

std::unique_ptr<CPath> MakeTilePath(CPlayFieldBase* field, const CTileMap& map, int column, int row,
                                    int directionIndex) {
    if (directionIndex < 0 || directionIndex > 3) return nullptr;
    const int dc = kDirections[directionIndex][0];
    const int dr = kDirections[directionIndex][1];
    return std::make_unique<CBouncePath>(field, map, column, row, dc, dr,
                                         SpeedMarkTicks(map.GetCell(column + dc, row + dr)));
}

std::unique_ptr<CPath> MakeTilePath(CPlayField* field, int column, int row, int directionIndex) {
    return MakeTilePath(field, field->GetTileMap(), column, row, directionIndex);
}
