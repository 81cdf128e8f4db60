#pragma once
// The game's four buttons, read once per scene tick from the keyboard and the joystick (or from
// a recording): the buttons held now and the buttons that went down since the previous poll.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "input/Joystick.h"
#include "input/KeyTable.h"

// Button bits; 0x01 and 0x02 are never set.
inline constexpr int BTN_LEFT = 0x04;
inline constexpr int BTN_RIGHT = 0x08;
inline constexpr int BTN_FIRE = 0x10;
inline constexpr int BTN_CANCEL = 0x20;

struct ButtonState {
    int held = 0;
    int pressed = 0;
    friend bool operator==(const ButtonState&, const ButtonState&) = default;
};

struct ButtonKeys {
    int button;
    std::vector<uint8_t> scanCodes;  // DirectInput scan codes
    int joystickKey;                 // CJoystickReader key
};
// Which keys and which joystick key make each button.
extern const std::array<ButtonKeys, 4> kButtonKeys;

// The kit's keyboard reader over a key table: two 256-byte buffers, flipped on every update.
class CKeyboardReader {
public:
    // table may be null: no keyboard, every key up.
    explicit CKeyboardReader(const CKeyTable* table) : m_pTable(table) {}
    void Update();
    bool IsDown(int key) const;
    bool IsJustPressed(int key) const;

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
    // keys may be null (no keyboard), joystick too (no joystick).
    CGameInput(const CKeyTable* keys, std::unique_ptr<IJoystickDevice> joystick);
    virtual ~CGameInput();
    CGameInput(const CGameInput&) = delete;
    CGameInput& operator=(const CGameInput&) = delete;

    // One poll: updates each enabled device and collects its buttons. A button is pressed when
    // any of its keys went down since that device's previous poll, even if another of its keys
    // was already held. With a replay set, its next poll is returned and the devices rest.
    virtual ButtonState ReadInput();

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
    bool m_bKeyboardOn = true;
    bool m_bJoystickOn = true;
    std::unique_ptr<IInputReplay> m_pReplay;
    std::unique_ptr<IPollObserver> m_pObserver;
};
