#pragma once
// Writes pattern archives (the DAR format) for the asset tools: exactly what PatEntryDAR reads.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DarImage {
    std::string name;  // stored zero-terminated in the entry
    int width = 0, height = 0;
    int key = -1;  // transparent index, or -1 for opaque
    int hotspotX = 0, hotspotY = 0;
    std::vector<uint8_t> pixels;  // width * height indices, TOP row first
};

// palette: 256 entries blue, green, red, reserved. version 0 or 1 (1 writes hotspot,
// visible height and name). Returns the whole archive file's bytes.
// Rows are written in the run format: one run per row for opaque patterns, runs split on the
// key for keyed ones (a keyed image without any key pixel is written as opaque rows and keeps
// its key). Raises std::invalid_argument for an image the format cannot hold.
std::vector<uint8_t> WriteDarArchive(const std::vector<DarImage>& patterns,
                                     const std::array<uint8_t, 1024>& palette, int version = 1);
