/*
 * Works out the first contact between a moving shape and an obstacle. TestAgainst on the mover
 * calls the HitBy method for its own kind on the obstacle, so two virtual calls select the test
 * for the pair. Box against box and anything against a room are solved here from the gaps between
 * sides, while pairs with a polygon go to CollidePolygonPair, a box joining in through its cached
 * outline. The box and room tests report through OfferContact, which alone decides what the shared
 * record keeps. MakePolygon prepares the start, split and normals the sweep depends on.
 */
#include "geometry/Shape.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "geometry/PolygonSweep.h"

bool OfferContact(ContactRecord& record, int32_t num, int32_t den, double tie, Vec2i normal) {
    // Multiplying both sides of a comparison by a negative denominator would reverse it, so the
    // sign moves to the numerator first: a gap of -3 in a motion of -10 becomes 3/10. Against a
    // stored 1/2 that gives 3 * 2 = 6 < 1 * 10 = 10, so the candidate is earlier.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    bool better = !record.hit;
    if (!better) {
        const int64_t cand = static_cast<int64_t>(num) * record.timeDen;
        const int64_t stored = static_cast<int64_t>(record.timeNum) * den;
        // Same instant: the more grazing contact wins, by a margin that absorbs rounding.
        better = cand < stored || (cand == stored && record.tie < tie - 0.000001);
    }
    if (better) {
        record.hit = true;
        record.timeNum = num;
        record.timeDen = den;
        record.tie = tie;
        record.normal = normal;
    }
    return better;
}

namespace {

// Accepts the corners in any order. The side tests and GetPolygon do not sort them and rely on the
// first being top-left.
BoundingBox BoundsOfCorners(Vec2i c1, Vec2i c2) {
    return {std::min(c1.x, c2.x), std::min(c1.y, c2.y), std::max(c1.x, c2.x), std::max(c1.y, c2.y)};
}

// Squared share of one motion component: the tie value of a side whose normal lies along the
// other axis.
double AxisTie(int32_t along, Vec2i m) {
    // m must not be zero, which Collide ensures. For m = (3, 4) a horizontal side gets 9 / 25 =
    // 0.36 and a vertical one 16 / 25 = 0.64.
    return static_cast<double>(along * along) / static_cast<double>(m.x * m.x + m.y * m.y);
}

}  // namespace

// --- Box ---------------------------------------------------------------------------------

CBoxShape::CBoxShape(Vec2i c1, Vec2i c2) : m_c1(c1), m_c2(c2) {
    m_bounds = BoundsOfCorners(c1, c2);
}

const CPolygonShape& CBoxShape::GetPolygon() const {
    // Corners are listed down the left side first, which gives the counter-clockwise order that
    // makes MakePolygon's normals point outward. A flat box becomes a two-point segment, because
    // four corners would repeat points and produce edges of no length.
    if (!m_polygon) {
        const int32_t x1 = m_c1.x, y1 = m_c1.y, x2 = m_c2.x, y2 = m_c2.y;
        std::vector<Vec2i> points;
        if (x1 != x2 && y1 != y2) {
            points = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
        } else if (y1 != y2) {
            points = {{x1, y1}, {x1, y2}};
        } else if (x1 != x2) {
            points = {{x1, y1}, {x2, y1}};
        } else {
            // A point still needs an outline with a direction to sweep.
            points = {{x1, y1}, {x1 + 1, y1}};
        }
        m_polygon = MakePolygon(points);
    }
    return *m_polygon;
}

bool CBoxShape::TestAgainst(const CShape& obstacle, Vec2i p, Vec2i m, ContactRecord& record) const {
    return obstacle.HitByMovingBox(*this, p, m, record);
}

