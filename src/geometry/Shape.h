#pragma once
// Collision shapes and the swept collision query.
//
// A shape is an outline in play-field units relative to its owner's position: an axis-aligned
// box, a convex polygon, or a room (a rectangle that keeps things inside it). Shapes are made
// once, shared by every object of a kind through CRefPtr, and never change; where a shape sits
// is given only by the relative position passed to each query.
//
// Collide asks whether a moving shape, moved by an integer motion, touches an obstacle during
// that motion, and keeps the earliest contact over a series of obstacles in a ContactRecord:
// the time as an exact fraction of the motion and the obstacle's outward normal. Times are
// compared exactly, by 64-bit cross-multiplication; floating point only breaks ties between
// contacts at the same instant, in favour of the more grazing one.
//
// The tests multiply gaps, coordinate differences and motions in 32 bits. They run only after
// the bounding boxes overlap, so those values are of the size of the shapes and the motion: the
// play field's shapes (a few thousand units), its rooms (at most 512 tiles wide) and its speeds
// (tens of units per tick) are far inside that range.
//
// One move step of an object, against every candidate in turn:
//
//   ContactRecord rec;
//   rec.Clear();
//   for (each candidate)
//       if (Collide(rec, *candidateShape, candidatePos, *moverShape, moverPos, step))
//           best = candidate;  // better than everything before it
//   if (rec.hit)  // respond to best with rec.normal; the next step slides:
//       step = SlideVector(nextStep, rec.normal);

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/RefObject.h"
#include "geometry/Vector.h"

// Sentinel coordinate of the two special bounding boxes.
inline constexpr int32_t kBoundsSentinel = 2140000000;

// Smallest rectangle holding a shape's points, relative to its origin, edges included.
struct BoundingBox {
    int32_t left = kBoundsSentinel;
    int32_t top = kBoundsSentinel;
    int32_t right = -kBoundsSentinel;
    int32_t bottom = -kBoundsSentinel;

    // A shape without points.
    static constexpr BoundingBox Empty() { return {}; }
    // Held only while a shape is being built.
    static constexpr BoundingBox Unbounded() {
        return {-kBoundsSentinel, -kBoundsSentinel, kBoundsSentinel, kBoundsSentinel};
    }
    // Both states are recognised by the left value alone.
    constexpr bool IsEmpty() const { return left == kBoundsSentinel; }
    constexpr bool IsUnbounded() const { return left == -kBoundsSentinel; }
    friend constexpr bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

// The earliest contact found so far in a series of queries. Clear it before the series and
// pass the same record to every query of the series.
struct ContactRecord {
    bool hit = false;
    // Contact time timeNum / timeDen as a fraction of the motion, 0 < t <= 1; timeDen > 0.
    int32_t timeNum = 0;
    int32_t timeDen = 1;
    // Tie-break between contacts at the same time: cross(m, n)^2 / (|m|^2 |n|^2), the squared
    // sine between motion and normal, negated where a test says the contact only clips a corner.
    double tie = 0;
    // The obstacle's outward normal at the contact (axis unit vectors for box and room sides,
    // an edge's reduced normal, or its negation, for polygons).
    Vec2i normal;

    void Clear() {
        hit = false;
        normal = {};
    }
};

// The better-contact rule. Stores the candidate (time num / den, any sign of den) in the record
// when the record holds no contact, when the candidate is earlier, or when it is at the same
// time with a tie value larger by more than 0.000001. Returns whether it was stored.
bool OfferContact(ContactRecord& record, int32_t num, int32_t den, double tie, Vec2i normal);

class CBoxShape;
class CPolygonShape;

class CShape : public CRefObject {
public:
    ~CShape() override = default;
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;

