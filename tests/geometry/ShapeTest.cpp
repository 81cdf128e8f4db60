// Building shapes: the polygon records (start, split, reduced outward normals), the box's
// polygon in each of its forms, bounding boxes and point scaling.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/Shape.h"

namespace {

// Copies the vertices in recorded order, starting from the polygon's own start point and not from
// the first point passed in, so a case's expected list may be a rotation of its input.
std::vector<Vec2i> Vertices(const CPolygonShape& poly) {
    std::vector<Vec2i> out;
    for (const PolygonEdge& e : poly.GetEdges()) out.push_back(e.vertex);
    return out;
}
// Entry i belongs to the edge that leaves vertex i, and the last edge closes the outline back to
// vertex 0. An edge (dx, dy) has the normal (-dy, dx) divided by the common divisor: from (0,0) to
// (6,9) that is (-9,6) / 3 = (-3,2).
std::vector<Vec2i> Normals(const CPolygonShape& poly) {
    std::vector<Vec2i> out;
    for (const PolygonEdge& e : poly.GetEdges()) out.push_back(e.normal);
    return out;
}

TEST(MakePolygon, RecordsStartAtTheLeftmostPointAndSplitAtTheRightmost) {
    struct Case {
        const char* name;
        std::vector<Vec2i> points;
        std::vector<Vec2i> vertices;  // as recorded
        // Index into the recorded vertices, not into points. For the square it is 2, the vertex
        // (100,100): two points share the largest x and the larger y wins.
        size_t split;
        std::vector<Vec2i> normals;
    };
    const Case cases[] = {
        {"square listed from its top-left",
         {{0, 0}, {0, 100}, {100, 100}, {100, 0}},
         {{0, 0}, {0, 100}, {100, 100}, {100, 0}},
         2,
         {{-1, 0}, {0, 1}, {1, 0}, {0, -1}}},
        {"square listed from its bottom-right",
         {{100, 100}, {100, 0}, {0, 0}, {0, 100}},
         {{0, 0}, {0, 100}, {100, 100}, {100, 0}},
         2,
         {{-1, 0}, {0, 1}, {1, 0}, {0, -1}}},
        {"lower-left slope",
         {{-384, -384}, {-384, 384}, {384, 384}},
         {{-384, -384}, {-384, 384}, {384, 384}},
         2,
         {{-1, 0}, {0, 1}, {1, -1}}},
        {"upper-right slope, listed from its middle",
         {{384, 384}, {384, -384}, {-384, -384}},
         {{-384, -384}, {384, 384}, {384, -384}},
         1,
         {{-1, 1}, {1, 0}, {0, -1}}},
        {"normals reduced by the common divisor",
         {{0, 0}, {6, 9}, {12, 3}},
         {{0, 0}, {6, 9}, {12, 3}},
         2,
         {{-3, 2}, {1, 1}, {1, -4}}},
        {"a segment has two opposite edges",
         {{0, 100}, {0, -100}},
         {{0, -100}, {0, 100}},
         1,
         {{-1, 0}, {1, 0}}},
        // The empty edge is not rising, so the outline starts after it.
        {"a repeated point keeps a zero normal",
         {{0, 0}, {0, 0}, {0, 10}, {10, 10}},
         {{0, 0}, {0, 10}, {10, 10}, {0, 0}},
         2,
         {{-1, 0}, {0, 1}, {1, -1}, {0, 0}}},
    };
    // The checks are EXPECTs, so one wrong case still reports all three results and does not stop
    // the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto poly = MakePolygon(c.points);
        EXPECT_EQ(Vertices(*poly), c.vertices);
        EXPECT_EQ(poly->GetSplitIndex(), c.split);
        EXPECT_EQ(Normals(*poly), c.normals);
    }
}

