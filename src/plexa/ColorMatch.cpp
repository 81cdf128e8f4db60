// The narrowed palette search behind every blending table and colour map.
#include "plexa/ColorMatch.h"

#include <algorithm>
#include <cstdlib>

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
        index->start[r] = static_cast<uint16_t>(position);
        next[r] = position;
        position += perRed[r];
    }
    index->start[256] = 256;
    index->count = position;
    for (int k = 0; k < 256; ++k)
        if (!PlexaColorMatchUnlisted(k))
            index->list[next[palette[k].rgbRed]++] = static_cast<uint8_t>(k);
    std::fill(index->list + position, index->list + 256, uint8_t{0});
}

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

uint8_t MatchOne(const RGBQUAD* palette, const PlexaColorIndex& index, const RGBQUAD& wanted,
                 int candidate) {
    const int r = wanted.rgbRed, g = wanted.rgbGreen, b = wanted.rgbBlue;
    int best = candidate;
    const Difference first = Compare(palette[candidate], r, g, b);
    // An exact candidate is the answer as it stands, even where a listed entry has the same
    // colour: callers pass the index they would rather keep.
    if (first.distance == 0) return static_cast<uint8_t>(candidate);
    int bestDistance = first.distance;
    int m = first.spread;
    // Positions from..to, both included. The end is taken from the end mark when the spread
    // reaches past the last red, so that entries of red 255 after the first one are still
    // visited and an exact match there is always found.
    int from = index.start[std::max(r - m, 0)];
    int to = index.start[std::min(r + m, 256)];
    for (int at = from; at <= to && at < index.count;) {
        const int k = index.list[at];
        const RGBQUAD& e = palette[k];
        if (std::abs(e.rgbGreen - g) > m || std::abs(e.rgbBlue - b) > m) {
            ++at;
            continue;
        }
        const Difference d = Compare(e, r, g, b);
        if (d.distance == 0) return static_cast<uint8_t>(k);
        if (d.distance >= bestDistance) {
            ++at;
            continue;
        }
        best = k;
        bestDistance = d.distance;
        m = d.spread;
        // Narrow the walk to the reds within the new spread; below the lower bound the walk
        // gives up even on entries that might still be a little closer.
        from = index.start[std::max(r - m + 1, 0)];
        to = index.start[std::min(r + m, 256)];
        at = std::max(at + 1, from);
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

void PlexaColorMatch(uint8_t* out, int first, int last, const RGBQUAD* palette,
                     const PlexaColorIndex* index, const RGBQUAD* colours, bool useCandidates) {
    if (!out || !palette || !index || !colours) {
        PlexaError(PLEXA_ERR_HANDLE, "PlexaColorMatch");
        return;
    }
    first = std::max(first, 0);
    last = std::min(last, 255);
    for (int i = first; i <= last; ++i) {
        const int candidate = useCandidates ? colours[i].rgbReserved : i;
        out[i] = MatchOne(palette, *index, colours[i], candidate);
    }
}
