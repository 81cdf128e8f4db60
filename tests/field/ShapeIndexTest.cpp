// The collision queries' broad phase: the candidates it hands out are exactly the actors whose
// box the mover can reach, in list order, so that a tie between two equally good contacts is
// still won by the actor listed first.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FieldTestSupport.h"
#include "field/ShapeIndex.h"

namespace {

using namespace fieldtest;

// What the index must give: every always-candidate and every filed box the reach overlaps,
// ascending.
std::vector<uint32_t> Expected(const std::vector<WorldBox>& boxes, const std::vector<bool>& always,
                               const Reach& reach) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < boxes.size(); ++i)
        if (always[i] || reach.everywhere || boxes[i].Overlaps(reach.box)) out.push_back(i);
    return out;
}

std::vector<uint32_t> Candidates(const CColumnIndex& index, const Reach& reach) {
    std::vector<uint32_t> out;
    index.ForEachCandidate(reach, [&](uint32_t i) { out.push_back(i); });
    return out;
}

TEST(ColumnIndex, HandsOutWhatOverlapsInListOrder) {
    // Boxes of all sizes (tiles, thin, empty, wider than four tiles), anywhere including left
    // of 0, some of them moving; reaches of every size, some touching only an edge.
    std::mt19937 rng(7);
    auto uniform = [&](int64_t a, int64_t b) {
        return std::uniform_int_distribution<int64_t>(a, b)(rng);
    };
    for (int round = 0; round < 40; ++round) {
        const size_t n = static_cast<size_t>(uniform(0, 300));
        std::vector<WorldBox> boxes(n);
        std::vector<bool> always(n);
        CColumnIndex index;
        index.Begin(n);
        for (uint32_t i = 0; i < n; ++i) {
            const int64_t l = uniform(-3000, 30000), t = uniform(-2000, 8000);
            const int64_t kind = uniform(0, 19);
            const int64_t w = kind == 0 ? -5 : kind == 1 ? uniform(4000, 20000) : uniform(0, 1600);
            boxes[i] = {l, t, l + w, t + uniform(0, 1600)};
            always[i] = uniform(0, 9) == 0;
            if (always[i])
                index.PutAlways(i);
            else
                index.Put(i, boxes[i]);
        }
        index.Seal();
        for (int q = 0; q < 50; ++q) {
            Reach reach;
            if (n && q % 5 == 0) {
                // Just touching a box's corner counts.
                const WorldBox& b = boxes[static_cast<size_t>(uniform(0, int64_t(n) - 1))];
                reach.box = {b.right, b.bottom, b.right + 100, b.bottom + 100};
            } else {
                const int64_t l = uniform(-5000, 32000), t = uniform(-3000, 9000);
                reach.box = {l, t, l + uniform(0, 3000), t + uniform(0, 3000)};
            }
            reach.everywhere = q == 49;
            ASSERT_EQ(Candidates(index, reach), Expected(boxes, always, reach))
                << "round " << round << " query " << q;
        }
    }
}

class ShapeIndexTest : public FieldFixture {};

TEST_F(ShapeIndexTest, TheBlockListedFirstWinsATie) {
    // A ball moves diagonally into an inner corner and meets a wall's face and a floor's (or
    // ceiling's) face at the same instant, equally aslant: the contact kept is the block listed
    // first. In both cases the block listed first lies in the later column.
    struct Case {
        Vec2i motion;
        Vec2i wall, flat;  // cells; the list follows the map's rows
        Vec2i firstNormal;
    };
    const Case cases[] = {
        // Down-right: the wall is a row higher, so listed first, and two columns right.
        {{200, 200}, {6, 3}, {4, 4}, {-1, 0}},
        // Up-left: the ceiling is a row higher, so listed first, and two columns right.
        {{-200, -200}, {4, 2}, {6, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "motion " << c.motion.x << "," << c.motion.y);
        std::vector<std::string> rows(6, Row(14));
        rows[0] = RowWith(14, {{1, 17}});
        rows[c.wall.y] = RowWith(14, {{c.wall.x, 1}});
        rows[c.flat.y] = RowWith(14, {{c.flat.x, 1}});
        Start(rows);
        Tick();
        CBall* ball = Ball();
        ASSERT_EQ(field->Blocks().LiveCount(), 2u);

        // 100 units from each face, so both are reached half-way through the move.
        const BoundingBox& b = field->GetShapes().ball->GetBoundingBox();
        const int dx =
            c.motion.x > 0 ? 768 * c.wall.x - b.right - 100 : 768 * (c.wall.x + 1) - b.left + 100;
        const int dy =
            c.motion.y > 0 ? 768 * c.flat.y - b.bottom - 100 : 768 * (c.flat.y + 1) - b.top + 100;
        ball->body.x = dx;
        ball->body.y = dy;

        // Each block alone: the same time and the same tie value, different normals.
        std::vector<ContactRecord> alone;
        for (size_t i = 0; i < 2; ++i) {
            const CBlock* block = field->Blocks().LiveAt(i);
            ContactRecord r;
            ASSERT_TRUE(Collide(r, *block->shape, {block->x, block->y}, *field->GetShapes().ball,
                                ball->body.Position(), c.motion));
            alone.push_back(r);
        }
        ASSERT_EQ(int64_t{alone[0].timeNum} * alone[1].timeDen,
                  int64_t{alone[1].timeNum} * alone[0].timeDen);
        ASSERT_DOUBLE_EQ(alone[0].tie, alone[1].tie);
        ASSERT_NE(alone[0].normal, alone[1].normal);
        EXPECT_EQ(alone[0].normal, c.firstNormal);

        CollisionQuery q;
        q.Begin(ball, c.motion);
        ProbeBallContacts(q, *ball);
        ASSERT_TRUE(q.contact.hit);
        EXPECT_EQ(q.contact.normal, c.firstNormal);
    }
}

TEST_F(ShapeIndexTest, FollowsTheListThroughMerges) {
    // A floor of blocks: the candidates near a reach are the alive ones there, as the list
    // changes by deaths and by blocks joining later.
    Start({Row(20), Row(20), Row(20), Row(20, "1")});
    Tick();
    CIndexedList<CBlock>& blocks = field->Blocks();
    auto near = [&](int64_t left, int64_t right) {
        std::vector<int> columns;
        blocks.ForEachAliveNear(Reach{{left, 2000, right, 2400}, false}, nullptr,
                                [&](CBlock& b) { columns.push_back((b.x - 384) / 768); });
        return columns;
    };
    // Columns 4 to 6 overlap 3500..4700 (column 4 ends at 3840, 6 begins at 4608).
    EXPECT_EQ(near(3500, 4700), (std::vector<int>{4, 5, 6}));

    blocks.LiveAt(5)->alive = false;  // dead, still listed: skipped
    EXPECT_EQ(near(3500, 4700), (std::vector<int>{4, 6}));
    blocks.AddSpawned(new CBlock(field.Get(), Cell(5, 2), 0, 5));  // not live before the merge
    EXPECT_EQ(near(3500, 4700), (std::vector<int>{4, 6}));
    Tick();
    // Merged: column 5's old block is gone, its new one (row 2, listed last) is in.
    EXPECT_EQ(near(3500, 4700), (std::vector<int>{4, 6, 5}));
    EXPECT_EQ(blocks.LiveCount(), 20u);
}

}  // namespace
