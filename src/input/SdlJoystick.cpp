// Pads through SDL's joystick and game controller subsystems alone: no SDL window. Positions
// and buttons are polled; the event queue is used only for pads coming and going. SDL itself is
// loaded when the first device is made (base/SharedLibrary.h says why).

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/SharedLibrary.h"
#include "input/InputTrace.h"
#include "input/SdlJoystick.h"

namespace {

#define QV_SDL_PAD_CALLS(X)            \
    X(SDL_SetHint)                     \
    X(SDL_InitSubSystem)               \
    X(SDL_QuitSubSystem)               \
    X(SDL_EventState)                  \
    X(SDL_PeepEvents)                  \
    X(SDL_RWFromFile)                  \
    X(SDL_NumJoysticks)                \
    X(SDL_JoystickUpdate)              \
    X(SDL_JoystickOpen)                \
    X(SDL_JoystickClose)               \
    X(SDL_JoystickName)                \
    X(SDL_JoystickGetAttached)         \
    X(SDL_JoystickGetDeviceInstanceID) \
    X(SDL_JoystickNumAxes)             \
    X(SDL_JoystickNumButtons)          \
    X(SDL_JoystickNumHats)             \
    X(SDL_JoystickGetAxis)             \
    X(SDL_JoystickGetButton)           \
    X(SDL_JoystickGetHat)              \
    X(SDL_IsGameController)            \
    X(SDL_GameControllerOpen)          \
    X(SDL_GameControllerClose)         \
    X(SDL_GameControllerName)          \
    X(SDL_GameControllerGetJoystick)   \
    X(SDL_GameControllerGetAttached)   \
    X(SDL_GameControllerGetButton)     \
    X(SDL_GameControllerGetAxis)       \
    X(SDL_GameControllerAddMappingsFromRW)

struct SdlPadCalls {
    QV_SDL_PAD_CALLS(QV_DECLARE_SHARED_CALL)
};

// SDL's calls, loaded once; null (with the reason) when SDL cannot be loaded.
const SdlPadCalls* LoadSdl(std::string& error) {
    static std::string why;
    static const SdlPadCalls* calls = [] {
        static SdlPadCalls loaded;
        return LoadSharedLibrary(
                   QV_SDL2_SONAME, loaded,
                   [](SdlPadCalls& calls, auto find) { QV_SDL_PAD_CALLS(QV_FILL_SHARED_CALL) }, why)
                   ? &loaded
                   : nullptr;
    }();
    error = why;
    return calls;
}

// Our controller inputs are numbered as SDL numbers its buttons and axes.
constexpr bool Same(int ours, int sdl) {
    return ours == sdl;
}
static_assert(Same(kPadA, SDL_CONTROLLER_BUTTON_A) &&
              Same(kPadStart, SDL_CONTROLLER_BUTTON_START) &&
              Same(kPadDpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT) &&
              Same(kPadTouchpad, SDL_CONTROLLER_BUTTON_TOUCHPAD) &&
              Same(kPadButtonCount, SDL_CONTROLLER_BUTTON_MAX));
static_assert(Same(PadReading::kLeftX, SDL_CONTROLLER_AXIS_LEFTX) &&
              Same(PadReading::kRightTrigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) &&
              Same(PadReading::kAxisCount, SDL_CONTROLLER_AXIS_MAX));

// Events that would only pile up unread: the state is polled.
constexpr Uint32 kUnreadEvents[] = {
    SDL_JOYAXISMOTION,
    SDL_JOYBALLMOTION,
    SDL_JOYHATMOTION,
    SDL_JOYBUTTONDOWN,
    SDL_JOYBUTTONUP,
    SDL_JOYBATTERYUPDATED,
    SDL_CONTROLLERAXISMOTION,
    SDL_CONTROLLERBUTTONDOWN,
    SDL_CONTROLLERBUTTONUP,
    SDL_CONTROLLERTOUCHPADDOWN,
    SDL_CONTROLLERTOUCHPADMOTION,
    SDL_CONTROLLERTOUCHPADUP,
    SDL_CONTROLLERSENSORUPDATE,
};
constexpr Uint32 kDeviceEvents[] = {
    SDL_JOYDEVICEADDED,          SDL_JOYDEVICEREMOVED,         SDL_CONTROLLERDEVICEADDED,
    SDL_CONTROLLERDEVICEREMOVED, SDL_CONTROLLERDEVICEREMAPPED,
};

class CSdlJoystickDevice : public IJoystickDevice {
public:
    CSdlJoystickDevice() {
        std::string error;
        m_sdl = LoadSdl(error);
        if (!m_sdl) {
            InputTrace("pad: no SDL (" + error + ")");
            return;
        }
        const SdlPadCalls& sdl = *m_sdl;
        // The window belongs to the application: SDL must neither catch Ctrl+C nor stop
        // reading the pads when that window is in the background (the game decides what a pad
        // in the background means).
        sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdl.SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // Brings up the joystick subsystem too, and reads SDL_GAMECONTROLLERCONFIG.
        m_bReady = sdl.SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!m_bReady) return;
        for (Uint32 type : kUnreadEvents) m_sdl->SDL_EventState(type, SDL_IGNORE);
        for (Uint32 type : kDeviceEvents) m_sdl->SDL_EventState(type, SDL_ENABLE);
        Rescan();
    }
    ~CSdlJoystickDevice() override {
        for (Pad& pad : m_pads) Close(pad);
        m_pads.clear();
        if (m_bReady) m_sdl->SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void Refresh() override {
        if (!m_bReady) return;
        // Reads the pads' state, and notices pads plugged in or pulled out.
        m_sdl->SDL_JoystickUpdate();
        bool changed = false;
        SDL_Event events[16];
        int n;
        while ((n = m_sdl->SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_JOYAXISMOTION,
                                          SDL_FINGERDOWN - 1)) > 0)
            for (int i = 0; i < n; ++i)
                if (std::find(std::begin(kDeviceEvents), std::end(kDeviceEvents), events[i].type) !=
                    std::end(kDeviceEvents))
                    changed = true;
        // Another reader in the process may have taken the events; the count tells as well.
        if (changed || m_sdl->SDL_NumJoysticks() != m_nScannedCount) Rescan();
    }

