#pragma once
// Full-screen modes of the display.
//
// For the application: how to host full screen
// ---------------------------------------------
// The library never changes the video mode. It picks, among the monitor's modes, the one a
// mode switch would have taken for the display's size, and the host shows a borderless
// full-screen window standing in for a screen of that mode's size. Register a PlexaScreenHost
// before the first PlexaInitEx that passes a window (PlexaInitEx lists the modes then):
//
//   - listModes: the monitor's modes (wxDisplay(window).GetModes()), each as width, height,
//     depth and refresh rate (0 when unknown). Asked when the list is first needed, and again
//     only while it is empty (it gave none, or PlexaForgetDisplayModes emptied it).
//     When the system lists none (as under some compositors), give at least the current mode
//     (wxDisplay::GetCurrentMode()), or full screen is always refused.
//   - enter(window, width, height): make the window borderless full screen
//     (wxTopLevelWindow::ShowFullScreen), show it if hidden, start from a black screen and
//     return true; or return false and leave the window exactly as it was. width x height is
//     the screen the picture now lives on (the chosen mode). It is called again while the
//     window is already full screen when the display is resized (the size may differ); if it
//     fails then, leave follows.
//   - leave(window): give the window its caption and size back (ShowFullScreen(false)). Only
//     called while the window is full screen from an enter that returned true.
//
// Each present in full screen hands a PlexaFrame with fullscreen set: targetWidth x
// targetHeight is the chosen mode's screen; the picture goes to (destX, destY), destWidth x
// destHeight inside it (the zoom and the centring offsets are already applied); everything
// else of the target is black. The monitor itself is usually larger than the target: show the
// target as a monitor would show that mode, scaled to fill the monitor with its aspect kept and
// centred, black around it (or, cheaper, an integer scale). Scale on our side, as the windowed
// present does; the app's present conversion can write the frame into a target-sized image.
// While fullscreen is clear the frame is for the window as before (targetWidth is 0).
//
// Drive it as the frame does: SetFullscreen(true) tests with PlexaScreenMode(d, 0x8001), then
// enters with PlexaScreenMode(d, modeFlags | 1); leaving is PlexaScreenMode(d, 0). A refused
// request returns 0 and the window is as it was. PlexaIsFullscreen tells the real state (a
// resize that could not re-enter leaves full screen on its own). Call PlexaActivate(active) on
// every activation change of the application.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "plexa/Plexa.h"

// PlexaScreenMode flags.
enum PlexaScreenModeFlags : uint16_t {
    PLEXA_SM_FULLSCREEN = 0x0001,     // enter full screen; clear: leave it
    PLEXA_SM_CLIPPER = 0x0002,        // clip to the window (nothing to do on this platform)
    PLEXA_SM_SYSTEM_MEMORY = 0x0004,  // surfaces may live in system memory
    PLEXA_SM_VIDEO_MEMORY = 0x0008,   // try surfaces in video memory first
    PLEXA_SM_FLIP = 0x0010,           // page flipping; forces zoom 1 for the mode choice
    PLEXA_SM_EXACT = 0x0020,          // only a mode of exactly the wanted size
    PLEXA_SM_CENTRE = 0x0040,         // centre the picture in a larger mode (else top left)
    PLEXA_SM_KEEP_MODE = 0x0100,      // when leaving: keep the mode (used around a resize)
    PLEXA_SM_TEST = 0x8000,           // only tell whether a suitable mode exists
};

// One mode of the monitor.
struct PlexaDisplayMode {
    uint16_t width;
    uint16_t height;
    uint16_t bitsPerPixel;
    uint16_t refreshRate;  // 0 when the mode gives none
};
inline constexpr int kPlexaMaxDisplayModes = 64;

// What the host does for full screen (see the note above). Without enter, full screen is not
// available at all.
struct PlexaScreenHost {
    std::function<std::vector<PlexaDisplayMode>()> listModes;
    std::function<bool(void* window, int width, int height)> enter;
    std::function<void(void* window)> leave;
};
// Registers the host (an empty one removes it).
void PlexaSetScreenHost(PlexaScreenHost host);

// Enters or leaves full screen, or tests whether it could be entered; nonzero on success.
int PlexaScreenMode(PLEXA* display, int flags);
// Called when the application becomes active (nonzero) or inactive. Returns 1.
int PlexaActivate(int active);

// Whether display is the one full-screen display, and the flags it was entered with as the
// library settled them (0 while none is full screen).
bool PlexaIsFullscreen(const PLEXA* display);
uint16_t PlexaGetFullscreenFlags();
// The mode list as it was filled (at most kPlexaMaxDisplayModes entries).
std::vector<PlexaDisplayMode> PlexaGetDisplayModes();
// Empties the mode list so that the next request asks the host again (the monitors changed).
void PlexaForgetDisplayModes();

// The mode choice. Among modes of bitsPerPixel (kPlexaAnyDepth: any), the index of the mode
// for a picture of width x height at zoom (0 = half size, n >= 1 = n times), or -1. An exact
// fit at 1:1 wins at once and sets zoom to 1; otherwise at zoom 1 the smallest mode that holds
// the picture, and at other zooms a mode that holds the scaled picture with less than twice
// its area. exactOnly refuses every mode but an exact one; 320-pixel-wide modes are only
// considered at 1:1 when allow320Wide.
inline constexpr int kPlexaAnyDepth = 0;
int PlexaChooseMode(std::span<const PlexaDisplayMode> modes, int width, int height,
                    int bitsPerPixel, int& zoom, bool exactOnly, bool allow320Wide);

// ---- Between the display and its screen modes: the library's own use, not the host's ----
namespace plexa_screen {

// The picture a display keeps while its full-screen surface may be lost.
struct SavedImage {
    RECT rect{};
    int32_t stride = 0;
    int32_t bytesPerPixel = 0;
    std::vector<uint8_t> pixels;
};

// A registered display with what full screen keeps beside it. Valid until the next display
// is registered or removed.
struct Registered {
    PLEXA* display;
    SavedImage* saved;
    bool* videoMemory;
};
// Provided by the display.
std::vector<Registered> RegisteredDisplays();
void SetBackEnd(int kind);
void RefreshDerivedFields(PLEXA* display);

// Provided by the screen modes: places a frame presented while the back end is full screen.
void PlaceFullscreenFrame(const PLEXA* display, PlexaFrame& frame, int x, int y);
// The last display of the process has ended: give the screen back if it is still held.
void EndScreen();

}  // namespace plexa_screen
