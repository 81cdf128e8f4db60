#include "editor/StageChecks.h"

#include <gtest/gtest.h>

#include "EditorFixtures.h"
#include "base/Translate.h"
#include "editor/Documents.h"

using editor_fixtures::Stage;

namespace {

const char* KindName(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::NoPlayer:
            return "NoPlayer";
        case ProblemKind::SeveralPlayers:
            return "SeveralPlayers";
        case ProblemKind::NoGold:
            return "NoGold";
        case ProblemKind::NoBall:
            return "NoBall";
        case ProblemKind::BallInBlock:
            return "BallInBlock";
        case ProblemKind::UnreachableRow:
            return "UnreachableRow";
        case ProblemKind::LongTimeLimit:
            return "LongTimeLimit";
        case ProblemKind::MisplacedStage:
            return "MisplacedStage";
    }
    return "?";
}

// The problems as "Kind@column,row" (or just "Kind" for the whole stage), in order.
std::string Found(const CQuilEditDoc& map, int index = -1) {
    std::string out;
    for (const StageProblem& p : CheckStage(map, index)) {
        if (!out.empty()) out += ' ';
        out += KindName(p.kind);
        if (p.located) out += "@" + std::to_string(p.column) + "," + std::to_string(p.row);
    }
    return out;
}

TEST(StageChecks, EachCheckFiresOnItsFixture) {
    struct Case {
        const char* name;
        std::string text;
        int index;
        const char* expected;
    };
    const Case cases[] = {
        {"sound", "grid:\n..........\n..B....G..\n..........\n##########\n.@........\n", -1, ""},
        {"no player", "grid:\n..B..G\n......\n######\n......\n", -1, "NoPlayer@1,3"},
        {"two players", "grid:\n..B..G\n......\n######\n@...@.\n", -1, "SeveralPlayers@4,3"},
        {"no gold", "grid:\n..B...\n......\n######\n.@....\n", -1, "NoGold"},
        {"no ball", "grid:\n......\n.G.6..\n######\n.@....\n", -1, "NoBall"},
        {"ball against a block", "grid:\n......\n.B#.G.\n......\n######\n.@....\n", -1,
         "BallInBlock@1,1"},
        {"ball on a block", "grid:\n......\n.B..G.\n.#....\n######\n.@....\n", -1,
         "BallInBlock@1,1"},
        // The solid half of this block faces away from the ball.
        {"half block clear of the ball", "grid:\nF.....\n.B..G.\n......\n######\n.@....\n", -1, ""},
        {"sealed gold", "grid:\n..........\n..B...###.\n......#G#.\n......###.\n.@........\n", -1,
         "UnreachableRow@7,2"},
        // Half blocks do not seal a gold off: only sure cases are told.
        {"gold behind half blocks",
         "grid:\n..........\n..B...#7#.\n......#G#.\n......###.\n.@........\n", -1, ""},
        // Row 10 and below lie under the balls' floor; a gold moving up comes out of there.
        {"gold below the room",
         "grid:\n..........\n.B........\n..........\n..........\n..........\n"
         "..........\n..........\n..........\n##.#######\n.@........\n"
         "..........\n.G8.6.G...\n",
         -1, "UnreachableRow@1,11"},
        {"longest time limit", "time-limit: 21474836\ngrid:\n..B..G\n......\n######\n.@....\n", -1,
         ""},
        {"time beyond the clock", "time-limit: 21474837\ngrid:\n..B..G\n......\n######\n.@....\n",
         -1, "LongTimeLimit"},
        {"misplaced stage", "stage-number: 3\ngrid:\n..B..G\n......\n######\n.@....\n", 1,
         "MisplacedStage"},
        {"stage number on its own", "stage-number: 3\ngrid:\n..B..G\n......\n######\n.@....\n", -1,
         ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Found(*Stage(c.text), c.index), c.expected) << c.name;
}

TEST(StageChecks, TheStandardStagesRaiseOnlyTheLedgeBall) {
    std::string error;
    auto set = CStageSetDocument::Open(editor_fixtures::StandardSetPath(), &error);
    ASSERT_TRUE(set) << error;
    // Stage 15 starts its ball on a ledge of slopes it is meant to slide down: the ball's
    // outline reaches into the ledge below and beside it from the first tick (it can be seen
    // overlapping the blocks), and the stage clears all the same. The check is right to say
    // so; that stage is made that way.
    // In the texts' own language (the messages are made in the language in use).
    SetTranslator(&SourceTextTranslator());
    std::string found;
    for (const auto& p : set->Problems())
        found += "stage " + std::to_string(p.stage) + ": " + p.problem.message + "\n";
    SetTranslator(nullptr);
    EXPECT_EQ(found, "stage 14: The ball at column 5, row 2 starts inside a block\n");
}

TEST(StageChecks, ABallOverlapsTheBlocksItsOutlineReaches) {
    struct Case {
        int code, dc, dr;
        bool overlaps;
    };
    const Case cases[] = {
        {1, 1, 0, true},     // beside it: the ball is wider than a tile
        {1, 0, 1, true},     // under it
        {1, -1, -1, true},   // the corner reaches into the ellipse
        {4, -1, -1, false},  // upper-left half, up and left: its slope stays clear
        {5, 1, -1, false},   // the same on the right
        {3, -1, -1, true},   // lower-right half, up and left: its corner is the full square's
        {2, 1, 0, true},     // lower-left half beside it: its upright side touches the ball
        {16, 1, 0, false},   // a gold is no block
        {1, 2, 0, false},    // two tiles away
    };
    for (const Case& c : cases)
        EXPECT_EQ(BallOverlapsBlock(c.code, c.dc, c.dr), c.overlaps)
            << c.code << " at " << c.dc << "," << c.dr;
}

}  // namespace