bool CBoxShape::HitByMovingBox(const CBoxShape& a, Vec2i p, Vec2i m, ContactRecord& record) const {
    // Each gap is the displacement that brings the mover's facing side onto the named side of this
    // box: gT takes its bottom to the top side, gL its right to the left side. With this box (0,
    // 0)-(10, 10), a mover (0, 0)-(4, 4) at p = (2, -8) and m = (1, 8), gT = 4, gL = -6 and gR =
    // 8, so the top is met at time 4/8.
    const int32_t gT = m_c1.y - (a.m_c2.y + p.y);
    const int32_t gB = m_c2.y - (a.m_c1.y + p.y);
    const int32_t gL = m_c1.x - (a.m_c2.x + p.x);
    const int32_t gR = m_c2.x - (a.m_c1.x + p.x);
    bool hits = false;
    // Each side: the moving box starts strictly outside its line, reaches it within the
    // motion, and at that moment overlaps the side (corners included).
    if (gT > 0 && m.y >= gT && m.x * gT >= m.y * gL && m.y * gR >= m.x * gT) {
        // The mover arrives exactly at the end of the side it is travelling in from, so two sides
        // are met at once. Negating both ties reverses the preference: for m = (3, 4) the top
        // offers -0.36 and the left side -0.64, and the top, met more squarely, wins.
        const bool corner = (m.x > 0 && m.x * gT == m.y * gL) || (m.x < 0 && m.x * gT == m.y * gR);
        const double tie = AxisTie(m.x, m);
        hits |= OfferContact(record, gT, m.y, corner ? -tie : tie, {0, -1});
    }
    // The overlap condition gL <= m.x * gB / m.y <= gR is multiplied by m.y, which is negative
    // here, so both comparisons turn round compared with the top side.
    if (gB < 0 && m.y <= gB && m.y * gL >= m.x * gB && m.x * gB >= m.y * gR) {
        const bool corner = (m.x > 0 && m.x * gB == m.y * gL) || (m.x < 0 && m.x * gB == m.y * gR);
        const double tie = AxisTie(m.x, m);
        hits |= OfferContact(record, gB, m.y, corner ? -tie : tie, {0, 1});
    }
    if (gL > 0 && m.x >= gL && gL * m.y >= m.x * gT && m.x * gB >= gL * m.y) {
        const bool corner = (m.y > 0 && gL * m.y == m.x * gT) || (m.y < 0 && gL * m.y == m.x * gB);
        const double tie = AxisTie(m.y, m);
        hits |= OfferContact(record, gL, m.x, corner ? -tie : tie, {-1, 0});
    }
    if (gR < 0 && m.x <= gR && m.x * gT >= gR * m.y && gR * m.y >= m.x * gB) {
        const bool corner = (m.y > 0 && gR * m.y == m.x * gT) || (m.y < 0 && gR * m.y == m.x * gB);
        const double tie = AxisTie(m.y, m);
        hits |= OfferContact(record, gR, m.x, corner ? -tie : tie, {1, 0});
    }
    return hits;
}

bool CBoxShape::HitByMovingPolygon(const CPolygonShape& mover, Vec2i p, Vec2i m,
                                   ContactRecord& record) const {
    return CollidePolygonPair(GetPolygon(), mover, p, m, record);
}

// --- Polygon -----------------------------------------------------------------------------

CPolygonShape::CPolygonShape() {
    // A plain unsynchronised counter, so polygons have to be created from one thread at a time.
    static uint64_t s_nextSerial = 0;
    m_serial = ++s_nextSerial;
}

const std::vector<uint32_t>& CPolygonShape::GetStepping(const CPolygonShape& other) const {
    // The size check covers the empty cache, where index 0 names no entry.
    if (m_lastStepping < m_steppings.size() && m_steppings[m_lastStepping].first == other.m_serial)
        return m_steppings[m_lastStepping].second;
    for (size_t i = 0; i < m_steppings.size(); ++i) {
        if (m_steppings[i].first == other.m_serial) {
            m_lastStepping = i;
            return m_steppings[i].second;
        }
    }
    // Appending can move the entries, so a reference returned earlier must not be held across a
    // call with a new partner. The entry serves one direction only: the other polygon keeps its
    // own stepping for its edges against this one.
    m_steppings.emplace_back(other.m_serial, StepRound(*this, other));
    m_lastStepping = m_steppings.size() - 1;
    return m_steppings.back().second;
}

