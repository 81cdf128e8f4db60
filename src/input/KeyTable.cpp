#include "input/KeyTable.h"

void CKeyTable::SetKey(int scanCode, bool down) {
    if (!m_bFocus || scanCode < 0 || scanCode >= kKeyCount) return;
    m_keys[scanCode] = down ? kDown : 0;
}

void CKeyTable::ReleaseAll() {
    m_keys.fill(0);
}

void CKeyTable::SetFocus(bool focused) {
    m_bFocus = focused;
    if (!focused) ReleaseAll();
}

bool CKeyTable::IsDown(int scanCode) const {
    return m_bFocus && scanCode >= 0 && scanCode < kKeyCount && (m_keys[scanCode] & kDown);
}

CKeyTable& CKeyTable::System() {
    static CKeyTable table;
    return table;
}

int ScanCodeFromX11Keycode(int keycode) {
    int evdev = keycode - 8;
    // The main block, F1-F12 and the numeric pad: the evdev code is the PC set-1
    // code DirectInput uses.
    if (evdev >= 1 && evdev <= 88) return evdev;
    // The extended keys, which set 1 prefixes with E0 and DirectInput numbers from 0x80 up.
    switch (evdev) {
        case 96:
            return 0x9C;  // numeric pad Enter
        case 97:
            return 0x9D;  // right Ctrl
        case 98:
            return 0xB5;  // numeric pad /
        case 99:
            return 0xB7;  // Print Screen
        case 100:
            return 0xB8;  // right Alt
        case 102:
            return 0xC7;  // Home
        case 103:
            return 0xC8;  // Up
        case 104:
            return 0xC9;  // Page Up
        case 105:
            return 0xCB;  // Left
        case 106:
            return 0xCD;  // Right
        case 107:
            return 0xCF;  // End
        case 108:
            return 0xD0;  // Down
        case 109:
            return 0xD1;  // Page Down
        case 110:
            return 0xD2;  // Insert
        case 111:
            return 0xD3;  // Delete
        case 119:
            return 0xC5;  // Pause
        case 125:
            return 0xDB;  // left Windows
        case 126:
            return 0xDC;  // right Windows
        case 127:
            return 0xDD;  // Menu
        default:
            return 0;
    }
}
