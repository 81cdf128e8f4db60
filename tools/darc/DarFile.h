#pragma once
// A small reader for pattern archives, for looking at what the compiler wrote: dumps, contact
// sheets and mock scenes. It decodes every pattern to plain pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "Palette.h"

namespace darc {

struct DarPattern {
    int number = 0;
    int width = 0, height = 0;  // height = the visible rows
    int key = -1;
    int hotspotX = 0, hotspotY = 0;
    std::string name;
    // width × height indices, top row first; transparent pixels hold the key (0 when opaque).
    std::vector<uint8_t> pixels;
    bool IsTransparent(int x, int y) const {
        return key >= 0 && pixels[size_t(y) * width + x] == uint8_t(key);
    }
};

struct DarArchive {
    int version = 0;
    Palette palette{};
    std::vector<DarPattern> patterns;
};

// Throws std::runtime_error naming the pattern and the fault for any malformed or truncated
// archive; never reads outside the given bytes.
DarArchive ParseDar(const std::vector<uint8_t>& bytes);
DarArchive LoadDar(const std::string& path);

// The dump format: a JSON array with one object per pattern.
std::string DumpJson(const DarArchive& archive);

}  // namespace darc
