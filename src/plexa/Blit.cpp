// The row routines. One template makes all thirty: an operation (copy, ROP blend, source or
// target colour map, mesh), a direction, and unscaled, densely or sparsely scaled columns. The
// plain unscaled copy, by far the most used, has code of its own: opaque rows are copied
// straight, keyed ones merged in whole blocks from the decoded copy of BlitForm.h, and its
// run walker draws what has no such copy.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "plexa/BlitForm.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "plexa/PatternTable.h"
#include "plexa/RunFormat.h"

using plexa_runs::Load32;

namespace {

enum class Op { Copy, Rop, SrcMap, Mesh, DstMap };
enum class Cols { Unscaled, Dense, Sparse };

inline uint32_t RotateRight(uint32_t v, unsigned n) {
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

using V16 = uint8_t __attribute__((vector_size(16)));

inline V16 Load16(const uint8_t* p) {
    V16 v;
    std::memcpy(&v, p, 16);
    return v;
}
inline void Store16(uint8_t* p, V16 v) {
    std::memcpy(p, &v, 16);
}
template <class T>
inline T LoadAs(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
inline void StoreAs(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Copies n bytes exactly, with as few moves as the length allows: two overlapping moves of the
// largest size that fits cover every length up to twice that size. Reads stay inside s[0, n).
[[gnu::always_inline]] inline void CopyBytes(uint8_t* __restrict d, const uint8_t* __restrict s,
                                             uint32_t n) {
    if (n > 16) {
        // Every load before any store: the target never waits on a load that only looks as if
        // it depended on a store just made.
        if (n <= 32) {
            const V16 a = Load16(s), z = Load16(s + n - 16);
            Store16(d, a);
            Store16(d + n - 16, z);
        } else if (n <= 64) {
            const V16 a = Load16(s), b = Load16(s + 16), c = Load16(s + (n > 48 ? 32 : n - 16)),
                      z = Load16(s + n - 16);
            Store16(d, a);
            Store16(d + 16, b);
            Store16(d + (n > 48 ? 32 : n - 16), c);
            Store16(d + n - 16, z);
        } else {
            const V16 z = Load16(s + n - 16);
            for (uint32_t i = 0; i < n - 16; i += 32) {
                const V16 a = Load16(s + i), b = Load16(s + std::min(i + 16, n - 16));
                Store16(d + i, a);
                Store16(d + std::min(i + 16, n - 16), b);
            }
            Store16(d + n - 16, z);
        }
        return;
    }
    if (n >= 8) {
        const uint64_t a = LoadAs<uint64_t>(s), b = LoadAs<uint64_t>(s + n - 8);
        StoreAs(d, a);
        StoreAs(d + n - 8, b);
        return;
    }
    if (n >= 4) {
        const uint32_t a = LoadAs<uint32_t>(s), b = LoadAs<uint32_t>(s + n - 4);
        StoreAs(d, a);
        StoreAs(d + n - 4, b);
        return;
    }
    if (n >= 2) {
        const uint16_t a = LoadAs<uint16_t>(s), b = LoadAs<uint16_t>(s + n - 2);
        StoreAs(d, a);
        StoreAs(d + n - 2, b);
        return;
    }
    if (n) *d = *s;
}

// The width of the job's pattern, which bounds every walk over its runs; 0 if it is gone.
inline int PatternWidth(const BlitJob& job) {
    const PatternEntry* p = plexa_detail::Slot(job.pattern);
    return p ? p->width : 0;
}

// Writes one source pixel onto one target byte.
template <Op op>
inline void Put(uint8_t* d, uint8_t s, const uint8_t* table) {
    if constexpr (op == Op::Copy || op == Op::Mesh) {
        *d = s;
    } else if constexpr (op == Op::Rop) {
        *d = table[s * 256 + *d];
    } else if constexpr (op == Op::SrcMap) {
        *d = table[s];
    } else {
        *d = table[*d];
    }
}

// ---- The plain copy, unscaled, left to right ----

// Walks the runs of a row from the run at `run` (header h), d at the column where its skip
// starts, until the visible width is used up. The visible part never reaches past the
// pattern's width, so every run read lies inside the row. Each run's bytes and the next
// header are loaded before the run is stored: stores to the target then never hold up the
// loads that follow them.
inline void WalkRuns(uint8_t* __restrict d, const uint8_t* run, uint32_t h, int remaining) {
    for (;;) {
        const int skip = h & 0xFFFF, n = h >> 16;
        if (skip >= remaining) return;
        d += skip;
        remaining -= skip;
        const uint8_t* src = run + 4;
        if (n >= remaining) {
            CopyBytes(d, src, remaining);
            return;
        }
        run = src + ((n + 3) & ~3);
        if (static_cast<unsigned>(n - 1) < 8) {
            // 1 to 8 bytes without a branch on the length: the first, middle and last byte
            // cover 1 to 3, two overlapping words cover 4 to 8 and are sent to a scratch word
            // for shorter runs. (The source is padded to 4, and a short run's second word
            // reads its own header, so nothing outside the run is read.)
            uint32_t scratch[2];
            const uint8_t a = src[0], b = src[n >> 1], c = src[n - 1];
            const uint32_t wa = LoadAs<uint32_t>(src), wb = LoadAs<uint32_t>(src + n - 4);
            h = Load32(run);
            uint8_t* const pa = n >= 4 ? d : reinterpret_cast<uint8_t*>(&scratch[0]);
            uint8_t* const pb = n >= 4 ? d + n - 4 : reinterpret_cast<uint8_t*>(&scratch[1]);
            d[0] = a;
            d[n >> 1] = b;
            d[n - 1] = c;
            StoreAs(pa, wa);
            StoreAs(pb, wb);
        } else if (n == 0) {
            h = Load32(run);
        } else if (n <= 16) {
            const uint64_t a = LoadAs<uint64_t>(src), b = LoadAs<uint64_t>(src + n - 8);
            h = Load32(run);
            StoreAs(d, a);
            StoreAs(d + n - 8, b);
        } else {
            h = Load32(run);
            CopyBytes(d, src, n);
        }
        d += n;
        remaining -= n;
    }
}

// One row: w visible columns starting leftSkip columns into the pattern. The caller makes sure
// that leftSkip + w does not pass the pattern's width, so the walk ends inside the row.
void CopyRow(uint8_t* __restrict d, const uint8_t* run, int remaining, int leftSkip) {
    uint32_t h = Load32(run);
    if (leftSkip <= 0) {
        WalkRuns(d, run, h, remaining);
        return;
    }
    // Find the run in which the visible part starts.
    int skip = h & 0xFFFF, n = h >> 16;
    int total = 0, before = 0;
    for (;;) {
        before = total;
        total += skip + n;
        if (total >= leftSkip) break;
        run += 4 + ((n + 3) & ~3);
        h = Load32(run);
        skip = h & 0xFFFF;
        n = h >> 16;
    }
    const int c = before + skip - leftSkip;  // where its opaque part starts
    if (c >= remaining) return;
    const uint8_t* px = run + 4;
    int count = n;
    if (c >= 0) {
        d += c;
        remaining -= c;
    } else {
        px -= c;  // drop the opaque bytes left of the edge
        count += c;
    }
    if (count >= remaining) {
        CopyBytes(d, px, remaining);
        return;
    }
    CopyBytes(d, px, count);
    d += count;
    remaining -= count;
    run += 4 + ((n + 3) & ~3);
    WalkRuns(d, run, Load32(run), remaining);
}

// Whole rows of a keyed pattern, the common case of a sprite the clip does not cut: the runs
// of each row add up to exactly the width, so none needs cutting, and one test per run finds
// the row's end.
void CopyWholeRows(uint8_t* target, ptrdiff_t targetStep, const uint8_t* source,
                   ptrdiff_t sourcePitch, int rows, int width) {
    for (; rows > 0; --rows) {
        const uint8_t* run = source;
        uint8_t* __restrict d = target;
        int remaining = width;
        for (;;) {
            const uint32_t h = Load32(run);
            const int skip = h & 0xFFFF, n = h >> 16;
            remaining -= skip + n;
            d += skip;
            const uint8_t* const src = run + 4;
            run = src + ((n + 3) & ~3);
            if (static_cast<unsigned>(n - 1) < 8) {
                // 1 to 8 bytes without a branch on the length: the first, middle and last byte
                // cover 1 to 3, two overlapping words cover 4 to 8 and go to a scratch word for
                // shorter runs. (The source is padded to 4 and a short run's second word reads
                // its own header, so nothing outside the run is read.)
                uint32_t scratch[2];
                const uint8_t a = src[0], b = src[n >> 1], c = src[n - 1];
                const uint32_t wa = LoadAs<uint32_t>(src), wb = LoadAs<uint32_t>(src + n - 4);
                uint8_t* const pa = n >= 4 ? d : reinterpret_cast<uint8_t*>(&scratch[0]);
                uint8_t* const pb = n >= 4 ? d + n - 4 : reinterpret_cast<uint8_t*>(&scratch[1]);
                d[0] = a;
                d[n >> 1] = b;
                d[n - 1] = c;
                StoreAs(pa, wa);
                StoreAs(pb, wb);
            } else if (n > 8) {
                CopyBytes(d, src, n);
            }
            d += n;
            if (remaining <= 0) break;
        }
        target += targetStep;
        source += sourcePitch;
    }
}

// ---- Block kernels of the plain copy ----
//
// Written once for a widest block of kVec bytes: 16 (SSE2, every x86-64 processor) or 32 (AVX2,
// chosen at run time). Blocks pass between the helpers only by address, so that no 32-byte
// vector crosses a call in code built for the baseline.

using V32 = uint8_t __attribute__((vector_size(32)));

template <class T>
[[gnu::always_inline]] inline void Ld(T& v, const uint8_t* p) {
    std::memcpy(&v, p, sizeof v);
}
template <class T>
[[gnu::always_inline]] inline void St(uint8_t* p, const T& v) {
    std::memcpy(p, &v, sizeof v);
}

// n bytes, sizeof(T) <= n <= 2 * sizeof(T): two blocks, the second ending at n, both loaded
// before either is stored.
template <class T>
[[gnu::always_inline]] inline void CopyPair(uint8_t* d, const uint8_t* s, uint32_t n) {
    T a, z;
    Ld(a, s);
    Ld(z, s + n - sizeof(T));
    St(d, a);
    St(d + n - sizeof(T), z);
}

// 2 * sizeof(T) < n <= 4 * sizeof(T): four blocks, the last two overlapping as far as needed.
template <class T>
[[gnu::always_inline]] inline void CopyQuad(uint8_t* d, const uint8_t* s, uint32_t n) {
    T a, b, c, z;
    Ld(a, s);
    Ld(b, s + sizeof(T));
    Ld(c, s + n - 2 * sizeof(T));
    Ld(z, s + n - sizeof(T));
    St(d, a);
    St(d + sizeof(T), b);
    St(d + n - 2 * sizeof(T), c);
    St(d + n - sizeof(T), z);
}

// The merge of the draw form. A form row holds the pixels at their columns, 0 where
// transparent, and a keep mask, 0xFF where transparent: a target block becomes
// (target & keep) | pixels. Transparent bytes get their own value back, so a row is merged in
// whole blocks with no test per run, and overlapping blocks write the same bytes.

template <class T>
[[gnu::always_inline]] inline void MergeBlock(uint8_t* d, const uint8_t* s, const uint8_t* k) {
    T t, p, m;
    Ld(t, d);
    Ld(p, s);
    Ld(m, k);
    t = (t & m) | p;
    St(d, t);
}

// sizeof(T) <= n <= 2 * sizeof(T), as CopyPair.
template <class T>
[[gnu::always_inline]] inline void MergePair(uint8_t* d, const uint8_t* s, const uint8_t* k,
                                             uint32_t n) {
    const uint32_t e = n - sizeof(T);
    T ta, tz, pa, pz, ma, mz;
    Ld(ta, d);
    Ld(tz, d + e);
    Ld(pa, s);
    Ld(pz, s + e);
    Ld(ma, k);
    Ld(mz, k + e);
    ta = (ta & ma) | pa;
    tz = (tz & mz) | pz;
    St(d, ta);
    St(d + e, tz);
}

// n > 2 * sizeof(T). The last block is loaded first: it overlaps the one before it, and its
// load must not wait for that block's store.
template <class T>
[[gnu::always_inline]] inline void MergeLong(uint8_t* d, const uint8_t* s, const uint8_t* k,
                                             uint32_t n) {
    const uint32_t e = n - sizeof(T);
    T tz, pz, mz;
    Ld(tz, d + e);
    Ld(pz, s + e);
    Ld(mz, k + e);
    for (uint32_t i = 0; i < e; i += sizeof(T)) MergeBlock<T>(d + i, s + i, k + i);
    tz = (tz & mz) | pz;
    St(d + e, tz);
}

// Any n >= 1. Only [0, n) of d, s and k is touched.
template <int kVec>
[[gnu::always_inline]] inline void MergeBytes(uint8_t* __restrict d, const uint8_t* __restrict s,
                                              const uint8_t* __restrict k, uint32_t n) {
    if constexpr (kVec == 32) {
        if (n >= 32) {
            if (n <= 64)
                MergePair<V32>(d, s, k, n);
            else
                MergeLong<V32>(d, s, k, n);
            return;
        }
    } else if (n > 32) {
        MergeLong<V16>(d, s, k, n);
        return;
    }
    if (n >= 16)
        MergePair<V16>(d, s, k, n);
    else if (n >= 8)
        MergePair<uint64_t>(d, s, k, n);
    else if (n >= 4)
        MergePair<uint32_t>(d, s, k, n);
    else if (n >= 2)
        MergePair<uint16_t>(d, s, k, n);
    else
        MergePair<uint8_t>(d, s, k, n);
}

// Where the rows of a draw come from in the form.
struct FormWalk {
    const uint8_t* pixels;  // the first drawn row's pixels at column 0
    ptrdiff_t step;         // from one drawn row's pixels to the next one's
    const plexa_detail::DrawForm::Span* span;
    int spanStep;
    int width;  // the pattern's; a row's keep mask follows its pixels at this distance
};

// Every row on the same n columns: one block size for the whole draw, no test per row.
template <class T>
[[gnu::always_inline]] inline void MergeWindow(const FormWalk& walk, const uint8_t* px,
                                               uint8_t* target, ptrdiff_t targetStep, int rows,
                                               uint32_t n) {
    for (; rows > 0; --rows) {
        MergePair<T>(target, px, px + walk.width, n);
        target += targetStep;
        px += walk.step;
    }
}

// Narrow patterns: the visible columns [leftSkip, leftSkip + w) of every row, w <= 2 * kVec.
template <int kVec>
[[gnu::always_inline]] inline void MergeNarrowRows(const FormWalk& walk, uint8_t* target,
                                                   ptrdiff_t targetStep, int rows, int leftSkip,
                                                   uint32_t w) {
    const uint8_t* px = walk.pixels + leftSkip;
    if constexpr (kVec == 32) {
        if (w >= 32) {
            MergeWindow<V32>(walk, px, target, targetStep, rows, w);
            return;
        }
    }
    if (w >= 16)
        MergeWindow<V16>(walk, px, target, targetStep, rows, w);
    else if (w >= 8)
        MergeWindow<uint64_t>(walk, px, target, targetStep, rows, w);
    else if (w >= 4)
        MergeWindow<uint32_t>(walk, px, target, targetStep, rows, w);
    else if (w >= 2)
        MergeWindow<uint16_t>(walk, px, target, targetStep, rows, w);
    else
        MergeWindow<uint8_t>(walk, px, target, targetStep, rows, w);
}

// Wide patterns: each row on its opaque columns only, cut to the visible ones.
template <int kVec>
[[gnu::always_inline]] inline void MergeWideRows(const FormWalk& walk, uint8_t* target,
                                                 ptrdiff_t targetStep, int rows, int leftSkip,
                                                 int w) {
    const uint8_t* px = walk.pixels;
    const plexa_detail::DrawForm::Span* span = walk.span;
    const int width = walk.width;
    if (leftSkip == 0 && w == width) {
        for (; rows > 0; --rows) {
            const int a = span->begin, n = span->end - a;
            if (n > 0) MergeBytes<kVec>(target + a, px + a, px + width + a, n);
            target += targetStep;
            px += walk.step;
            span += walk.spanStep;
        }
        return;
    }
    const int right = leftSkip + w;
    for (; rows > 0; --rows) {
        const int a = std::max<int>(span->begin, leftSkip), b = std::min<int>(span->end, right);
        if (a < b) MergeBytes<kVec>(target + (a - leftSkip), px + a, px + width + a, b - a);
        target += targetStep;
        px += walk.step;
        span += walk.spanStep;
    }
}

// Rows first, first + step, ... of a form.
template <int kVec>
[[gnu::always_inline]] inline void MergeFormRows(const plexa_detail::DrawForm& f, int first,
                                                 int step, uint8_t* target, ptrdiff_t targetStep,
                                                 int rows, int leftSkip, int w) {
    const FormWalk walk{f.Pixels(first), static_cast<ptrdiff_t>(step) * 2 * f.width,
                        f.spans.get() + first, step, f.width};
    if (f.width <= 2 * kVec)
        MergeNarrowRows<kVec>(walk, target, targetStep, rows, leftSkip, w);
    else
        MergeWideRows<kVec>(walk, target, targetStep, rows, leftSkip, w);
}

// Every row is n bytes, so the block sizes are chosen once for the whole draw.
template <int kind>
[[gnu::always_inline]] inline void CopyFixedRows(uint8_t* to, ptrdiff_t targetStep,
                                                 const uint8_t* from, ptrdiff_t sourcePitch,
                                                 int rows, uint32_t n) {
    for (; rows > 0; --rows) {
        if constexpr (kind == 128)
            CopyQuad<V32>(to, from, n);
        else if constexpr (kind == 64)
            CopyPair<V32>(to, from, n);
        else if constexpr (kind == -64)
            CopyQuad<V16>(to, from, n);
        else if constexpr (kind == 32)
            CopyPair<V16>(to, from, n);
        else if constexpr (kind == 16)
            CopyPair<uint64_t>(to, from, n);
        else if constexpr (kind == 8)
            CopyPair<uint32_t>(to, from, n);
        else if constexpr (kind == 4)
            CopyPair<uint16_t>(to, from, n);
        else if constexpr (kind == 2)
            *to = *from;
        else
            CopyBytes(to, from, n);
        to += targetStep;
        from += sourcePitch;
    }
}

// Rows of one run each: the visible columns straight from the run's bytes.
template <int kVec>
[[gnu::always_inline]] inline void CopyOneRunRows(uint8_t* target, ptrdiff_t targetStep,
                                                  const uint8_t* source, ptrdiff_t sourcePitch,
                                                  int rows, int leftSkip, uint32_t w) {
    const uint8_t* from = source + 4 + leftSkip;
    if constexpr (kVec == 32) {
        if (w >= 32) {
            if (w > 128)
                CopyFixedRows<0>(target, targetStep, from, sourcePitch, rows, w);
            else if (w > 64)
                CopyFixedRows<128>(target, targetStep, from, sourcePitch, rows, w);
            else
                CopyFixedRows<64>(target, targetStep, from, sourcePitch, rows, w);
            return;
        }
    }
    if (w > 64)
        CopyFixedRows<0>(target, targetStep, from, sourcePitch, rows, w);
    else if (w > 32)
        CopyFixedRows<-64>(target, targetStep, from, sourcePitch, rows, w);
    else if (w >= 16)
        CopyFixedRows<32>(target, targetStep, from, sourcePitch, rows, w);
    else if (w >= 8)
        CopyFixedRows<16>(target, targetStep, from, sourcePitch, rows, w);
    else if (w >= 4)
        CopyFixedRows<8>(target, targetStep, from, sourcePitch, rows, w);
    else if (w >= 2)
        CopyFixedRows<4>(target, targetStep, from, sourcePitch, rows, w);
    else
        CopyFixedRows<2>(target, targetStep, from, sourcePitch, rows, w);
}

// The kernels built for each block width, and the choice between them.
using MergeKernel = void (*)(const plexa_detail::DrawForm&, int, int, uint8_t*, ptrdiff_t, int, int,
                             int);
using CopyKernel = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int, uint32_t);

void MergeFormRows16(const plexa_detail::DrawForm& f, int first, int step, uint8_t* target,
                     ptrdiff_t targetStep, int rows, int leftSkip, int w) {
    MergeFormRows<16>(f, first, step, target, targetStep, rows, leftSkip, w);
}
void CopyOneRunRows16(uint8_t* target, ptrdiff_t targetStep, const uint8_t* source,
                      ptrdiff_t sourcePitch, int rows, int leftSkip, uint32_t w) {
    CopyOneRunRows<16>(target, targetStep, source, sourcePitch, rows, leftSkip, w);
}

#if defined(__x86_64__) || defined(__i386__)
#define QV_BLIT_AVX2 1
[[gnu::target("avx2")]] void MergeFormRows32(const plexa_detail::DrawForm& f, int first, int step,
                                             uint8_t* target, ptrdiff_t targetStep, int rows,
                                             int leftSkip, int w) {
    MergeFormRows<32>(f, first, step, target, targetStep, rows, leftSkip, w);
}
[[gnu::target("avx2")]] void CopyOneRunRows32(uint8_t* target, ptrdiff_t targetStep,
                                              const uint8_t* source, ptrdiff_t sourcePitch,
                                              int rows, int leftSkip, uint32_t w) {
    CopyOneRunRows<32>(target, targetStep, source, sourcePitch, rows, leftSkip, w);
}
#endif

struct Kernels {
    MergeKernel merge;
    CopyKernel copy;
    int blockBytes;
};

// The 32-byte kernels on a processor with AVX2, unless QV_BLIT_WIDTH=128 holds the copy to the
// 16-byte ones (so that both can be tested on one machine).
Kernels ChooseKernels() {
#if defined(QV_BLIT_AVX2)
    const char* limit = std::getenv("QV_BLIT_WIDTH");
    if (__builtin_cpu_supports("avx2") && !(limit && std::atoi(limit) == 128))
        return Kernels{&MergeFormRows32, &CopyOneRunRows32, 32};
#endif
    return Kernels{&MergeFormRows16, &CopyOneRunRows16, 16};
}

inline const Kernels& TheKernels() {
    static const Kernels kernels = ChooseKernels();
    return kernels;
}

// ---- The plain copy ----

// The stored rows a job reads, if they all lie in the form: the first one and the step
// between them (0 when one row is drawn again and again).
bool FormRows(const plexa_detail::DrawForm& f, const uint8_t* source, ptrdiff_t sourcePitch,
              int rows, int& first, int& step) {
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(source) - reinterpret_cast<uintptr_t>(f.rows);
    if (offset >= static_cast<uintptr_t>(f.pitch) * static_cast<uintptr_t>(f.storedHeight))
        return false;
    // The row's number by multiplying with 1 / pitch, then checked exactly: a division per
    // draw would cost as much as drawing a small sprite's row.
    first = static_cast<int>(static_cast<double>(offset) * f.inversePitch + 0.5);
    if (static_cast<uintptr_t>(first) * static_cast<uintptr_t>(f.pitch) != offset) return false;
    if (sourcePitch == f.pitch)
        step = 1;
    else if (sourcePitch == 0)
        step = 0;
    else if (sourcePitch == -f.pitch)
        step = -1;
    else
        return false;
    const int64_t last = first + static_cast<int64_t>(step) * (rows - 1);
    return last >= 0 && last < f.storedHeight;
}

// Rows from their runs, for keyed patterns without a form.
void WalkRows(const PatternEntry& p, uint8_t* target, ptrdiff_t targetStep, const uint8_t* source,
              ptrdiff_t sourcePitch, int rows, int leftSkip, int w) {
    if (leftSkip == 0 && w == p.width) {
        CopyWholeRows(target, targetStep, source, sourcePitch, rows, w);
    } else {
        for (int r = 0; r < rows; ++r)
            CopyRow(target + r * targetStep, source + r * sourcePitch, w, leftSkip);
    }
}

void BlitCopy(BlitJob& job) {
    const PatternEntry* p = plexa_detail::Slot(job.pattern);
    const int leftSkip = job.leftSkip, rows = std::max(job.rowCount, 0);
    const ptrdiff_t targetStep = job.targetStep, sourcePitch = job.sourcePitch;
    const int w = p ? std::min(job.visibleWidth, p->width - leftSkip) : 0;
    uint8_t* target = job.targetRow;
    const uint8_t* source = job.sourceRow;
    if (w > 0 && rows > 0) {
        const plexa_detail::DrawForm* form =
            p->key >= 0 ? plexa_detail::FormOf(job.pattern, *p) : nullptr;
        int first = 0, step = 0;
        if (p->key < 0 || (form && form->solid))
            TheKernels().copy(target, targetStep, source, sourcePitch, rows, leftSkip, w);
        else if (form && FormRows(*form, source, sourcePitch, rows, first, step))
            TheKernels().merge(*form, first, step, target, targetStep, rows, leftSkip, w);
        else
            WalkRows(*p, target, targetStep, source, sourcePitch, rows, leftSkip, w);
    }
    job.targetRow = target + targetStep * rows;
    job.sourceRow = source + sourcePitch * rows;
}

}  // namespace

int plexa_detail::PlainCopyBlockBytes() {
    return TheKernels().blockBytes;
}

void plexa_detail::PlainCopy(int number, const PatternEntry& p, int storedRow, int sourceStep,
                             int rows, uint8_t* target, ptrdiff_t targetStep, int leftSkip,
                             int visibleWidth) {
    const int w = std::min(visibleWidth, p.width - leftSkip);
    if (w <= 0 || rows <= 0) return;
    const uint8_t* source = p.rows + static_cast<ptrdiff_t>(storedRow) * p.pitch;
    const ptrdiff_t sourcePitch = sourceStep ? p.pitch : 0;
    const DrawForm* form = p.key >= 0 ? FormOf(number, p) : nullptr;
    if (p.key < 0 || (form && form->solid))
        TheKernels().copy(target, targetStep, source, sourcePitch, rows, leftSkip, w);
    else if (form && storedRow >= 0 &&
             (sourceStep ? storedRow + rows : storedRow + 1) <= form->storedHeight)
        TheKernels().merge(*form, storedRow, sourceStep ? 1 : 0, target, targetStep, rows, leftSkip,
                           w);
    else
        WalkRows(p, target, targetStep, source, sourcePitch, rows, leftSkip, w);
}

namespace {

// ---- Every other routine ----

// One row, unscaled. Source column c lands on visible column c - skip (mirrored: counted from
// the right end). For the mesh, bits holds the row's byte.
template <Op op, bool mirror>
void UnscaledRow(uint8_t* d, const uint8_t* run, int w, int skipCols, int width,
                 const uint8_t* table, int absLeft, uint32_t bits) {
    int col = -skipCols;  // visible position of the next source pixel
    int total = 0;        // source columns walked
    while (total < width) {
        const uint32_t h = Load32(run);
        const int skip = h & 0xFFFF, n = h >> 16;
        col += skip;
        total += skip + n;
        if (col >= w) return;
        const int start = std::max(col, 0), end = std::min(col + n, w);
        const uint8_t* __restrict s = run + 4 + (start - col);
        const int count = end - start;
        if constexpr (mirror) {
            // The run goes right to left from the mirrored position of its first byte.
            uint8_t* __restrict o = d + (w - 1 - start);
            if constexpr (op == Op::Copy) {
                int k = 0;
                for (; k + 8 <= count; k += 8)
                    StoreAs(o - k - 7, __builtin_bswap64(LoadAs<uint64_t>(s + k)));
                for (; k < count; ++k) o[-k] = s[k];
            } else {
                for (int k = 0; k < count; ++k) {
                    if constexpr (op == Op::Mesh) {
                        const int X = absLeft + (w - 1 - start - k);
                        if (!((bits >> (7 - (X & 7))) & 1)) continue;
                    }
                    Put<op>(o - k, s[k], table);
                }
            }
        } else {
            uint8_t* __restrict o = d + start;
            if constexpr (op == Op::Mesh) {
                // The row's byte turned so that bit 7 belongs to the first column written.
                const unsigned turn = static_cast<unsigned>(absLeft + start) & 7;
                uint32_t b = ((bits << turn) | (bits >> (8 - turn))) & 0xFF;
                for (int k = 0; k < count; ++k) {
                    if (b & 0x80) o[k] = s[k];
                    b = ((b << 1) | (b >> 7)) & 0xFF;
                }
            } else {
                for (int k = 0; k < count; ++k) Put<op>(o + k, s[k], table);
            }
        }
        col += n;
        if (col >= w) return;
        run += 4 + ((n + 3) & ~3);
    }
}

// One row, scaled by xs in 8.8 fixed point. Source column c covers visible positions
// [(c * xs - skip * 256) / 256, ((c + 1) * xs - skip * 256) / 256), floored.
template <Op op, bool mirror, bool sparse>
void ScaledRow(uint8_t* d, const uint8_t* run, int w, int skipCols, int width, int xs,
               const uint8_t* table, int jobX, int leftSkip, uint32_t bits) {
    int64_t pos = -static_cast<int64_t>(skipCols) * 256;
    int total = 0;
    const int meshShift = mirror ? (jobX & 7) : ((jobX + 2 * leftSkip) & 7);
    while (total < width) {
        const uint32_t h = Load32(run);
        const int skip = h & 0xFFFF, n = h >> 16;
        pos += static_cast<int64_t>(skip) * xs;
        total += skip + n;
        if ((pos >> 8) >= w) return;
        const uint8_t* px = run + 4;
        const int64_t runStart = std::max<int64_t>(pos >> 8, 0);
        for (int i = 0; i < n; ++i) {
            const int64_t a = pos >> 8;
            pos += xs;
            const int64_t b = std::min<int64_t>(pos >> 8, w);
            int64_t u = std::max<int64_t>(a, 0);
            if (u >= w) return;
            const int64_t end = sparse ? std::min(u + 1, b) : b;
            for (; u < end; ++u) {
                const int t = static_cast<int>(mirror ? w - 1 - u : u);
                if constexpr (op == Op::Mesh) {
                    const int k = static_cast<int>(u - runStart);
                    const int bit = mirror ? ((k - meshShift) & 7) : (7 - ((k + meshShift) & 7));
                    if (!((bits >> bit) & 1)) continue;
                }
                Put<op>(d + t, px[i], table);
            }
        }
        if ((pos >> 8) >= w) return;
        run += 4 + ((n + 3) & ~3);
    }
}

template <Op op, bool mirror, Cols cols>
void BlitGeneric(BlitJob& job) {
    const int width = PatternWidth(job);
    const auto* table = static_cast<const uint8_t*>(job.table);
    const int skipCols = mirror ? job.rightSkip : job.leftSkip;
    const int w = job.visibleWidth;
    const int absLeft = job.x + job.leftSkip;
    uint8_t* target = job.targetRow;
    const uint8_t* source = job.sourceRow;
    uint32_t mask = job.meshMask;
    for (int r = 0; r < job.rowCount; ++r) {
        uint32_t bits = 0xFF;
        if constexpr (op == Op::Mesh) {
            bits = mask & 0xFF;
            mask = RotateRight(mask, 8);
        }
        if (w > 0 && bits) {
            if constexpr (cols == Cols::Unscaled) {
                // A job never asks for more columns than the pattern has; if one did, the
                // walk would leave the row, so the width is held to what the pattern holds.
                const int wc = std::min(w, width - skipCols);
                const int shift = mirror ? w - wc : 0;
                if (wc > 0)
                    UnscaledRow<op, mirror>(target + shift, source, wc, skipCols, width, table,
                                            absLeft + shift, bits);
            } else {
                ScaledRow<op, mirror, cols == Cols::Sparse>(target, source, w, skipCols, width,
                                                            job.xScale, table, job.x, job.leftSkip,
                                                            bits);
            }
        }
        target += job.targetStep;
        source += job.sourcePitch;
    }
    job.meshMask = mask;
    job.targetRow = target;
    job.sourceRow = source;
}

}  // namespace

template <Op op, bool mirror, Cols cols>
constexpr BlitRoutine Pick() {
    if constexpr (op == Op::Copy && !mirror && cols == Cols::Unscaled)
        return &BlitCopy;
    else
        return &BlitGeneric<op, mirror, cols>;
}

template <int index>
constexpr BlitRoutine Entry() {
    constexpr bool mirror = index & 0x01;
    constexpr bool scaled = index & 0x02;
    constexpr Cols cols = !scaled ? Cols::Unscaled : (index & 0x20) ? Cols::Sparse : Cols::Dense;
    constexpr int opBits = index & 0x1C;
    constexpr Op op = (opBits & 0x10)    ? ((opBits & 0x0C) ? Op::Copy : Op::DstMap)
                      : (opBits == 0x0C) ? Op::Mesh
                      : (opBits == 0x04) ? Op::Rop
                      : (opBits == 0x08) ? Op::SrcMap
                                         : Op::Copy;
    return Pick<op, mirror, cols>();
}

template <int... I>
constexpr auto MakeTable(std::integer_sequence<int, I...>) {
    return std::array<BlitRoutine, 64>{Entry<I>()...};
}

constexpr auto kBlitTable = MakeTable(std::make_integer_sequence<int, 64>{});

const BlitRoutine BlitTable[64] = {
#define E(i) kBlitTable[i]
#define R8(b) E(b), E(b + 1), E(b + 2), E(b + 3), E(b + 4), E(b + 5), E(b + 6), E(b + 7)
    R8(0), R8(8), R8(16), R8(24), R8(32), R8(40), R8(48), R8(56),
#undef R8
#undef E
};

const int8_t PatSineTable[256] = {
    0,    3,    6,    9,    12,   15,   18,   21,   24,   28,   31,   34,   37,   40,   43,   46,
    48,   51,   54,   57,   60,   63,   65,   68,   71,   73,   76,   78,   81,   83,   85,   88,
    90,   92,   94,   96,   98,   100,  102,  104,  106,  108,  109,  111,  112,  114,  115,  117,
    118,  119,  120,  121,  122,  123,  124,  124,  125,  126,  126,  127,  127,  127,  127,  127,
    127,  127,  127,  127,  127,  127,  126,  126,  125,  124,  124,  123,  122,  121,  120,  119,
    118,  117,  115,  114,  112,  111,  109,  108,  106,  104,  102,  100,  98,   96,   94,   92,
    90,   88,   85,   83,   81,   78,   76,   73,   71,   68,   65,   63,   60,   57,   54,   51,
    48,   46,   43,   40,   37,   34,   31,   28,   24,   21,   18,   15,   12,   9,    6,    3,
    0,    -3,   -6,   -9,   -12,  -15,  -18,  -21,  -24,  -28,  -31,  -34,  -37,  -40,  -43,  -46,
    -48,  -51,  -54,  -57,  -60,  -63,  -65,  -68,  -71,  -73,  -76,  -78,  -81,  -83,  -85,  -88,
    -90,  -92,  -94,  -96,  -98,  -100, -102, -104, -106, -108, -109, -111, -112, -114, -115, -117,
    -118, -119, -120, -121, -122, -123, -124, -124, -125, -126, -126, -127, -127, -127, -127, -127,
    -127, -127, -127, -127, -127, -127, -126, -126, -125, -124, -124, -123, -122, -121, -120, -119,
    -118, -117, -115, -114, -112, -111, -109, -108, -106, -104, -102, -100, -98,  -96,  -94,  -92,
    -90,  -88,  -85,  -83,  -81,  -78,  -76,  -73,  -71,  -68,  -65,  -63,  -60,  -57,  -54,  -51,
    -48,  -46,  -43,  -40,  -37,  -34,  -31,  -28,  -24,  -21,  -18,  -15,  -12,  -9,   -6,   -3,
};
