#include "app/PresentConvert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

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
// a table of index pairs, AVX2 gathers (and streaming stores, into an image this process
// reads again; see ConvertRowStream for one it does not).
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
// Streaming stores: 16 bytes at a time past the caches. For an image another process reads
// next (the X server), the lines need not be fetched first nor handed over from this core's
// cache.
void ConvertRowStream(const uint8_t* src, uint32_t* out, int count, const PaletteTable& table) {
    const uint32_t* t = table.data();
    int i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i) out[i] = t[src[i]];
    for (; i + 8 <= count; i += 8) {
        const __m128i a =
            _mm_set_epi32(static_cast<int>(t[src[i + 3]]), static_cast<int>(t[src[i + 2]]),
                          static_cast<int>(t[src[i + 1]]), static_cast<int>(t[src[i + 0]]));
        const __m128i b =
            _mm_set_epi32(static_cast<int>(t[src[i + 7]]), static_cast<int>(t[src[i + 6]]),
                          static_cast<int>(t[src[i + 5]]), static_cast<int>(t[src[i + 4]]));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 4), b);
    }
    for (; i < count; ++i) out[i] = t[src[i]];
}
#define QV_HAVE_STREAM_ROW 1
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
    RowConverter(const PaletteTable& table, bool allowSimd, bool stream)
        : m_table(table), m_bStream(stream) {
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
#ifdef QV_HAVE_STREAM_ROW
        if (m_bStream) return ConvertRowStream(src, out, count, m_table);
#endif
        ConvertRowPlain(src, out, count, m_table);
    }

private:
    const PaletteTable& m_table;
    bool m_bStream = false;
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

namespace {

// Nearest neighbour at any size: destination pixel d of a span of destSize shows source pixel
// d * srcSize / destSize (the picture's left or top edge is d = 0).
inline int SourceOf(int d, int srcSize, int destSize) {
    return static_cast<int>(int64_t{d} * srcSize / destSize);
}

// Each source pixel fills k pixels of out[x0, x1), the picture's left edge being at destX;
// the first and the last span may be cut by the clipping, the ones between are whole (and at
// twice the size, one 64-bit store each: the general loop cost several times as much there).
void ConvertRowWhole(const uint8_t* src, int srcWidth, uint32_t* out, int x0, int x1, int destX,
                     int k, const PaletteTable& table) {
    int sx = (x0 - destX) / k;
    int x = x0;
    if (sx < srcWidth) {
        const uint32_t v = table[src[sx]];
        const int end = std::min(x1, x + k - (x0 - destX) % k);
        for (; x < end; ++x) out[x] = v;
        ++sx;
    }
    const int spans = std::max(0, std::min((x1 - x) / k, srcWidth - sx));
    if (k == 2) {
        for (int i = 0; i < spans; ++i) {
            const uint64_t v = uint64_t{table[src[sx + i]]} * 0x100000001u;
            std::memcpy(out + x + 2 * i, &v, sizeof v);
        }
    } else if (k == 3) {
        for (int i = 0; i < spans; ++i) {
            const uint32_t v = table[src[sx + i]];
            uint32_t* o = out + x + 3 * i;
            o[0] = v;
            o[1] = v;
            o[2] = v;
        }
    } else if (k == 4) {
        for (int i = 0; i < spans; ++i) {
            const uint64_t v = uint64_t{table[src[sx + i]]} * 0x100000001u;
            std::memcpy(out + x + 4 * i, &v, sizeof v);
            std::memcpy(out + x + 4 * i + 2, &v, sizeof v);
        }
    } else {
        for (int i = 0; i < spans; ++i) std::fill_n(out + x + i * k, k, table[src[sx + i]]);
    }
    x += spans * k;
    sx += spans;
    if (x < x1 && sx < srcWidth) {
        const uint32_t v = table[src[sx]];
        for (; x < x1; ++x) out[x] = v;
    }
}

}  // namespace

void ConvertFrame(const PlexaFrame& f, const PaletteTable& table, uint8_t* dst, int dstStride,
                  int dstWidth, int dstHeight, const ConvertOptions& options) {
    if (!f.bits || f.width <= 0 || f.height <= 0 || !dst || f.destWidth <= 0 || f.destHeight <= 0)
        return;
    const int x0 = std::max(0, f.destX);
    const int y0 = std::max(0, f.destY);
    const int x1 = std::min(dstWidth, f.destX + f.destWidth);
    const int y1 = std::min(dstHeight, f.destY + f.destHeight);
    if (x0 >= x1 || y0 >= y1) return;
    const int firstRow = std::max(0, options.rows.first);
    const int lastRow = std::min(f.height, options.rows.last);
    if (firstRow >= lastRow) return;
    // The same whole factor across and down takes the tight loops; anything else maps each
    // column through a table.
    const bool sameFactor = f.destWidth % f.width == 0 && f.destHeight % f.height == 0 &&
                            f.destWidth / f.width == f.destHeight / f.height;
    const int k = sameFactor ? f.destWidth / f.width : 0;
    const RowConverter convertRow(table, options.allowSimd && k == 1, options.stream && k == 1);
    std::vector<int> columns;
    if (k == 0) {
        columns.resize(static_cast<size_t>(x1 - x0));
        for (int x = x0; x < x1; ++x) columns[x - x0] = SourceOf(x - f.destX, f.width, f.destWidth);
    }

    int lastSy = -1;
    for (int y = y0; y < y1; ++y) {
        const int sy = SourceOf(y - f.destY, f.height, f.destHeight);
        if (sy < firstRow) continue;
        if (sy >= lastRow) break;
        const uint8_t* src = f.bits + f.firstRowOffset + static_cast<ptrdiff_t>(sy) * f.rowStep;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * dstStride);
        if (sy == lastSy) {
            // The same source row as the line above: copy it.
            std::memcpy(out + x0, reinterpret_cast<const uint32_t*>(dst + (y - 1) * dstStride) + x0,
                        static_cast<size_t>(x1 - x0) * 4);
            continue;
        }
        lastSy = sy;
        if (k == 1) {
            convertRow(src + (x0 - f.destX), out + x0, x1 - x0);
        } else if (k > 1) {
            ConvertRowWhole(src, f.width, out, x0, x1, f.destX, k, table);
        } else {
            const int* c = columns.data();
            for (int x = x0; x < x1; ++x) out[x] = table[src[c[x - x0]]];
        }
    }
#ifdef QV_HAVE_STREAM_ROW
    // The streamed lines reach memory before anyone is told the frame is there.
    if (options.stream) _mm_sfence();
#endif
}
