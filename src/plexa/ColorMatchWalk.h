#pragma once
// The colour search's walk, shared by the plain build and the one for wider vector units.
// Everything here has internal linkage: each file that includes it gets its own copy,
// compiled for its own instruction set.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "plexa/ColorMatch.h"

// The wide-vector version, in its own file compiled for AVX2; call it only on a processor
// that has it.
void PlexaColorMatchWide(uint8_t* out, int first, int last, const RGBQUAD* palette,
                         const PlexaColorIndex& index, const RGBQUAD* colours, bool useCandidates);

namespace {

struct Difference {
    int distance;  // sum of the channel differences
    int spread;    // the largest of them
};

inline Difference Compare(const RGBQUAD& entry, int r, int g, int b) {
    const int dr = std::abs(entry.rgbRed - r);
    const int dg = std::abs(entry.rgbGreen - g);
    const int db = std::abs(entry.rgbBlue - b);
    return {dr + dg + db, std::max(dr, std::max(dg, db))};
}

constexpr int kPadded = 256 + 32;

// The listed entries' channels by list position, laid out for reading a block of positions
// at once; the padding past the last listed entry is never taken for an entry.
struct Listed {
    alignas(32) int16_t r[kPadded];
    alignas(32) int16_t g[kPadded];
    alignas(32) int16_t b[kPadded];
    uint8_t k[kPadded];
    int count;

    Listed(const RGBQUAD* palette, const PlexaColorIndex& index) {
        count = std::clamp(index.count, 0, 256);
        for (int at = 0; at < kPadded; ++at) {
            const bool used = at < count;
            const int k = used ? index.list[at] : 0;
            this->k[at] = static_cast<uint8_t>(k);
            r[at] = static_cast<int16_t>(used ? palette[k].rgbRed : 0x2000);
            g[at] = static_cast<int16_t>(used ? palette[k].rgbGreen : 0x2000);
            b[at] = static_cast<int16_t>(used ? palette[k].rgbBlue : 0x2000);
        }
    }
};

// One colour's walk over the list. Scan::kWidth positions are looked at per step,
// Scan::Mask giving bit i set when the entry at position at + i would become the new best:
// green and blue within the spread m, distance below S. The walk looks at positions one by
// one, and only such an entry changes anything, so finding the first of them a block at a
// time gives the same answer as stepping.
struct Walk {
    int r, g, b;
    int best;
    int distance;  // of the best so far
    int m;         // its spread
    int at;        // next position to look at
    int last;      // last position to look at (inclusive)

    // Starts the walk; false when the candidate is the answer already. An exact candidate is
    // the answer as it stands, even where a listed entry has the same colour: callers pass
    // the index they would rather keep.
    bool Start(const RGBQUAD* palette, const PlexaColorIndex& index, const Listed& listed,
               const RGBQUAD& wanted, int candidate) {
        r = wanted.rgbRed;
        g = wanted.rgbGreen;
        b = wanted.rgbBlue;
        best = candidate;
        const Difference first = Compare(palette[candidate], r, g, b);
        distance = first.distance;
        m = first.spread;
        // Positions from..to, both included, and never past the last listed entry. The end
        // is taken from the end mark when the spread reaches past the last red, so that
        // entries of red 255 after the first one are still visited and an exact match there
        // is always found.
        at = index.start[std::max(r - m, 0)];
        last = std::min<int>(index.start[std::min(r + m, 256)], listed.count - 1);
        if (distance == 0) at = last + 1;
        return at <= last;
    }

    // One step; false once the walk has ended.
    template <class Scan>
    bool Step(const RGBQUAD* palette, const PlexaColorIndex& index, const Listed& listed) {
        uint64_t mask = Scan::Mask(listed, at, r, g, b, m, distance);
        const int span = last - at + 1;
        if (span < Scan::kWidth) mask &= (uint64_t{1} << span) - 1;
        if (!mask) {
            at += Scan::kWidth;
            return at <= last;
        }
        const int p = at + __builtin_ctzll(mask);
        const int k = listed.k[p];
        const Difference d = Compare(palette[k], r, g, b);
        best = k;
        if (d.distance == 0) return false;
        distance = d.distance;
        m = d.spread;
        // Narrow the walk to the reds within the new spread; below the lower bound the walk
        // gives up even on entries that might still be a little closer.
        at = std::max(p + 1, static_cast<int>(index.start[std::max(r - m + 1, 0)]));
        last = std::min<int>(index.start[std::min(r + m, 256)], listed.count - 1);
        return at <= last;
    }
};

// Matches colours first..last.
template <class Scan>
void MatchRange(uint8_t* out, int first, int last, const RGBQUAD* palette,
                const PlexaColorIndex& index, const RGBQUAD* colours, bool useCandidates) {
    const Listed listed(palette, index);
    for (int i = first; i <= last; ++i) {
        const int candidate = useCandidates ? colours[i].rgbReserved : i;
        Walk walk;
        if (walk.Start(palette, index, listed, colours[i], candidate))
            while (walk.template Step<Scan>(palette, index, listed)) {
            }
        out[i] = static_cast<uint8_t>(walk.best);
    }
}

}  // namespace
