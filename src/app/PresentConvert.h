#pragma once
// Turning the 8-bit display into the 32-bit pixels the window shows: one lookup per pixel
// through a table made from the display's palette, scaled by the display's zoom on our side
// (the X server would scale in software, which costs more).

#include <array>
#include <cstdint>

#include "plexa/Plexa.h"

using PaletteTable = std::array<uint32_t, 256>;

// 0x00RRGGBB per palette index: the layout of a Cairo RGB24 pixel in memory on this machine.
PaletteTable MakePaletteTable(const RGBQUAD* colours);

// Writes the frame's picture at its destination size (frame.destWidth x frame.destHeight:
// the zoom n repeats each pixel n times, zoom 0 takes every other one) into dst, whose rows
// are dstStride bytes apart and which is dstWidth x dstHeight pixels; the picture goes to
// (frame.destX, frame.destY) and whatever falls outside dst is left out. Pixels of dst the
// picture does not cover are not touched. allowSimd false keeps to the plain code (to compare
// the two).
void ConvertFrame(const PlexaFrame& frame, const PaletteTable& table, uint8_t* dst, int dstStride,
                  int dstWidth, int dstHeight, bool allowSimd = true);
// Whether this processor runs the vector code of the one-to-one conversion (AVX-512BW).
bool HasFastFrameConversion();

// Where a presented frame goes in a window of windowWidth x windowHeight. A windowed frame is
// returned as it is. A full-screen frame describes a screen of the chosen mode
// (targetWidth x targetHeight) with the picture somewhere on it; the window, which covers the
// whole monitor, shows that screen as the monitor would show the mode: scaled by the largest
// whole factor that fits (at least 1), centred, black around it. The result's destination
// and zoom include that scale.
PlexaFrame PlaceOnWindow(const PlexaFrame& frame, int windowWidth, int windowHeight);