    int GetDeviceCount() override { return Count(false); }

    bool GetCaps(int id, JoystickCaps* caps) override {
        const Pad* pad = Nth(false, id);
        if (!pad) return false;
        // SDL reports axes from -32768 to 32767; shifted, they span 0..65535.
        caps->xMin = caps->yMin = 0;
        caps->xMax = caps->yMax = 65535;
        caps->buttons = m_sdl->SDL_JoystickNumButtons(pad->joystick);
        return true;
    }

    bool GetPosition(int id, JoystickPosition* pos) override {
        const Pad* pad = Nth(false, id);
        if (!pad) return false;
        SDL_Joystick* joystick = pad->joystick;
        if (!m_sdl->SDL_JoystickGetAttached(joystick)) return false;
        const int axes = m_sdl->SDL_JoystickNumAxes(joystick);
        pos->x = axes > 0 ? static_cast<uint32_t>(m_sdl->SDL_JoystickGetAxis(joystick, 0) + 32768)
                          : 32768;
        pos->y = axes > 1 ? static_cast<uint32_t>(m_sdl->SDL_JoystickGetAxis(joystick, 1) + 32768)
                          : 32768;
        // Many pads report their direction pad as a hat rather than as axes: it steers the
        // same way as the stick.
        if (m_sdl->SDL_JoystickNumHats(joystick) > 0) {
            const Uint8 hat = m_sdl->SDL_JoystickGetHat(joystick, 0);
            if (hat & SDL_HAT_LEFT) pos->x = 0;
            if (hat & SDL_HAT_RIGHT) pos->x = 65535;
            if (hat & SDL_HAT_UP) pos->y = 0;
            if (hat & SDL_HAT_DOWN) pos->y = 65535;
        }
        pos->buttons = 0;
        const int buttons = m_sdl->SDL_JoystickNumButtons(joystick);
        for (int i = 0; i < buttons && i < 32; ++i)
            if (m_sdl->SDL_JoystickGetButton(joystick, i)) pos->buttons |= 1u << i;
        return true;
    }

    int GetPadCount() override { return Count(true); }

    bool GetPad(int index, PadReading* reading) override {
        const Pad* pad = Nth(true, index);
        if (!pad) return false;
        SDL_GameController* controller = pad->controller;
        if (!m_sdl->SDL_GameControllerGetAttached(controller)) return false;
        reading->buttons = 0;
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (m_sdl->SDL_GameControllerGetButton(controller,
                                                   static_cast<SDL_GameControllerButton>(b)))
                reading->buttons |= 1u << b;
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            reading->axes[a] = m_sdl->SDL_GameControllerGetAxis(
                controller, static_cast<SDL_GameControllerAxis>(a));
        return true;
    }

