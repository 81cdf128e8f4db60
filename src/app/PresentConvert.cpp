#include "app/PresentConvert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

PaletteTable MakePaletteTable(const RGBQUAD* colours) {
    PaletteTable t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = (uint32_t{colours[i].rgbRed} << 16) | (uint32_t{colours[i].rgbGreen} << 8) |
               uint32_t{colours[i].rgbBlue};
    }
    return t;
}

namespace {

// The one-to-one row, the hot path of every windowed frame.
void ConvertRow1(const uint8_t* src, uint32_t* out, int count, const uint32_t* table) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        out[i + 0] = table[src[i + 0]];
        out[i + 1] = table[src[i + 1]];
        out[i + 2] = table[src[i + 2]];
        out[i + 3] = table[src[i + 3]];
        out[i + 4] = table[src[i + 4]];
        out[i + 5] = table[src[i + 5]];
        out[i + 6] = table[src[i + 6]];
        out[i + 7] = table[src[i + 7]];
    }
    for (; i < count; ++i) out[i] = table[src[i]];
}

}  // namespace

void ConvertFrame(const PlexaFrame& f, const PaletteTable& table, uint8_t* dst, int dstStride,
                  int dstWidth, int dstHeight) {
    if (!f.bits || f.width <= 0 || f.height <= 0 || !dst) return;
    const int zoom = f.zoom;
    // Destination pixel (dx, dy) of the picture shows source pixel (dx * 2, dy * 2) at zoom 0
    // and (dx / zoom, dy / zoom) otherwise.
    auto srcOf = [zoom](int d) { return zoom >= 1 ? d / zoom : d * 2; };
    const int x0 = std::max(0, f.destX);
    const int y0 = std::max(0, f.destY);
    const int x1 = std::min(dstWidth, f.destX + f.destWidth);
    const int y1 = std::min(dstHeight, f.destY + f.destHeight);
    if (x0 >= x1 || y0 >= y1) return;

    for (int y = y0; y < y1; ++y) {
        const int sy = srcOf(y - f.destY);
        if (sy >= f.height) break;
        const uint8_t* src = f.bits + f.firstRowOffset + static_cast<ptrdiff_t>(sy) * f.rowStep;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * dstStride);
        if (zoom == 1) {
            const int sx0 = x0 - f.destX;
            const int count = std::min(x1 - x0, f.width - sx0);
            ConvertRow1(src + sx0, out + x0, count, table.data());
            continue;
        }
        if (zoom > 1 && y > y0 && srcOf(y - 1 - f.destY) == sy) {
            // The same source row as the line above: copy it.
            std::memcpy(out + x0, reinterpret_cast<const uint32_t*>(dst + (y - 1) * dstStride) + x0,
                        static_cast<size_t>(x1 - x0) * 4);
            continue;
        }
        for (int x = x0; x < x1; ++x) {
            const int sx = srcOf(x - f.destX);
            if (sx >= f.width) break;
            out[x] = table[src[sx]];
        }
    }
}
