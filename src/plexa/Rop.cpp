// Filling ROP tables and colour maps.
#include "plexa/Rop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/FileReplace.h"
#include "plexa/ColorMatch.h"

namespace {

// a + (b - a) * percent / 100 with the division truncating toward zero, as every blend here
// is defined. Percentages outside 0..100 would leave the byte range; they are held to it.
inline uint8_t Mix(int a, int b, int percent) {
    return static_cast<uint8_t>(std::clamp(a + (b - a) * percent / 100, 0, 255));
}

inline RGBQUAD MixColour(const RGBQUAD& from, const RGBQUAD& to, int percent, int candidate) {
    return RGBQUAD{Mix(from.rgbBlue, to.rgbBlue, percent), Mix(from.rgbGreen, to.rgbGreen, percent),
                   Mix(from.rgbRed, to.rgbRed, percent), static_cast<uint8_t>(candidate)};
}

inline uint8_t* Row(uint8_t* table, int s) {
    return table + static_cast<size_t>(s & 0xFF) * 256;
}

void FillIdentity(uint8_t* row) {
    for (int i = 0; i < 256; ++i) row[i] = static_cast<uint8_t>(i);
}

}  // namespace

uint8_t* CreateRop() {
    auto* table = static_cast<uint8_t*>(std::malloc(kRopTableSize));
    if (!table) {
        PlexaError(PLEXA_ERR_MEMORY, "CreateRop");
        return nullptr;
    }
    RopInit(table);
    return table;
}

void DeleteRop(uint8_t* table) {
    if (!table) {
        PlexaError(PLEXA_ERR_NO_ROP, "DeleteRop");
        return;
    }
    std::free(table);
}

void RopInit(uint8_t* table) {
    if (!table) {
        PlexaError(PLEXA_ERR_NO_ROP, "RopInit");
        return;
    }
    for (int s = 0; s < 256; ++s) std::memset(Row(table, s), s, 256);
}

void TransparentRop(uint8_t* table, int s) {
    if (!table) {
        PlexaError(PLEXA_ERR_NO_ROP, "TransparentRop");
        return;
    }
    FillIdentity(Row(table, s));
}

void VisibleRop(uint8_t* table, int s) {
    if (!table) {
        PlexaError(PLEXA_ERR_NO_ROP, "VisibleRop");
        return;
    }
    std::memset(Row(table, s), s & 0xFF, 256);
}

void TranslucentRop(const RGBQUAD* palette, uint8_t* table, int first, int last, int alpha) {
    if (!table) {
        PlexaError(PLEXA_ERR_NO_ROP, "TranslucentRop");
        return;
    }
    first &= 0xFF;
    last &= 0xFF;
    if (last < first) return;
    if (alpha == 100) {
        for (int s = first; s <= last; ++s) VisibleRop(table, s);
        return;
    }
    if (alpha == 0) {
        for (int s = first; s <= last; ++s) TransparentRop(table, s);
        return;
    }
    PlexaColorIndex index;
    PlexaColorMatchInit(palette, &index);
    if (!palette) return;  // reported by the index
    RGBQUAD blend[256];
    for (int s = first; s <= last; ++s) {
        // Light blends start their search from the target, heavy ones from the source: the
        // closer of the two is usually nearest the answer.
        for (int t = 0; t < 256; ++t)
            blend[t] = MixColour(palette[t], palette[s], alpha, alpha < 50 ? t : s);
        PlexaColorMatch(Row(table, s), 0, 255, palette, &index, blend, true);
    }
}

bool WriteRopToFile(const uint8_t* table, const std::string& path) {
    if (!table) {
        PlexaError(PLEXA_ERR_NO_ROP, "WriteRopToFile");
        return false;
    }
    // Replaced whole or not at all: a full disk or a kill never leaves a part-written table
    // behind, neither taking up the space nor waiting to be read.
    if (!ReplaceFileAtomically(path, table, kRopTableSize)) {
        PlexaError(PLEXA_ERR_FILE_OPEN, path);
        return false;
    }
    return true;
}

void TblIdentity(uint8_t* map) {
    if (!map) {
        PlexaError(PLEXA_ERR_HANDLE, "TblIdentity");
        return;
    }
    FillIdentity(map);
}

void TblGrayScale(const RGBQUAD* palette, uint8_t* map, int first, int last, int dark, int bright) {
    if (!map) {
        PlexaError(PLEXA_ERR_HANDLE, "TblGrayScale");
        return;
    }
    PlexaColorIndex index;
    PlexaColorMatchInit(palette, &index);
    if (!palette) return;
    first = std::max(first, 0);
    last = std::min(last, 255);
    const RGBQUAD& from = palette[dark & 0xFF];
    const RGBQUAD& to = palette[bright & 0xFF];
    RGBQUAD wanted[256] = {};
    for (int i = first; i <= last; ++i) {
        const RGBQUAD& c = palette[i];
        // Brightness weighs green most, then red, then blue: 0..100.
        const int level = (c.rgbBlue + 4 * c.rgbGreen + 2 * c.rgbRed) * 100 / 1785;
        wanted[i] = MixColour(from, to, level, level < 50 ? dark : bright);
    }
    PlexaColorMatch(map, first, last, palette, &index, wanted, true);
}

void TblFade(uint8_t* map, const RGBQUAD* palette, const RGBQUAD* colours, uint32_t target,
             int percent) {
    if (!colours) {
        PlexaError(PLEXA_ERR_HANDLE, "TblFade");
        return;
    }
    const RGBQUAD goal{static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8),
                       static_cast<uint8_t>(target >> 16), 0};
    RGBQUAD wanted[256];
    for (int i = 0; i < 256; ++i) wanted[i] = MixColour(colours[i], goal, percent, 0);
    TblMatchPalette(map, palette, wanted);
}

void TblMatchPalette(uint8_t* map, const RGBQUAD* palette, const RGBQUAD* colours) {
    PlexaColorIndex index;
    PlexaColorMatchInit(palette, &index);
    if (!palette) return;
    PlexaColorMatch(map, 0, 255, palette, &index, colours, false);
}