bool CPolygonShape::TestAgainst(const CShape& obstacle, Vec2i p, Vec2i m,
                                ContactRecord& record) const {
    return obstacle.HitByMovingPolygon(*this, p, m, record);
}

bool CPolygonShape::HitByMovingBox(const CBoxShape& mover, Vec2i p, Vec2i m,
                                   ContactRecord& record) const {
    return CollidePolygonPair(*this, mover.GetPolygon(), p, m, record);
}

bool CPolygonShape::HitByMovingPolygon(const CPolygonShape& mover, Vec2i p, Vec2i m,
                                       ContactRecord& record) const {
    return CollidePolygonPair(*this, mover, p, m, record);
}

// --- Room --------------------------------------------------------------------------------

CRoomShape::CRoomShape(Vec2i c1, Vec2i c2) : m_c1(c1), m_c2(c2) {
    m_bounds = BoundsOfCorners(c1, c2);
}

bool CRoomShape::TestAgainst(const CShape&, Vec2i, Vec2i, ContactRecord&) const {
    return false;
}

bool CRoomShape::HitByMovingBox(const CBoxShape& mover, Vec2i p, Vec2i m,
                                ContactRecord& record) const {
    // The walls are parallel to the axes, so a shape reaches one exactly when its bounding box
    // does.
    return HitByBounds(mover.GetBoundingBox(), p, m, record);
}

bool CRoomShape::HitByMovingPolygon(const CPolygonShape& mover, Vec2i p, Vec2i m,
                                    ContactRecord& record) const {
    return HitByBounds(mover.GetBoundingBox(), p, m, record);
}

bool CRoomShape::HitByBounds(const BoundingBox& x, Vec2i p, Vec2i m, ContactRecord& record) const {
    // The sentinel coordinates would overflow the 32-bit gaps and products below.
    if (x.IsEmpty() || x.IsUnbounded()) return false;
    // Gaps run between like sides, bottom to floor and top to ceiling, so for a mover inside the
    // room gF and gRt are not negative and gC and gLt are not positive. The normals point into the
    // room, opposite to those of a box.
    const int32_t gF = m_c2.y - (x.bottom + p.y);
    const int32_t gC = m_c1.y - (x.top + p.y);
    const int32_t gRt = m_c2.x - (x.right + p.x);
    const int32_t gLt = m_c1.x - (x.left + p.x);
    bool hits = false;
    // Each wall: reached from inside within the motion while the box is inside the room's
    // span along the wall.
    if (gF > 0 && m.y >= gF && m.x * gF >= m.y * gLt && m.y * gRt >= m.x * gF) {
        // This marks a mover entering the wall's span from outside it. One that runs from inside
        // into the bottom right corner with m = (3, 4) keeps positive ties, 0.36 for the floor and
        // 0.64 for the right wall, so the wall wins.
        const bool corner =
            (m.x > 0 && m.y * gLt == m.x * gF) || (m.x < 0 && m.y * gRt == m.x * gF);
        const double tie = AxisTie(m.x, m);
        hits |= OfferContact(record, gF, m.y, corner ? -tie : tie, {0, -1});
    }
    if (gC < 0 && m.y <= gC && m.y * gLt >= m.x * gC && m.x * gC >= m.y * gRt) {
        const bool corner =
            (m.x > 0 && m.y * gLt == m.x * gC) || (m.x < 0 && m.x * gC == m.y * gRt);
        const double tie = AxisTie(m.x, m);
        hits |= OfferContact(record, gC, m.y, corner ? -tie : tie, {0, 1});
    }
    if (gRt > 0 && m.x >= gRt && gRt * m.y >= gC * m.x && gF * m.x >= gRt * m.y) {
        const bool corner =
            (m.y > 0 && gRt * m.y == gC * m.x) || (m.y < 0 && gRt * m.y == gF * m.x);
        const double tie = AxisTie(m.y, m);
        hits |= OfferContact(record, gRt, m.x, corner ? -tie : tie, {-1, 0});
    }
    if (gLt < 0 && m.x <= gLt && gC * m.x >= gLt * m.y && gLt * m.y >= gF * m.x) {
        const bool corner =
            (m.y > 0 && gLt * m.y == gC * m.x) || (m.y < 0 && gLt * m.y == gF * m.x);
        const double tie = AxisTie(m.y, m);
        hits |= OfferContact(record, gLt, m.x, corner ? -tie : tie, {1, 0});
    }
    return hits;
}

