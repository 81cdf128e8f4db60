#pragma once
// The art palette: 256 colours read from a GIMP palette file.

#include <array>
#include <cstdint>
#include <string>

namespace darc {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

// Entries the colour matching of the game never finds, so the art never uses them.
constexpr bool IsReservedIndex(int i) {
    return i == 8 || i == 9 || i == 246 || i == 247;
}
// The transparent key of every keyed pattern.
constexpr int kKeyIndex = 249;

// Reads a "GIMP Palette" file with exactly 256 colour lines; throws std::runtime_error with the
// path and line on anything else.
Palette LoadGimpPalette(const std::string& path);
Palette ParseGimpPalette(const std::string& text, const std::string& nameForMessages);

// The archive's layout of a palette: blue, green, red, 0 for each entry.
std::array<uint8_t, 1024> ToBgr0(const Palette& palette);
Palette FromBgr0(const uint8_t* bgr0);

}  // namespace darc
