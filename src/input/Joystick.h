#pragma once
// The joystick as the game reads it: the stick's four directions and the first two buttons,
// with the kit's two-buffer "down" and "just pressed" semantics. The device behind it is an
// interface so the rules can be tested without a pad.

#include <array>
#include <cstdint>
#include <memory>

struct JoystickCaps {
    uint32_t xMin = 0, xMax = 0;
    uint32_t yMin = 0, yMax = 0;
    int buttons = 0;
};

struct JoystickPosition {
    uint32_t x = 0, y = 0;
    uint32_t buttons = 0;  // bit i: button i + 1 is down
};

class IJoystickDevice {
public:
    virtual ~IJoystickDevice() = default;
    // Catches up with pads plugged in or pulled out; called once per poll.
    virtual void Refresh() {}
    virtual int GetDeviceCount() = 0;
    // False when joystick id cannot be used.
    virtual bool GetCaps(int id, JoystickCaps* caps) = 0;
    // False when the joystick cannot be read (it was pulled out).
    virtual bool GetPosition(int id, JoystickPosition* position) = 0;
};

class CJoystickReader {
public:
    // Joystick keys: 0 up, 1 down, 2 left, 3 right, 4 + i button i + 1.
    enum { kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kButton1 = 4, kButton2 = 5 };
    static constexpr int kButtonCount = 2;
    // Polls (a second of ticks) between attempts at a pad that is there but does not answer.
    static constexpr int kRetryPolls = 100;

    // Takes the first joystick, else the second. device may be null (no joystick support).
    explicit CJoystickReader(IJoystickDevice* device);

    // Flips the buffers and reads the position into the new current one. Without a usable
    // joystick nothing happens; a pad plugged in later is taken up on the next poll, and a pad
    // pulled out reads as released.
    void Update();
    bool IsDown(int key) const;
    bool IsJustPressed(int key) const;

    bool IsAvailable() const { return m_bAvailable; }
    int GetId() const { return m_nId; }
    // The stick counts as deflected beyond the outer thirds of its range.
    uint32_t GetXLow() const { return m_xLow; }
    uint32_t GetXHigh() const { return m_xHigh; }
    uint32_t GetYLow() const { return m_yLow; }
    uint32_t GetYHigh() const { return m_yHigh; }

private:
    void Acquire();
    void Lose();

    IJoystickDevice* m_pDevice;
    std::array<std::array<uint8_t, 256>, 2> m_buffers{};
    int m_nCurrent = 0;
    bool m_bAvailable = false;
    int m_nId = -1;
    int m_nTriedCount = -1;  // device count at the last failed attempt
    int m_nIdlePolls = 0;    // polls since then
    uint32_t m_xLow = 0, m_xHigh = 0, m_yLow = 0, m_yHigh = 0;
};