TEST(MakePolygon, PlayFieldOutlines) {
    // The ball's ellipse of 64 vertices and the octagon of the hazards, as the play field
    // builds them: convex, listed counter-clockwise on the screen, so every normal points out.
    std::vector<std::vector<Vec2i>> outlines(2);
    // The angle falls as i grows, which with y running down lists the points counter-clockwise on
    // the screen. The half-step offset puts no vertex on an axis: the first is (1022,35) after
    // truncation and the last mirrors it at (1022,-35), so the largest x is shared and the tie
    // rule on y is exercised.
    for (int i = 0; i < 64; ++i) {
        const double a = M_PI / 64 - i * M_PI / 32;
        outlines[0].push_back(
            {static_cast<int32_t>(1024 * std::cos(a)), static_cast<int32_t>(716.8 * std::sin(a))});
    }
    // The same construction in steps of 45 degrees. It starts at (162,67) and ends at (162,-67),
    // so this outline has vertical sides at both extremes too.
    for (int i = 0; i < 8; ++i) {
        const double a = M_PI / 8 - i * M_PI / 4;
        outlines[1].push_back(
            {static_cast<int32_t>(176 * std::cos(a)), static_cast<int32_t>(176 * std::sin(a))});
    }
    for (const auto& pts : outlines) {
        auto poly = MakePolygon(pts);
        const auto& edges = poly->GetEdges();
        // An ASSERT, because the checks below index the edges. It also shows that no vertex was
        // merged or dropped.
        ASSERT_EQ(edges.size(), pts.size());
        const BoundingBox b = poly->GetBoundingBox();
        // Start: smallest x, smallest y among equals; split: largest x, largest y among equals.
        for (const PolygonEdge& e : edges) {
            const Vec2i s = edges[0].vertex, t = edges[poly->GetSplitIndex()].vertex;
            EXPECT_TRUE(s.x < e.vertex.x || (s.x == e.vertex.x && s.y <= e.vertex.y));
            EXPECT_TRUE(t.x > e.vertex.x || (t.x == e.vertex.x && t.y >= e.vertex.y));
        }
        EXPECT_EQ(edges[0].vertex.x, b.left);
        EXPECT_EQ(edges[poly->GetSplitIndex()].vertex.x, b.right);
        // Every other vertex lies on the inner side of each edge.
        for (size_t i = 0; i < edges.size(); ++i) {
            // The loop includes the edge's own two ends, whose product is 0, hence LE and not LT.
            // With normal (-1,0) at (0,0), a vertex at (100,0) gives -100.
            for (const PolygonEdge& other : edges)
                EXPECT_LE(Dot(edges[i].normal, other.vertex - edges[i].vertex), 0);
        }
    }
}

TEST(MakePolygon, BoundingBoxHoldsEveryPoint) {
    EXPECT_EQ(MakePolygon({{3, -7}, {-5, 2}, {9, 4}})->GetBoundingBox(),
              (BoundingBox{-5, -7, 9, 4}));
    // Held by value, since the temporary shape does not outlive this statement. The empty box is
    // inverted, with left greater than right and top greater than bottom.
    const BoundingBox none = MakePolygon({})->GetBoundingBox();
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none, (BoundingBox{2140000000, 2140000000, -2140000000, -2140000000}));
    EXPECT_TRUE(BoundingBox::Unbounded().IsUnbounded());
    EXPECT_EQ(MakePolygon({{4, 4}})->GetEdges().size(), 1u);
}

TEST(BoxAndRoom, CornersAndBounds) {
    // All four coordinates but the mirrored y pair differ in size, so swapped or mirrored x bounds
    // would show.
    auto box = MakeBox({-112, -64}, {80, 64});
    EXPECT_EQ(box->GetBoundingBox(), (BoundingBox{-112, -64, 80, 64}));
    EXPECT_EQ(box->GetCorner1(), (Vec2i{-112, -64}));
    EXPECT_EQ(box->GetCorner2(), (Vec2i{80, 64}));
    auto room = MakeRoom({0, 416}, {15360, 7680});
    EXPECT_EQ(room->GetBoundingBox(), (BoundingBox{0, 416, 15360, 7680}));
}

TEST(BoxPolygon, OutlineOfEachKindOfBox) {
    struct Case {
        const char* name;
        Vec2i c1, c2;
        std::vector<Vec2i> vertices;  // as recorded, from the start point
    };
    // A flat box collapses to a two-point segment instead of repeating corners. A single point is
    // widened by one unit in x, (7,7) to (8,7), so its edges still have a direction and a nonzero
    // normal.
    const Case cases[] = {
        {"a proper box",
         {-384, -384},
         {384, 384},
         {{-384, -384}, {-384, 384}, {384, 384}, {384, -384}}},
        {"zero width", {5, -10}, {5, 10}, {{5, -10}, {5, 10}}},
        {"zero height", {-10, 5}, {10, 5}, {{-10, 5}, {10, 5}}},
        {"a single point", {7, 7}, {7, 7}, {{7, 7}, {8, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = MakeBox(c.c1, c.c2);
        // Bound as a reference because the address is compared below; a copy would never match.
        const CPolygonShape& poly = box->GetPolygon();
        EXPECT_EQ(Vertices(poly), c.vertices);
        // Built once and kept.
        EXPECT_EQ(&box->GetPolygon(), &poly);
    }
}

TEST(ScalePoints, MultipliesEveryCoordinate) {
    std::vector<Vec2i> player{{-32, 32}, {32, 32}, {8, -24}, {-8, -24}};
    // Scales the caller's vector in place: (-32,32) becomes (-512,512). An empty list stays empty.
    ScalePoints(player, 16);
    EXPECT_EQ(player, (std::vector<Vec2i>{{-512, 512}, {512, 512}, {128, -384}, {-128, -384}}));
    std::vector<Vec2i> none;
    ScalePoints(none, 16);
    EXPECT_TRUE(none.empty());
}

}  // namespace
