#include "input/GameInput.h"

const std::array<ButtonKeys, 4> kButtonKeys = {{
    // cursor left, numeric pad 4, Z
    {BTN_LEFT, {0xCB, 0x4B, 0x2C}, CJoystickReader::kLeft},
    // cursor right, numeric pad 6, C
    {BTN_RIGHT, {0xCD, 0x4D, 0x2E}, CJoystickReader::kRight},
    // cursor up and down, numeric pad 5 and 8, space, both Ctrls, Enter, numeric pad Enter
    {BTN_FIRE, {0xC8, 0xD0, 0x4C, 0x48, 0x39, 0x9D, 0x1D, 0x1C, 0x9C}, CJoystickReader::kButton1},
    // Escape, numeric pad 0, both Shifts
    {BTN_CANCEL, {0x01, 0x52, 0x2A, 0x36}, CJoystickReader::kButton2},
}};

void CKeyboardReader::Update() {
    if (!m_pTable) return;
    m_nCurrent ^= 1;
    auto& current = m_buffers[m_nCurrent];
    // In the background the device cannot be read, and every key reads as up.
    if (m_pTable->HasFocus())
        current = m_pTable->GetState();
    else
        current.fill(0);
}

bool CKeyboardReader::IsDown(int key) const {
    return key >= 0 && key < CKeyTable::kKeyCount &&
           (m_buffers[m_nCurrent][key] & CKeyTable::kDown);
}

bool CKeyboardReader::IsJustPressed(int key) const {
    return IsDown(key) && !(m_buffers[m_nCurrent ^ 1][key] & CKeyTable::kDown);
}

CGameInput::CGameInput(const CKeyTable* keys, std::unique_ptr<IJoystickDevice> joystick)
    : m_keyboard(keys),
      m_pJoystickDevice(std::move(joystick)),
      m_joystick(m_pJoystickDevice.get()) {}

CGameInput::~CGameInput() = default;

ButtonState CGameInput::ReadInput() {
    ButtonState s;
    if (m_pReplay) {
        s = m_pReplay->NextPoll();
    } else {
        if (m_bKeyboardOn) {
            m_keyboard.Update();
            for (const ButtonKeys& b : kButtonKeys) {
                for (uint8_t key : b.scanCodes) {
                    if (m_keyboard.IsDown(key)) s.held |= b.button;
                    if (m_keyboard.IsJustPressed(key)) s.pressed |= b.button;
                }
            }
        }
        if (m_bJoystickOn) {
            m_joystick.Update();
            for (const ButtonKeys& b : kButtonKeys) {
                if (m_joystick.IsDown(b.joystickKey)) s.held |= b.button;
                if (m_joystick.IsJustPressed(b.joystickKey)) s.pressed |= b.button;
            }
        }
    }
    s.held &= 0xFF;
    s.pressed &= 0xFF;
    if (m_pObserver) m_pObserver->OnPoll(s);
    return s;
}
