#pragma once
// The window's picture: the child window of the frame that shows the display. Two kinds, chosen
// when the frame is made: OpenGL (the palette lookup and the scaling on the graphics card) and
// Cairo (both on our side). Either one sends only the rows that changed since the last frame,
// and repaints everything from what it kept when the window is exposed.

#include <wx/window.h>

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

// Makes the canvas as the display and QUILLORVANE_RENDERER decide (OpenGL is tried before any
// OpenGL window exists, so that a machine without it never sees a toolkit error), and traces
// the choice.
IPictureCanvas* CreatePictureCanvas(wxWindow* parent);
// A Cairo canvas, whatever the machine offers.
IPictureCanvas* CreateCairoCanvas(wxWindow* parent);

// The X11 side of the window, where there is one: the pointer held inside a window (hidden by
// the cursor the window shows) and let go.
bool HoldPointerInside(wxWindow* window);
void ReleasePointer(wxWindow* window);
