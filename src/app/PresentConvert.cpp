#include "app/PresentConvert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

PaletteTable MakePaletteTable(const RGBQUAD* colours) {
    PaletteTable t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = (uint32_t{colours[i].rgbRed} << 16) | (uint32_t{colours[i].rgbGreen} << 8) |
               uint32_t{colours[i].rgbBlue};
    }
    return t;
}

namespace {

// The one-to-one row in plain code: a load of the index, a load from the table and a store per
// pixel. Tried and slower here: reading eight indices at once and storing pixels in pairs,
// a table of index pairs, AVX2 gathers, streaming stores.
void ConvertRowPlain(const uint8_t* src, uint32_t* out, int count, const PaletteTable& table) {
    const uint32_t* t = table.data();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        out[i + 0] = t[src[i + 0]];
        out[i + 1] = t[src[i + 1]];
        out[i + 2] = t[src[i + 2]];
        out[i + 3] = t[src[i + 3]];
        out[i + 4] = t[src[i + 4]];
        out[i + 5] = t[src[i + 5]];
        out[i + 6] = t[src[i + 6]];
        out[i + 7] = t[src[i + 7]];
    }
    for (; i < count; ++i) out[i] = t[src[i]];
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_HAVE_AVX512_ROW 1

// The same with AVX-512BW, 32 pixels a step: the table is split into the low and the high
// 16 bits of each pixel; four two-register word permutes look up 64 entries each, and bits 6
// and 7 of the index pick among them. About 1.4 times the plain loop's speed on this machine.
struct WordTables {
    alignas(64) uint16_t lo[256];
    alignas(64) uint16_t hi[256];
};

void MakeWordTables(const PaletteTable& table, WordTables& w) {
    for (int i = 0; i < 256; ++i) {
        w.lo[i] = static_cast<uint16_t>(table[i] & 0xFFFF);
        w.hi[i] = static_cast<uint16_t>(table[i] >> 16);
    }
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Lookup256(const __m512i* t, __m512i idx,
                                                                     __mmask32 m6, __mmask32 m7) {
    const __m512i a = _mm512_permutex2var_epi16(t[0], idx, t[1]);
    const __m512i b = _mm512_permutex2var_epi16(t[2], idx, t[3]);
    const __m512i c = _mm512_permutex2var_epi16(t[4], idx, t[5]);
    const __m512i d = _mm512_permutex2var_epi16(t[6], idx, t[7]);
    return _mm512_mask_blend_epi16(m7, _mm512_mask_blend_epi16(m6, a, b),
                                   _mm512_mask_blend_epi16(m6, c, d));
}

__attribute__((target("avx512f,avx512bw"))) void ConvertRowAvx512(const uint8_t* src, uint32_t* out,
                                                                  int count,
                                                                  const PaletteTable& table,
                                                                  const WordTables& w) {
    __m512i lo[8], hi[8];
    for (int k = 0; k < 8; ++k) {
        lo[k] = _mm512_load_si512(w.lo + 32 * k);
        hi[k] = _mm512_load_si512(w.hi + 32 * k);
    }
    const __m512i bit6 = _mm512_set1_epi16(0x40);
    const __m512i bit7 = _mm512_set1_epi16(0x80);
    // unpacklo/unpackhi interleave within 128-bit lanes; these put the lanes back in order.
    const __m512i first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m512i idx =
            _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
        const __mmask32 m6 = _mm512_test_epi16_mask(idx, bit6);
        const __mmask32 m7 = _mm512_test_epi16_mask(idx, bit7);
        const __m512i l = Lookup256(lo, idx, m6, m7);
        const __m512i h = Lookup256(hi, idx, m6, m7);
        const __m512i ul = _mm512_unpacklo_epi16(l, h);
        const __m512i uh = _mm512_unpackhi_epi16(l, h);
        _mm512_storeu_si512(out + i, _mm512_permutex2var_epi64(ul, first, uh));
        _mm512_storeu_si512(out + i + 16, _mm512_permutex2var_epi64(ul, second, uh));
    }
    ConvertRowPlain(src + i, out + i, count - i, table);
}

bool CpuHasAvx512Bw() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}
#endif

