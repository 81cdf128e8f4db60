/*
 * Inspects one stage's tile map, time limit and stage number, and returns the problems it finds as
 * a list. CheckStage first scans the grid into lists of player starts, balls and golds, and the
 * later tests read those lists. Whether a ball starts inside a block is decided by
 * BallOverlapsBlock, which builds both outlines in integer units and looks for a separating axis.
 * Whether a gold can be taken is decided by a flood fill from the balls, compared with the cells
 * ForEachGoldCell lists. Problems come out in the order of the tests, not sorted by cell.
 */
#include "editor/StageChecks.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/Translate.h"
#include "editor/TileTable.h"

namespace {

struct Point {
    int64_t x, y;
};

// The ball's outline as the play field builds it: 64 points on an ellipse 1024 units across
// and 716.8 high (in sixteenths of a pixel), each coordinate truncated.
std::vector<Point> BallOutline() {
    std::vector<Point> points;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 64; ++i) {
        // Angles start half a step off the axis, so no point lies exactly on one. The first is
        // (1022, 35), and 1022 is the furthest the outline reaches sideways from its centre.
        double a = pi / 64 - i * pi / 32;
        points.push_back(
            {static_cast<int64_t>(1024 * std::cos(a)), static_cast<int64_t>(716.8 * std::sin(a))});
    }
    return points;
}

// A block's outline around its centre: the full square or the solid half of it.
std::vector<Point> BlockOutline(int code, int64_t ox, int64_t oy) {
    // Codes repeat in groups of five: code 6 gives 0, the full square, and code 7 gives 1, the
    // half without the corner {h, -h}.
    const int shape = (code - 1) % 5;
    constexpr int64_t h = 384;
    std::vector<Point> p;
    switch (shape) {
        case 0:
            p = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
            break;
        case 1:
            p = {{-h, -h}, {-h, h}, {h, h}};
            break;
        case 2:
            p = {{h, -h}, {-h, h}, {h, h}};
            break;
        case 3:
            p = {{-h, -h}, {-h, h}, {h, -h}};
            break;
        default:
            p = {{-h, -h}, {h, h}, {h, -h}};
            break;
    }
    for (Point& q : p) {
        q.x += ox;
        q.y += oy;
    }
    return p;
}

// Separating axes: two convex outlines overlap unless the projections on some edge normal
// of either are apart or only touch.
bool Separated(const std::vector<Point>& a, const std::vector<Point>& b,
               const std::vector<Point>& edges) {
    // Both outlines must be convex, and neighbouring points must differ: a zero-length edge has a
    // zero normal, every projection becomes 0, and the shapes would count as apart. Winding does
    // not matter, since both orders are compared below.
    for (size_t i = 0; i < edges.size(); ++i) {
        const Point& p = edges[i];
        const Point& q = edges[(i + 1) % edges.size()];
        // The normal is not scaled to unit length. Both outlines are projected on the same one, so
        // the comparison holds and stays exact in integers.
        const int64_t nx = q.y - p.y, ny = p.x - q.x;
        int64_t amin = INT64_MAX, amax = INT64_MIN, bmin = INT64_MAX, bmax = INT64_MIN;
        for (const Point& v : a) {
            int64_t d = v.x * nx + v.y * ny;
            amin = std::min(amin, d);
            amax = std::max(amax, d);
        }
        for (const Point& v : b) {
            int64_t d = v.x * nx + v.y * ny;
            bmin = std::min(bmin, d);
            bmax = std::max(bmax, d);
        }
        if (amax <= bmin || bmax <= amin) return true;
    }
    return false;
}

std::string Cell(int c, int r) {
    return FormatString(Tr("column %d, row %d"), c + 1, r + 1);
}

// The cells a gold stands on: its own, or for a moving one its whole path, as a path is
// laid out from the grid (up to the last cell before a stopping cell, both ways).
template <class Visit>
void ForEachGoldCell(const CTileMap& map, int c, int r, Visit visit) {
    const int code = map.GetCell(c, r);
    if (code == 16) {
        visit(c, r);
        return;
    }
    static constexpr int kDir[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // Any code but 16 must be 25 to 28 here, as it picks the row of kDir.
    const int dc = kDir[code - 25][0], dr = kDir[code - 25][1];
    int fc = c, fr = r;
    // Looks one cell ahead, so the stopping cell itself is left out. With code 26 at column 5 and
    // stopping cells at columns 2 and 9, fc ends at 8 and bc at 3, and columns 3 to 8 are visited.
    while (!StopsPaths(map.GetCell(fc + dc, fr + dr))) {
        fc += dc;
        fr += dr;
    }
    int bc = c, br = r;
    while (!StopsPaths(map.GetCell(bc - dc, br - dr))) {
        bc -= dc;
        br -= dr;
    }
    for (int x = bc, y = br;; x += dc, y += dr) {
        visit(x, y);
        // Tested after the visit, so the last cell is included and a path of one cell is visited
        // once.
        if (x == fc && y == fr) break;
    }
}

}  // namespace

bool BallOverlapsBlock(int blockCode, int dc, int dr) {
    if (!IsBlock(blockCode)) return false;
    static const std::vector<Point> ball = BallOutline();
    std::vector<Point> block = BlockOutline(blockCode, int64_t{768} * dc, int64_t{768} * dr);
    // Both sets of edges are needed: a gap may show only on a normal of the ball or only on one of
    // the block.
    return !Separated(ball, block, ball) && !Separated(ball, block, block);
}

