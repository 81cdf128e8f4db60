#pragma once
// Pictures of patterns for people outside the game: the manual's illustrations and the desktop
// icon. A pattern's key colour becomes real transparency, and the winged ball is put together
// from its body and wing patterns the way the play field draws it.

#include <cstdint>
#include <string>
#include <vector>

#include "DarFile.h"

namespace patpng {

// Straight (not premultiplied) colours, 0xAARRGGBB, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;

    uint32_t At(int x, int y) const { return argb[size_t(y) * width + x]; }
    uint32_t& At(int x, int y) { return argb[size_t(y) * width + x]; }
};

// One pattern; its key colour is transparent, opaque patterns stay opaque. Throws
// std::runtime_error when the archive has no such pattern.
Picture PatternPicture(const darc::DarArchive& archive, int number, bool mirror = false);

// The ball with both wings (wing frame 0..4), facing right or left, cropped to what is visible.
Picture WingedBall(const darc::DarArchive& archive, bool facingRight, int wingFrame);

// The smallest rectangle holding every pixel that is not fully transparent; an empty picture
// when there is none.
Picture CropToVisible(const Picture& picture);

// Every pixel repeated scale × scale times.
Picture Enlarge(const Picture& picture, int scale);

// The picture centred in a size × size square and as large as it fits: enlarged by whole
// factors, then reduced by area averaging to the exact size, so it is never stretched unevenly.
Picture FitSquare(const Picture& picture, int size);

// Writes a PNG with an alpha channel; throws std::runtime_error when it cannot.
void WritePng(const Picture& picture, const std::string& path);

}  // namespace patpng
