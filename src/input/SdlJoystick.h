#pragma once
// The system's pads, through SDL's joystick and game controller subsystems (no SDL video). A
// library of its own (qv_joystick_sdl), so that what only reads buttons never links SDL.

#include <memory>

#include "input/Joystick.h"

// Knows SDL's own controller layouts and those of SDL_GAMECONTROLLERCONFIG; pads come and go
// while it runs. Without the subsystems, a device that has no pads.
std::unique_ptr<IJoystickDevice> CreateSystemJoystickDevice();
