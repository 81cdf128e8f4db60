#pragma once
// Pads as the game reads them. A pad whose layout is known (a game controller: SDL has a mapping
// for it) is read by what its controls are: the face buttons, the direction pad, the sticks.
// A pad without a mapping is read the old way, as a raw joystick: the first stick's four
// directions and the first two buttons. Both keep the kit's two-buffer "down" and "just
// pressed" semantics. The device behind them is an interface so the rules can be tested
// without a pad.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct JoystickCaps {
    uint32_t xMin = 0, xMax = 0;
    uint32_t yMin = 0, yMax = 0;
    int buttons = 0;
};

struct JoystickPosition {
    uint32_t x = 0, y = 0;
    uint32_t buttons = 0;  // bit i: button i + 1 is down
};

// The inputs of a game controller that can make a game button. The buttons are numbered as SDL
// numbers its controller buttons; each stick axis gives two inputs, one per direction, and each
// trigger one.
enum PadInput : uint8_t {
    kPadA,  // the bottom face button
    kPadB,  // the right face button
    kPadX,
    kPadY,
    kPadBack,
    kPadGuide,
    kPadStart,
    kPadLeftStick,
    kPadRightStick,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadDpadUp,
    kPadDpadDown,
    kPadDpadLeft,
    kPadDpadRight,
    kPadMisc1,
    kPadPaddle1,
    kPadPaddle2,
    kPadPaddle3,
    kPadPaddle4,
    kPadTouchpad,
    kPadButtonCount,
    kPadLeftXMinus = kPadButtonCount,  // left stick pushed left
    kPadLeftXPlus,
    kPadLeftYMinus,  // left stick pushed up
    kPadLeftYPlus,
    kPadRightXMinus,
    kPadRightXPlus,
    kPadRightYMinus,
    kPadRightYPlus,
    kPadLeftTrigger,
    kPadRightTrigger,
    kPadInputCount
};
static_assert(kPadInputCount <= 32, "pad inputs are kept as bits of a 32-bit word");

// SDL's names for the inputs, as mapping files and the settings write them: "a", "b", "start",
// "dpleft", "-leftx" (the left stick pushed left), "+leftx", "lefttrigger", …; "" for a number
// that is no input.
std::string_view PadInputName(int input);
// The input of a name (case ignored), or -1.
int PadInputFromName(std::string_view name);

// One controller at one poll, as SDL reports it.
struct PadReading {
    enum { kLeftX, kLeftY, kRightX, kRightY, kLeftTrigger, kRightTrigger, kAxisCount };
    uint32_t buttons = 0;                    // bit b: controller button b is down
    std::array<int16_t, kAxisCount> axes{};  // sticks -32768..32767, triggers 0..32767
};

// The inputs held in a reading, bit i for input i. A stick counts as pushed beyond the outer
// thirds of its range, as the raw joystick does; a trigger counts once pulled a third of its way.
uint32_t PadInputsOf(const PadReading& reading);

class IJoystickDevice {
public:
    virtual ~IJoystickDevice() = default;
    // Catches up with pads plugged in or pulled out; called once per poll, before the readers.
    virtual void Refresh() {}

    // Raw joysticks: the pads without a mapping, numbered from 0.
    virtual int GetDeviceCount() = 0;
    // False when joystick id cannot be used.
    virtual bool GetCaps(int id, JoystickCaps* caps) = 0;
    // False when the joystick cannot be read (it was pulled out).
    virtual bool GetPosition(int id, JoystickPosition* position) = 0;

    // Game controllers: the pads with a mapping, numbered from 0, every one of them read.
    virtual int GetPadCount() { return 0; }
    virtual bool GetPad(int /*index*/, PadReading* /*reading*/) { return false; }

    // Adds the controller layouts of a mapping file (SDL's format, one pad a line); pads already
    // plugged in that it covers are read as controllers from the next poll on. Returns the
    // number of layouts added, or -1 when the file cannot be read.
    virtual int AddPadMappings(const std::string& /*path*/) { return -1; }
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
    // pulled out reads as released. When not active (the window is in the background) the new
    // buffer reads as all up.
    void Update(bool active = true);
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

// Every game controller at once: an input is down when it is down on any of them.
class CPadReader {
public:
    explicit CPadReader(IJoystickDevice* device) : m_pDevice(device) {}

    // Takes this poll's inputs; the previous poll's become the previous ones. When not active
    // every input reads as up. A pad pulled out simply stops counting.
    void Update(bool active = true);
    // The inputs held on all pads now, bit i for input i, without touching the poll's state:
    // for a dialog that waits for a button to be pressed.
    uint32_t Peek() const;

    bool IsDown(int input) const { return Bit(m_current, input); }
    bool IsJustPressed(int input) const { return Bit(m_current, input) && !Bit(m_previous, input); }

private:
    static bool Bit(uint32_t bits, int input) {
        return input >= 0 && input < kPadInputCount && ((bits >> input) & 1);
    }

    IJoystickDevice* m_pDevice;
    uint32_t m_current = 0;
    uint32_t m_previous = 0;
};
