#pragma once
// The OpenGL picture: the 8-bit frame uploaded as a one-channel texture (only its changed
// rows), the palette as a 256-entry texture, and one shader that scales by the nearest-neighbour
// rule and looks the colours up, for the whole window, bars included.

#include <string>

#include "app/PictureCanvas.h"

// Tries OpenGL on the X display (a connection, context and window of its own, X errors caught
// here): whether the canvas would work, and on what. Safe on any thread.
GlProbe ProbeOpenGl();

// The OpenGL canvas. Call only after ProbeOpenGl said usable.
IPictureCanvas* CreateGlCanvas(wxWindow* parent, const std::string& renderer);
