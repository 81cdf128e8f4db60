// Random cross-check of Collide against a slow, independent reference.
//
// The reference knows nothing of sweeps: it lists every instant at which some vertex of one
// outline lies on the line of an edge of the other (or on a vertex of the other), and tests the
// outlines for overlap at each of those instants in exact rational arithmetic, earliest first.
// For outlines that start strictly apart, the first instant at which they overlap is the first
// contact, and Collide must report exactly that time with a normal that separates the two
// outlines there. Sliding the rest of the motion along that normal must then keep the moving
// outline strictly off the surface it touched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "geometry/Shape.h"

namespace {

using i64 = int64_t;
using i128 = __int128;

struct Rational {
    i64 num;
    i64 den;  // > 0
};
bool Less(const Rational& a, const Rational& b) {
    return static_cast<i128>(a.num) * b.den < static_cast<i128>(b.num) * a.den;
}
bool Equal(const Rational& a, const Rational& b) {
    return static_cast<i128>(a.num) * b.den == static_cast<i128>(b.num) * a.den;
}

struct P64 {
    i64 x, y;
};

i128 DotWide(P64 a, i64 nx, i64 ny) {
    return static_cast<i128>(a.x) * nx + static_cast<i128>(a.y) * ny;
}

// Whether two closed convex outlines (possibly segments) share a point. Separating-axis test
// over the normals and the directions of both outlines' edges; the directions settle collinear
// segments, for which the normals alone cannot.
bool Overlap(const std::vector<P64>& a, const std::vector<P64>& b) {
    auto separates = [&](i64 nx, i64 ny) {
        i128 amin = DotWide(a[0], nx, ny), amax = amin;
        for (const P64& v : a) {
            const i128 d = DotWide(v, nx, ny);
            amin = std::min(amin, d);
            amax = std::max(amax, d);
        }
        i128 bmin = DotWide(b[0], nx, ny), bmax = bmin;
        for (const P64& v : b) {
            const i128 d = DotWide(v, nx, ny);
            bmin = std::min(bmin, d);
            bmax = std::max(bmax, d);
        }
        return amax < bmin || bmax < amin;
    };
    for (const auto* poly : {&a, &b}) {
        const size_t n = poly->size();
        for (size_t i = 0; i < n; ++i) {
            const P64 p = (*poly)[i];
            const P64 q = (*poly)[(i + 1) % n];
            const i64 dx = q.x - p.x, dy = q.y - p.y;
            if (dx == 0 && dy == 0) continue;
            if (separates(dy, -dx) || separates(dx, dy)) return false;
        }
    }
    return true;
}

// The obstacle's outline at its origin and the moving outline at p + t m, both scaled by t's
// denominator so that every coordinate is an integer.
struct Scene {
    std::vector<Vec2i> obstacle;
    std::vector<Vec2i> moving;
    Vec2i p, m;