    // This shape moving against the obstacle (double dispatch to the obstacle's HitBy...).
    // p is this shape's origin minus the obstacle's, m the motion. Callers go through Collide,
    // which first rejects zero motions and boxes that do not overlap.
    virtual bool TestAgainst(const CShape& obstacle, Vec2i p, Vec2i m,
                             ContactRecord& record) const = 0;
    // This shape as the obstacle of a moving box or polygon.
    virtual bool HitByMovingBox(const CBoxShape& mover, Vec2i p, Vec2i m,
                                ContactRecord& record) const = 0;
    virtual bool HitByMovingPolygon(const CPolygonShape& mover, Vec2i p, Vec2i m,
                                    ContactRecord& record) const = 0;

    const BoundingBox& GetBoundingBox() const { return m_bounds; }

protected:
    CShape() = default;
    BoundingBox m_bounds = BoundingBox::Unbounded();
};

// One record of a polygon's outline: a vertex and the reduced outward normal of the edge from
// it to the next record's vertex (the last record's edge closes the outline). The edge vector
// itself (next vertex minus this one) is kept too, since the sweep needs it for every edge.
struct PolygonEdge {
    Vec2i vertex;
    Vec2i normal;
    Vec2i edge;
};

// A convex polygon listed counter-clockwise on the screen (x right, y down), so that for the
// edge (x0, y0) -> (x1, y1) the vector (y0 - y1, x1 - x0) points outward. The records start at
// the point with the smallest x (smallest y among equals); the split record is the one with the
// largest x (largest y among equals), where the second chain of the outline begins.
//
// The sweep pairs each edge with the vertex opposite it by stepping round the other outline,
// which needs every turn of the outline to be a real one: no point repeated and no three
// consecutive points on one line (a segment of two points is fine). Such an outline would make
// two records share a normal, and the step can then stop on the wrong side and miss a contact.
// All the play field's outlines are strictly convex.
class CPolygonShape : public CShape {
public:
    bool TestAgainst(const CShape& obstacle, Vec2i p, Vec2i m,
                     ContactRecord& record) const override;
    bool HitByMovingBox(const CBoxShape& mover, Vec2i p, Vec2i m,
                        ContactRecord& record) const override;
    bool HitByMovingPolygon(const CPolygonShape& mover, Vec2i p, Vec2i m,
                            ContactRecord& record) const override;

    const std::vector<PolygonEdge>& GetEdges() const { return m_edges; }
    size_t GetSplitIndex() const { return m_split; }

    // How the sweep steps round the other outline while it visits this one's edges (see
    // StepRound in PolygonSweep.h). That depends only on the two outlines' normals, never on
    // where they are or how they move, so it is worked out on the first sweep of each pair and
    // kept for the polygon's lifetime. Like the box's polygon, this is built on first use, so
    // a shape is not to be queried from several threads at once.
    const std::vector<uint32_t>& GetStepping(const CPolygonShape& other) const;

private:
    friend CRefPtr<CPolygonShape> MakePolygon(const std::vector<Vec2i>& points);
    CPolygonShape();

    std::vector<PolygonEdge> m_edges;
    size_t m_split = 0;
    // Tells outlines apart in the stepping cache; unlike an address it is never reused.
    uint64_t m_serial;
    mutable std::vector<std::pair<uint64_t, std::vector<uint32_t>>> m_steppings;
    mutable size_t m_lastStepping = 0;  // the pairs of a move step come in runs
};

// An axis-aligned box, first corner top-left, second bottom-right.
class CBoxShape : public CShape {
public:
    bool TestAgainst(const CShape& obstacle, Vec2i p, Vec2i m,
                     ContactRecord& record) const override;
    bool HitByMovingBox(const CBoxShape& mover, Vec2i p, Vec2i m,
                        ContactRecord& record) const override;
    bool HitByMovingPolygon(const CPolygonShape& mover, Vec2i p, Vec2i m,
                            ContactRecord& record) const override;

    Vec2i GetCorner1() const { return m_c1; }
    Vec2i GetCorner2() const { return m_c2; }

