#pragma once
// The keyboard as the game reads it: 256 keys by their DirectInput scan codes, filled by the
// application from its window's key events and read by the keyboard reader once per poll.

#include <array>
#include <cstdint>

class CKeyTable {
public:
    static constexpr int kKeyCount = 256;
    // A key that is down has bit 7 set in its byte.
    static constexpr uint8_t kDown = 0x80;

    // Codes outside 0..255 are ignored, and so is everything while the window has no focus.
    void SetKey(int scanCode, bool down);
    void ReleaseAll();
    // Without the focus every key reads as up, as it does for DirectInput in the background;
    // losing it also forgets the keys held, whose releases the window will not see.
    void SetFocus(bool focused);
    bool HasFocus() const { return m_bFocus; }

    bool IsDown(int scanCode) const;
    const std::array<uint8_t, kKeyCount>& GetState() const { return m_keys; }

    // The table the application's window fills.
    static CKeyTable& System();

private:
    std::array<uint8_t, kKeyCount> m_keys{};
    bool m_bFocus = true;
};

// The scan code of an X11 hardware keycode (evdev code + 8), telling left from right Ctrl and
// Shift and independent of NumLock; 0 for a key that has none.
int ScanCodeFromX11Keycode(int keycode);
