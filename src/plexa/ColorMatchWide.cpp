// The colour search's walk for processors with 256-bit integer vectors: 32 list positions
// per step. This file alone is compiled for them; it is only called once they are known to
// be there.
#include "plexa/ColorMatchWalk.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

struct WideScan {
    static constexpr int kWidth = 32;
    static uint64_t Mask(const Listed& l, int at, int r, int g, int b, int m, int S) {
        const __m256i vr = _mm256_set1_epi16(static_cast<int16_t>(r));
        const __m256i vg = _mm256_set1_epi16(static_cast<int16_t>(g));
        const __m256i vb = _mm256_set1_epi16(static_cast<int16_t>(b));
        const __m256i vm = _mm256_set1_epi16(static_cast<int16_t>(m));
        const __m256i vs = _mm256_set1_epi16(static_cast<int16_t>(S));
        auto sixteen = [&](int from) {
            auto load = [&](const int16_t* p) {
                return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + from));
            };
            const __m256i dr = _mm256_abs_epi16(_mm256_sub_epi16(load(l.r), vr));
            const __m256i dg = _mm256_abs_epi16(_mm256_sub_epi16(load(l.g), vg));
            const __m256i db = _mm256_abs_epi16(_mm256_sub_epi16(load(l.b), vb));
            const __m256i far =
                _mm256_or_si256(_mm256_cmpgt_epi16(dg, vm), _mm256_cmpgt_epi16(db, vm));
            const __m256i closer =
                _mm256_cmpgt_epi16(vs, _mm256_add_epi16(dr, _mm256_add_epi16(dg, db)));
            return _mm256_andnot_si256(far, closer);
        };
        // Packing works within each 128-bit half: bytes come out as positions 0-7, 16-23,
        // 8-15, 24-31; a cross-lane permute puts them back in order.
        const __m256i packed = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(sixteen(at), sixteen(at + 16)), _MM_SHUFFLE(3, 1, 2, 0));
        return static_cast<uint32_t>(_mm256_movemask_epi8(packed));
    }
};

}  // namespace

void PlexaColorMatchWide(uint8_t* out, int first, int last, const RGBQUAD* palette,
                         const PlexaColorIndex& index, const RGBQUAD* colours, bool useCandidates) {
    MatchRange<WideScan>(out, first, last, palette, index, colours, useCandidates);
}
#endif
