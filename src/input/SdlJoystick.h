#pragma once
// The system's joysticks, through SDL's joystick subsystem (no SDL video). A library of its own
// (qv_joystick_sdl), so that what only reads buttons never links SDL.

#include <memory>

#include "input/Joystick.h"

// Without the subsystem, a device that has no joysticks.
std::unique_ptr<IJoystickDevice> CreateSystemJoystickDevice();