    std::vector<P64> ObstacleAt(const Rational& t) const {
        std::vector<P64> out;
        for (Vec2i q : obstacle) out.push_back({q.x * t.den, q.y * t.den});
        return out;
    }
    std::vector<P64> MovingAt(const Rational& t) const {
        std::vector<P64> out;
        for (Vec2i v : moving)
            out.push_back({(static_cast<i64>(v.x) + p.x) * t.den + static_cast<i64>(m.x) * t.num,
                           (static_cast<i64>(v.y) + p.y) * t.den + static_cast<i64>(m.y) * t.num});
        return out;
    }
};

// Every instant in (0, 1] at which a vertex of one outline meets an edge line or a vertex of
// the other.
std::vector<Rational> CandidateTimes(const Scene& s) {
    std::vector<Rational> out;
    auto add = [&](i64 num, i64 den) {
        if (den == 0) return;
        if (den < 0) num = -num, den = -den;
        if (num > 0 && num <= den) out.push_back({num, den});
    };
    // w + t m on the line through e0 -> e1, for w a moving vertex (relative sign handled by
    // passing the motion's sign).
    auto vertexLine = [&](P64 w, P64 e0, P64 e1, i64 mx, i64 my) {
        const i64 nx = e0.y - e1.y, ny = e1.x - e0.x;
        if (nx == 0 && ny == 0) return;
        add(nx * (e0.x - w.x) + ny * (e0.y - w.y), nx * mx + ny * my);
    };
    const size_t no = s.obstacle.size(), nm = s.moving.size();
    for (size_t i = 0; i < nm; ++i) {
        const P64 w{s.moving[i].x + s.p.x, s.moving[i].y + s.p.y};
        for (size_t j = 0; j < no; ++j) {
            const P64 e0{s.obstacle[j].x, s.obstacle[j].y};
            const P64 e1{s.obstacle[(j + 1) % no].x, s.obstacle[(j + 1) % no].y};
            vertexLine(w, e0, e1, s.m.x, s.m.y);
            // Vertex on vertex along the motion.
            const i64 dx = e0.x - w.x, dy = e0.y - w.y;
            if (static_cast<i64>(s.m.x) * dy - static_cast<i64>(s.m.y) * dx == 0)
                add(s.m.x * dx + s.m.y * dy, static_cast<i64>(s.m.x) * s.m.x + s.m.y * s.m.y);
        }
    }
    for (size_t j = 0; j < no; ++j) {
        // An obstacle vertex meeting a moving edge line: in the moving outline's frame the
        // vertex moves by -m.
        const P64 q{s.obstacle[j].x - s.p.x, s.obstacle[j].y - s.p.y};
        for (size_t i = 0; i < nm; ++i) {
            const P64 e0{s.moving[i].x, s.moving[i].y};
            const P64 e1{s.moving[(i + 1) % nm].x, s.moving[(i + 1) % nm].y};
            vertexLine(q, e0, e1, -s.m.x, -s.m.y);
        }
    }
    std::sort(out.begin(), out.end(), Less);
    return out;
}

struct Reference {
    bool hit = false;
    Rational time{0, 1};
};

Reference FirstContact(const Scene& s) {
    for (const Rational& t : CandidateTimes(s))
        if (Overlap(s.ObstacleAt(t), s.MovingAt(t))) return {true, t};
    return {};
}

bool StrictlyApart(const Scene& s) {
    return !Overlap(s.ObstacleAt({0, 1}), s.MovingAt({0, 1}));
}

// Smallest n . v over the moving outline at time t minus the largest n . q over the obstacle,
// both scaled by t's denominator: 0 when n separates the outlines and they touch, positive when
// the moving outline lies strictly beyond the obstacle's side facing n.
i128 GapAlong(const Scene& s, Vec2i n, const Rational& t) {
    i128 omax = 0, mmin = 0;
    bool first = true;
    for (const P64& q : s.ObstacleAt(t)) {
        const i128 d = DotWide(q, n.x, n.y);
        omax = first ? d : std::max(omax, d);
        first = false;
    }
    first = true;
    for (const P64& v : s.MovingAt(t)) {
        const i128 d = DotWide(v, n.x, n.y);
        mmin = first ? d : std::min(mmin, d);
        first = false;
    }
    return mmin - omax;
}

// --- Random outlines ---------------------------------------------------------------------

struct Outline {
    CRefPtr<CShape> shape;
    std::vector<Vec2i> points;  // what the query sweeps (a box's corners or its polygon)
    std::string text;
};

std::string Describe(const std::vector<Vec2i>& pts) {
    std::string s;
    for (Vec2i v : pts) s += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
    return s;
}

// Convex hull, counter-clockwise on the screen (negative shoelace area in x-right, y-down
// coordinates), without collinear points.
std::vector<Vec2i> Hull(std::vector<Vec2i> pts) {
    std::sort(pts.begin(), pts.end(),
              [](Vec2i a, Vec2i b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    auto turn = [](Vec2i o, Vec2i a, Vec2i b) {
        return static_cast<i64>(a.x - o.x) * (b.y - o.y) -
               static_cast<i64>(a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vec2i> h(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
        h[k++] = pts[i - 1];
    }
    h.resize(k - 1);
    // The chain above turns the other way round; the screen's y runs down.
    std::reverse(h.begin(), h.end());
    return h;
}

class Generator {
public:
    explicit Generator(uint32_t seed) : m_rng(seed) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    Outline Box(int range) {
        int x1 = Int(-range, range), x2 = Int(-range, range);
        int y1 = Int(-range, range), y2 = Int(-range, range);
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        if (x1 == x2 && y1 == y2) ++x2;  // a single point sweeps as a unit segment
        auto box = MakeBox({x1, y1}, {x2, y2});
        Outline o;
        o.text = "box" + Describe({{x1, y1}, {x2, y2}});
        for (const PolygonEdge& e : box->GetPolygon().GetEdges()) o.points.push_back(e.vertex);
        o.shape = box;
        return o;
    }

    Outline Polygon(int range) {
        std::vector<Vec2i> hull;
        while (hull.size() < 2) {
            std::vector<Vec2i> pts;
            const int count = Int(2, 9);
            for (int i = 0; i < count; ++i) pts.push_back({Int(-range, range), Int(-range, range)});
            hull = Hull(pts);
        }
        // Any rotation of the outline is a valid listing.
        std::rotate(hull.begin(), hull.begin() + Int(0, static_cast<int>(hull.size()) - 1),
                    hull.end());
        Outline o;
        o.text = "polygon" + Describe(hull);
        o.shape = MakePolygon(hull);
        o.points = hull;
        return o;
    }

    Outline Either(int range) { return Int(0, 2) == 0 ? Box(range) : Polygon(range); }

private:
    std::mt19937 m_rng;
};

enum class Outcome { Skipped, Miss, Hit };

// One random case; skipped unless the outlines start strictly apart.
Outcome CheckCase(const Outline& obstacle, const Outline& moving, Vec2i p, Vec2i m,
                  Generator& gen) {
    const Scene scene{obstacle.points, moving.points, p, m};
    if (!StrictlyApart(scene)) return Outcome::Skipped;
    const std::string what = moving.text + " at (" + std::to_string(p.x) + "," +
                             std::to_string(p.y) + ") moving (" + std::to_string(m.x) + "," +
                             std::to_string(m.y) + ") against " + obstacle.text;

    ContactRecord rec;
    const bool hit = Collide(rec, *obstacle.shape, *moving.shape, p, m);
    const Reference ref = FirstContact(scene);
    EXPECT_EQ(hit, ref.hit) << what;
    EXPECT_EQ(rec.hit, ref.hit) << what;
    if (!hit || !ref.hit) return Outcome::Miss;

    const Rational t{rec.timeNum, rec.timeDen};
    EXPECT_GT(rec.timeDen, 0) << what;
    EXPECT_TRUE(Equal(t, ref.time)) << what << ": time " << rec.timeNum << "/" << rec.timeDen
                                    << ", reference " << ref.time.num << "/" << ref.time.den;
    // The normal faces from the obstacle to the moving outline, which touches it there.
    EXPECT_TRUE(GapAlong(scene, rec.normal, t) == 0)
        << what << ": normal (" << rec.normal.x << "," << rec.normal.y << ") does not separate";
    EXPECT_LT(Dot(m, rec.normal), 0) << what;

    // Slide the motion (and some other step) along the surface instead of moving into it.
    for (Vec2i v : {m, Vec2i{gen.Int(-300, 300), gen.Int(-300, 300)}}) {
        const Vec2i s = SlideVector(v, rec.normal);
        EXPECT_GE(Dot(s, rec.normal), 0) << what;
        Scene slid = scene;
        slid.p = p + s;
        EXPECT_TRUE(GapAlong(slid, rec.normal, {0, 1}) > 0)
            << what << ": sliding by (" << s.x << "," << s.y << ") reaches the surface";
        ContactRecord again;
        if (Collide(again, *obstacle.shape, *moving.shape, p, s)) {
            EXPECT_FALSE(again.normal == rec.normal)
                << what << ": sliding by (" << s.x << "," << s.y << ") hits the surface again";
        }
    }
    return Outcome::Hit;
}

struct Regime {
    const char* name;
    int shapeRange;  // coordinates of the outlines
    int aimRange;    // where the motions head for, relative to the obstacle
    int motionRange;
    int cases;
};

class SweepCrossCheck : public ::testing::TestWithParam<Regime> {};

TEST_P(SweepCrossCheck, EarliestContactMatchesReference) {
    const Regime r = GetParam();
    Generator gen(12345u + static_cast<uint32_t>(r.shapeRange));
    int counted = 0, hits = 0;
    for (int i = 0; i < r.cases && !HasFailure(); ++i) {
        const Outline obstacle = gen.Either(r.shapeRange);
        const Outline moving = gen.Either(r.shapeRange);
        const Vec2i m{gen.Int(-r.motionRange, r.motionRange),
                      gen.Int(-r.motionRange, r.motionRange)};
        if (m.x == 0 && m.y == 0) continue;
        // Aim the motion at a point near the obstacle, from somewhere along the way back.
        const Vec2i aim{gen.Int(-r.aimRange, r.aimRange), gen.Int(-r.aimRange, r.aimRange)};
        const int back = gen.Int(20, 180);
        const Vec2i p{aim.x - m.x * back / 100, aim.y - m.y * back / 100};
        const Outcome o = CheckCase(obstacle, moving, p, m, gen);
        counted += o != Outcome::Skipped;
        hits += o == Outcome::Hit;
    }
    // Enough of the cases start apart and then touch for the check to mean something.
    EXPECT_GT(counted, r.cases / 10);
    EXPECT_GT(hits, counted / 8);
}

INSTANTIATE_TEST_SUITE_P(
    Regimes, SweepCrossCheck,
    ::testing::Values(
        // Tiny integer grids: vertices meet vertices, edges run parallel, paths graze corners.
        Regime{"grid", 4, 5, 10, 30000},
        // Play-field sizes: tiles of 768 units, speeds of tens to hundreds of units a step.
        Regime{"wide", 700, 900, 900, 20000}),
    [](const auto& info) { return std::string(info.param.name); });

// The play field's own pairs: the 64-vertex ball against tiles, slopes and other balls.
TEST(SweepCrossCheck, BallAgainstPlayFieldShapes) {
    std::vector<Vec2i> ballPts;
    for (int i = 0; i < 64; ++i) {
        const double a = M_PI / 64 - i * M_PI / 32;
        ballPts.push_back(
            {static_cast<int32_t>(1024 * std::cos(a)), static_cast<int32_t>(716.8 * std::sin(a))});
    }
    Outline ball{MakePolygon(ballPts), ballPts, "ball"};
    std::vector<Outline> obstacles;
    {
        auto block = MakeBox({-384, -384}, {384, 384});
        Outline o{block, {}, "block"};
        for (const PolygonEdge& e : block->GetPolygon().GetEdges()) o.points.push_back(e.vertex);
        obstacles.push_back(o);
    }
    for (const auto& tri : std::vector<std::vector<Vec2i>>{{{-384, -384}, {-384, 384}, {384, 384}},
                                                           {{384, -384}, {-384, 384}, {384, 384}},
                                                           {{-384, -384}, {-384, 384}, {384, -384}},
                                                           {{-384, -384}, {384, 384}, {384, -384}}})
        obstacles.push_back({MakePolygon(tri), tri, "slope" + Describe(tri)});
    obstacles.push_back(ball);

    Generator gen(777);
    int hits = 0;
    for (int i = 0; i < 2000 && !HasFailure(); ++i) {
        const Outline& o = obstacles[gen.Int(0, static_cast<int>(obstacles.size()) - 1)];
        const Vec2i m{gen.Int(-700, 700), gen.Int(-700, 700)};
        if (m.x == 0 && m.y == 0) continue;
        // Aim the motion at a point where the ball would overlap the obstacle, starting from
        // somewhere along the way back, so that most cases come close.
        const Vec2i aim{gen.Int(-1300, 1300), gen.Int(-1000, 1000)};
        const int back = gen.Int(30, 160);
        const Vec2i p{aim.x - m.x * back / 100, aim.y - m.y * back / 100};
        hits += CheckCase(o, ball, p, m, gen) == Outcome::Hit;
    }
    EXPECT_GT(hits, 250);
}

// The room keeps shapes inside: from strictly inside, the first wall the bounding box reaches
// is the contact.
TEST(SweepCrossCheck, RoomReportsFirstWallReached) {
    auto room = MakeRoom({-500, -400}, {700, 600});
    Generator gen(99);
    int hits = 0;
    for (int i = 0; i < 5000 && !HasFailure(); ++i) {
        const Outline x = gen.Either(120);
        const BoundingBox b = x.shape->GetBoundingBox();
        const Vec2i p{gen.Int(-600, 800), gen.Int(-500, 700)};
        const Vec2i m{gen.Int(-400, 400), gen.Int(-400, 400)};
        if (m.x == 0 && m.y == 0) continue;
        const i64 l = b.left + p.x, r = b.right + p.x, t = b.top + p.y, bo = b.bottom + p.y;
        if (!(l > -500 && r < 700 && t > -400 && bo < 600)) continue;

        // Each wall the motion heads for, with the time it takes to reach it.
        std::vector<std::pair<Rational, Vec2i>> walls;
        if (m.y > 0) walls.push_back({{600 - bo, m.y}, {0, -1}});
        if (m.y < 0) walls.push_back({{t + 400, -m.y}, {0, 1}});
        if (m.x > 0) walls.push_back({{700 - r, m.x}, {-1, 0}});
        if (m.x < 0) walls.push_back({{l + 500, -m.x}, {1, 0}});
        Rational first{2, 1};
        for (const auto& w : walls)
            if (Less(w.first, first)) first = w.first;

        ContactRecord rec;
        const bool hit = Collide(rec, *room, *x.shape, p, m);
        const bool expected = first.num <= first.den;
        ASSERT_EQ(hit, expected) << x.text << " at " << p.x << "," << p.y << " moving " << m.x
                                 << "," << m.y;
        if (!hit) continue;
        ++hits;
        EXPECT_TRUE(Equal({rec.timeNum, rec.timeDen}, first));
        bool normalIsAFirstWall = false;
        for (const auto& w : walls)
            normalIsAFirstWall |= Equal(w.first, first) && w.second == rec.normal;
        EXPECT_TRUE(normalIsAFirstWall);
    }
    EXPECT_GT(hits, 500);
}

}  // namespace
