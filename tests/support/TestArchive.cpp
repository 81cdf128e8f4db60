/*
 * Fills one flat image per pattern number and passes them, with a grey palette, to the DAR writer,
 * all in memory.
 */
#include "support/TestArchive.h"

#include <array>
#include <string>

#include "plexa/DarWriter.h"
#include "scene/GameFrame.h"

std::vector<uint8_t> MakeTestArchive() {
    std::vector<DarImage> images;
    for (int i = 0; i < kArchivePatternCount; ++i) {
        DarImage img;
        img.name = "p" + std::to_string(i);
        img.width = PatternWidth(i);
        img.height = kPatternHeight;
        // One byte per pixel: pattern 7 is 6 x 6, so 36 bytes of 107.
        img.pixels.assign(static_cast<size_t>(img.width) * img.height,
                          static_cast<uint8_t>(PatternColour(i)));
        images.push_back(std::move(img));
    }
    std::array<uint8_t, 1024> palette{};
    // Entries are four bytes apart and the fourth stays 0; entry 200 sets bytes 800 to 802.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette[i * 4 + c] = static_cast<uint8_t>(i);
    return WriteDarArchive(images, palette);
}
