// What opening the standard stage set costs, and how much of it goes to reading every stage
// once at open (unpacking and loading each map and checking its stage number), which is what
// lets a set that opens be played to its end.
//
// BM_OpenStageSet: the whole open as the game does it (file read, CRC-32, package, project,
// every stage, progress record). BM_OpenWithoutStages: the same steps but the stages.
// BM_CheckStages: the stages alone, on a package already in memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/Archive.h"
#include "base/Host.h"
#include "base/Paths.h"
#include "headless/RecordingHost.h"
#include "headless/TempFolder.h"
#include "stage/StageSet.h"

namespace {

// Progress records and messages stay out of the user's folders and off the screen.
struct QuietSetting {
    CPrivateDataHome data;
    CRecordingHost host;  // installs itself as the host for its lifetime
};

bool HaveSet(benchmark::State& state) {
    if (IsExistingFile(QV_STD_STAGE_SET)) return true;
    state.SkipWithError("stages/std.qvl is not built");
    return false;
}

void BM_OpenStageSet(benchmark::State& state) {
    QuietSetting quiet;
    if (!HaveSet(state)) return;
    for (auto _ : state) {
        CStageSet set;
        if (!set.OpenStageSet(QV_STD_STAGE_SET, {})) state.SkipWithError("the set did not open");
        benchmark::DoNotOptimize(set.GetStageCount());
    }
}
BENCHMARK(BM_OpenStageSet)->Unit(benchmark::kMicrosecond);

void BM_OpenWithoutStages(benchmark::State& state) {
    QuietSetting quiet;
    if (!HaveSet(state)) return;
    for (auto _ : state) {
        CStageSet set;
        std::vector<uint8_t> bytes = CFile::ReadAll(QV_STD_STAGE_SET);
        set.m_saveData.Attach(CStageSet::SaveFilePath(QV_STD_STAGE_SET), bytes.data(),
                              bytes.size());
        set.m_fileImage = CMemFile(std::move(bytes));
        set.m_package.Open(&set.m_fileImage);
        set.m_pProject = std::make_unique<CQuilPrjDoc>();
        CMemFile plain(ReadUnpackedEntry(set.m_package, kProjectEntryId));
        CArchive ar(plain, CArchive::load, 4096);
        set.m_pProject->Serialize(ar);
        set.LoadProgress();
        benchmark::DoNotOptimize(set.GetStageCount());
    }
}
BENCHMARK(BM_OpenWithoutStages)->Unit(benchmark::kMicrosecond);

void BM_CheckStages(benchmark::State& state) {
    QuietSetting quiet;
    if (!HaveSet(state)) return;
    CStageSet set;
    if (!set.OpenStageSet(QV_STD_STAGE_SET, {})) {
        state.SkipWithError("the set did not open");
        return;
    }
    for (auto _ : state) CheckStages(set.m_package, set.GetStageCount());
    state.counters["stages"] = set.GetStageCount();
    state.counters["bytes"] = static_cast<double>(set.m_fileImage.Size());
}
BENCHMARK(BM_CheckStages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
