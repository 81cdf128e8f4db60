#include "geometry/Vector.h"

int64_t RoundDiv(int64_t a, int64_t b) {
    if (b < 0) {
        a = -a;
        b = -b;
    }
    const int64_t q = (2 * a) / b;
    return a >= 0 ? (q + 1) / 2 : (q - 1) / 2;
}

namespace {

// x / d for d > 0, rounded toward +infinity or -infinity.
int64_t DivCeil(int64_t x, int64_t d) {
    const int64_t q = x / d;
    return (x % d != 0 && x > 0) ? q + 1 : q;
}
int64_t DivFloor(int64_t x, int64_t d) {
    const int64_t q = x / d;
    return (x % d != 0 && x < 0) ? q - 1 : q;
}

// One component of the slid vector: tk * c / L rounded away from the surface along this axis.
int32_t SlideComponent(int64_t tk, int64_t c, int64_t len2, int32_t nk) {
    const int64_t num = tk * c;
    if (nk > 0) return static_cast<int32_t>(DivCeil(num, len2));
    if (nk < 0) return static_cast<int32_t>(DivFloor(num, len2));
    return static_cast<int32_t>(RoundDiv(num, len2));
}

}  // namespace

Vec2i SlideVector(Vec2i v, Vec2i n) {
    // Without a normal there is nothing to slide along; dividing by |t|^2 = 0 would be undefined.
    if (n.x == 0 && n.y == 0) return v;
    const int64_t tx = n.y;
    const int64_t ty = -static_cast<int64_t>(n.x);
    const int64_t c = tx * v.x + ty * v.y;
    const int64_t len2 = tx * tx + ty * ty;
    return {SlideComponent(tx, c, len2, n.x), SlideComponent(ty, c, len2, n.y)};
}

Vec2d ProjectOnTangent(Vec2d v, Vec2i n) {
    if (n.x == 0 && n.y == 0) return v;
    const double tx = n.y;
    const double ty = -static_cast<double>(n.x);
    const double dot = v.x * tx + v.y * ty;
    const double len2 = tx * tx + ty * ty;
    return {tx * dot / len2, ty * dot / len2};
}

Vec2d ProjectOnNormal(Vec2d v, Vec2i n) {
    if (n.x == 0 && n.y == 0) return {0, 0};
    const double nx = n.x;
    const double ny = n.y;
    const double dot = v.x * nx + v.y * ny;
    const double len2 = nx * nx + ny * ny;
    return {nx * dot / len2, ny * dot / len2};
}
