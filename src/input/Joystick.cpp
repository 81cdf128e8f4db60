#include "input/Joystick.h"

namespace {
uint32_t Third(uint32_t near, uint32_t far) {
    // 64-bit so that ranges near the top of 32 bits cannot wrap.
    return static_cast<uint32_t>((2 * static_cast<uint64_t>(near) + far) / 3);
}
}  // namespace

CJoystickReader::CJoystickReader(IJoystickDevice* device) : m_pDevice(device) {
    Acquire();
}

void CJoystickReader::Acquire() {
    m_bAvailable = false;
    m_nId = -1;
    if (!m_pDevice) return;
    int count = m_pDevice->GetDeviceCount();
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
    m_nTriedCount = -1;
}

void CJoystickReader::Update() {
    if (!m_pDevice) return;
    m_pDevice->Refresh();
    if (!m_bAvailable) {
        // Look again when pads come or go, and now and then for one that would not answer.
        if (m_pDevice->GetDeviceCount() == m_nTriedCount && ++m_nIdlePolls < kRetryPolls) return;
        m_nIdlePolls = 0;
        Acquire();
        if (!m_bAvailable) return;
    }
    m_nCurrent ^= 1;
    JoystickPosition pos;
    if (!m_pDevice->GetPosition(m_nId, &pos)) {
        Lose();
        return;
    }
    auto& keys = m_buffers[m_nCurrent];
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
