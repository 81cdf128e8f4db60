// How much faster than real time qvsim plays the standard stages: one whole run per iteration,
// as `qvsim run std.qvl --replay R` does it (game set-up, stage set opened, the stage started as
// the title starts it, every tick with the state digest every 100 ticks), on a replay that
// clears the stage: the committed replay of the standard set (std-NN.qvr), or, without one, a
// replay the autoplayer finds before the timing starts.
//
// times_real_time is ticks of 10 ms played per second of wall time, over 100.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "Simulator.h"
#include "Solver.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "input/ReplayFile.h"

namespace {

std::string BuildDir() {
    return GetModuleDirectory() + "../";
}

const CReplay* ReplayFor(int stage) {
    static std::map<int, CReplay> found;
    static std::map<int, bool> tried;
    if (!tried[stage]) {
        tried[stage] = true;
        try {
            found[stage] =
                ReadReplayFile(FormatString("%s/std-%02d.qvr", QV_STD_REPLAY_DIR, stage + 1));
            return &found[stage];
        } catch (const CException&) {
        }
        SolveOptions o;
        o.stageFile = BuildDir() + "stages/std.qvl";
        o.stageIndex = stage;
        o.dataRoot = BuildDir();
        try {
            SolveResult r = SolveStage(o);
            if (r.cleared) found[stage] = r.replay;
        } catch (const CSimError&) {
        }
    }
    auto it = found.find(stage);
    return it == found.end() ? nullptr : &it->second;
}

void BM_RunStage(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    const CReplay* replay = ReplayFor(stage);
    if (!replay) {
        state.SkipWithError("no replay (is the stage set built, and does the stage exist?)");
        return;
    }
    SimOptions o;
    o.stageFile = BuildDir() + "stages/std.qvl";
    o.replay = *replay;
    o.dataRoot = BuildDir();
    o.echoMessages = false;
    int64_t ticks = 0;
    bool cleared = true;
    for (auto _ : state) {
        const SimResult r = RunSimulation(o);
        ticks += r.ticks;
        cleared = cleared && r.AllCleared();
        benchmark::DoNotOptimize(r.finalDigest);
    }
    if (!cleared) state.SkipWithError("the replay did not clear the stage");
    state.counters["ticks_per_run"] = static_cast<double>(replay->GetPollCount() + 1);
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(ticks) / 100.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_RunStage)->DenseRange(0, 23)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
