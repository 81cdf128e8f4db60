// Contact cases with known answers: exact time fractions, normals and tie values of the box,
// room and polygon tests, the corner cases whose tie values lose, the gaps of zero that must
// not hit, and the better-contact rule that picks among them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/PolygonSweep.h"
#include "geometry/Shape.h"

namespace {

struct Expect {
    bool hit;
    int32_t num = 0;
    int32_t den = 1;
    Vec2i normal{};
    double tie = 0;
};

std::string Text(Vec2i v) {
    return "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
}

// Times are compared as fractions; where the exact numerator and denominator matter the cases
// below say so separately.
void ExpectContact(const std::string& name, bool hit, const ContactRecord& rec, const Expect& e) {
    SCOPED_TRACE(name);
    ASSERT_EQ(hit, e.hit);
    ASSERT_EQ(rec.hit, e.hit);
    if (!e.hit) return;
    EXPECT_GT(rec.timeDen, 0);
    EXPECT_EQ(static_cast<int64_t>(rec.timeNum) * e.den, static_cast<int64_t>(e.num) * rec.timeDen)
        << rec.timeNum << "/" << rec.timeDen;
    EXPECT_EQ(rec.normal, e.normal) << Text(rec.normal);
    EXPECT_NEAR(rec.tie, e.tie, 1e-9);
}

// --- The better-contact rule -------------------------------------------------------------

TEST(OfferContact, EarlierWinsAndTiesGoToTheMoreGrazingBeyondTheMargin) {
    struct Case {
        const char* name;
        int32_t num, den;
        double tie;
        bool stored;
    };
    // The record holds 1/2 with tie value 0.3 before each candidate.
    const Case cases[] = {
        {"earlier", 1, 3, 0.0, true},
        {"later", 2, 3, 0.9, false},
        {"same time, tie larger by 0.0000005", 2, 4, 0.3000005, false},
        {"same time, tie larger by 0.00001", 2, 4, 0.30001, true},
        {"same time, exact tie keeps the first", 1, 2, 0.3, false},
        {"same time, smaller tie", 1, 2, -0.3, false},
        {"negative denominator, earlier", -1, -4, 0.0, true},
        {"negative denominator, later", -3, -4, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactRecord rec;
        ASSERT_TRUE(OfferContact(rec, 1, 2, 0.3, {0, -1}));
        EXPECT_EQ(OfferContact(rec, c.num, c.den, c.tie, {1, 0}), c.stored);
        EXPECT_EQ(rec.normal, (c.stored ? Vec2i{1, 0} : Vec2i{0, -1}));
        EXPECT_GT(rec.timeDen, 0);
        if (c.stored) {
            EXPECT_EQ(rec.timeNum, c.num < 0 ? -c.num : c.num);
            EXPECT_EQ(rec.tie, c.tie);
        }
    }
}

TEST(OfferContact, EmptyRecordTakesAnyCandidate) {
    ContactRecord rec;
    rec.timeNum = 0;  // a cleared record's stale time must not matter
    EXPECT_TRUE(OfferContact(rec, 5, -7, -0.5, {0, 1}));
    EXPECT_TRUE(rec.hit);
    EXPECT_EQ(rec.timeNum, -5);
    EXPECT_EQ(rec.timeDen, 7);
    rec.Clear();
    EXPECT_FALSE(rec.hit);
    EXPECT_EQ(rec.normal, Vec2i{});
    EXPECT_TRUE(OfferContact(rec, 1, 1, 0, {1, 0}));
}

// --- Box against box ---------------------------------------------------------------------

struct MotionCase {
    const char* name;
    Vec2i p;  // the moving 10 x 10 box's top-left corner relative to the obstacle's
    Vec2i m;
    Expect e;
};

TEST(BoxAgainstBox, SidesTimesNormalsAndTies) {
    auto obstacle = MakeBox({0, 0}, {100, 100});
    auto mover = MakeBox({0, 0}, {10, 10});
    const MotionCase cases[] = {
        {"10 above, moving down 20", {20, -20}, {0, 20}, {true, 10, 20, {0, -1}, 0.0}},
        {"from below", {20, 110}, {0, -20}, {true, 10, 20, {0, 1}, 0.0}},
        {"from the left", {-20, 20}, {20, 0}, {true, 10, 20, {-1, 0}, 0.0}},
        {"from the right, slanting", {110, 20}, {-30, 5}, {true, 10, 30, {1, 0}, 25.0 / 925}},
        {"grazing the left side", {-20, 20}, {40, 10}, {true, 10, 40, {-1, 0}, 100.0 / 1700}},
        {"reaching the side at the very end", {-30, 20}, {20, 0}, {true, 20, 20, {-1, 0}, 0.0}},
        {"stopping short", {-30, 20}, {15, 0}, {false}},
        {"passing beside", {-20, 120}, {40, 0}, {false}},
        {"moving away", {-20, 20}, {-20, 0}, {false}},
        // Corner: top and left (or right) reached together, both ties negated, top kept.
        {"into the top-left corner", {-20, -20}, {20, 20}, {true, 10, 20, {0, -1}, -0.5}},
        {"into the top-right corner", {110, -20}, {-20, 20}, {true, 10, 20, {0, -1}, -0.5}},
        {"into the bottom-left corner", {-20, 110}, {20, -20}, {true, 10, 20, {0, 1}, -0.5}},
        // Touching at the start (gap 0) is not a contact with that side.
        {"resting on top, moving along", {20, -10}, {20, 0}, {false}},
        {"resting on top, pressing down", {20, -10}, {0, 20}, {false}},
        {"against the left side, pressing in", {-10, 20}, {20, 5}, {false}},
        {"overlapping, moving through", {20, 20}, {30, 30}, {false}},
        {"zero motion while overlapping", {20, 20}, {0, 0}, {false}},
    };
    for (const MotionCase& c : cases) {
        ContactRecord rec;
        const bool hit = Collide(rec, *obstacle, *mover, c.p, c.m);
        ExpectContact(c.name, hit, rec, c.e);
    }
}

TEST(BoxAgainstBox, UnreducedSideTimeIsStored) {
    auto obstacle = MakeBox({0, 0}, {100, 100});
    auto mover = MakeBox({0, 0}, {10, 10});
    ContactRecord rec;
    ASSERT_TRUE(Collide(rec, *obstacle, *mover, {20, -20}, {0, 20}));
    EXPECT_EQ(rec.timeNum, 10);
    EXPECT_EQ(rec.timeDen, 20);
    // From below the time is gB / m.y with both negative, stored with a positive denominator.
    rec.Clear();
    ASSERT_TRUE(Collide(rec, *obstacle, *mover, {20, 110}, {0, -20}));
    EXPECT_EQ(rec.timeNum, 10);
    EXPECT_EQ(rec.timeDen, 20);
}

TEST(BoxAgainstBox, CornerTiesAreBothNegated) {
    auto obstacle = MakeBox({0, 0}, {100, 100});
    auto mover = MakeBox({0, 0}, {10, 10});
    // A contact already held at the same instant with tie value 0 beats both corner sides,
    // which it would not if either kept its +0.5.
    ContactRecord rec;
    OfferContact(rec, 1, 2, 0.0, {7, 7});
    EXPECT_FALSE(Collide(rec, *obstacle, *mover, {-20, -20}, {20, 20}));
    EXPECT_EQ(rec.normal, (Vec2i{7, 7}));
    // One that only just loses to -0.5 is replaced by the top side, tried first; the left
    // side's equal -0.5 then leaves the top in place.
    rec.Clear();
    OfferContact(rec, 1, 2, -0.500002, {7, 7});
    EXPECT_TRUE(Collide(rec, *obstacle, *mover, {-20, -20}, {20, 20}));
    EXPECT_EQ(rec.normal, (Vec2i{0, -1}));
}

TEST(BoxAgainstBox, BestContactOverASeriesOfObstacles) {
    auto mover = MakeBox({0, 0}, {10, 10});
    auto block = MakeBox({0, 0}, {100, 100});
    ContactRecord rec;
    rec.Clear();
    // The mover at (-30, 20) moving (60, 60): the nearer block's top is reached first.
    EXPECT_TRUE(Collide(rec, *block, {0, 0}, *mover, {-30, 20}, {60, 60}));  // left side, 20/60
    EXPECT_EQ(rec.normal, (Vec2i{-1, 0}));
    EXPECT_TRUE(Collide(rec, *block, {-40, 40}, *mover, {-30, 20}, {60, 60}));  // top, 10/60
    EXPECT_EQ(rec.normal, (Vec2i{0, -1}));
    EXPECT_FALSE(Collide(rec, *block, {-30, 50}, *mover, {-30, 20}, {60, 60}));  // top, 20/60
    EXPECT_EQ(rec.timeNum * 6, rec.timeDen);
}

// --- Room --------------------------------------------------------------------------------

TEST(Room, KeepsShapesInside) {
    auto room = MakeRoom({0, 0}, {100, 100});
    auto box = MakeBox({0, 0}, {10, 10});
    auto triangle = MakePolygon({{0, 0}, {0, 10}, {10, 10}});
    const MotionCase cases[] = {
        {"down past the floor", {20, 80}, {0, 20}, {true, 10, 20, {0, -1}, 0.0}},
        {"up past the ceiling", {20, 10}, {0, -20}, {true, 10, 20, {0, 1}, 0.0}},
        {"right past the wall", {80, 20}, {30, 0}, {true, 10, 30, {-1, 0}, 0.0}},
        {"left past the wall, slanting", {10, 20}, {-20, 5}, {true, 10, 20, {1, 0}, 25.0 / 425}},
        {"into the inside corner: the floor, tried first, keeps it",
         {80, 80},
         {20, 20},
         {true, 10, 20, {0, -1}, 0.5}},
        {"into the corner, flatter: the floor is the grazing one",
         {80, 85},
         {20, 10},
         {true, 5, 10, {0, -1}, 0.8}},
        {"into the corner, steeper: the wall is the grazing one",
         {85, 80},
         {10, 20},
         {true, 5, 10, {-1, 0}, 0.8}},
        {"resting on the floor, moving along", {20, 90}, {20, 0}, {false}},
        {"resting on the floor, pressing down", {20, 90}, {0, 20}, {false}},
        {"staying inside", {20, 20}, {30, -5}, {false}},
    };
    for (const MotionCase& c : cases) {
        ContactRecord rec;
        ExpectContact(c.name, Collide(rec, *room, *box, c.p, c.m), rec, c.e);
        // A polygon meets the room through its bounding box, which here is the same square.
        ContactRecord polyRec;
        ExpectContact(std::string(c.name) + " (polygon)",
                      Collide(polyRec, *room, *triangle, c.p, c.m), polyRec, c.e);
    }
}

TEST(Room, IsNeverTheMovingShape) {
    auto room = MakeRoom({0, 0}, {100, 100});
    auto box = MakeBox({0, 0}, {10, 10});
    ContactRecord rec;
    EXPECT_FALSE(Collide(rec, *box, *room, {-200, 0}, {500, 0}));
    EXPECT_FALSE(rec.hit);
}

// --- Polygons ----------------------------------------------------------------------------

std::vector<Vec2i> Tile() {
    return {{-384, -384}, {-384, 384}, {384, 384}, {384, -384}};
}

TEST(PolygonSweep, SquaresMeetEdgeToEdgeInTheObstaclePass) {
    auto tile = MakePolygon(Tile());
    auto box = MakeBox({-384, -384}, {384, 384});
    // 100 units of gap between the box's right side and the tile's left side.
    const Vec2i p{-868, 0};
    ContactRecord rec;
    ASSERT_TRUE(Collide(rec, *tile, *box, p, {200, 0}));
    EXPECT_EQ(rec.timeNum, 76800);
    EXPECT_EQ(rec.timeDen, 153600);
    EXPECT_EQ(rec.normal, (Vec2i{-1, 0}));
    EXPECT_EQ(rec.tie, 0.0);

    ContactRecord first;
    EXPECT_TRUE(
        SweepPolygonPair(*tile, box->GetPolygon(), p, {200, 0}, first, SweepMode::Obstacle));
    EXPECT_EQ(first.timeNum, 76800);
    EXPECT_FALSE(
        SweepPolygonPair(box->GetPolygon(), *tile, -p, {-200, 0}, first, SweepMode::Moving));

    // Slanting with the vertical extents still overlapping: same time and side, tie 50^2/|m|^2.
    rec.Clear();
    ASSERT_TRUE(Collide(rec, *tile, *box, p, {200, 50}));
    EXPECT_EQ(static_cast<int64_t>(rec.timeNum) * 2, rec.timeDen);
    EXPECT_EQ(rec.normal, (Vec2i{-1, 0}));
    EXPECT_NEAR(rec.tie, 2500.0 / 42500.0, 1e-12);
}

struct PolygonCase {
    const char* name;
    std::vector<Vec2i> obstacle;
    std::vector<Vec2i> moving;
    Vec2i p, m;
    Expect e;
};

TEST(PolygonSweep, ContactCases) {
    const std::vector<Vec2i> square{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    const std::vector<Vec2i> diamond{{-10, 0}, {0, 10}, {10, 0}, {0, -10}};
    const std::vector<Vec2i> small{{-10, -10}, {-10, 10}, {10, 10}, {10, -10}};
    const std::vector<Vec2i> slope{{-384, -384}, {-384, 384}, {384, 384}};  // lower-left half
    const PolygonCase cases[] = {
        // The diamond's right vertex meets the square's left side; tie 10^2 / |m|^2.
        {"vertex onto an edge", square, diamond, {-20, -4}, {20, 10}, {true, 1, 2, {-1, 0}, 0.2}},
        {"already touching the edge's line", square, small, {-10, 50}, {20, 0}, {false}},
        {"moving away while overlapping", square, small, {95, 50}, {20, 0}, {false}},
        {"passing beside", square, small, {-20, -30}, {200, 0}, {false}},
        // The slope's hypotenuse, normal (1, -1): the square's bottom-left corner reaches it.
        {"onto the slope", slope, small, {0, -150}, {0, 200}, {true, 130, 200, {1, -1}, 0.5}},
        // The slope's vertex meets a moving edge: the normal is the moving edge's, negated.
        {"slope corner into a moving edge",
         slope,
         small,
         {-384, -500},
         {0, 200},
         {true, 106, 200, {0, -1}, 0.0}},
        // Segments have two opposite edges and sweep like any other outline.
        {"box onto a segment",
         {{0, -100}, {0, 100}},
         small,
         {-50, 0},
         {100, 0},
         {true, 40, 100, {-1, 0}, 0.0}},
        {"segment onto a box",
         square,
         {{0, -5}, {0, 5}},
         {-20, 50},
         {40, 0},
         {true, 20, 40, {-1, 0}, 0.0}},
        {"segment end into a moving segment",
         {{0, -100}, {0, 100}},
         {{-10, 0}, {10, 0}},
         {0, -150},
         {0, 60},
         {true, 50, 60, {0, -1}, 0.0}},
    };
    for (const PolygonCase& c : cases) {
        auto obstacle = MakePolygon(c.obstacle);
        auto moving = MakePolygon(c.moving);
        ContactRecord rec;
        ExpectContact(c.name, Collide(rec, *obstacle, *moving, c.p, c.m), rec, c.e);
    }
}

TEST(PolygonSweep, BoxesTakenAsPolygonsAgainstPolygons) {
    auto slope = MakePolygon({{-384, -384}, {-384, 384}, {384, 384}});
    auto box = MakeBox({-10, -10}, {10, 10});
    // A moving box against a polygon and a moving polygon against a box give the same time;
    // the normal is the obstacle's either way.
    ContactRecord rec;
    ASSERT_TRUE(Collide(rec, *slope, *box, {0, -150}, {0, 200}));
    EXPECT_EQ(rec.normal, (Vec2i{1, -1}));
    EXPECT_EQ(static_cast<int64_t>(rec.timeNum) * 200, static_cast<int64_t>(130) * rec.timeDen);
    rec.Clear();
    ASSERT_TRUE(Collide(rec, *box, *slope, {0, 150}, {0, -200}));
    EXPECT_EQ(rec.normal, (Vec2i{-1, 1}));
    EXPECT_EQ(static_cast<int64_t>(rec.timeNum) * 200, static_cast<int64_t>(130) * rec.timeDen);
}

TEST(PolygonSweep, PathThroughTheEndOfAnEdgeLosesTies) {
    auto square = MakePolygon({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    auto diamond = MakePolygon({{-10, 0}, {0, 10}, {10, 0}, {0, -10}});
    // The diamond's right vertex reaches the square's left side one unit below its top end,
    // then exactly at the end: the same contact, its tie value 10^2 / |m|^2 negated.
    ContactRecord inside, atEnd;
    EXPECT_TRUE(
        SweepPolygonPair(*square, *diamond, {-20, -4}, {20, 10}, inside, SweepMode::Obstacle));
    EXPECT_TRUE(
        SweepPolygonPair(*square, *diamond, {-20, -5}, {20, 10}, atEnd, SweepMode::Obstacle));
    for (const ContactRecord* rec : {&inside, &atEnd}) {
        EXPECT_EQ(static_cast<int64_t>(rec->timeNum) * 2, rec->timeDen);
        EXPECT_EQ(rec->normal, (Vec2i{-1, 0}));
    }
    EXPECT_NEAR(inside.tie, 0.2, 1e-12);
    EXPECT_NEAR(atEnd.tie, -0.2, 1e-12);

    // Vertex meets vertex: the moving pass sees the square's corner reach the diamond's lower
    // right edge at that edge's end too; every candidate of this touch is negated.
    ContactRecord full;
    ASSERT_TRUE(Collide(full, *square, *diamond, {-20, -5}, {20, 10}));
    EXPECT_EQ(static_cast<int64_t>(full.timeNum) * 2, full.timeDen);
    EXPECT_LT(full.tie, 0);
}

// --- The query's own rules ---------------------------------------------------------------

TEST(Collide, ZeroMotionNeverTouchesAndLeavesTheRecordAlone) {
    auto box = MakeBox({0, 0}, {100, 100});
    auto poly = MakePolygon(Tile());
    auto room = MakeRoom({0, 0}, {100, 100});
    ContactRecord rec;
    OfferContact(rec, 1, 3, 0.25, {0, 1});
    const ContactRecord before = rec;
    const std::vector<const CShape*> obstacles{box.Get(), poly.Get(), room.Get()};
    for (const CShape* obstacle : obstacles) {
        EXPECT_FALSE(Collide(rec, *obstacle, *box, {10, 10}, {0, 0}));
        EXPECT_FALSE(Collide(rec, *obstacle, *poly, {10, 10}, {0, 0}));
    }
    EXPECT_EQ(rec.timeNum, before.timeNum);
    EXPECT_EQ(rec.normal, before.normal);
}

TEST(Collide, SweptBoxesThatOnlyTouchStillReachTheTest) {
    auto block = MakeBox({0, 0}, {100, 100});
    auto mover = MakeBox({0, 0}, {10, 10});
    ContactRecord rec;
    // The swept box ends exactly on the block's left edge: a contact at time 1.
    EXPECT_TRUE(Collide(rec, *block, *mover, {-20, 50}, {10, 0}));
    EXPECT_EQ(rec.timeNum, rec.timeDen);
    // One unit short is rejected by the boxes.
    rec.Clear();
    EXPECT_FALSE(Collide(rec, *block, *mover, {-21, 50}, {10, 0}));
}

TEST(Collide, PolygonWithoutPointsTouchesNothing) {
    auto none = MakePolygon({});
    auto box = MakeBox({0, 0}, {100, 100});
    auto room = MakeRoom({0, 0}, {100, 100});
    EXPECT_EQ(none->GetBoundingBox(), BoundingBox::Empty());
    ContactRecord rec;
    EXPECT_FALSE(Collide(rec, *box, *none, {0, 0}, {50, 50}));
    EXPECT_FALSE(Collide(rec, *none, *box, {-200, 0}, {400, 0}));
    EXPECT_FALSE(Collide(rec, *room, *none, {10, 10}, {500, 0}));
    // Passed straight to the sweep, an empty outline is no contact rather than a bad read.
    EXPECT_FALSE(CollidePolygonPair(box->GetPolygon(), *none, {0, 0}, {10, 0}, rec));
    EXPECT_FALSE(CollidePolygonPair(*none, box->GetPolygon(), {0, 0}, {10, 0}, rec));
    EXPECT_FALSE(rec.hit);
}

}  // namespace
