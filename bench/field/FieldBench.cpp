// Ticks of the play field on a busy stage (6 balls, 150 blocks with slopes, 20 golds on paths,
// 4 launchers firing, 4 fans), headless: the tick alone, and a tick with a frame drawn into the
// display, as the game does at a render interval of 1. The display holds the built pattern
// archive, so the drawing costs what it costs in the game.
//
// Each benchmark iteration plays the first 200 ticks of a new field (built outside the timing):
// the balls rise, fall and bounce on the blocks, the golds travel, the fans blow and every
// launcher fires twice, at ticks 100 and 199.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "field/PlayField.h"
#include "headless/HeadlessFrame.h"
#include "headless/HeadlessServices.h"
#include "input/GameInput.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"
#include "stage/MapDoc.h"

namespace {

constexpr int kColumns = 60;
constexpr int kTicksPerField = 200;

CRefPtr<CQuilEditDoc> BusyStage() {
    CRefPtr<CQuilEditDoc> doc = MakeRef<CQuilEditDoc>();
    CTileMap& map = doc->m_tileMap;
    map.Resize(kColumns, 10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < kColumns; ++c) map.SetCell(c, r, 0);
    int blocks = 0, golds = 0;
    auto block = [&](int c, int r, int code) {
        map.SetCell(c, r, code);
        ++blocks;
    };
    // Six balls over the first platform row.
    for (int i = 0; i < 6; ++i) map.SetCell(5 + 10 * i, 1, i % 2 ? 17 : 29);
    // Launchers (every 100 ticks) halfway between balls, 240 pixels from the nearest, so that
    // their hazards take longer than the run to arrive; fans beside the balls.
    const int launchers[4] = {10, 20, 40, 50};
    for (int i = 0; i < 4; ++i) {
        map.SetCell(launchers[i], 2, 41);
        map.SetCell(3 + 15 * i, 2, 32 + i);
    }
    // Platforms with gaps and slopes on rows 3 and 6, a floor on row 8: 150 blocks.
    for (int c = 0; c < kColumns; ++c) {
        if (c % 4 != 3) block(c, 3, c % 8 == 2 ? 2 : c % 8 == 4 ? 3 : 1 + 5 * (c % 3));
        if (c % 4 != 1) block(c, 6, c % 8 == 0 ? 4 : c % 8 == 6 ? 5 : 6);
        block(c, 8, 11);
    }
    // Twenty golds travelling along the open rows 5 and 7, at assorted speeds.
    for (int i = 0; i < 10; ++i) {
        map.SetCell(2 + 6 * i, 5, 25 + i % 2);
        map.SetCell(4 + 6 * i, 7, 25 + (i + 1) % 2);
        golds += 2;
    }
    map.SetCell(3, 5, 44);
    map.SetCell(9, 7, 43);
    doc->m_nTimeLimit = 120;
    if (blocks != 150 || golds != 20) std::abort();
    return doc;
}

// Fire every 9 ticks, running right and left in turns.
class BenchInput : public IInputReplay {
public:
    ButtonState NextPoll() override {
        ++m_tick;
        int down = (m_tick / 60) % 2 ? BTN_LEFT : BTN_RIGHT;
        if (m_tick % 9 == 0) down |= BTN_FIRE;
        ButtonState s{down, down & ~m_previous};
        m_previous = down;
        return s;
    }

private:
    int m_tick = 0;
    int m_previous = 0;
};

struct Setup {
    Setup() : services(frame.GetDisplay(), std::make_unique<BenchInput>()) {
        services.BuildRopSet(GetModuleDirectory() + "bench-rop/");
        stage = BusyStage();
    }
    CHeadlessFrame frame{FindDataRoot()};
    CHeadlessServices services;
    CRefPtr<CQuilEditDoc> stage;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void Run(benchmark::State& state, bool draw) {
    Setup& s = Shared();
    if (!s.frame.IsReady()) {
        state.SkipWithError("the built pattern archive (data/bmps.dar) is missing");
        return;
    }
    int64_t ticks = 0, stillPlaying = 0, fields = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CRefPtr<CPlayField> field = MakeRef<CPlayField>(&s.services, s.stage.Get(), CarriedState{});
        state.ResumeTiming();
        for (int t = 0; t < kTicksPerField; ++t) {
            field->Tick();
            if (draw) field->Draw();
        }
        benchmark::DoNotOptimize(field->GetCamera().x);
        state.PauseTiming();
        stillPlaying += field->GetState() == FieldState::Playing;
        ++fields;
        field = nullptr;
        state.ResumeTiming();
        ticks += kTicksPerField;
    }
    state.SetItemsProcessed(ticks);
    state.counters["per_tick"] = benchmark::Counter(
        static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["playing_at_end"] =
        fields ? static_cast<double>(stillPlaying) / static_cast<double>(fields) : 0;
}

void BM_FieldTick(benchmark::State& state) {
    Run(state, false);
}
void BM_FieldTickAndDraw(benchmark::State& state) {
    Run(state, true);
}

}  // namespace

BENCHMARK(BM_FieldTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldTickAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
