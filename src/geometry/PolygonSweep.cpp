#include "geometry/PolygonSweep.h"

namespace {

// The sweep runs for every overlapping pair in every move step, so its loop is kept lean: the
// stepping round B is looked up rather than redone (it depends on the normals alone), the
// coordinates are plain integers (the same 32-bit products as Cross and Dot, without packing
// two-component values in registers), the edge vectors are stored with the records, and each
// contact test checks its conditions cheapest and most selective first. The conditions of a
// test are all required and have no side effects, so their order changes nothing but the time
// taken: "strictly outside the edge's line at the start" holds only for the few edges a vertex
// can see, and costs two products.

// cross(m, n)^2 / |m|^2 / |n|^2 from the 32-bit integers, negated when the path of the touching
// point meets the edge exactly at one end, so that such a contact loses every tie.
double TieValue(int32_t j, int32_t mm, int32_t nx, int32_t ny, bool clipsEnd) {
    const double jd = j;
    const double tie = jd * jd / static_cast<double>(mm) / static_cast<double>(nx * nx + ny * ny);
    return clipsEnd ? -tie : tie;
}

// B's vertex V = (vx, vy), at the start of the motion, reaching A's edge from q's vertex Q0 to
// Q1 = Q0 + E. Called once d0 = cross(E, V - Q0) > 0 and d1 = cross(E, V + m - Q0) <= 0 are
// known (V starts strictly outside the edge's line and ends on it or beyond); the contact's
// normal is q's normal times sign.
[[gnu::noinline]] bool VertexEdge(int32_t vx, int32_t vy, int32_t d0, int32_t d1,
                                  const PolygonEdge& q, Vec2i m, int32_t sign,
                                  ContactRecord& record) {
    const int32_t q0x = q.vertex.x, q0y = q.vertex.y;
    const int32_t c0 = m.x * (q0y - vy) - m.y * (q0x - vx);
    const int32_t c1 = m.x * (q0y + q.edge.y - vy) - m.y * (q0x + q.edge.x - vx);
    if ((c0 > 0 && c1 > 0) || (c0 < 0 && c1 < 0)) return false;  // the path misses the edge
    const int32_t nx = q.normal.x, ny = q.normal.y;
    const int32_t j = m.x * ny - m.y * nx;
    const bool clipsEnd = (c0 == 0 && j > 0) || (c1 == 0 && j < 0);
    return OfferContact(record, d0, d0 - d1, TieValue(j, m.x * m.x + m.y * m.y, nx, ny, clipsEnd),
                        {sign * nx, sign * ny});
}

// B's edge P0 -> P1 (running opposite to A's edge) reaching A's parallel edge Q0 -> Q0 + E.
[[gnu::noinline]] bool EdgeEdge(int32_t p0x, int32_t p0y, int32_t p1x, int32_t p1y,
                                const PolygonEdge& q, Vec2i m, ContactRecord& record) {
    const int32_t q0x = q.vertex.x, q0y = q.vertex.y;
    const int32_t ex = q.edge.x, ey = q.edge.y;
    const int32_t d0 = ex * (p0y - q0y) - ey * (p0x - q0x);
    if (d0 <= 0) return false;
    const int32_t d1 = ex * (p0y + m.y - q0y) - ey * (p0x + m.x - q0x);
    if (d1 > 0) return false;
    const int32_t g0 = m.x * (q0y - p0y) - m.y * (q0x - p0x);
    const int32_t g1 = m.x * (q0y + ey - p1y) - m.y * (q0x + ex - p1x);
    if (!(g0 <= 0 && g1 >= 0)) return false;  // the swept edges do not overlap
    const int32_t nx = q.normal.x, ny = q.normal.y;
    const int32_t j = m.x * ny - m.y * nx;
    const bool clipsEnd = (g0 == 0 && j > 0) || (g1 == 0 && j < 0);
    return OfferContact(record, d0, d0 - d1, TieValue(j, m.x * m.x + m.y * m.y, nx, ny, clipsEnd),
                        q.normal);
}

}  // namespace

