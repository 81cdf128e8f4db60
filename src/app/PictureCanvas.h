#pragma once
// The window's picture: the child window of the frame that shows the display. Two kinds (see
// CRendererChooser for which one, and when): OpenGL (the palette lookup and the scaling on the
// graphics card) and Cairo (both on our side). Either one sends only the rows that changed since
// the last frame, and repaints everything from what it kept when the window is exposed.

#include <wx/window.h>

#include <future>
#include <string>

#include "app/PresentLayout.h"
#include "plexa/Plexa.h"

class IPictureCanvas {
public:
    virtual ~IPictureCanvas() = default;
    // The child window (keys and focus go to it).
    virtual wxWindow* GetWindow() = 0;
    // The canvas's size in device pixels: the picture is drawn in those, so that a scaled
    // desktop does not blur it.
    wxSize GetDeviceSize();
    // Shows a frame placed for GetDeviceSize(); nonzero when it reached the window.
    virtual int Show(const PlexaFrame& placed) = 0;
    // The next Show draws the whole window again, the bars included.
    virtual void Invalidate() = 0;
    // What the trace calls this way of presenting.
    virtual std::string Describe() const = 0;
    // Set when the canvas found it cannot draw after all: the frame puts a Cairo one in its place.
    virtual bool HasFailed() const { return false; }
};

// What trying OpenGL found.
struct GlProbe {
    bool usable = false;   // a context with GLSL 1.30 could be made
    std::string renderer;  // GL_RENDERER
    std::string version;   // GL_VERSION
    std::string problem;   // why not, when not usable
};

// How the chooser tries OpenGL: ProbeOpenGl (GlPicture.h) unless another is set here, as a test
// does to have a software renderer taken for hardware.
void SetOpenGlProbe(GlProbe (*probe)());

// Chooses the canvas as the display and QUILLORVANE_RENDERER decide, and traces the choice.
// OpenGL is tried before any OpenGL window exists, so that a machine without it never sees a
// toolkit error. Trying it loads the graphics driver, which can take longer than all the rest of
// the start: unless OpenGL is asked for by name, the window starts with Cairo and the probe runs
// on a thread of its own once the first frame is out; when it finds hardware OpenGL, an OpenGL
// canvas takes the Cairo one's place.
class CRendererChooser {
public:
    CRendererChooser() = default;
    // Waits for a probe still running.
    ~CRendererChooser();
    CRendererChooser(const CRendererChooser&) = delete;
    CRendererChooser& operator=(const CRendererChooser&) = delete;

    // The canvas to start with.
    IPictureCanvas* CreateFirst(wxWindow* parent);
    // Called after every frame that reached the window: starts the probe after the first one;
    // once the probe has answered, the OpenGL canvas to put in place of the first one (once),
    // or null.
    IPictureCanvas* AfterFrame(wxWindow* parent);

private:
    enum class State { Decided, ProbeLater, Probing };
    State m_state = State::Decided;
    RendererFacts m_facts;
    std::future<GlProbe> m_probe;
};
// A Cairo canvas, whatever the machine offers.
IPictureCanvas* CreateCairoCanvas(wxWindow* parent);

// The X11 side of the window, where there is one: the pointer held inside a window (hidden by
// the cursor the window shows) and let go.
bool HoldPointerInside(wxWindow* window);
void ReleasePointer(wxWindow* window);
