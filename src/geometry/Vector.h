#pragma once
// Integer and real 2D vectors and the helpers that turn a contact normal into motion along
// the surface: the sliding of a whole-unit step and the splitting of a velocity into its
// normal and tangent parts.

#include <cstdint>

// A point or motion in play-field units (1/16 pixel), x right, y down.
struct Vec2i {
    int32_t x = 0;
    int32_t y = 0;

    friend constexpr Vec2i operator+(Vec2i a, Vec2i b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2i operator-(Vec2i a, Vec2i b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2i operator-(Vec2i a) { return {-a.x, -a.y}; }
    friend constexpr bool operator==(Vec2i a, Vec2i b) = default;
};

// A velocity in units per tick.
struct Vec2d {
    double x = 0;
    double y = 0;

    friend constexpr bool operator==(Vec2d a, Vec2d b) = default;
};

// 32-bit cross and dot products, as the collision tests use them.
constexpr int32_t Cross(Vec2i a, Vec2i b) {
    return a.x * b.y - a.y * b.x;
}
constexpr int32_t Dot(Vec2i a, Vec2i b) {
    return a.x * b.x + a.y * b.y;
}

// a / b rounded to the nearest integer, halves away from zero. b must not be 0.
int64_t RoundDiv(int64_t a, int64_t b);

// The projection of v onto the surface's tangent t = (n.y, -n.x), rounded per axis away from
// the surface whose outward normal is n (toward +infinity where n's component is positive,
// toward -infinity where it is negative, to nearest where it is 0), so that the result never
// points into the surface: Dot(result, n) >= 0. A zero normal names no surface and leaves v as
// it is.
Vec2i SlideVector(Vec2i v, Vec2i n);

// t * (v . t) / |t|^2 with t = (n.y, -n.x): the part of v along the surface.
// A zero normal gives v itself (all of v is "along" a surface that is not there).
Vec2d ProjectOnTangent(Vec2d v, Vec2i n);

// n * (v . n) / |n|^2: the part of v across the surface. A zero normal gives (0, 0).
Vec2d ProjectOnNormal(Vec2d v, Vec2i n);
