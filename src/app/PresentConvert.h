#pragma once
// Turning the 8-bit display into the 32-bit pixels the window shows: one lookup per pixel
// through a table made from the display's palette, scaled on our side (the X server would
// scale in software, which costs more).

#include <array>
#include <cstdint>
#include <limits>

#include "app/PresentLayout.h"
#include "plexa/Plexa.h"

using PaletteTable = std::array<uint32_t, 256>;

// 0x00RRGGBB per palette index: the layout of a Cairo RGB24 pixel in memory on this machine.
PaletteTable MakePaletteTable(const RGBQUAD* colours);

// Writes the frame's picture at its destination size (frame.destWidth x frame.destHeight,
// nearest neighbour: destination pixel d shows source pixel d * width / destWidth, and the same
// down) into dst, whose rows are dstStride bytes apart and which is dstWidth x dstHeight
// pixels; the picture goes to (frame.destX, frame.destY) and whatever falls outside dst is left
// out. Pixels of dst the picture does not cover are not touched.
struct ConvertOptions {
    // False keeps to the plain code (to compare the two).
    bool allowSimd = true;
    // Stores that go past the caches, for an image that another process reads next (the X
    // server's shared memory) and this one does not read again.
    bool stream = false;
    // Only the destination rows that show these source rows are written.
    RowSpan rows{0, std::numeric_limits<int>::max()};
};
void ConvertFrame(const PlexaFrame& frame, const PaletteTable& table, uint8_t* dst, int dstStride,
                  int dstWidth, int dstHeight, const ConvertOptions& options = {});
// Whether this processor runs the vector code of the one-to-one conversion (AVX-512BW).
bool HasFastFrameConversion();
