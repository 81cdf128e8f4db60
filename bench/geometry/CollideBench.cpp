// Collide on the pairs the play field asks about every step: the ball against a block, a slope,
// the boundary room and another ball, and the quick rejection that most candidates end in.
// Each query cycles through a few nearby motions, as a ball's steps do from tick to tick.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/Shape.h"

namespace {

CRefPtr<CPolygonShape> Ball() {
    std::vector<Vec2i> pts;
    for (int i = 0; i < 64; ++i) {
        const double a = M_PI / 64 - i * M_PI / 32;
        pts.push_back(
            {static_cast<int32_t>(1024 * std::cos(a)), static_cast<int32_t>(716.8 * std::sin(a))});
    }
    return MakePolygon(pts);
}

// A 20-column stage: the balls' room is 16 x 960 units wide and 7520 high.
struct Shapes {
    CRefPtr<CPolygonShape> ball = Ball();
    CRefPtr<CBoxShape> block = MakeBox({-384, -384}, {384, 384});
    CRefPtr<CPolygonShape> slope = MakePolygon({{-384, -384}, {-384, 384}, {384, 384}});
    CRefPtr<CRoomShape> boundary = MakeRoom({0, 0}, {16 * 960, 7520});
    Shapes() { block->GetPolygon(); }  // built on the first query in play, too
};

const Vec2i kMotions[8] = {{3, 20},   {-5, 24}, {12, 18}, {0, 30},
                           {-14, 16}, {7, 22},  {-2, 27}, {9, 19}};

void Run(benchmark::State& state, const CShape& obstacle, const CShape& moving, Vec2i p,
         bool expectHit) {
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        ContactRecord rec;
        rec.Clear();
        hits += Collide(rec, obstacle, moving, p, kMotions[i++ & 7]);
        benchmark::DoNotOptimize(rec);
    }
    if ((hits > 0) != expectHit) state.SkipWithError("the case does not do what it measures");
}

void BM_Rejection(benchmark::State& state) {
    Shapes s;
    // A block three tiles away: the swept bounding boxes do not meet.
    Run(state, *s.block, *s.ball, {3 * 768, -300}, false);
}
BENCHMARK(BM_Rejection);

void BM_BallOntoBlock(benchmark::State& state) {
    Shapes s;
    // The ball's bottom 10 to 30 units above the block's top: both passes run and hit.
    Run(state, *s.block, *s.ball, {100, -384 - 716 - 10}, true);
}
BENCHMARK(BM_BallOntoBlock);

void BM_BallPastBlock(benchmark::State& state) {
    Shapes s;
    // The boxes overlap at the block's corner, which the ellipse stays clear of: the full
    // sweep, no contact.
    Run(state, *s.block, *s.ball, {-384 - 900, -384 - 600}, false);
}
BENCHMARK(BM_BallPastBlock);

void BM_BallOntoSlope(benchmark::State& state) {
    Shapes s;
    // The ball's lowest point toward the slope 15 units above its hypotenuse.
    Run(state, *s.slope, *s.ball, {839, -426}, true);
}
BENCHMARK(BM_BallOntoSlope);

void BM_BallOntoFloorOfRoom(benchmark::State& state) {
    Shapes s;
    Run(state, *s.boundary, *s.ball, {5000, 7520 - 716 - 10}, true);
}
BENCHMARK(BM_BallOntoFloorOfRoom);

void BM_BallOntoBall(benchmark::State& state) {
    Shapes s;
    // 10 to 25 units above the other ball, a little to the side.
    Run(state, *s.ball, *s.ball, {300, -1430}, true);
}
BENCHMARK(BM_BallOntoBall);

}  // namespace

BENCHMARK_MAIN();
