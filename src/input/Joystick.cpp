/*
 * Reduces two kinds of pad to on/off inputs by one rule: a stick is pushed once it leaves the
 * middle third of its range. CJoystickReader holds on to one raw joystick, looks for one again
 * after losing it, and fills two buffers in turn; CPadReader keeps no pad of its own but ORs
 * PadInputsOf over the controllers into one word. Both find new presses by comparing a poll with
 * the one before, so Update belongs once in each poll.
 */
#include "input/Joystick.h"
#include "base/Text.h"

#include <cctype>

namespace {

// The point a third of the way from near to far; swapping the arguments gives the mark at the
// other end, so 0 and 65535 yield 21845 and 43690.
uint32_t Third(uint32_t near, uint32_t far) {
    // 64-bit so that ranges near the top of 32 bits cannot wrap.
    return static_cast<uint32_t>((2 * static_cast<uint64_t>(near) + far) / 3);
}

// A controller axis shifted to 0..65535 is thrown beyond its outer thirds when below the low
// mark or above the high one, the marks the raw joystick gets for the same range.
const uint32_t kAxisLow = Third(0, 65535);
const uint32_t kAxisHigh = Third(65535, 0);

// Indexed by PadInput, so the order must follow the enum.
constexpr const char* kPadInputNames[kPadInputCount] = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "misc1",
    "paddle1",
    "paddle2",
    "paddle3",
    "paddle4",
    "touchpad",
    "-leftx",
    "+leftx",
    "-lefty",
    "+lefty",
    "-rightx",
    "+rightx",
    "-righty",
    "+righty",
    "lefttrigger",
    "righttrigger",
};

}  // namespace

std::string_view PadInputName(int input) {
    if (input < 0 || input >= kPadInputCount) return {};
    return kPadInputNames[input];
}

int PadInputFromName(std::string_view name) {
    for (int i = 0; i < kPadInputCount; ++i)
        if (EqualsIgnoringAsciiCase(name, kPadInputNames[i])) return i;
    return -1;
}

uint32_t PadInputsOf(const PadReading& reading) {
    // Drops bits 21 and up, which would otherwise pass for stick directions and triggers.
    uint32_t bits = reading.buttons & ((1u << kPadButtonCount) - 1);
    for (int axis = PadReading::kLeftX; axis <= PadReading::kRightY; ++axis) {
        // The sum is made in int, so -32768 becomes 0 and 32767 becomes 65535; the axis counts as
        // minus below -10923 and as plus above 10922.
        const uint32_t at = static_cast<uint32_t>(reading.axes[axis] + 32768);
        // Two neighbouring bits per axis: kRightX is 2, so 21 + 4 gives 25, kPadRightXMinus.
        const int minus = kPadLeftXMinus + 2 * axis;
        if (at < kAxisLow) bits |= 1u << minus;
        if (at > kAxisHigh) bits |= 1u << (minus + 1);
    }
    for (int trigger : {PadReading::kLeftTrigger, PadReading::kRightTrigger}) {
        // A trigger at rest is 0, which lands on 32768 in mid-range, so the high mark alone is
        // tested.
        const uint32_t at = static_cast<uint32_t>(reading.axes[trigger] + 32768);
        if (at > kAxisHigh) bits |= 1u << (kPadLeftTrigger + trigger - PadReading::kLeftTrigger);
    }
    return bits;
}

CJoystickReader::CJoystickReader(IJoystickDevice* device) : m_pDevice(device) {
    Acquire();
}

void CJoystickReader::Acquire() {
    m_bAvailable = false;
    m_nId = -1;
    if (!m_pDevice) return;
    int count = m_pDevice->GetDeviceCount();
    // Noted before anything can fail, so that Update can tell a changed count from a pad that
    // still does not answer.
    m_nTriedCount = count;
    if (count <= 0) return;
    JoystickCaps caps;
    int id = 0;
    if (!m_pDevice->GetCaps(0, &caps)) {
        id = 1;
        if (!m_pDevice->GetCaps(1, &caps)) return;
    }
    m_xLow = Third(caps.xMin, caps.xMax);
    m_xHigh = Third(caps.xMax, caps.xMin);
    m_yLow = Third(caps.yMin, caps.yMax);
    m_yHigh = Third(caps.yMax, caps.yMin);
    JoystickPosition pos;
    if (!m_pDevice->GetPosition(id, &pos)) return;
    m_nId = id;
    m_bAvailable = true;
}

void CJoystickReader::Lose() {
    // The pad is gone: whatever it held is released, not frozen, and the next poll looks for
    // a pad again.
    for (auto& b : m_buffers) b.fill(0);
    m_bAvailable = false;
    m_nId = -1;
    // No real count equals -1, so the next Update tries at once instead of waiting out
    // kRetryPolls.
    m_nTriedCount = -1;
}

void CJoystickReader::Update(bool active) {
    if (!m_pDevice) return;
    if (!m_bAvailable) {
        // Look again when pads come or go, and now and then for one that would not answer.
        if (m_pDevice->GetDeviceCount() == m_nTriedCount && ++m_nIdlePolls < kRetryPolls) return;
        m_nIdlePolls = 0;
        Acquire();
        if (!m_bAvailable) return;
    }
    // The buffer just left keeps the previous poll for IsJustPressed. Polls without a pad return
    // before this flip, when both buffers are already zero.
    m_nCurrent ^= 1;
    auto& keys = m_buffers[m_nCurrent];
    if (!active) {
        keys.fill(0);
        return;
    }
    JoystickPosition pos;
    if (!m_pDevice->GetPosition(m_nId, &pos)) {
        Lose();
        return;
    }
    keys[kUp] = pos.y < m_yLow;
    keys[kDown] = pos.y > m_yHigh;
    keys[kLeft] = pos.x < m_xLow;
    keys[kRight] = pos.x > m_xHigh;
    for (int i = 0; i < kButtonCount; ++i) keys[kButton1 + i] = (pos.buttons >> i) & 1;
}

bool CJoystickReader::IsDown(int key) const {
    return key >= 0 && key < 256 && m_buffers[m_nCurrent][key] != 0;
}

bool CJoystickReader::IsJustPressed(int key) const {
    return IsDown(key) && m_buffers[m_nCurrent ^ 1][key] == 0;
}

// A pad that fails to answer adds nothing. As the pads are merged, pressing a button on one while
// another holds the same button is no new press.
uint32_t CPadReader::Peek() const {
    uint32_t bits = 0;
    if (!m_pDevice) return bits;
    const int count = m_pDevice->GetPadCount();
    for (int i = 0; i < count; ++i) {
        PadReading reading;
        if (m_pDevice->GetPad(i, &reading)) bits |= PadInputsOf(reading);
    }
    return bits;
}

void CPadReader::Update(bool active) {
    m_previous = m_current;
    m_current = active ? Peek() : 0;
}