// Converts rows one to one, with the fastest code this processor runs.
class RowConverter {
public:
    RowConverter(const PaletteTable& table, bool allowSimd) : m_table(table) {
#ifdef QV_HAVE_AVX512_ROW
        m_bSimd = allowSimd && CpuHasAvx512Bw();
        if (m_bSimd) MakeWordTables(table, m_words);
#else
        (void)allowSimd;
#endif
    }
    void operator()(const uint8_t* src, uint32_t* out, int count) const {
#ifdef QV_HAVE_AVX512_ROW
        if (m_bSimd) return ConvertRowAvx512(src, out, count, m_table, m_words);
#endif
        ConvertRowPlain(src, out, count, m_table);
    }

private:
    const PaletteTable& m_table;
    bool m_bSimd = false;
#ifdef QV_HAVE_AVX512_ROW
    WordTables m_words;
#endif
};

}  // namespace

bool HasFastFrameConversion() {
#ifdef QV_HAVE_AVX512_ROW
    return CpuHasAvx512Bw();
#else
    return false;
#endif
}

void ConvertFrame(const PlexaFrame& f, const PaletteTable& table, uint8_t* dst, int dstStride,
                  int dstWidth, int dstHeight, bool allowSimd) {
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
    const RowConverter convertRow(table, allowSimd && zoom == 1);

    for (int y = y0; y < y1; ++y) {
        const int sy = srcOf(y - f.destY);
        if (sy >= f.height) break;
        const uint8_t* src = f.bits + f.firstRowOffset + static_cast<ptrdiff_t>(sy) * f.rowStep;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * dstStride);
        if (zoom == 1) {
            const int sx0 = x0 - f.destX;
            const int count = std::min(x1 - x0, f.width - sx0);
            convertRow(src + sx0, out + x0, count);
            continue;
        }
        if (zoom > 1 && y > y0 && srcOf(y - 1 - f.destY) == sy) {
            // The same source row as the line above: copy it.
            std::memcpy(out + x0, reinterpret_cast<const uint32_t*>(dst + (y - 1) * dstStride) + x0,
                        static_cast<size_t>(x1 - x0) * 4);
            continue;
        }
        if (zoom == 0) {
            int sx = srcOf(x0 - f.destX);
            for (int x = x0; x < x1 && sx < f.width; ++x, sx += 2) out[x] = table[src[sx]];
            continue;
        }
        // Each source pixel fills zoom pixels; the first and the last span may be cut by the
        // clipping, the ones between are whole (and at twice the size, one 64-bit store each:
        // the general loop cost several times as much there).
        int sx = srcOf(x0 - f.destX);
        int x = x0;
        if (sx < f.width) {
            const uint32_t v = table[src[sx]];
            const int end = std::min(x1, x + zoom - (x0 - f.destX) % zoom);
            for (; x < end; ++x) out[x] = v;
            ++sx;
        }
        const int spans = std::max(0, std::min((x1 - x) / zoom, f.width - sx));
        if (zoom == 2) {
            for (int i = 0; i < spans; ++i) {
                const uint64_t v = uint64_t{table[src[sx + i]]} * 0x100000001u;
                std::memcpy(out + x + 2 * i, &v, sizeof v);
            }
        } else {
            for (int i = 0; i < spans; ++i)
                std::fill_n(out + x + i * zoom, zoom, table[src[sx + i]]);
        }
        x += spans * zoom;
        sx += spans;
        if (x < x1 && sx < f.width) {
            const uint32_t v = table[src[sx]];
            for (; x < x1; ++x) out[x] = v;
        }
    }
}

PlexaFrame PlaceOnWindow(const PlexaFrame& frame, int windowWidth, int windowHeight) {
    PlexaFrame placed = frame;
    if (!frame.fullscreen || frame.targetWidth <= 0 || frame.targetHeight <= 0) return placed;
    const int scale =
        std::max(1, std::min(windowWidth / frame.targetWidth, windowHeight / frame.targetHeight));
    const int left = (windowWidth - frame.targetWidth * scale) / 2;
    const int top = (windowHeight - frame.targetHeight * scale) / 2;
    placed.destX = left + frame.destX * scale;
    placed.destY = top + frame.destY * scale;
    if (frame.zoom >= 1) {
        placed.zoom = frame.zoom * scale;
        placed.destWidth = frame.destWidth * scale;
        placed.destHeight = frame.destHeight * scale;
    } else if (scale >= 2) {
        // Half size on a screen shown at twice its size or more: whole pixels again.
        placed.zoom = scale / 2;
        placed.destWidth = frame.width * placed.zoom;
        placed.destHeight = frame.height * placed.zoom;
    }
    return placed;
}
