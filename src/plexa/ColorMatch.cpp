// The narrowed palette search behind every blending table and colour map.
#include "plexa/ColorMatch.h"

#include "plexa/ColorMatchWalk.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Three passes: count the listed entries of each red, turn the counts into start positions, then
// put each palette index at the next free position of its red.
void PlexaColorMatchInit(const RGBQUAD* palette, PlexaColorIndex* index) {
    if (!palette || !index) {
        PlexaError(PLEXA_ERR_HANDLE, "PlexaColorMatchInit");
        return;
    }
    // A counting sort by red keeps equal reds in index order.
    int perRed[256] = {};
    for (int k = 0; k < 256; ++k)
        if (!PlexaColorMatchUnlisted(k)) ++perRed[palette[k].rgbRed];
    int position = 0;
    int next[256];
    for (int r = 0; r < 256; ++r) {
        // The number of listed entries with a smaller red, so a red that no entry has gets the
        // position of the next higher one. If the listed reds were 0, 0 and 5, start[0] would be
        // 0, start[1] to start[5] 2 and start[6] 3.
        index->start[r] = static_cast<uint16_t>(position);
        next[r] = position;
        position += perRed[r];
    }
    // This mark lies past count, so a walk must cap its last position at count - 1, as Walk does.
    index->start[256] = 256;
    index->count = position;
    for (int k = 0; k < 256; ++k)
        if (!PlexaColorMatchUnlisted(k))
            index->list[next[palette[k].rgbRed]++] = static_cast<uint8_t>(k);
    std::fill(index->list + position, index->list + 256, uint8_t{0});
}

namespace {

#if defined(__SSE2__)
struct NarrowScan {
    static constexpr int kWidth = 16;
    // Red is not tested against m, since the walk's bounds already limit it. Sixteen positions are
    // read even near the end of the list, which the padding in Listed keeps within the arrays.
    static uint64_t Mask(const Listed& l, int at, int r, int g, int b, int m, int S) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i vr = _mm_set1_epi16(static_cast<int16_t>(r));
        const __m128i vg = _mm_set1_epi16(static_cast<int16_t>(g));
        const __m128i vb = _mm_set1_epi16(static_cast<int16_t>(b));
        const __m128i vm = _mm_set1_epi16(static_cast<int16_t>(m));
        const __m128i vs = _mm_set1_epi16(static_cast<int16_t>(S));
        auto eight = [&](int from) {
            auto absDiff = [&](const int16_t* p, __m128i v) {
                const __m128i d =
                    _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)), v);
                // SSE2 has no 16-bit absolute value, so the larger of d and -d is taken.
                return _mm_max_epi16(d, _mm_sub_epi16(zero, d));
            };
            const __m128i dr = absDiff(l.r, vr);
            const __m128i dg = absDiff(l.g, vg);
            const __m128i db = absDiff(l.b, vb);
            const __m128i far = _mm_or_si128(_mm_cmpgt_epi16(dg, vm), _mm_cmpgt_epi16(db, vm));
            // The sum fits signed 16 bits even for padding: three differences of at most 0x2000
            // make 24576. The test is strict, so an entry at equal distance does not replace the
            // best.
            const __m128i closer = _mm_cmpgt_epi16(vs, _mm_add_epi16(dr, _mm_add_epi16(dg, db)));
            return _mm_andnot_si128(far, closer);
        };
        // Saturating packing shrinks each all-ones or all-zeros lane to one such byte, eight(at)
        // in the low half, so the bits follow list order.
        return static_cast<uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(eight(at), eight(at + 8))));
    }
};
#else
struct NarrowScan {
    static constexpr int kWidth = 16;
    static uint64_t Mask(const Listed& l, int at, int r, int g, int b, int m, int S) {
        uint64_t mask = 0;
        for (int i = 0; i < kWidth; ++i) {
            const int dr = std::abs(l.r[at + i] - r), dg = std::abs(l.g[at + i] - g),
                      db = std::abs(l.b[at + i] - b);
            if (dg <= m && db <= m && dr + dg + db < S) mask |= uint64_t{1} << i;
        }
        return mask;
    }
};
#endif

#if defined(QV_COLORMATCH_WIDE)
// Whether to take the 256-bit walk: on a processor with AVX2, unless QV_COLORMATCH_WIDTH=128
// holds it to the 128-bit one (so that both can be tested on one machine).
bool UseWideWalk() {
    // Decided on the first call and kept; later changes to the environment variable have no
    // effect.
    static const bool wide = [] {
        const char* limit = std::getenv("QV_COLORMATCH_WIDTH");
        return __builtin_cpu_supports("avx2") && !(limit && std::atoi(limit) == 128);
    }();
    return wide;
}
#endif

}  // namespace

void PlexaColorMatch(uint8_t* out, int first, int last, const RGBQUAD* palette,
                     const PlexaColorIndex* index, const RGBQUAD* colours, bool useCandidates) {
    if (!out || !palette || !index || !colours) {
        PlexaError(PLEXA_ERR_HANDLE, "PlexaColorMatch");
        return;
    }
    first = std::max(first, 0);
    last = std::min(last, 255);
    if (first > last) return;
#if defined(QV_COLORMATCH_WIDE)
    if (UseWideWalk()) {
        PlexaColorMatchWide(out, first, last, palette, *index, colours, useCandidates);
        return;
    }
#endif
    MatchRange<NarrowScan>(out, first, last, palette, *index, colours, useCandidates);
}