// --- Construction ------------------------------------------------------------------------

CRefPtr<CBoxShape> MakeBox(Vec2i corner1, Vec2i corner2) {
    return CRefPtr<CBoxShape>(new CBoxShape(corner1, corner2));
}

CRefPtr<CRoomShape> MakeRoom(Vec2i corner1, Vec2i corner2) {
    return CRefPtr<CRoomShape>(new CRoomShape(corner1, corner2));
}

CRefPtr<CPolygonShape> MakePolygon(const std::vector<Vec2i>& points) {
    CRefPtr<CPolygonShape> poly(new CPolygonShape);
    const size_t n = points.size();

    BoundingBox box = BoundingBox::Empty();
    for (const Vec2i& pt : points) {
        box.left = std::min(box.left, pt.x);
        box.top = std::min(box.top, pt.y);
        box.right = std::max(box.right, pt.x);
        box.bottom = std::max(box.bottom, pt.y);
    }
    poly->m_bounds = box;
    // Without points the bounds stay Empty, and the code below would index points[0] and take a
    // remainder by zero.
    if (n == 0) return poly;

    // The outline rises (runs toward larger x, or down at equal x) from the start point to the
    // split point and falls back on the other chain; the two changes mark them.
    auto rising = [&](size_t i) {
        const Vec2i a = points[i];
        const Vec2i b = points[(i + 1) % n];
        return b.x - a.x > 0 || (b.x == a.x && b.y - a.y > 0);
    };
    // The loop compares neighbours but not the last edge with the first. A change at that wrap
    // belongs to point 0, which the initial values already name.
    size_t start = 0;
    size_t split = 0;
    bool wasRising = rising(0);
    for (size_t i = 1; i < n; ++i) {
        const bool r = rising(i);
        if (!wasRising && r) start = i;
        if (wasRising && !r) split = i;
        wasRising = r;
    }

    poly->m_edges.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (start + k) % n;
        const Vec2i a = points[i];
        const Vec2i b = points[(i + 1) % n];
        Vec2i normal{a.y - b.y, b.x - a.x};
        const int32_t g = std::gcd(std::abs(normal.x), std::abs(normal.y));
        // An edge (6, 4) has the normal (-4, 6), reduced to (-2, 3). The divisor is 0 only for an
        // edge of no length, such as that of a single point.
        if (g != 0) normal = {normal.x / g, normal.y / g};
        poly->m_edges.push_back({a, normal, b - a});
    }
    // The split is counted from the start record: points (10, 10), (10, 0), (0, 0), (0, 10) give
    // start 2 and split 0, stored as (0 + 4 - 2) % 4 = 2.
    poly->m_split = (split + n - start) % n;
    return poly;
}

void ScalePoints(std::vector<Vec2i>& points, int32_t factor) {
    // Scale before calling MakePolygon, which copies the points. A negative factor keeps the
    // outline's turning direction, while 0 puts all points in one place.
    for (Vec2i& pt : points) pt = {pt.x * factor, pt.y * factor};
}