std::vector<StageProblem> CheckStage(const CQuilEditDoc& doc, int indexInSet) {
    const CTileMap& map = doc.m_tileMap;
    const int w = map.GetWidth(), h = map.GetHeight();
    std::vector<StageProblem> problems;
    auto add = [&](ProblemKind kind, int c, int r, bool located, std::string message) {
        problems.push_back({kind, c, r, located, std::move(message)});
    };

    // Scanned row by row; the grouping of unreachable golds further down depends on this order.
    std::vector<std::pair<int, int>> players, balls, golds;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int code = map.GetCell(c, r);
            if (code == 18) players.push_back({c, r});
            if (IsBall(code)) balls.push_back({c, r});
            if (IsGold(code)) golds.push_back({c, r});
        }

    // Points at column 1 of the lowest row balls can use, and is located only if the grid has that
    // cell.
    if (players.empty())
        add(ProblemKind::NoPlayer, 1, std::max(0, std::min(h, kBallRows) - 1), h > 0 && w > 1,
            Tr("No player start: the player starts at the far left"));
    for (size_t i = 1; i < players.size(); ++i)
        add(ProblemKind::SeveralPlayers, players[i].first, players[i].second, true,
            FormatString(Tr("A second player start (%s): only the last one counts"),
                         Cell(players[i].first, players[i].second)));
    if (golds.empty())
        add(ProblemKind::NoGold, 0, 0, false, Tr("No gold: the stage can never be cleared"));
    if (balls.empty()) add(ProblemKind::NoBall, 0, 0, false, Tr("No ball: no gold can be taken"));

    for (auto [c, r] : balls) {
        bool inside = false;
        // One cell around is enough: a block two columns away begins at 1536 - 384 = 1152, beyond
        // the ball's 1022.
        for (int dr = -1; dr <= 1 && !inside; ++dr)
            for (int dc = -1; dc <= 1 && !inside; ++dc)
                inside = BallOverlapsBlock(map.GetCell(c + dc, r + dr), dc, dr);
        if (inside)
            add(ProblemKind::BallInBlock, c, r, true,
                FormatString(Tr("The ball at %s starts inside a block"), Cell(c, r)));
    }

    // Without balls every gold would be unreachable, and that lack is already reported above.
    if (!balls.empty() && !golds.empty()) {
        const int rows = std::min(h, kBallRows);
        std::vector<bool> reach(static_cast<size_t>(w) * static_cast<size_t>(rows), false);
        std::vector<std::pair<int, int>> todo;
        for (auto [c, r] : balls)
            if (r < rows) {
                // Cells are marked when queued, so none is queued twice.
                reach[static_cast<size_t>(r) * w + c] = true;
                todo.push_back({c, r});
            }
        while (!todo.empty()) {
            auto [c, r] = todo.back();
            todo.pop_back();
            const int next[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= rows) continue;
                size_t i = static_cast<size_t>(n[1]) * w + n[0];
                // Half blocks count as open and the ball's size is ignored, so a marked cell is no
                // proof that a ball fits there.
                if (reach[i] || IsFullBlock(map.GetCell(n[0], n[1]))) continue;
                reach[i] = true;
                todo.push_back({n[0], n[1]});
            }
        }
        int row = -1, count = 0, firstColumn = 0;
        // Reports the golds counted so far for one row. The first call finds a count of 0 and adds
        // nothing.
        auto flush = [&]() {
            if (count == 0) return;
            add(ProblemKind::UnreachableRow, firstColumn, row, true,
                count == 1
                    ? FormatString(Tr("Row %d: 1 gold no ball can reach"), row + 1)
                    : FormatString(Tr("Row %d: %d golds no ball can reach"), row + 1, count));
            count = 0;
        };
        for (auto [c, r] : golds) {
            bool reached = false;
            // One reachable cell anywhere on its path is enough for a moving gold.
            ForEachGoldCell(map, c, r, [&](int x, int y) {
                if (y >= 0 && y < rows && x >= 0 && x < w && reach[static_cast<size_t>(y) * w + x])
                    reached = true;
            });
            if (reached) continue;
            // A moving gold counts for the row it is drawn in. Unreached golds at columns 4 and 7
            // of row index 3 give one problem at column 4, reading "Row 4: 2 golds".
            if (r != row) {
                flush();
                row = r;
                firstColumn = c;
            }
            ++count;
        }
        // The last row has no following row to trigger its report.
        flush();
    }

    if (doc.m_nTimeLimit > kLongestTimeLimit)
        add(ProblemKind::LongTimeLimit, 0, 0, false,
            FormatString(Tr("Time limit of %d seconds: the clock counts at most %d"),
                         doc.m_nTimeLimit, kLongestTimeLimit));
    // A negative index skips this test, and so does a negative stage number.
    if (indexInSet >= 0 && doc.m_nStageNumber >= 0 && doc.m_nStageNumber != indexInSet)
        add(ProblemKind::MisplacedStage, 0, 0, false,
            FormatString(Tr("Stage number %d but it is stage %d of the set (counted from 0): "
                            "the game refuses the set"),
                         doc.m_nStageNumber, indexInSet));
    return problems;
}
