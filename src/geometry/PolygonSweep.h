#pragma once
// The convex polygon sweep behind the box-polygon and polygon-polygon queries.
//
// A first contact between two convex outlines is a vertex of one reaching an edge of the other.
// Each edge is visited once and paired with the one vertex of the other polygon that can reach
// it first (the one whose edges turn past the edge's direction), found by stepping round both
// outlines together, so a pass costs about the sum of the two vertex counts.

#include <cstdint>
#include <vector>

#include "geometry/Shape.h"

enum class SweepMode {
    // A is the obstacle: its edges against B's vertices, and parallel edge pairs edge to edge.
    Obstacle,
    // A is the moving polygon: its edges against the obstacle's vertices; contact normals are
    // the negated edge normals, and parallel edges are left to the obstacle pass.
    Moving,
};

// One pass: A's edges, B's vertices (and in obstacle mode B's edges). p is B's origin relative
// to A's and m B's motion relative to A. Returns whether a contact was stored in the record.
bool SweepPolygonPair(const CPolygonShape& a, const CPolygonShape& b, Vec2i p, Vec2i m,
                      ContactRecord& record, SweepMode mode);

// The stepping of one pass: for the k-th edge of A visited (from the split record on), the
// record P of B paired with it, as 2 * P's index, plus 1 when P's edge is parallel to A's edge.
// Starting at B's start point, P steps forward while cross(P's normal, edge's normal) > 0; it is
// paired with the edge there; and when that cross product is 0 (parallel edges) it then steps
// once more. Only the outlines' normals enter, so CPolygonShape keeps the result per pair.
std::vector<uint32_t> StepRound(const CPolygonShape& a, const CPolygonShape& b);

// Both passes, obstacle edges first and then the moving polygon's edges; both always run.
// p is the moving polygon's origin relative to the obstacle's, m its motion.
bool CollidePolygonPair(const CPolygonShape& obstacle, const CPolygonShape& moving, Vec2i p,
                        Vec2i m, ContactRecord& record);
