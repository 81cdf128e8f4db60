// The game object and the scene switcher: when scenes switch, who holds them, the error stop,
// events and their failures, sound and music forwarding, set-up and teardown order, the trace.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "base/Exceptions.h"
#include "game/Game.h"
#include "game/GameTestSupport.h"
#include "game/MessageScene.h"
#include "headless/TempFolder.h"
#include "plexa/Pattern.h"
#include "plexa/Rop.h"
#include "plexa/RopSet.h"
#include "scene/GameTrace.h"
#include "text/TextPattern.h"

using namespace gametest;

namespace {

// A scene that logs its ticks and draws into a shared log and can run a step of the test's
// choosing inside its tick.
class LogScene : public CScene {
public:
    LogScene(CGame* game, std::string name, std::vector<std::string>* log, int* alive = nullptr)
        : CScene(game), m_name(std::move(name)), m_log(log), m_alive(alive) {
        if (m_alive) ++*m_alive;
    }
    ~LogScene() override {
        if (m_alive) --*m_alive;
    }
    void Tick() override {
        CScene::Tick();
        m_log->push_back(m_name + ".tick");
        if (onTick) onTick();
        // Still alive and usable after whatever onTick did.
        m_log->push_back(m_name + ".ticked " + std::to_string(m_nFrameCount));
    }
    void Draw() override { m_log->push_back(m_name + ".draw"); }
    std::function<void()> onTick;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    int* m_alive;
};

using Switcher = GameFixture;

TEST_F(Switcher, SwitchHappensAtTheEndOfTheStepAndTheNewSceneMayBeDrawnFirst) {
    std::vector<std::string> log;
    int alive = 0;
    CRefPtr<LogScene> b = new LogScene(&game, "b", &log, &alive);
    {
        auto* a = new LogScene(&game, "a", &log, &alive);
        Show(a);
        a->onTick = [&, a] {
            game.GetSwitcher().SetNextScene(b.Get());
            // The requesting scene is still current for the rest of its tick.
            EXPECT_EQ(game.GetSwitcher().GetCurrent(), a);
        };
    }
    log.clear();
    game.Tick();
    EXPECT_EQ(game.GetSwitcher().GetCurrent(), b.Get());
    EXPECT_EQ(alive, 1) << "the old scene goes when the switcher lets go of it";
    game.Draw();
    game.Tick();
    EXPECT_EQ(log,
              (std::vector<std::string>{"a.tick", "a.ticked 1", "b.draw", "b.tick", "b.ticked 1"}));
    // The test's pointer and the switcher's two slots.
    EXPECT_EQ(b->GetRefCount(), 3u);
}

TEST_F(Switcher, ASceneAskingForItselfCausesNoSwitch) {
    std::vector<std::string> log;
    int alive = 0;
    auto* a = new LogScene(&game, "a", &log, &alive);
    Show(a);
    a->onTick = [&] { game.GetSwitcher().SetNextScene(a); };
    CScopedEnv trace("QUILLORVANE_TRACE", "1");
    testing::internal::CaptureStderr();
    Ticks(3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(game.GetSwitcher().GetCurrent(), a);
    EXPECT_EQ(a->GetFrameCount(), 3);
    EXPECT_EQ(a->GetRefCount(), 2u);
    EXPECT_EQ(alive, 1);
}

TEST_F(Switcher, NoSceneMeansStepAndDrawDoNothing) {
    game.GetSwitcher().Clear();
    Ticks(2);
    game.Draw();
    EXPECT_EQ(game.GetSwitcher().GetCurrent(), nullptr);
}

TEST_F(Switcher, ErrorStopLeavesOneEmptyStepThenOnlyTheMessage) {
    std::vector<std::string> log;
    int alive = 0;
    Show(new LogScene(&game, "a", &log, &alive));
    log.clear();
    game.ErrorStop();  // as when a stage file fails to open from the menu, between ticks
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(game.GetSwitcher().GetCurrent(), nullptr);
    auto* message = dynamic_cast<CMessageScene*>(game.GetSwitcher().GetPending());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetText(), kErrorStopText);
    EXPECT_EQ(message->GetText(),
              "エラーが発生したため動作を停止しました。\nAlt+F4 を押すと終了します。");
    EXPECT_EQ(message->GetDelay(), 50);
    EXPECT_EQ(message->GetNextScene(), nullptr);

    // The next step ticks no scene: it only makes the message current.
    game.Tick();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(game.GetSwitcher().GetCurrent(), message);
    EXPECT_EQ(message->GetFrameCount(), 0);

    // From then on nothing changes the screen: fire does nothing, no prompt ever shows.
    game.Draw();
    const std::vector<uint8_t> shown = frame.Picture();
    for (int i = 0; i < 200; ++i) {
        if (i % 7 == 0) input->Tap(BTN_FIRE | BTN_CANCEL);
        game.Tick();
        game.Draw();
    }
    EXPECT_EQ(game.GetSwitcher().GetCurrent(), message);
    EXPECT_EQ(frame.Picture(), shown);
    EXPECT_TRUE(flow->events.empty());
}

TEST_F(Switcher, ASceneStoppedDuringItsOwnTickFinishesItAndTheMessageFollowsThatStep) {
    std::vector<std::string> log;
    int alive = 0;
    auto* a = new LogScene(&game, "a", &log, &alive);
    Show(a);
    a->onTick = [&] { game.ErrorStop(); };
    log.clear();
    game.Tick();
    // The scene ran to the end of its tick although the switcher had let go of it.
    EXPECT_EQ(log, (std::vector<std::string>{"a.tick", "a.ticked 1"}));
    EXPECT_EQ(alive, 0);
    auto* message = dynamic_cast<CMessageScene*>(game.GetSwitcher().GetCurrent());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetFrameCount(), 0);
}

