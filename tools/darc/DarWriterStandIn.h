#pragma once
// Temporary stand-in with the graphics library's writer interface, used until that writer is
// available to this branch.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DarImage {
    std::string name;
    int width = 0, height = 0;
    int key = -1;
    int hotspotX = 0, hotspotY = 0;
    std::vector<uint8_t> pixels;  // top row first
};

std::vector<uint8_t> WriteDarArchive(const std::vector<DarImage>& patterns,
                                     const std::array<uint8_t, 1024>& palette, int version = 1);
