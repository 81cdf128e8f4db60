// Full-screen modes: the monitor's mode list, the mode choice, entering and leaving full screen
// through the host's window, and keeping pictures across activation changes.
//
// The video mode is never switched here. The chosen mode only decides the screen the picture
// is placed on (its size, the zoom and the centring offsets); the host stands a borderless
// full-screen window in for that screen. Every display's full-screen surface is its own memory
// buffer, so nothing is copied in or out when the mode changes, and a picture survives every
// transition.

#include "plexa/ScreenMode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Translate.h"

namespace {

struct ScreenState {
    PlexaScreenHost host;
    // The full-screen session: held from entering until leaving without keeping the mode, so
    // that the window stays full screen while a resize leaves and re-enters.
    bool session = false;
    // The host's window is full screen: enter succeeded and leave has not been called since.
    bool hostFullscreen = false;
    void* hostWindow = nullptr;
    PLEXA* fullscreen = nullptr;  // the one full-screen display
    uint16_t flags = 0;           // what it was entered with, as settled
    bool flipping = false;        // it draws straight into the screen
    int offsetX = 0;
    int offsetY = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    std::vector<PlexaDisplayMode> modes;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

// Fills the list from the host's modes, merging modes that differ only in refresh rate.
void ListModes() {
    ScreenState& st = State();
    if (!st.host.listModes) return;
    for (const PlexaDisplayMode& m : st.host.listModes()) {
        char text[64];
        std::snprintf(text, sizeof text, "%d x %d x %d %dHz -> ", m.width, m.height, m.bitsPerPixel,
                      m.refreshRate);
        std::string line = text;
        PlexaDisplayMode* same = nullptr;
        for (auto& e : st.modes)
            if (e.width == m.width && e.height == m.height && e.bitsPerPixel == m.bitsPerPixel)
                same = &e;
        if (static_cast<int>(st.modes.size()) >= kPlexaMaxDisplayModes) {
            line += "over\n";
        } else if (same) {
            same->refreshRate = std::max(same->refreshRate, m.refreshRate);
            line += "ignore\n";
        } else {
            st.modes.push_back(m);
            line += "append\n";
        }
        PlexaDebugLine(line);
    }
}

// Ends the session and gives the host's window back if it had been made full screen.
void ReleaseSession() {
    ScreenState& st = State();
    st.session = false;
    if (st.hostFullscreen) {
        st.hostFullscreen = false;
        if (st.host.leave) st.host.leave(st.hostWindow);
    }
}

void RefreshAll() {
    for (const auto& r : plexa_screen::RegisteredDisplays())
        plexa_screen::RefreshDerivedFields(r.display);
}

void ForgetSurfaces() {
    for (const auto& r : plexa_screen::RegisteredDisplays()) {
        r.display->surface = nullptr;
        r.display->ddPalette = nullptr;
    }
}

// Gives every display its full-screen surface; flags is settled as the surfaces turned out.
bool CreateSurfaces(PLEXA* display, uint16_t& flags) {
    // A flip chain is always there: the picture of the full-screen display is handed over as
    // the screen itself.
    const bool flipping = (flags & PLEXA_SM_FLIP) != 0;
    if (flipping)
        flags &= ~PLEXA_SM_VIDEO_MEMORY;
    else if (!(flags & (PLEXA_SM_SYSTEM_MEMORY | PLEXA_SM_VIDEO_MEMORY)))
        flags |= PLEXA_SM_SYSTEM_MEMORY | PLEXA_SM_VIDEO_MEMORY;
    for (const auto& r : plexa_screen::RegisteredDisplays()) {
        PLEXA* d = r.display;
        *r.videoMemory = true;
        d->surface = nullptr;
        d->ddPalette = nullptr;
        *r.saved = plexa_screen::SavedImage{};
        if (d->width == 0) continue;
        if (flipping && d == display && !(flags & PLEXA_SM_SYSTEM_MEMORY)) {
            d->surface = d->dibBits;  // the back buffer
        } else if (flags & PLEXA_SM_VIDEO_MEMORY) {
            d->surface = d->dibBits;
        } else if (flags & PLEXA_SM_SYSTEM_MEMORY) {
            d->surface = d->dibBits;
            *r.videoMemory = false;
        } else {
            ForgetSurfaces();
            return false;
        }
    }
    plexa_screen::SetBackEnd(PLEXA_BACKEND_FULLSCREEN);
    RefreshAll();
    // The palette rule writes the colours back adjusted for this screen; the full-screen
    // palette is the display's own colour table, read at every present.
    PlexaBuildLogicalPalette(display->colours, true, nullptr);
    display->ddPalette = display->colours;
    State().flipping = flipping;
    return true;
}

int Leave(PLEXA* display, uint16_t flags) {
    ScreenState& st = State();
    if (flags & PLEXA_SM_TEST) return 1;
    if (st.fullscreen == display) {
        // The surfaces are the displays' own buffers: the pictures are already where the
        // window shows them.
        plexa_screen::SetBackEnd(PLEXA_BACKEND_DIB);
        RefreshAll();
        ForgetSurfaces();
        st.flipping = false;
        if (!(flags & PLEXA_SM_KEEP_MODE)) ReleaseSession();
        st.fullscreen = nullptr;
        st.flags = 0;
        st.offsetX = st.offsetY = 0;
        st.targetWidth = st.targetHeight = 0;
    }
    return st.fullscreen != display;
}

int Enter(PLEXA* display, uint16_t flags) {
    ScreenState& st = State();
    const bool test = (flags & PLEXA_SM_TEST) != 0;
    if (st.fullscreen && !test) {
        Leave(st.fullscreen, 0);
        return PlexaScreenMode(display, flags);
    }
    if (!st.fullscreen && !(test && !st.modes.empty())) {
        const bool took = !st.session && st.host.enter;
        if (took) st.session = true;
        if (st.session && st.modes.empty()) ListModes();
        if (test && took) st.session = false;
    }

    // Like the NT family of the platform this was first made for: 320-wide modes only with
    // page flipping.
    const bool allow320 = (flags & PLEXA_SM_FLIP) != 0;
    int zoom = (flags & PLEXA_SM_FLIP) && !(flags & PLEXA_SM_SYSTEM_MEMORY) ? 1 : display->zoom;
    // Any depth will do: the picture is converted for the monitor at every present.
    const int index = PlexaChooseMode(st.modes, display->width, display->height, kPlexaAnyDepth,
                                      zoom, (flags & PLEXA_SM_EXACT) != 0, allow320);
    if (test) return index >= 0;
    if (!st.session) {
        RefreshAll();
        return st.fullscreen == display;
    }
    if (index < 0) {
        ReleaseSession();
        return 0;
    }

    const PlexaDisplayMode mode = st.modes[index];
    const bool entered = st.host.enter && st.host.enter(display->window, mode.width, mode.height);
    // The session has no object address of its own; the state's stands in for it.
    char line[160];
    std::snprintf(
        line, sizeof line,
        "static_lpDD=%08Xh, modenum=%d, wx=%d, wy=%d, bpp=%d, refresh(don't use)=%d, hr=%s\n",
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(&st) & 0xFFFFFFFFu), index, mode.width,
        mode.height, mode.bitsPerPixel, mode.refreshRate, "");
    PlexaDebugLine(line);
    if (!entered) {
        ReleaseSession();
        return 0;
    }
    st.hostFullscreen = true;
    st.hostWindow = display->window;
    display->zoom = zoom;
    if (!CreateSurfaces(display, flags)) {
        ReleaseSession();
        return 0;
    }
    st.fullscreen = display;
    st.flags = flags;
    st.targetWidth = mode.width;
    st.targetHeight = mode.height;
    auto scaled = [zoom](int v) { return zoom >= 1 ? v * zoom : v / 2; };
    if (flags & PLEXA_SM_CENTRE) {
        st.offsetX = (mode.width - scaled(display->width)) / 2;
        st.offsetY = (mode.height - scaled(display->height)) / 2;
    } else {
        st.offsetX = st.offsetY = 0;
    }
    return 1;
}

bool IsInitialised(const PLEXA* d) {
    return d && d->self == d;
}

}  // namespace

