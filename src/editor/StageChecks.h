#pragma once
// What is wrong with a stage, found while it is drawn: each problem with the cell the editor
// jumps to. The checks read the grid the way the play field builds a stage from it.

#include <cstdint>
#include <string>
#include <vector>

#include "stage/MapDoc.h"

enum class ProblemKind {
    NoPlayer,        // no start mark: the player starts at the far left
    SeveralPlayers,  // more than one start mark: the last one in reading order wins
    NoGold,          // nothing to take: the stage can never be cleared
    NoBall,          // nothing to take the golds with
    BallInBlock,     // a ball's outline overlaps a block where it starts
    UnreachableRow,  // a row holds golds that no ball can reach (see below)
    LongTimeLimit,   // more seconds than the stage clock can count
    MisplacedStage,  // the stage number names another place in its set: the game refuses it
};

struct StageProblem {
    ProblemKind kind;
    // The cell to jump to; located is false for problems of the whole stage.
    int column = 0;
    int row = 0;
    bool located = false;
    std::string message;
};

// The longest time limit the clock can count: it runs in ticks of 10 ms in a 32-bit counter
// started at 100 x seconds - 1, so one second more and it would start short of the limit
// (and show a smaller number over the ball than the stage asks for).
inline constexpr int32_t kLongestTimeLimit = 21474836;

// Rows of the room the balls move in: its floor is 470 pixels down, so no ball ever reaches
// a gold in row 10 or below (tiles are 48 pixels high).
inline constexpr int kBallRows = 10;

// Every problem of map, in a fixed order of kinds and, within a kind, in reading order.
// indexInSet is the stage's place in its set (from 0), or -1 for a stage on its own.
//
// Unreachable rows: the balls' reach is every cell that a ball's cell is joined to through
// cells that are not full-square blocks (half blocks let a ball by on their open side), by
// their sides, inside the balls' room. A gold is out of reach when no cell it ever stands on
// (its own, or every cell of its path for a moving one) lies in that reach; each row holding
// such golds is one problem, at its first one. The reach ignores the ball's size, so a gap
// too narrow for a ball still counts as open: only golds that are surely sealed off are
// reported. Without any ball the stage gets NoBall instead.
std::vector<StageProblem> CheckStage(const CQuilEditDoc& map, int indexInSet = -1);

// Whether a ball starting at (column, row) overlaps the block at (column + dc, row + dr),
// exactly as their outlines lie on the play field (touching is not overlapping).
bool BallOverlapsBlock(int blockCode, int dc, int dr);
