/*
 * Serialises 8-bit patterns and a palette into one little-endian byte vector. WriteDarArchive
 * writes a header and the palette, then encodes each pattern's rows with EncodeRow before writing
 * that pattern's fields, because the longest encoded row sets the pitch stored among them.
 */
#include "DarWriterStandIn.h"

#include <algorithm>

namespace {
void Put16(std::vector<uint8_t>& o, int v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
    Put16(o, int(v & 0xFFFF));
    Put16(o, int(v >> 16));
}
std::vector<uint8_t> EncodeRow(const DarImage& im, int y) {
    std::vector<uint8_t> row;
    const uint8_t* p = &im.pixels[size_t(y) * im.width];
    int x = 0;
    if (im.key < 0) {
        Put32(row, uint32_t(im.width) << 16);
        row.insert(row.end(), p, p + im.width);
    } else {
        // Each run is a word with the skip count in its low half and the opaque count in its high
        // half, then the opaque bytes padded to four. With key 249, the row 249 249 5 6 7 249
        // gives 0x00030002, 5 6 7 0, then 0x00000001.
        while (x < im.width) {
            int skip = 0, opaque = 0;
            while (x < im.width && p[x] == im.key) ++skip, ++x;
            int start = x;
            while (x < im.width && p[x] != im.key) ++opaque, ++x;
            Put32(row, uint32_t(opaque) << 16 | uint32_t(skip));
            row.insert(row.end(), p + start, p + start + opaque);
            while (row.size() % 4) row.push_back(0);
        }
    }
    while (row.size() % 4) row.push_back(0);
    return row;
}
}  // namespace

std::vector<uint8_t> WriteDarArchive(const std::vector<DarImage>& patterns,
                                     const std::array<uint8_t, 1024>& palette, int version) {
    std::vector<uint8_t> o = {'D', 'A', 'R', ':', '8', uint8_t(version)};
    Put16(o, int(patterns.size()));
    Put32(o, 4);
    o.insert(o.end(), palette.begin(), palette.end());
    for (const DarImage& im : patterns) {
        std::vector<std::vector<uint8_t>> rows;
        size_t pitch = 0;
        for (int y = 0; y < im.height; ++y) {
            rows.push_back(EncodeRow(im, y));
            pitch = std::max(pitch, rows.back().size());
        }
        size_t n = im.name.size() + 2;
        // Counts the bytes after this field: 14 for seven 16-bit values, n for the length byte,
        // name and terminator, and 4 closing bytes. The name "ab" gives n = 4 and a length of 22.
        if (version == 1) Put16(o, int(14 + n + 4));
        Put16(o, im.width);
        Put16(o, im.height);
        Put16(o, int(pitch));
        Put16(o, im.key);
        if (version == 1) {
            Put16(o, im.hotspotX);
            Put16(o, im.hotspotY);
            Put16(o, im.height);
            o.push_back(uint8_t(n));
            o.insert(o.end(), im.name.begin(), im.name.end());
            o.push_back(0);
            o.push_back(8);
            o.push_back(0);
            o.push_back(0);
            o.push_back(0);
        }
        // Rows go out bottom first, each zero-filled to the common pitch.
        for (int y = im.height - 1; y >= 0; --y) {
            rows[y].resize(pitch, 0);
            o.insert(o.end(), rows[y].begin(), rows[y].end());
        }
    }
    return o;
}
