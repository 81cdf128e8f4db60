// The program's way round: a game recording its polls as it is played, and qvsim playing that
// recording back to the very same states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Simulator.h"
#include "audio/SoundBackend.h"
#include "field/PlayField.h"
#include "game/Game.h"
#include "game/StageFile.h"
#include "headless/HeadlessFrame.h"
#include "headless/RecordingHost.h"
#include "headless/TempFolder.h"
#include "input/GameInput.h"
#include "input/ReplayFile.h"

namespace {

std::string BuildDir() {
    const char* dir = std::getenv("QV_BUILD_DIR");
    return dir ? std::string(dir) + "/" : std::string();
}

// Buttons as a restless player would give them: runs and shots in a fixed pattern.
std::vector<ButtonState> Restless(int n) {
    std::vector<ButtonState> polls;
    int previous = 0;
    for (int t = 0; t < n; ++t) {
        int down = (t / 70) % 3 == 0 ? BTN_LEFT : (t / 70) % 3 == 1 ? BTN_RIGHT : 0;
        if (t % 23 < 2) down |= BTN_FIRE;
        polls.push_back({down, down & ~previous});
        previous = down;
    }
    return polls;
}

TEST(RecordAndReplay, ARecordedRunReplaysToTheSameStates) {
    const std::string build = BuildDir();
    const std::string stageSet = build + "stages/std.qvl";
    if (build.empty() || !std::filesystem::exists(stageSet) ||
        !std::filesystem::exists(build + "data/bmps.dar"))
        GTEST_SKIP() << "the built data and stage set are not there";
    CTempFolder folder("qv-record");
    ASSERT_FALSE(folder.Path().empty());
    const std::string replayPath = folder.File("run.qvr");

    // The game as the program runs it from --record: a stage set started at its second stage
    // (the lives given), its input recorded; here the polls come from a script.
    std::vector<uint64_t> recorded;
    {
        CScopedEnv dataDir("QUILLORVANE_DATA_DIR", build);
        CPrivateDataHome home;
        CRecordingHost host;
        CHeadlessFrame frame(build);
        ASSERT_TRUE(frame.IsReady());
        CGame game;
        CGameOptions options;
        options.noSound = true;
        options.noJoystick = true;
        options.buildRopTables = false;
        options.inputReplay = std::make_unique<CButtonReplay>(Restless(1500));
        game.Init(&frame, std::move(options));
        CReplayRecorder::Attach(*game.GetInput(), replayPath, stageSet, ReplayStart{false, 1, 3});
        ASSERT_TRUE(OpenStageFile(game, stageSet, StageStart::AtStage(1, 3)));
        for (int tick = 1; tick <= 1501; ++tick) {
            game.Tick();
            if (tick % 100 == 0) {
                auto* field = dynamic_cast<CPlayField*>(game.GetSwitcher().GetCurrent());
                ASSERT_NE(field, nullptr) << tick;
                recorded.push_back(field->StateDigest());
            }
        }
    }  // the game goes, and the recording is finished with it

    const CReplay replay = ReadReplayFile(replayPath);
    EXPECT_EQ(replay.GetPollCount(), 1500);
    EXPECT_EQ(replay.start, (ReplayStart{false, 1, 3}));
    EXPECT_EQ(replay.Polls(), Restless(1500));

    SimOptions o;
    o.stageFile = stageSet;
    o.replay = replay;
    o.dataRoot = build;
    o.echoMessages = false;
    const SimResult r = RunSimulation(o);
    std::vector<uint64_t> replayed;
    for (const auto& d : r.digests) replayed.push_back(d.digest);
    EXPECT_EQ(replayed, recorded);
    ASSERT_FALSE(r.attempts.empty());
    EXPECT_EQ(r.attempts[0].stageIndex, 1);
    EXPECT_EQ(r.attempts[0].livesAtStart, 3);
}

}  // namespace