TEST_F(Switcher, EventsReachTheFlowWithTheirArguments) {
    game.PostEvent(EV_START, 4, 5);
    game.PostEvent(EV_PLAY_TICK);
    EXPECT_EQ(flow->events, (std::vector<Event>{{EV_START, 4, 5}, {EV_PLAY_TICK, 0, 0}}));
    EXPECT_EQ(host.closeRequests, 0);

    // A filter sees every event first and keeps back the ones it takes.
    std::vector<Event> seen;
    game.SetEventFilter([&](int e, int a, int b) {
        seen.emplace_back(e, a, b);
        return e == EV_TITLE;
    });
    game.PostEvent(EV_TITLE, 1, 2);
    game.PostEvent(EV_RETRY);
    EXPECT_EQ(seen, (std::vector<Event>{{EV_TITLE, 1, 2}, {EV_RETRY, 0, 0}}));
    EXPECT_EQ(flow->events.back(), (Event{EV_RETRY, 0, 0}));
    EXPECT_EQ(flow->events.size(), 3u);
    game.SetEventFilter({});

    // The base controller closes the window on EV_QUIT and ignores everything else.
    game.SetFlow(std::make_unique<CGameFlow>(&game));
    EXPECT_EQ(game.GetFlow()->GetKind(), FLOW_KIND_BASE);
    for (int e = 0; e <= 13; ++e)
        if (e != EV_QUIT) game.PostEvent(e);
    EXPECT_EQ(host.closeRequests, 0);
    game.PostEvent(EV_QUIT);
    EXPECT_EQ(host.closeRequests, 1);

    // Without a controller an event goes nowhere.
    game.SetFlow(nullptr);
    game.PostEvent(EV_QUIT);
    EXPECT_EQ(host.closeRequests, 1);
}

TEST_F(Switcher, AnExceptionFromAnEventIsShownWithItsOwnTextAndEndsInTheErrorStop) {
    struct Case {
        std::function<void()> raise;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {[] { throw CArchiveException(CArchiveException::endOfFile, "std.qvl"); },
         "std.qvl: 予期しないファイルの終わりに達しました。"},
        {[] { throw CFileException("/x/a.qmp", 2, "開くことが"); },
         CFileException("/x/a.qmp", 2, "開くことが").GetErrorMessage()},
        // A fault without a text of its own still says that something went wrong.
        {[] { throw CPackageException(); }, "エラーが発生しました。"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        auto* a = new LogScene(&game, "a", &log);
        Show(a);
        host.messages.clear();
        host.captions.clear();
        flow->onEvent = [&](int, int, int) { c.raise(); };
        a->onTick = [&] { game.PostEvent(EV_NEXT_STAGE); };
        game.Tick();
        EXPECT_EQ(host.messages, std::vector<std::string>{c.shown});
        EXPECT_EQ(host.captions, std::vector<std::string>{"Quillorvane"});
        // The stop came inside the tick, so the message is current at its end.
        auto* message = dynamic_cast<CMessageScene*>(game.GetSwitcher().GetCurrent());
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetText(), kErrorStopText);
        EXPECT_EQ(log.back(), "a.ticked 1");
    }
}

