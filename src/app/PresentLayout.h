#pragma once
// Where the picture goes in the window and on the screen, which window sizes a monitor holds,
// what changed between two frames, and which way a frame is shown (OpenGL or Cairo). Kept free
// of the toolkit so that all of it can be tested alone.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plexa/Plexa.h"

// How the picture fills a larger area. Either way it keeps its shape, is centred and has black
// bars around it.
enum class PictureScaling {
    WholeFactor,  // the largest whole multiple of its size that fits (at least once)
    Fill,         // as large as the area's height or width allows, any factor
};

struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The rectangle a picture of pictureWidth x pictureHeight takes in an area of
// areaWidth x areaHeight (device pixels). A whole factor is never below 1: in an area smaller
// than the picture it is cut at both sides, centred.
PictureRect PlacePicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight,
                         PictureScaling scaling);

// The frame as it is drawn into an area of areaWidth x areaHeight: the display's whole picture
// at its zoom, placed by PlacePicture; destX/destY/destWidth/destHeight say where, and zoom is
// the whole factor when there is one (else 0, and the size says it all). Windowed and full
// screen alike: full screen is the desktop's own resolution, so the chosen mode's screen is not
// drawn, only the picture, as the window would show it.
PlexaFrame PlaceFrame(const PlexaFrame& frame, int areaWidth, int areaHeight,
                      PictureScaling scaling);

// The window scales (1 to maxScale) whose window fits in a monitor's work area: the client area
// is the picture times the scale, the window adds its frame (decorationWidth x
// decorationHeight: borders, caption and menu bar). Scale 1 is always offered.
std::vector<int> WindowScalesThatFit(int pictureWidth, int pictureHeight, int decorationWidth,
                                     int decorationHeight, int workWidth, int workHeight,
                                     int maxScale = 4);

// Rows [first, last) of the picture.
struct RowSpan {
    int first = 0;
    int last = 0;
    bool operator==(const RowSpan&) const = default;
};

// Which rows of the picture differ from the last frame shown, so that a present converts and
// sends only those. Rows a few apart are sent as one span (each span costs a request).
class CChangedRows {
public:
    // Compares frame with the copy of the last one and keeps this one. Every row counts as
    // changed on the first call, after Reset, and when the size or the palette changed.
    std::vector<RowSpan> Update(const PlexaFrame& frame);
    // The next Update reports every row (the window was exposed, resized or cleared).
    void Reset() { m_bAll = true; }

private:
    bool m_bAll = true;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<uint8_t> m_pixels;
    std::vector<uint8_t> m_colours;
};

// The two ways a frame reaches the window.
enum class RendererKind { Cairo, Gl };

// Whether a GL_RENDERER string names one of Mesa's software rasterisers (GL then costs more
// than Cairo does).
bool IsSoftwareRenderer(std::string_view glRenderer);

// What the machine offers, as far as choosing a way needs to know.
struct RendererFacts {
    std::string forced;      // QUILLORVANE_RENDERER: "gl", "cairo" or empty
    bool x11 = false;        // the display is X11 (GL goes through GLX only)
    bool glUsable = false;   // a GL context with the shaders the present needs could be made
    std::string glRenderer;  // its GL_RENDERER, when one was made
};
struct RendererChoice {
    RendererKind kind = RendererKind::Cairo;
    std::string reason;  // for the trace
};
// GL on X11 with a hardware renderer; Cairo on other displays, on software renderers and when
// GL is not usable. A forced choice wins where it can be carried out (forcing GL still needs
// X11 and a usable context).
RendererChoice ChooseRenderer(const RendererFacts& facts);
