#pragma once
// Shared by the game tests: the headless frame over the test archive (a real 640 x 480 display),
// a game wired to a recording sound backend and scripted buttons, and a flow controller that
// records the events it is sent.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "game/Game.h"
#include "headless/HeadlessFrame.h"
#include "headless/RecordingHost.h"
#include "input/GameInput.h"
#include "plexa/Plexa.h"
#include "support/RecordingSoundBackend.h"
#include "support/ScriptedInput.h"
#include "support/TestArchive.h"

namespace gametest {

// The headless frame over the test archive, with a key table the test presses.
class TestFrame : public CHeadlessFrame {
public:
    TestFrame() : CHeadlessFrame(MakeTestArchive()) { UseKeyTable(); }
};

using Event = std::tuple<int, int, int>;

// Records every event, then behaves as the base controller (EV_QUIT asks to close). onEvent, if
// set, runs after the recording (tests make scenes pending or throw from it).
class RecordingFlow : public CGameFlow {
public:
    explicit RecordingFlow(CGame* game) : CGameFlow(game) {}
    void OnEvent(int event, int a, int b) override {
        events.emplace_back(event, a, b);
        if (onEvent) onEvent(event, a, b);
        CGameFlow::OnEvent(event, a, b);
    }
    std::vector<Event> events;
    std::function<void(int, int, int)> onEvent;
};

// A game on the test frame: recording host, recording sound, scripted input, a recording flow
// and MIDI music, without the colour-table build (the maps stay the identity).
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.IsReady());
        auto backend = std::make_unique<RecordingSoundBackend>();
        sound = backend.get();
        auto replay = std::make_unique<ScriptedInput>();
        input = replay.get();
        CGameOptions options;
        options.soundBackend = std::move(backend);
        options.noJoystick = true;
        options.inputReplay = std::move(replay);
        options.buildRopTables = false;
        game.Init(&frame, std::move(options));
        auto f = std::make_unique<RecordingFlow>(&game);
        flow = f.get();
        game.SetFlow(std::move(f));
        game.SetBgmType(BGM_MIDI);
        sound->Clear();
    }

    void Ticks(int n) {
        for (int i = 0; i < n; ++i) game.Tick();
    }
    // Ticks until the frame count of the current scene reaches count.
    void TickTo(int count) {
        while (game.GetSwitcher().GetCurrent() &&
               game.GetSwitcher().GetCurrent()->GetFrameCount() < count)
            game.Tick();
    }
    // Makes scene current at once (as if a step had switched to it).
    void Show(CScene* scene) {
        // A step with no current scene only performs the switch.
        game.GetSwitcher().Clear();
        game.GetSwitcher().SetNextScene(scene);
        game.Tick();
    }

    CRecordingHost host;
    TestFrame frame;  // before the game: the display outlives it
    CGame game;
    RecordingSoundBackend* sound = nullptr;
    ScriptedInput* input = nullptr;
    RecordingFlow* flow = nullptr;
};

}  // namespace gametest