TEST_F(Switcher, SoundFollowsTheSwitchAndTheMusicGoesToTheBank) {
    EXPECT_EQ(game.PlaySound(3), 1);  // a group of eight starts on its second voice
    EXPECT_EQ(game.PlaySound(0, -500), 0);
    EXPECT_EQ(game.PlaySound(13), -1);
    EXPECT_EQ(game.PlaySound(-1), -1);
    game.SetSoundOn(false);
    EXPECT_EQ(game.PlaySound(3), -1);
    game.PlayBgm(BGM_TRACK_TITLE);  // music does not depend on the effects switch
    game.SetSoundOn(true);
    EXPECT_EQ(sound->Effects(), (std::vector<std::string>{"Gold.wav@0", "Miss.wav@-500"}));
    EXPECT_EQ(sound->Music(), (std::vector<std::string>{"stop", "midi BGMTitle.mid"}));
    EXPECT_TRUE(game.IsBgmPlaying());
    EXPECT_EQ(game.GetBgmTrack(), BGM_TRACK_TITLE);

    sound->Clear();
    game.SetWaveMusicFolder("/music");
    game.SetBgmType(BGM_WAVE);  // the same track again, as a wave file
    // The MIDI song stops, then the music voice is stopped and released before it is loaded.
    EXPECT_EQ(sound->Music(), (std::vector<std::string>{"stop", "stop", "wave BGMTitle.wav"}));
    EXPECT_EQ(sound->musicPaths, std::vector<std::string>{"/music/BGMTitle.wav"});
    game.StopBgm();
    EXPECT_FALSE(game.IsBgmPlaying());
    EXPECT_EQ(game.GetBgmTrack(), BGM_TRACK_NONE);
}

