// The paced loop on the machine's own clock at each game speed, with a tick and a frame that cost
// what the game's do on a modest machine. Goal: at 70 % the loop keeps 70 ticks a second with
// no pass late by a tick (catch_up_passes 0), and at 100 % the 100 it always kept.
//
//   build/release/bench/app_loop_bench
//
// ticks_per_s is measured over the run against the wall clock; catch_up_passes counts the
// passes that found themselves a whole period or more behind their deadline.

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/FrameLoop.h"
#include "base/Host.h"

namespace {

using Clock = std::chrono::steady_clock;

void BusyFor(std::chrono::microseconds d) {
    const auto until = Clock::now() + d;
    while (Clock::now() < until) {
    }
}

class BusyLoop : public CFrameLoop {
public:
    int64_t ticks = 0;

protected:
    void OnTick() override {
        ++ticks;
        BusyFor(std::chrono::microseconds(300));  // a busy play field's tick
    }
    void OnRender() override { BusyFor(std::chrono::microseconds(2000)); }  // drawing it
    bool HasDisplay() const override { return true; }
};

void BM_LoopAtSpeed(benchmark::State& state) {
    const int speed = static_cast<int>(state.range(0));
    const auto length = std::chrono::seconds(3);
    double tps = 0;
    int64_t catchUps = 0;
    for (auto _ : state) {
        BusyLoop loop;
        loop.SetTickPeriod(10);
        loop.SetSpeedPercent(speed);
        loop.Resync();
        loop.RunPass();  // the clock starts here
        const int64_t first = loop.ticks;
        const auto began = Clock::now();
        while (Clock::now() - began < length) loop.RunPass();
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        tps = static_cast<double>(loop.ticks - first) / seconds;
        catchUps = loop.GetCatchUpPasses();
    }
    state.counters["ticks_per_s"] = tps;
    state.counters["catch_up_passes"] = static_cast<double>(catchUps);
}

BENCHMARK(BM_LoopAtSpeed)
    ->Arg(100)
    ->Arg(90)
    ->Arg(80)
    ->Arg(70)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
