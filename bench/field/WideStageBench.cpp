// Whether the play field's tick grows with the stage's width only as the number of things on
// it does: the first standard stage against the same stage tiled 16 times sideways (512
// columns, 16 balls, 16 times the blocks and golds, one player), both made here from the built
// standard set.
//
// Each iteration plays 3000 ticks of a new narrow field and 3000 of a new wide one (built outside
// the timing; the order changes every iteration), with no button pressed, as `qvsim run --ticks`
// does: the balls fall and bounce on the floor. The counters are the time per tick of each and
// per_ball_ratio, the wide field's time per ball and tick over the narrow one's. For medians:
//   wide_stage_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "base/Exceptions.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "field/PlayField.h"
#include "stage/MapDoc.h"
#include "stage/Package.h"
#include "stage/TileMap.h"

namespace {

constexpr int kCopies = 16;
constexpr int kTicks = 3000;
constexpr int kPlayerCode = 18;

struct Stages {
    CRefPtr<CQuilEditDoc> narrow;
    CRefPtr<CQuilEditDoc> wide;
    std::string error;
};

// The first stage of the built standard set, and the same tiled sideways with the player's
// cell kept in the first copy only. Captions are left out: they only make the title pattern.
Stages MakeStages() {
    Stages s;
    try {
        CMemFile file(CFile::ReadAll(GetModuleDirectory() + "../stages/std.qvl"));
        CPackageReader package;
        package.Open(&file);
        CMemFile plain(ReadUnpackedEntry(package, kStageEntryBase));
        LoadMapDocument(plain, s.narrow);
    } catch (const CException& e) {
        s.error = "the built standard set (stages/std.qvl): " + e.GetErrorMessage();
        return s;
    }
    if (!s.narrow) {
        s.error = "the first stage of stages/std.qvl does not load";
        return s;
    }
    s.narrow->m_strCaption.clear();
    s.wide = MakeRef<CQuilEditDoc>();
    s.wide->m_nTimeLimit = s.narrow->m_nTimeLimit;
    s.wide->m_bResetTargets = s.narrow->m_bResetTargets;
    const CTileMap& from = s.narrow->m_tileMap;
    CTileMap& to = s.wide->m_tileMap;
    const int w = from.GetWidth(), h = from.GetHeight();
    to.Resize(w * kCopies, h);
    for (int copy = 0; copy < kCopies; ++copy)
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const int code = from.GetCell(c, r);
                to.SetCell(copy * w + c, r, copy > 0 && code == kPlayerCode ? 0 : code);
            }
    return s;
}

const Stages& Shared() {
    static const Stages stages = MakeStages();
    return stages;
}

// Seconds for kTicks ticks of a new field on stage, and its balls.
double TimeTicks(CQuilEditDoc* stage, size_t& balls) {
    CRefPtr<CPlayField> field = MakeRef<CPlayField>(nullptr, stage, CarriedState{});
    field->Tick();  // the stage's actors join their lists
    balls = field->Balls().LiveCount();
    const auto began = std::chrono::steady_clock::now();
    for (int t = 1; t < kTicks; ++t) field->Tick();
    const auto ended = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(field->StateDigest());
    return std::chrono::duration<double>(ended - began).count();
}

void BM_WideStagePerBall(benchmark::State& state) {
    const Stages& s = Shared();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    double narrow = 0, wide = 0;
    size_t narrowBalls = 0, wideBalls = 0;
    int64_t round = 0;
    for (auto _ : state) {
        double n, w;
        if (round++ % 2 == 0) {
            n = TimeTicks(s.narrow.Get(), narrowBalls);
            w = TimeTicks(s.wide.Get(), wideBalls);
        } else {
            w = TimeTicks(s.wide.Get(), wideBalls);
            n = TimeTicks(s.narrow.Get(), narrowBalls);
        }
        narrow += n;
        wide += w;
        state.SetIterationTime(n + w);
    }
    if (narrowBalls == 0 || wideBalls == 0) {
        state.SkipWithError("a stage without balls");
        return;
    }
    const double ticks = static_cast<double>(round) * (kTicks - 1);
    state.counters["narrow_us_per_tick"] = narrow / ticks * 1e6;
    state.counters["wide_us_per_tick"] = wide / ticks * 1e6;
    state.counters["balls"] = static_cast<double>(wideBalls);
    state.counters["per_ball_ratio"] =
        (wide / static_cast<double>(wideBalls)) / (narrow / static_cast<double>(narrowBalls));
}

}  // namespace

BENCHMARK(BM_WideStagePerBall)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
