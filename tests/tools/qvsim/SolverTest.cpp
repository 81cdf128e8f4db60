// The search as a program runs it on one of its threads: it must leave what the process shares
// alone, stop when asked, and say how far it has got; what it finds is checked by the caller
// with the full run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Simulator.h"
#include "Solver.h"
#include "base/Host.h"
#include "base/Stream.h"
#include "editor/StageText.h"
#include "headless/HeadlessFrame.h"
#include "headless/TempFolder.h"
#include "stage/MapDoc.h"

namespace {

// The ball falls onto the player's column; a few shots lift it into the gold above.
constexpr const char* kStage = R"(grid:
..............
..............
....G.........
..............
....B.........
..............
..............
..............
##############
....@.........
)";

class CountingHost : public IHost {
public:
    void MessageBox(const std::string&, const std::string&, MessageIcon) override { ++boxes; }
    void PostClose() override {}
    uint32_t GetTime() override { return 0; }
    void Sleep(uint32_t) override {}
    int boxes = 0;
};

std::string WriteStage(const CTempFolder& folder) {
    const std::string path = folder.File("lift.qmp");
    const std::vector<uint8_t> bytes = StoreMapDocument(*ParseStageText(kStage, "lift.txt"));
    CFile out(path, CFile::modeCreate | CFile::modeWrite);
    out.Write(bytes.data(), bytes.size());
    return path;
}

TEST(SharedProcessSearch, KeepsTheHostAndEnvironmentAndFindsAReplayTheFullRunClears) {
    CTempFolder folder("qv-solve");
    SolveOptions o;
    o.stageFile = WriteStage(folder);
    o.effort = 2;
    o.sharedProcess = true;
    int steps = 0;
    SolveProgress last;
    o.onStep = [&](const SolveProgress& p) {
        ++steps;
        last = p;
    };
    CountingHost host;
    SetHost(&host);
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string dataHome = before ? before : "";
    SolveResult r;
    // The host the search finds is the program's, and it is still there afterwards.
    {
        r = SolveStage(o);
        EXPECT_EQ(&Host(), &host);
    }
    SetHost(nullptr);
    const char* after = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(dataHome, after ? after : "");
    ASSERT_TRUE(r.cleared);
    EXPECT_FALSE(r.checked);
    EXPECT_FALSE(r.cancelled);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(last.golds, 1);
    EXPECT_EQ(last.goldsTotal, 1);
    EXPECT_EQ(last.ticks, r.ticks);

    SimOptions check;
    check.stageFile = o.stageFile;
    check.replay = r.replay;
    check.digestEvery = 0;
    check.echoMessages = false;
    EXPECT_TRUE(RunSimulation(check).AllCleared());
}

TEST(SharedProcessSearch, StopsWhenCancelled) {
    CTempFolder folder("qv-solve");
    SolveOptions o;
    o.stageFile = WriteStage(folder);
    o.sharedProcess = true;
    int asked = 0;
    o.cancelled = [&] { return ++asked > 1; };
    const SolveResult r = SolveStage(o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.cleared);
    EXPECT_EQ(r.replay.GetPollCount(), 0);
}

}  // namespace
