#include "geometry/PolygonSweep.h"

namespace {

// cross(m, n)^2 / |m|^2 / |n|^2 from the 32-bit integers, negated when the path of the touching
// point meets the edge exactly at one end, so that such a contact loses every tie.
double TieValue(int32_t j, Vec2i m, Vec2i n, bool clipsEnd) {
    const double jd = j;
    const double tie = jd * jd / static_cast<double>(Dot(m, m)) / static_cast<double>(Dot(n, n));
    return clipsEnd ? -tie : tie;
}

// B's vertex v (at the start of the motion) reaching A's edge q0 -> q1 with outward normal n.
bool VertexEdge(Vec2i v, Vec2i q0, Vec2i q1, Vec2i n, Vec2i m, Vec2i contactNormal,
                ContactRecord& record) {
    const int32_t c0 = Cross(m, q0 - v);
    const int32_t c1 = Cross(m, q1 - v);
    if ((c0 > 0 && c1 > 0) || (c0 < 0 && c1 < 0)) return false;  // the path misses the edge
    const Vec2i e = q1 - q0;
    const int32_t d0 = Cross(e, v - q0);
    const int32_t d1 = Cross(e, v + m - q0);
    // Strictly outside the edge's line at the start, on it or beyond at the end.
    if (!(d0 > 0 && d1 <= 0)) return false;
    const int32_t j = Cross(m, n);
    const bool clipsEnd = (c0 == 0 && j > 0) || (c1 == 0 && j < 0);
    return OfferContact(record, d0, d0 - d1, TieValue(j, m, n, clipsEnd), contactNormal);
}

// B's edge p0 -> p1 (running opposite to A's edge) reaching A's parallel edge q0 -> q1.
bool EdgeEdge(Vec2i p0, Vec2i p1, Vec2i q0, Vec2i q1, Vec2i n, Vec2i m, ContactRecord& record) {
    const int32_t g0 = Cross(m, q0 - p0);
    const int32_t g1 = Cross(m, q1 - p1);
    if (!(g0 <= 0 && g1 >= 0)) return false;  // the swept edges do not overlap
    const Vec2i e = q1 - q0;
    const int32_t d0 = Cross(e, p0 - q0);
    const int32_t d1 = Cross(e, p0 + m - q0);
    if (!(d0 > 0 && d1 <= 0)) return false;
    const int32_t j = Cross(m, n);
    const bool clipsEnd = (g0 == 0 && j > 0) || (g1 == 0 && j < 0);
    return OfferContact(record, d0, d0 - d1, TieValue(j, m, n, clipsEnd), n);
}

}  // namespace

bool SweepPolygonPair(const CPolygonShape& a, const CPolygonShape& b, Vec2i p, Vec2i m,
                      ContactRecord& record, SweepMode mode) {
    const PolygonEdge* ea = a.GetEdges().data();
    const PolygonEdge* eb = b.GetEdges().data();
    const size_t na = a.GetEdges().size();
    const size_t nb = b.GetEdges().size();
    if (na == 0 || nb == 0) return false;  // a polygon without points has nothing to touch

    const size_t split = a.GetSplitIndex();
    const bool obstacle = mode == SweepMode::Obstacle;
    size_t qi = split;
    size_t pi = 0;  // B's start point
    bool hits = false;
    for (;;) {
        const size_t qni = qi + 1 == na ? 0 : qi + 1;
        const PolygonEdge& q = ea[qi];
        const PolygonEdge& qn = ea[qni];
        // Step round B to the vertex whose outgoing edge no longer turns ahead of q. The
        // normals of a closed outline sum to zero, so this stops within one turn round B.
        int32_t u = Cross(eb[pi].normal, q.normal);
        while (u > 0) {
            pi = pi + 1 == nb ? 0 : pi + 1;
            u = Cross(eb[pi].normal, q.normal);
        }
        if (Dot(m, q.normal) >= 0) {
            // B does not approach the outer side of this edge.
            if (u == 0) pi = pi + 1 == nb ? 0 : pi + 1;
        } else if (u != 0) {
            const Vec2i contactNormal = obstacle ? q.normal : -q.normal;
            hits |= VertexEdge(p + eb[pi].vertex, q.vertex, qn.vertex, q.normal, m, contactNormal,
                               record);
        } else {
            // B's edge at P is parallel to q.
            if (obstacle) {
                const size_t pn = pi + 1 == nb ? 0 : pi + 1;
                hits |= EdgeEdge(p + eb[pi].vertex, p + eb[pn].vertex, q.vertex, qn.vertex,
                                 q.normal, m, record);
            }
            pi = pi + 1 == nb ? 0 : pi + 1;
        }
        if (qni == split) return hits;
        qi = qni;
    }
}

bool CollidePolygonPair(const CPolygonShape& obstacle, const CPolygonShape& moving, Vec2i p,
                        Vec2i m, ContactRecord& record) {
    const bool first = SweepPolygonPair(obstacle, moving, p, m, record, SweepMode::Obstacle);
    const bool second = SweepPolygonPair(moving, obstacle, -p, -m, record, SweepMode::Moving);
    return first || second;
}