    int AddPadMappings(const std::string& path) override {
        if (!m_bReady) return -1;
        const int added = m_sdl->SDL_GameControllerAddMappingsFromRW(
            m_sdl->SDL_RWFromFile(path.c_str(), "rb"), 1);
        // A pad already plugged in may have just got its layout.
        Rescan();
        return added;
    }

private:
    // One pad plugged in: a controller when SDL knows its layout, else a raw joystick.
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_GameController* controller = nullptr;
        SDL_Joystick* joystick = nullptr;  // the controller's own when there is one
        std::string name;
    };

    // The n-th raw joystick (controller false) or the n-th controller, or null.
    Pad* Nth(bool controller, int n) {
        for (Pad& pad : m_pads)
            if ((pad.controller != nullptr) == controller && n-- == 0) return &pad;
        return nullptr;
    }
    int Count(bool controller) const {
        int n = 0;
        for (const Pad& pad : m_pads) n += (pad.controller != nullptr) == controller;
        return n;
    }

    void Close(Pad& pad) const {
        if (pad.controller)
            m_sdl->SDL_GameControllerClose(pad.controller);
        else if (pad.joystick)
            m_sdl->SDL_JoystickClose(pad.joystick);
        pad.controller = nullptr;
        pad.joystick = nullptr;
    }

    bool Open(int index, Pad& pad) const {
        if (m_sdl->SDL_IsGameController(index)) {
            pad.controller = m_sdl->SDL_GameControllerOpen(index);
            if (pad.controller) {
                pad.joystick = m_sdl->SDL_GameControllerGetJoystick(pad.controller);
                const char* name = m_sdl->SDL_GameControllerName(pad.controller);
                pad.name = name ? name : "";
                return true;
            }
        }
        pad.joystick = m_sdl->SDL_JoystickOpen(index);
        if (!pad.joystick) return false;
        const char* name = m_sdl->SDL_JoystickName(pad.joystick);
        pad.name = name ? name : "";
        return true;
    }

    static std::string Describe(const Pad& pad) {
        return "pad " + std::to_string(pad.id) + " \"" + pad.name + "\" ";
    }

    // Brings the list of pads in line with what SDL has plugged in now.
    void Rescan() {
        for (auto it = m_pads.begin(); it != m_pads.end();) {
            if (m_sdl->SDL_JoystickGetAttached(it->joystick)) {
                ++it;
                continue;
            }
            InputTrace(Describe(*it) + "pulled out");
            Close(*it);
            it = m_pads.erase(it);
        }
        const int count = m_sdl->SDL_NumJoysticks();
        m_nScannedCount = count;
        for (int index = 0; index < count; ++index) {
            const SDL_JoystickID id = m_sdl->SDL_JoystickGetDeviceInstanceID(index);
            if (id < 0) continue;
            auto known = std::find_if(m_pads.begin(), m_pads.end(),
                                      [id](const Pad& p) { return p.id == id; });
            if (known != m_pads.end()) {
                // A mapping that came later turns a raw joystick into a controller.
                if (known->controller || !m_sdl->SDL_IsGameController(index)) continue;
                Pad pad;
                pad.id = id;
                if (!Open(index, pad) || !pad.controller) {
                    Close(pad);
                    continue;
                }
                Close(*known);
                *known = pad;
                InputTrace(Describe(*known) + "is read as a controller now");
                continue;
            }
            Pad pad;
            pad.id = id;
            if (!Open(index, pad)) continue;
            m_pads.push_back(pad);
            InputTrace(Describe(pad) + "plugged in, read as " +
                       (pad.controller ? "a controller" : "a joystick without a mapping"));
        }
    }

    const SdlPadCalls* m_sdl = nullptr;
    bool m_bReady = false;
    std::vector<Pad> m_pads;  // in the order they came
    // SDL's count of pads at the last scan; a pad that would not open is not tried again
    // until pads come or go.
    int m_nScannedCount = 0;
};

}  // namespace

std::unique_ptr<IJoystickDevice> CreateSystemJoystickDevice() {
    return std::make_unique<CSdlJoystickDevice>();
}
