// The joystick through SDL's joystick subsystem alone: no SDL window, no event queue.

#include <SDL.h>

#include "input/SdlJoystick.h"

namespace {

class CSdlJoystickDevice : public IJoystickDevice {
public:
    CSdlJoystickDevice() {
        // The window belongs to the application: SDL must neither catch Ctrl+C nor stop
        // reading the pad when that window is in the background.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        m_bReady = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        // Positions are polled; queued joystick events would only pile up unread.
        if (m_bReady) SDL_JoystickEventState(SDL_IGNORE);
    }
    ~CSdlJoystickDevice() override {
        Close();
        if (m_bReady) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    void Refresh() override {
        // Also notices pads plugged in or pulled out.
        if (m_bReady) SDL_JoystickUpdate();
    }

    int GetDeviceCount() override {
        if (!m_bReady) return 0;
        int n = SDL_NumJoysticks();
        return n < 0 ? 0 : n;
    }

    bool GetCaps(int id, JoystickCaps* caps) override {
        if (id < 0 || id >= GetDeviceCount()) return false;
        Close();
        m_pOpen = SDL_JoystickOpen(id);
        if (!m_pOpen) return false;
        m_nOpenId = id;
        // SDL reports axes from -32768 to 32767; shifted, they span 0..65535.
        caps->xMin = caps->yMin = 0;
        caps->xMax = caps->yMax = 65535;
        caps->buttons = SDL_JoystickNumButtons(m_pOpen);
        return true;
    }

    bool GetPosition(int id, JoystickPosition* pos) override {
        if (!m_pOpen || id != m_nOpenId || !SDL_JoystickGetAttached(m_pOpen)) return false;
        int axes = SDL_JoystickNumAxes(m_pOpen);
        pos->x = axes > 0 ? static_cast<uint32_t>(SDL_JoystickGetAxis(m_pOpen, 0) + 32768) : 32768;
        pos->y = axes > 1 ? static_cast<uint32_t>(SDL_JoystickGetAxis(m_pOpen, 1) + 32768) : 32768;
        // Many pads report their direction pad as a hat rather than as axes: it steers the
        // same way as the stick.
        if (SDL_JoystickNumHats(m_pOpen) > 0) {
            Uint8 hat = SDL_JoystickGetHat(m_pOpen, 0);
            if (hat & SDL_HAT_LEFT) pos->x = 0;
            if (hat & SDL_HAT_RIGHT) pos->x = 65535;
            if (hat & SDL_HAT_UP) pos->y = 0;
            if (hat & SDL_HAT_DOWN) pos->y = 65535;
        }
        pos->buttons = 0;
        int buttons = SDL_JoystickNumButtons(m_pOpen);
        for (int i = 0; i < buttons && i < 32; ++i)
            if (SDL_JoystickGetButton(m_pOpen, i)) pos->buttons |= 1u << i;
        return true;
    }

private:
    void Close() {
        if (m_pOpen) SDL_JoystickClose(m_pOpen);
        m_pOpen = nullptr;
        m_nOpenId = -1;
    }

    bool m_bReady = false;
    SDL_Joystick* m_pOpen = nullptr;
    int m_nOpenId = -1;
};

}  // namespace

std::unique_ptr<IJoystickDevice> CreateSystemJoystickDevice() {
    return std::make_unique<CSdlJoystickDevice>();
}