std::vector<uint32_t> StepRound(const CPolygonShape& a, const CPolygonShape& b) {
    const std::vector<PolygonEdge>& ea = a.GetEdges();
    const std::vector<PolygonEdge>& eb = b.GetEdges();
    const size_t na = ea.size(), nb = eb.size();
    std::vector<uint32_t> steps;
    if (na == 0 || nb == 0) return steps;
    steps.reserve(na);
    const size_t split = a.GetSplitIndex();
    size_t pi = 0;  // B's start point
    size_t qi = split;
    do {
        const Vec2i n = ea[qi].normal;
        // Step round B to the vertex whose outgoing edge no longer turns ahead of q. The
        // normals of a closed outline sum to zero, so this stops within one turn round B.
        int32_t u = Cross(eb[pi].normal, n);
        while (u > 0) {
            pi = pi + 1 == nb ? 0 : pi + 1;
            u = Cross(eb[pi].normal, n);
        }
        steps.push_back(static_cast<uint32_t>(2 * pi + (u == 0 ? 1 : 0)));
        // Past a parallel edge of B, P moves on, whether or not B approaches this edge.
        if (u == 0) pi = pi + 1 == nb ? 0 : pi + 1;
        qi = qi + 1 == na ? 0 : qi + 1;
    } while (qi != split);
    return steps;
}

bool SweepPolygonPair(const CPolygonShape& a, const CPolygonShape& b, Vec2i p, Vec2i m,
                      ContactRecord& record, SweepMode mode) {
    const PolygonEdge* const ea = a.GetEdges().data();
    const PolygonEdge* const eb = b.GetEdges().data();
    const size_t na = a.GetEdges().size();
    const size_t nb = b.GetEdges().size();
    if (na == 0 || nb == 0) return false;  // a polygon without points has nothing to touch

    const uint32_t* const steps = a.GetStepping(b).data();
    const int32_t mx = m.x, my = m.y;
    const bool obstacle = mode == SweepMode::Obstacle;
    const int32_t sign = obstacle ? 1 : -1;
    const size_t split = a.GetSplitIndex();
    bool hits = false;
    // The k-th edge visited is the one after the split record's by k.
    for (size_t k = 0, qi = split; k < na; ++k, qi = qi + 1 == na ? 0 : qi + 1) {
        const PolygonEdge& q = ea[qi];
        // B does not approach the outer side of this edge.
        if (mx * q.normal.x + my * q.normal.y >= 0) continue;
        const uint32_t step = steps[k];
        const size_t pi = step >> 1;
        const int32_t vx = p.x + eb[pi].vertex.x, vy = p.y + eb[pi].vertex.y;
        if (!(step & 1)) [[likely]] {
            const int32_t d0 = q.edge.x * (vy - q.vertex.y) - q.edge.y * (vx - q.vertex.x);
            if (d0 > 0) [[unlikely]] {
                const int32_t d1 =
                    q.edge.x * (vy + my - q.vertex.y) - q.edge.y * (vx + mx - q.vertex.x);
                if (d1 <= 0) hits |= VertexEdge(vx, vy, d0, d1, q, m, sign, record);
            }
        } else if (obstacle) {
            // B's edge at P is parallel to q.
            const size_t next = pi + 1 == nb ? 0 : pi + 1;
            hits |=
                EdgeEdge(vx, vy, p.x + eb[next].vertex.x, p.y + eb[next].vertex.y, q, m, record);
        }
    }
    return hits;
}

bool CollidePolygonPair(const CPolygonShape& obstacle, const CPolygonShape& moving, Vec2i p,
                        Vec2i m, ContactRecord& record) {
    const bool first = SweepPolygonPair(obstacle, moving, p, m, record, SweepMode::Obstacle);
    const bool second = SweepPolygonPair(moving, obstacle, -p, -m, record, SweepMode::Moving);
    return first || second;
}
