#pragma once
// The game's four buttons, read once per scene tick from the keyboard and the pads (or from a
// recording): the buttons held now and the buttons that went down since the previous poll.
// Which keys and pad inputs make which button is the bindings' business (InputBindings.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input/InputBindings.h"
#include "input/Joystick.h"
#include "input/KeyTable.h"

struct ButtonState {
    int held = 0;
    int pressed = 0;
    friend bool operator==(const ButtonState&, const ButtonState&) = default;
};

// The kit's keyboard reader over a key table: two 256-byte buffers, flipped on every update.
class CKeyboardReader {
public:
    // table may be null: no keyboard, every key up.
    explicit CKeyboardReader(const CKeyTable* table) : m_pTable(table) {}
    void Update();
    bool IsDown(int key) const;
    bool IsJustPressed(int key) const;
    // Whether the window that fills the table is the active one (true without a table).
    bool IsWindowActive() const { return !m_pTable || m_pTable->HasFocus(); }

private:
    const CKeyTable* m_pTable;
    std::array<std::array<uint8_t, CKeyTable::kKeyCount>, 2> m_buffers{};
    int m_nCurrent = 0;
};

// Recorded polls fed to the game in place of the devices.
class IInputReplay {
public:
    virtual ~IInputReplay() = default;
    // The buttons of the next poll.
    virtual ButtonState NextPoll() = 0;
};

// Plays back a list of polls, then no buttons at all.
class CButtonReplay : public IInputReplay {
public:
    CButtonReplay() = default;
    explicit CButtonReplay(std::vector<ButtonState> polls) : m_polls(std::move(polls)) {}
    void Add(int held, int pressed) { m_polls.push_back({held, pressed}); }
    ButtonState NextPoll() override {
        return m_nNext < m_polls.size() ? m_polls[m_nNext++] : ButtonState{};
    }
    bool AtEnd() const { return m_nNext >= m_polls.size(); }

private:
    std::vector<ButtonState> m_polls;
    size_t m_nNext = 0;
};

// Sees every poll ReadInput returns, whether replayed or read from the devices: how a run is
// recorded.
class IPollObserver {
public:
    virtual ~IPollObserver() = default;
    virtual void OnPoll(const ButtonState& poll) = 0;
};

class CGameInput {
public:
    // keys may be null (no keyboard), joystick too (no pads).
    CGameInput(const CKeyTable* keys, std::unique_ptr<IJoystickDevice> joystick);
    virtual ~CGameInput();
    CGameInput(const CGameInput&) = delete;
    CGameInput& operator=(const CGameInput&) = delete;

    // One poll: updates each enabled device and collects its buttons. A button is pressed when
    // any of its keys went down since that device's previous poll, even if another of its keys
    // was already held. Game controllers give their bound inputs, every pad at once; a pad
    // without a mapping gives its stick's left and right and its buttons 1 (fire) and 2
    // (cancel). While the key table says the window is in the background, keys and pads alike
    // read as up. With a replay set, its next poll is returned and the devices rest.
    virtual ButtonState ReadInput();

    // The keys and pad inputs of each button; they count from the next poll on. How the
    // application reads them from its settings and writes them back: InputBindings.h.
    void SetBindings(const CInputBindings& bindings) { m_bindings = bindings; }
    const CInputBindings& GetBindings() const { return m_bindings; }

    // Adds the controller layouts of configFolder/gamecontrollerdb.txt, when there is one, to
    // SDL's own and those of SDL_GAMECONTROLLERCONFIG; a pad plugged in already that it covers
    // is read as a controller from the next poll on. Returns the number of layouts added: 0
    // without a file, -1 for a file that cannot be read (both said in the trace). Without a
    // device yet, the folder is kept for the device set later, and 0 is returned.
    int LoadPadMappings(const std::string& configFolder);

    // Puts joystick in place of the pad device (null: none), with the layouts of the folder
    // kept by LoadPadMappings; the pads are read through it from the next poll on.
    void SetJoystickDevice(std::unique_ptr<IJoystickDevice> joystick);

    // The controller inputs held on any pad now (bit i for PadInput i), read straight from the
    // pads whatever the window's state and without disturbing the polls: for a dialog that
    // waits for the player to press the pad button to bind.
    uint32_t PeekPadInputs();

    // Switching a device off stops its updates, so its state freezes until it is back on.
    bool IsKeyboardEnabled() const { return m_bKeyboardOn; }
    void SetKeyboardEnabled(bool on) { m_bKeyboardOn = on; }
    bool IsJoystickEnabled() const { return m_bJoystickOn; }
    void SetJoystickEnabled(bool on) { m_bJoystickOn = on; }

    // Feeds recorded polls instead of the devices; null returns to the devices.
    void SetReplay(std::unique_ptr<IInputReplay> replay) { m_pReplay = std::move(replay); }
    IInputReplay* GetReplay() const { return m_pReplay.get(); }

    // Hands every poll to observer as well; null for none. The input owns it.
    void SetPollObserver(std::unique_ptr<IPollObserver> observer) {
        m_pObserver = std::move(observer);
    }
    IPollObserver* GetPollObserver() const { return m_pObserver.get(); }

    const CJoystickReader& GetJoystickReader() const { return m_joystick; }

private:
    CKeyboardReader m_keyboard;
    std::unique_ptr<IJoystickDevice> m_pJoystickDevice;
    CJoystickReader m_joystick;
    CPadReader m_pads;
    // A mapping folder given before there was a device.
    std::string m_strPadMappingsFolder;
    CInputBindings m_bindings;
    bool m_bKeyboardOn = true;
    bool m_bJoystickOn = true;
    std::unique_ptr<IInputReplay> m_pReplay;
    std::unique_ptr<IPollObserver> m_pObserver;
};
