// The whole present into a real window (conversion, the paint, the X server upload) as the
// process's CPU time per frame — goal: at most 2 ms — and the paced loop's steadiness over the
// real idle-driven loop: ticks per second and late passes, over 10 seconds at x1 and over 60
// seconds with the window three times the picture's size (goal: 100 ticks in every second, no
// late pass). Every frame carries a new picture, so every present sends all of it.
// Needs an X display large enough for x3 (QUILLORVANE_RENDERER=gl|cairo picks the way):
//   xvfb-run -a -s "-screen 0 2560x1600x24" build/release/bench/app_present_bench

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/PlexaFrame.h"
#include "base/Host.h"

namespace {

// A frame whose display shows moving bars, so that every present carries a new picture.
class BenchFrame : public CPlexaFrame {
public:
    BenchFrame() : CPlexaFrame("Quillorvane present benchmark") {
        PLEXA* d = GetDisplay();
        for (int i = 0; i < 256; ++i)
            d->colours[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                    static_cast<uint8_t>(i * 5), 0};
        SetDisplaySize(640, 480);
    }

    void Paint(int phase) {
        PlexaView v{};
        if (!PlexaGetView(&v, GetDisplay())) return;
        for (int y = 0; y < v.height; ++y) {
            uint8_t* row = v.bits + v.firstRowOffset + y * v.rowStep;
            for (int x = 0; x < v.width; ++x) row[x] = static_cast<uint8_t>((x + y + phase) >> 2);
        }
        PlexaUnlock(GetDisplay());
    }

    // ---- The loop run ----
    uint32_t start = 0;
    uint32_t runMs = 10000;
    std::vector<int> ticksPerSecond;
    int frames = 0;
    int latePasses = 0;
    int catchUpPasses = 0;
    int passes = 0;
    bool done = false;

    void StartRun() {
        start = timeGetTime();
        ticksPerSecond.assign(runMs / 1000, 0);
        SetTickPeriod(10);
        SetRenderInterval(1);
        // Nothing gives the window the focus on a bare X server; the loop runs regardless.
        SetAppActive(true);
        Resync();
    }

    int OnIdleStep() override {
        const int lateBefore = GetLateCount();
        const uint32_t ticksBefore = m_nTicks;
        const int r = CPlexaFrame::OnIdleStep();
        if (r) {
            ++passes;
            if (GetLateCount() > lateBefore) ++latePasses;
            if (m_nTicks - ticksBefore > 1) ++catchUpPasses;
        }
        return r;
    }

protected:
    void OnTick() override {
        const uint32_t t = timeGetTime() - start;
        if (t >= runMs) {
            SetTickPeriod(-1);
            done = true;
            return;
        }
        ++ticksPerSecond[t / 1000];
        ++m_nTicks;
    }
    void OnRender() override {
        ++frames;
        Paint(frames);
    }

private:
    uint32_t m_nTicks = 0;
};

BenchFrame* g_frame = nullptr;

void BM_PresentIntoWindow(benchmark::State& state) {
    g_frame->SetWindowScale(static_cast<int>(state.range(0)));
    for (int i = 0; i < 50; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    int phase = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_frame->Paint(++phase);
        state.ResumeTiming();
        g_frame->Present();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentIntoWindow)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(3)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// The application's idle handler, as the program has it: one loop pass per idle call.
void OnLoopIdle(wxIdleEvent& e) {
    if (g_frame->OnIdleStep()) e.RequestMore();
    if (g_frame->done && wxEventLoopBase::GetActive()) wxEventLoopBase::GetActive()->Exit();
}

void BM_LoopSteadiness(benchmark::State& state) {
    g_frame->SetWindowScale(static_cast<int>(state.range(0)));
    g_frame->runMs = static_cast<uint32_t>(state.range(1)) * 1000;
    g_frame->frames = g_frame->passes = g_frame->latePasses = g_frame->catchUpPasses = 0;
    for (int i = 0; i < 50; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    for (auto _ : state) {
        g_frame->done = false;
        g_frame->StartRun();
        wxTheApp->Bind(wxEVT_IDLE, &OnLoopIdle);
        wxGUIEventLoop loop;
        wxWakeUpIdle();
        loop.Run();
        wxTheApp->Unbind(wxEVT_IDLE, &OnLoopIdle);
    }
    const auto& tps = g_frame->ticksPerSecond;
    state.counters["ticks_per_s_min"] = *std::min_element(tps.begin(), tps.end());
    state.counters["ticks_per_s_max"] = *std::max_element(tps.begin(), tps.end());
    double sum = 0;
    for (int t : tps) sum += t;
    state.counters["ticks_per_s_mean"] = sum / tps.size();
    state.counters["frames"] = g_frame->frames;
    state.counters["passes"] = g_frame->passes;
    state.counters["late_passes"] = g_frame->latePasses;
    state.counters["catch_up_passes"] = g_frame->catchUpPasses;
    state.counters["window_width"] = g_frame->GetClientSize().x;
    std::fprintf(stderr, "%s; ticks in each second:", g_frame->DescribePresent().c_str());
    for (int t : tps) std::fprintf(stderr, " %d", t);
    std::fprintf(stderr, "\n");
}
BENCHMARK(BM_LoopSteadiness)
    ->ArgNames({"scale", "seconds"})
    ->Args({1, 10})
    ->Args({3, 60})
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "app_present_bench needs an X display: run it under xvfb-run -a\n");
        return 0;
    }
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) return 1;
    g_frame = new BenchFrame();
    g_frame->Show();
    // Let the window appear before anything is measured.
    for (int i = 0; i < 50; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    benchmark::RunSpecifiedBenchmarks();
    g_frame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    benchmark::Shutdown();
    return 0;
}
