// The colour search and the tables built on it, over arbitrary palettes, colours and
// starting candidates, and over a colour index damaged by the input: whatever comes in, the
// search stays inside its tables and returns a palette index.
#include <cstdint>
#include <cstring>

#include "plexa/ColorMatch.h"
#include "plexa/Rop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RGBQUAD palette[256] = {}, colours[256] = {};
    size_t at = 0;
    auto take = [&](void* to, size_t n) {
        const size_t k = size - at < n ? size - at : n;
        std::memcpy(to, data + at, k);
        at += k;
    };
    take(palette, sizeof palette);
    take(colours, sizeof colours);
    uint8_t control[4] = {};
    take(control, sizeof control);

    PlexaColorIndex index;
    PlexaColorMatchInit(palette, &index);
    uint8_t out[256];
    PlexaColorMatch(out, 0, 255, palette, &index, colours, true);
    PlexaColorMatch(out, control[0], control[1], palette, &index, colours, false);

    // The rest of the input overwrites parts of the index, as a caller's own index might be.
    while (at + 3 <= size) {
        const int slot = data[at] | (data[at + 1] & 1) << 8;
        const uint16_t value = static_cast<uint16_t>(data[at + 2] * 3);
        if (slot < 257) index.start[slot] = value;
        index.list[data[at]] = data[at + 1];
        at += 3;
    }
    PlexaColorMatch(out, 0, 255, palette, &index, colours, true);

    uint8_t* table = CreateRop();
    TranslucentRop(palette, table, control[2], control[2], control[3] % 101);
    DeleteRop(table);
    uint8_t map[256];
    TblGrayScale(palette, map, 0, 255, control[0], control[1]);
    TblFade(map, palette, colours, static_cast<uint32_t>(control[2]) << 8, control[3]);
    return 0;
}
