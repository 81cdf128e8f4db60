// Sprite requests: filling an extended draw request step by step, and the fade masks.

#include "plexa/SpriteRequest.h"

#include <cmath>

#include "plexa/Pattern.h"

// The scales keep their old values, but with flags cleared Centre ignores them until Scale or
// ScaleSparse sets a mode again.
CSpriteRequest& CSpriteRequest::Reset() {
    flags = 0;
    pattern = 0;
    x = 0;
    y = 0;
    return *this;
}

CSpriteRequest& CSpriteRequest::Place(int px, int py, int number) {
    x = px;
    y = py;
    pattern = number;
    return *this;
}

CSpriteRequest& CSpriteRequest::ScaleSparse(int sx, int sy) {
    if (sx != 256) {
        xScale = sx;
        flags |= PDF_XSCALE | PDF_SPARSE;
    }
    if (sy != 256) {
        yScale = sy;
        // The vertical modes replace one another, so the old one is masked out before the new one
        // goes in; the horizontal bits above are just added.
        flags = (flags & ~uint32_t{PDF_VMODE_MASK}) | PDF_VSPARSE;
    }
    return *this;
}

CSpriteRequest& CSpriteRequest::Scale(int sx, int sy) {
    if (sx != 256) {
        xScale = sx;
        flags |= PDF_XSCALE;
    }
    if (sy != 256) {
        yScale = sy;
        flags = (flags & ~uint32_t{PDF_VMODE_MASK}) | PDF_VSCALE;
    }
    return *this;
}

// Uses the pattern number, flags and scales already stored, so it comes after Place and the
// scaling calls. A number without a pattern leaves the position alone. With w = 32, dx = 4 and
// xScale = 512, (32 - 8) * 512 / 256 is 48, so x moves by -24, twice the unscaled 4 - 16 = -12.
CSpriteRequest& CSpriteRequest::Centre(int dx, int dy) {
    const PatternEntry* p = PatGetEntry(pattern);
    if (!p) return *this;
    const int w = p->width, h = p->visibleHeight;
    if (flags & (PDF_XSCALE | PDF_SPARSE))
        x += (-((w - 2 * dx) * xScale / 256)) / 2;
    else
        x += dx - w / 2;
    if (flags & PDF_VMODE_MASK)
        y += (-((h - 2 * dy) * yScale / 256)) / 2;
    else
        y += dy - h / 2;
    return *this;
}

CSpriteRequest& CSpriteRequest::DimWith(const uint8_t* colourMap) {
    flags |= PDF_SRCMAP;
    table = colourMap;
    return *this;
}

// Shares the table field with DimWith, so the later call's table is kept.
CSpriteRequest& CSpriteRequest::TranslucentWith(const uint8_t* ropTable) {
    flags |= PDF_ROP;
    table = ropTable;
    return *this;
}

CSpriteRequest& CSpriteRequest::DitherWith(uint32_t mask) {
    flags |= PDF_MESH;
    meshMask = mask;
    return *this;
}

int CSpriteRequest::Draw(PLEXA* display) const {
    return PatDrawEx(display, *this);
}

uint32_t FadeMask(double fraction) {
    // Ordered-dither masks with 2 * i bits set.
    static constexpr uint32_t kMasks[17] = {
        0x00000000, 0x88000000, 0x88002200, 0xAA002200, 0xAA00AA00, 0xAA44AA00,
        0xAA44AA11, 0xAA55AA11, 0xAA55AA55, 0xAADDAA55, 0xAADDAA77, 0xAAFFAA77,
        0xAAFFAAFF, 0xEEFFAAFF, 0xEEFFBBFF, 0xFFFFBBFF, 0xFFFFFFFF,
    };
    // Seventeen equal steps: 0.5 gives trunc(8.5) = 8, the mask with 16 bits set, while 1.0 gives
    // 17 and is cut to 16 below.
    const double scaled = std::trunc(fraction * 17);
    if (!(scaled >= 0)) return kMasks[0];  // also a fraction that is not a number
    if (scaled > 16) return kMasks[16];
    return kMasks[static_cast<int>(scaled)];
}