void PlexaSetScreenHost(PlexaScreenHost host) {
    State().host = std::move(host);
}

int PlexaScreenMode(PLEXA* display, int flags) {
    const uint16_t f = static_cast<uint16_t>(flags & 0xFFFF);
    if (!IsInitialised(display)) {
        char where[32];
        std::snprintf(where, sizeof where, "PlexaScreenMode(%d)", f);
        PlexaError(PLEXA_ERR_NOT_INITIALISED, where);
        return 0;
    }
    if (!display->window) {
        if (f) PlexaError(PLEXA_ERR_HANDLE, Tr("PlexaInitEx was given no window handle"));
        return 0;
    }
    return (f & PLEXA_SM_FULLSCREEN) ? Enter(display, f) : Leave(display, f);
}

int PlexaActivate(int active) {
    for (const auto& r : plexa_screen::RegisteredDisplays()) {
        PLEXA* d = r.display;
        if (!d->surface || !*r.videoMemory || !d->bits) continue;
        plexa_screen::SavedImage& saved = *r.saved;
        if (active) {
            if (saved.pixels.empty()) continue;
            if (saved.bytesPerPixel == 1 && PlexaLock(d)) {
                const int left = std::max(saved.rect.left, 0);
                const int top = std::max(saved.rect.top, 0);
                const int right = std::min(saved.rect.right, d->width);
                const int bottom = std::min(saved.rect.bottom, d->height);
                for (int y = top; y < bottom && left < right; ++y) {
                    std::memcpy(
                        d->bits + d->firstRowOffset + static_cast<ptrdiff_t>(y) * d->rowStep + left,
                        saved.pixels.data() +
                            static_cast<size_t>(y - saved.rect.top) * saved.stride +
                            (left - saved.rect.left),
                        static_cast<size_t>(right - left));
                }
                PlexaUnlock(d);
            }
            saved = plexa_screen::SavedImage{};
        } else if (saved.pixels.empty() && d->width > 0 && d->height > 0) {
            if (!PlexaLock(d)) continue;
            saved.rect = RECT{0, 0, d->width, d->height};
            saved.stride = ((d->width + 3) / 4) * 4;
            saved.bytesPerPixel = 1;
            saved.pixels.resize(static_cast<size_t>(saved.stride) * d->height);
            for (int y = 0; y < d->height; ++y)
                std::memcpy(saved.pixels.data() + static_cast<size_t>(y) * saved.stride,
                            d->bits + d->firstRowOffset + static_cast<ptrdiff_t>(y) * d->rowStep,
                            static_cast<size_t>(d->width));
            PlexaUnlock(d);
        }
    }
    return 1;
}