    // The box's outline as a polygon, for the queries that pair it with one. Built on first
    // use and kept for the box's lifetime: (x1, y1), (x1, y2), (x2, y2), (x2, y1), or the
    // segment (x1, y1), (x1, y2) / (x1, y1), (x2, y1) for a flat box, or (x1, y1), (x1 + 1, y1)
    // for a single point.
    const CPolygonShape& GetPolygon() const;

private:
    friend CRefPtr<CBoxShape> MakeBox(Vec2i corner1, Vec2i corner2);
    CBoxShape(Vec2i c1, Vec2i c2);

    Vec2i m_c1, m_c2;
    mutable CRefPtr<CPolygonShape> m_polygon;
};

// A rectangle that keeps moving shapes inside: its walls are x = x1, x = x2, y = y1, y = y2.
// A room is only ever an obstacle; as the moving shape it touches nothing.
class CRoomShape : public CShape {
public:
    bool TestAgainst(const CShape& obstacle, Vec2i p, Vec2i m,
                     ContactRecord& record) const override;
    bool HitByMovingBox(const CBoxShape& mover, Vec2i p, Vec2i m,
                        ContactRecord& record) const override;
    bool HitByMovingPolygon(const CPolygonShape& mover, Vec2i p, Vec2i m,
                            ContactRecord& record) const override;

    Vec2i GetCorner1() const { return m_c1; }
    Vec2i GetCorner2() const { return m_c2; }

private:
    friend CRefPtr<CRoomShape> MakeRoom(Vec2i corner1, Vec2i corner2);
    CRoomShape(Vec2i c1, Vec2i c2);

    // The room test against a moving shape's bounding box.
    bool HitByBounds(const BoundingBox& mover, Vec2i p, Vec2i m, ContactRecord& record) const;

    Vec2i m_c1, m_c2;
};

// A box from its top-left and bottom-right corners.
CRefPtr<CBoxShape> MakeBox(Vec2i corner1, Vec2i corner2);
// A room from its top-left and bottom-right corners.
CRefPtr<CRoomShape> MakeRoom(Vec2i corner1, Vec2i corner2);
// A convex polygon from its points in outline order (counter-clockwise on the screen, strictly
// convex, see CPolygonShape).
CRefPtr<CPolygonShape> MakePolygon(const std::vector<Vec2i>& points);
// Multiplies both coordinates of every point by factor, in place.
void ScalePoints(std::vector<Vec2i>& points, int32_t factor);

// Whether the moving shape, at p (its origin minus the obstacle's) and moved by m, touches the
// obstacle during the motion at a time better than the record's; if so the contact is stored
// and the result is true. A zero motion never touches, and boxes that only touch still count as
// overlapping for the quick rejection.
//
// Inline, because most queries end in the bounding-box rejection, which costs less than a call.
inline bool Collide(ContactRecord& record, const CShape& obstacle, const CShape& moving, Vec2i p,
                    Vec2i m) {
    if (m.x == 0 && m.y == 0) return false;  // a shape that does not move never touches
    BoundingBox s = moving.GetBoundingBox();
    if (!s.IsEmpty() && !s.IsUnbounded()) {
        // The swept box: the shape's box stretched by the motion, placed at p.
        if (m.x < 0) {
            s.left += m.x;
        } else {
            s.right += m.x;
        }
        if (m.y < 0) {
            s.top += m.y;
        } else {
            s.bottom += m.y;
        }
        s.left += p.x;
        s.right += p.x;
        s.top += p.y;
        s.bottom += p.y;
    }
    const BoundingBox& o = obstacle.GetBoundingBox();
    if (s.right < o.left || o.right < s.left || s.bottom < o.top || o.bottom < s.top) return false;
    return moving.TestAgainst(obstacle, p, m, record);
}

// The same with both shapes at absolute positions.
inline bool Collide(ContactRecord& record, const CShape& obstacle, Vec2i obstaclePos,
                    const CShape& moving, Vec2i movingPos, Vec2i m) {
    return Collide(record, obstacle, moving, movingPos - obstaclePos, m);
}
