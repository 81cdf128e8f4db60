#pragma once
// Shared by the game tests: a headless frame with a real 640 x 480 display over a small pattern
// archive made here, a game wired to a recording sound backend and a scripted input, and a flow
// controller that records the events it is sent.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "game/Game.h"
#include "input/GameInput.h"
#include "input/KeyTable.h"
#include "plexa/DarWriter.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"
#include "support/RecordingHost.h"
#include "support/RecordingSoundBackend.h"

namespace gametest {

// Patterns 0..167 as the game's archive numbers them. Pattern i is opaque, 4 + i % 5 pixels
// wide and 6 high, filled with colour PatternColour(i), hotspot (0, 0); the palette is grey
// (index i is (i, i, i)), so black is 0 and white is 255.
inline int PatternColour(int i) {
    return 100 + i % 100;
}
inline int PatternWidth(int i) {
    return 4 + i % 5;
}
inline constexpr int kPatternHeight = 6;

inline std::vector<uint8_t> MakeTestArchive() {
    std::vector<DarImage> images;
    for (int i = 0; i < 168; ++i) {
        DarImage img;
        img.name = "p" + std::to_string(i);
        img.width = PatternWidth(i);
        img.height = kPatternHeight;
        img.pixels.assign(static_cast<size_t>(img.width) * img.height,
                          static_cast<uint8_t>(PatternColour(i)));
        images.push_back(std::move(img));
    }
    std::array<uint8_t, 1024> palette{};
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette[i * 4 + c] = static_cast<uint8_t>(i);
    return WriteDarArchive(images, palette);
}

// A temporary folder, removed with what it holds.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qv-game-XXXXXX").string();
        m_path = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path() const { return m_path + "/"; }

private:
    std::string m_path;
};

// The window as the game sees it: the display (with the test archive registered and the
// display sized to 640 x 480 from pattern 0's palette), a present counter and a key table.
class TestFrame : public IGameFrame {
public:
    TestFrame() {
        PlexaInitEx(&display, nullptr);
        registered = PatEntryDAR(0, 169, PAT_SOURCE_ARCHIVE, MakeTestArchive());
        PlexaSize(&display, 640, 480, 0, nullptr);
    }
    ~TestFrame() override { PlexaEnd(&display); }  // the last display also frees the patterns

    PLEXA* GetDisplay() override { return &display; }
    void PresentNow() override {
        ++presents;
        if (onPresent) onPresent();
    }
    CKeyTable* GetKeyTable() override { return &keys; }

    uint8_t Pixel(int x, int y) const {
        return display.bits[display.firstRowOffset + y * display.rowStep + x];
    }
    void SetPixel(int x, int y, uint8_t c) {
        display.bits[display.firstRowOffset + y * display.rowStep + x] = c;
    }
    // The whole picture, top row first.
    std::vector<uint8_t> Picture() const {
        std::vector<uint8_t> out;
        for (int y = 0; y < display.height; ++y)
            for (int x = 0; x < display.width; ++x) out.push_back(Pixel(x, y));
        return out;
    }
    int CountColour(int left, int top, int right, int bottom, int colour) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += Pixel(x, y) == colour;
        return n;
    }

    PLEXA display{};
    int registered = 0;
    int presents = 0;
    std::function<void()> onPresent;
    CKeyTable keys;
};

// Buttons as a keyboard would give them: the test says which buttons are down, and a button is
// pressed on the first poll that sees it down. Tap queues one poll with the buttons down and
// one with them up again.
class ScriptedInput : public IInputReplay {
public:
    ButtonState NextPoll() override {
        if (!m_queue.empty()) {
            m_down = m_queue.front();
            m_queue.pop_front();
        }
        ButtonState s{m_down, m_down & ~m_previous};
        m_previous = m_down;
        ++polls;
        return s;
    }
    void Hold(int buttons) {
        m_queue.clear();
        m_down = buttons;
    }
    void Release() { Hold(0); }
    void Tap(int buttons) {
        m_queue.push_back(buttons);
        m_queue.push_back(0);
    }
    int polls = 0;

private:
    std::deque<int> m_queue;
    int m_down = 0;
    int m_previous = 0;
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
        ASSERT_EQ(frame.registered, 168);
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

    RecordingHost host;
    TestFrame frame;  // before the game: the display outlives it
    CGame game;
    RecordingSoundBackend* sound = nullptr;
    ScriptedInput* input = nullptr;
    RecordingFlow* flow = nullptr;
};

}  // namespace gametest
