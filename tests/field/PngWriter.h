/*
 * Assembles the complete image in memory and writes it out in one go. WritePng expands the palette
 * indices into RGB scanlines, deflates them with zlib, and hands header and packed pixels to
 * PngChunk, which uses PngPutU32 for its length and checksum. The output file is opened only after
 * compression has succeeded.
 */
#pragma once
// Writes a presented frame as an 8-bit RGB PNG, so that rendered stages can be looked at.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "plexa/Plexa.h"

namespace fieldtest {

// Most significant byte first, as PNG requires: 640 is appended as 00 00 02 80.
inline void PngPutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts the data alone, but the CRC covers the four type bytes as well, hence the
// joined body.
inline void PngChunk(std::vector<uint8_t>& out, const char* type,
                     const std::vector<uint8_t>& data) {
    PngPutU32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PngPutU32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// The frame's pixels through its palette, top row first, at scale times the size.
inline bool WritePng(const std::string& path, const PlexaFrame& frame, int scale = 1) {
    const int w = frame.width * scale, h = frame.height * scale;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(h) * (w * 3 + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        // Integer division repeats each source row and pixel scale times: at scale 2, output rows
        // 0 and 1 both read source row 0.
        const uint8_t* row = frame.bits + frame.firstRowOffset + (y / scale) * frame.rowStep;
        for (int x = 0; x < w; ++x) {
            const RGBQUAD& c = frame.colours[row[x / scale]];
            raw.push_back(c.rgbRed);
            raw.push_back(c.rgbGreen);
            raw.push_back(c.rgbBlue);
        }
    }
    // Passed in as the buffer's capacity; compress2 overwrites it with the real length, to which
    // packed is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) !=
        Z_OK)
        return false;
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PngPutU32(header, static_cast<uint32_t>(w));
    PngPutU32(header, static_cast<uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file);
}

}  // namespace fieldtest