bool PlexaIsFullscreen(const PLEXA* display) {
    return display && State().fullscreen == display;
}

uint16_t PlexaGetFullscreenFlags() {
    return State().fullscreen ? State().flags : 0;
}

std::vector<PlexaDisplayMode> PlexaGetDisplayModes() {
    return State().modes;
}

void PlexaForgetDisplayModes() {
    State().modes.clear();
}

int PlexaChooseMode(std::span<const PlexaDisplayMode> modes, int width, int height,
                    int bitsPerPixel, int& zoom, bool exactOnly, bool allow320Wide) {
    auto depthFits = [&](const PlexaDisplayMode& m) {
        return bitsPerPixel == kPlexaAnyDepth || m.bitsPerPixel == bitsPerPixel;
    };
    auto area = [](const PlexaDisplayMode& m) { return int64_t{m.width} * m.height; };
    const int count = static_cast<int>(modes.size());

    // At 1:1.
    int best = -1;
    for (int i = 0; i < count; ++i) {
        const PlexaDisplayMode& m = modes[i];
        if (!depthFits(m) || (m.width == 320 && !allow320Wide)) continue;
        if (m.width == width && m.height == height) {
            zoom = 1;
            return i;
        }
        if (exactOnly || m.width < width || m.height < height) continue;
        if (best < 0 || area(m) < area(modes[best])) best = i;
    }
    if (zoom == 1) return best;

    // At the zoom: a mode that holds the scaled picture without wasting half the screen.
    const int64_t w = zoom == 0 ? width / 2 : int64_t{width} * zoom;
    const int64_t h = zoom == 0 ? height / 2 : int64_t{height} * zoom;
    best = -1;
    for (int i = 0; i < count; ++i) {
        const PlexaDisplayMode& m = modes[i];
        if (!depthFits(m) || m.width < w || m.height < h) continue;
        if (m.width == w && m.height == h) return i;
        if (exactOnly || area(m) >= 2 * w * h) continue;
        if (best < 0 || area(m) < area(modes[best])) best = i;
    }
    return best;
}

namespace plexa_screen {

void PlaceFullscreenFrame(const PLEXA* display, PlexaFrame& frame, int x, int y) {
    const ScreenState& st = State();
    frame.fullscreen = 1;
    frame.targetWidth = st.targetWidth;
    frame.targetHeight = st.targetHeight;
    const int zoom = display->zoom;
    if (x == 0 && y == 0 && zoom == 1 && st.flipping && display == st.fullscreen &&
        !(st.flags & PLEXA_SM_SYSTEM_MEMORY)) {
        // The display draws into the screen itself: it is shown as it lies, from the top left.
        frame.offsetX = frame.offsetY = 0;
        frame.destX = frame.destY = 0;
        frame.destWidth = display->width;
        frame.destHeight = display->height;
        return;
    }
    auto scaled = [zoom](int v) { return zoom >= 1 ? v * zoom : v / 2; };
    frame.offsetX = st.offsetX;
    frame.offsetY = st.offsetY;
    frame.destX = st.offsetX + scaled(x);
    frame.destY = st.offsetY + scaled(y);
    frame.destWidth = st.offsetX + scaled(x + display->width) - frame.destX;
    frame.destHeight = st.offsetY + scaled(y + display->height) - frame.destY;
}

void EndScreen() {
    ScreenState& st = State();
    if (st.session) ReleaseSession();
}

}  // namespace plexa_screen
