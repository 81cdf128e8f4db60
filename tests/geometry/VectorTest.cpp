// Sliding a step along a surface and splitting a velocity into its normal and tangent parts.

#include <gtest/gtest.h>

#include <random>

#include "geometry/Vector.h"

namespace {

TEST(RoundDiv, NearestWithHalvesAwayFromZero) {
    struct Case {
        int64_t a, b, q;
    };
    const Case cases[] = {{5, 2, 3},   {-5, 2, -3}, {7, -5, -1}, {4, 2, 2},   {-7, -5, 1},
                          {1, 3, 0},   {2, 3, 1},   {-2, 3, -1}, {0, 9, 0},   {-1, 2, -1},
                          {1, -2, -1}, {3, 1, 3},   {14, 5, 3},  {-14, 5, -3}};
    for (const Case& c : cases) EXPECT_EQ(RoundDiv(c.a, c.b), c.q) << c.a << " / " << c.b;
}

TEST(SlideVector, ProjectsOntoTheSurfaceRoundingAwayFromIt) {
    struct Case {
        Vec2i v, n, slid;
    };
    const Case cases[] = {
        {{3, 5}, {0, -1}, {3, 0}},    // a floor keeps the horizontal part
        {{3, 5}, {1, 1}, {-1, 1}},    // an exact projection needs no rounding
        {{4, 1}, {1, 2}, {3, -1}},    // t = (2, -1), c = 7, L = 5: 14/5 up, -7/5 up
        {{4, 1}, {-1, -2}, {2, -2}},  // the same line from the other side rounds down
        {{-7, 3}, {1, 0}, {0, 3}},    // a wall keeps the vertical part
        {{0, 0}, {1, -1}, {0, 0}},   {{5, 0}, {0, 0}, {5, 0}},  // no normal: nothing to slide along
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlideVector(c.v, c.n), c.slid)
            << "v (" << c.v.x << "," << c.v.y << ") n (" << c.n.x << "," << c.n.y << ")";
    }
}

TEST(SlideVector, NeverPointsIntoTheSurface) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-400, 400), nd(-12, 12);
    for (int i = 0; i < 20000; ++i) {
        const Vec2i v{d(rng), d(rng)};
        const Vec2i n{nd(rng), nd(rng)};
        if (n.x == 0 && n.y == 0) continue;
        const Vec2i s = SlideVector(v, n);
        ASSERT_GE(Dot(s, n), 0) << "v (" << v.x << "," << v.y << ") n (" << n.x << "," << n.y
                                << ")";
        // At most one unit per axis off the exact projection.
        const double tx = n.y, ty = -n.x;
        const double k = (tx * v.x + ty * v.y) / (tx * tx + ty * ty);
        ASSERT_LT(std::abs(s.x - tx * k), 1.0);
        ASSERT_LT(std::abs(s.y - ty * k), 1.0);
    }
}

TEST(Projections, NormalAndTangentPartsMakeUpTheVelocity) {
    const Vec2d v{3.5, -2.25};
    for (Vec2i n : {Vec2i{0, -1}, Vec2i{1, 0}, Vec2i{1, -1}, Vec2i{-3, 4}}) {
        const Vec2d vn = ProjectOnNormal(v, n);
        const Vec2d vt = ProjectOnTangent(v, n);
        EXPECT_NEAR(vn.x + vt.x, v.x, 1e-12);
        EXPECT_NEAR(vn.y + vt.y, v.y, 1e-12);
        EXPECT_NEAR(vt.x * n.x + vt.y * n.y, 0.0, 1e-12);
    }
    EXPECT_EQ(ProjectOnNormal(v, {0, -1}), (Vec2d{0, -2.25}));
    EXPECT_EQ(ProjectOnTangent(v, {0, -1}), (Vec2d{3.5, 0}));
    EXPECT_EQ(ProjectOnNormal({2, 0}, {1, -1}), (Vec2d{1, -1}));
    // No normal: no surface, so nothing is across it.
    EXPECT_EQ(ProjectOnNormal(v, {0, 0}), (Vec2d{0, 0}));
    EXPECT_EQ(ProjectOnTangent(v, {0, 0}), v);
}

}  // namespace
