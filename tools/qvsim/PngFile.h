#pragma once
// Presented frames as PNG files, to be looked at.

#include <string>

#include "plexa/Plexa.h"

// Writes the frame's pixels through its palette as an RGB PNG at path. False, with the reason
// in why (when given), if the file could not be written.
bool WritePng(const std::string& path, const PlexaFrame& frame, std::string* why = nullptr);