TEST_F(Switcher, TraceWritesSwitchesAndEventsOnlyWhenAskedTo) {
    std::vector<std::string> log;
    auto* a = new LogScene(&game, "a", &log);
    a->onTick = [&] {
        game.PostEvent(EV_START, 2, 0);
        game.PostEvent(EV_PLAY_TICK);
        game.PostEvent(5, 1, 2);
        game.ErrorStop();
    };

    testing::internal::CaptureStderr();
    Show(a);
    game.PostEvent(EV_TITLE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "off by default";

    {
        CScopedEnv trace("QUILLORVANE_TRACE", "1");
        testing::internal::CaptureStderr();
        Ticks(2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "event: EV_START 2 0\n"
                  "event: 5 1 2\n"
                  "error stop\n"
                  "scene: CMessageScene\n");
    }
    {
        CScopedEnv trace("QUILLORVANE_TRACE", "0");
        EXPECT_FALSE(IsGameTraceOn());
    }
}

// Set-up, with a real (temporary) colour-table cache.
class GameSetUp : public ::testing::Test {
protected:
    CRecordingHost host;
    TestFrame frame;
    CTempFolder cache{"qv-game"};
};

TEST_F(GameSetUp, InitLoadsTheEffectsBuildsTheTablesOnceAndMakesTheWorkPattern) {
    ASSERT_TRUE(frame.IsReady());
    RopSet expected;
    expected.Build(frame.display.colours, cache.Path() + "expected/", nullptr);

    for (int run = 0; run < 2; ++run) {
        CGame game;
        auto backend = std::make_unique<RecordingSoundBackend>();
        RecordingSoundBackend* sound = backend.get();
        CGameOptions options;
        options.soundBackend = std::move(backend);
        options.noJoystick = true;
        options.ropCacheDirectory = cache.Path() + "rop";
        const int presentsBefore = frame.presents;
        // The progress line is on screen while a table is computed, and gone afterwards.
        PlexaClear(&frame.display, 77);
        frame.SetPixel(5, 5, 78);
        const std::vector<uint8_t> before = frame.Picture();
        std::vector<int> lineShown;
        frame.onPresent = [&] {
            lineShown.push_back(640 * 20 - frame.CountColour(0, 0, 640, 20, 77));
        };
        game.Init(&frame, std::move(options));
        EXPECT_EQ(frame.Picture(), before) << "run " << run;
        for (int shown : lineShown) EXPECT_GT(shown, 100);
        EXPECT_TRUE(game.IsInitialised());
        EXPECT_EQ(game.GetDisplay(), &frame.display);

        std::vector<std::string> loaded;
        for (const auto& c : sound->calls)
            if (c.kind == RecordingSoundBackend::Kind::LoadSample) loaded.push_back(c.name);
        std::vector<std::string> files;
        for (const auto& e : kSoundEffects) files.push_back(e.fileName);
        EXPECT_EQ(loaded, files);

        // The first start computes the six blended tables with a progress line shown for
        // each; the second takes them from the cache.
        EXPECT_EQ(frame.presents - presentsBefore, run == 0 ? 6 : 0);
        const RopSet& rop = game.GetRopSet();
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(0, std::memcmp(rop.tables[k], expected.tables[k], kRopTableSize)) << k;
        EXPECT_EQ(0, std::memcmp(rop.grayscale, expected.grayscale, 256));
        EXPECT_EQ(0, std::memcmp(rop.halfDark, expected.halfDark, 256));

        const PatternEntry* work = PatGetEntry(kTextWorkPattern);
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(work->width, 1280);
        EXPECT_EQ(work->visibleHeight, 128);
        EXPECT_EQ(work->key, -1);
        ASSERT_NE(game.GetInput(), nullptr);
        EXPECT_EQ(game.GetInput()->ReadInput(), (ButtonState{0, 0}));
        PatFree(kTextWorkPattern);
    }
}

TEST_F(GameSetUp, KeysOfTheFramesTableReachTheScenes) {
    CGame game;
    CGameOptions options;
    options.noSound = true;
    options.noJoystick = true;
    options.buildRopTables = false;
    game.Init(&frame, std::move(options));
    std::vector<std::string> log;
    auto* a = new LogScene(&game, "a", &log);
    game.GetSwitcher().SetNextScene(a);
    game.Tick();
    frame.keys.SetKey(0x39, true);  // space
    game.Tick();
    EXPECT_EQ(a->GetHeld(), BTN_FIRE);
    EXPECT_EQ(a->GetPressed(), BTN_FIRE);
    game.Tick();
    EXPECT_EQ(a->GetHeld(), BTN_FIRE);
    EXPECT_EQ(a->GetPressed(), 0);
}

TEST_F(GameSetUp, TeardownStopsSoundFirstAndReleasesTheScenesLast) {
    std::vector<std::string> order;
    struct Flow : CGameFlow {
        Flow(CGame* g, std::vector<std::string>* o) : CGameFlow(g), order(o) {}
        ~Flow() override {
            order->push_back(std::string("flow; sound ") +
                             (m_pGame->GetSoundBank() ? "on" : "gone"));
        }
        std::vector<std::string>* order;
    };
    struct Scene : CScene {
        Scene(CGame* g, std::string n, std::vector<std::string>* o)
            : CScene(g), game(g), name(std::move(n)), order(o) {}
        ~Scene() override {
            order->push_back(name + "; flow " + (game->GetFlow() ? "on" : "gone") + "; input " +
                             (game->GetInput() ? "on" : "gone"));
        }
        CGame* game;
        std::string name;
        std::vector<std::string>* order;
    };
    {
        CGame game;
        auto backend = std::make_unique<RecordingSoundBackend>();
        RecordingSoundBackend* sound = backend.get();
        CGameOptions options;
        options.soundBackend = std::move(backend);
        options.noJoystick = true;
        options.buildRopTables = false;
        game.Init(&frame, std::move(options));
        game.SetFlow(std::make_unique<Flow>(&game, &order));
        game.GetSwitcher().SetNextScene(new Scene(&game, "current", &order));
        game.Tick();
        game.GetSwitcher().SetNextScene(new Scene(&game, "pending", &order));
        game.PlayBgm(BGM_TRACK_MAIN);
        sound->Clear();
        (void)sound;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"flow; sound gone", "pending; flow gone; input gone",
                                               "current; flow gone; input gone"}));
}

TEST_F(GameSetUp, AGameNeverInitialisedTearsDownQuietly) {
    {
        CGame game;
        EXPECT_FALSE(game.IsInitialised());
        EXPECT_EQ(game.PlaySound(3), -1);
        game.StopBgm();
        game.Tick();
        game.Draw();
        game.PostEvent(EV_QUIT);
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.closeRequests, 0);
}

}  // namespace
