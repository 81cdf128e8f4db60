/*
 * Works out, one pixel at a time, what a draw should leave in a target, so that tests can compare
 * the result with the real blitters. FromEntry decodes a stored pattern; DrawView or DrawZoom
 * clips the draw, chooses a stored row for each target row and passes a Row to DrawRow, which
 * changes the Target. Rows are counted from the edge where drawing starts, and stored row 0 is the
 * bottom of the pattern. DrawView settles its flags first, because some scales and masks switch
 * flags off and the later steps read what is left.
 */
#pragma once
// A slow, per-pixel model of pattern drawing, written from the drawing rules alone: every
// target pixel is worked out on its own (which source pixel covers it, whether the mesh lets
// it through, what the operation makes of it). The blitters must match it byte for byte.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"

namespace ref {

// A pattern as the model sees it: pixels top row first (-1 transparent) and, for each pixel,
// the first column of the opaque run it was encoded in.
struct Pattern {
    int width = 0, height = 0, hotspotX = 0, hotspotY = 0;
    std::vector<int> px;
    // Needed for the scaled mesh, which DrawRow restarts at each encoded run: two adjoining runs
    // can draw differently from one long run with the same pixels.
    std::vector<int> runStart;
    int At(int c, int row) const { return px[row * width + c]; }
    int RunStartAt(int c, int row) const { return runStart[row * width + c]; }
};

// Reads a stored pattern by parsing its run rows.
inline Pattern FromEntry(const PatternEntry& e) {
    Pattern p;
    p.width = e.width;
    p.height = e.visibleHeight;
    p.hotspotX = e.hotspotX;
    p.hotspotY = e.hotspotY;
    p.px.assign(p.width * p.height, -1);
    p.runStart.assign(p.width * p.height, 0);
    const int k = e.storedHeight - e.visibleHeight;
    for (int row = 0; row < p.height; ++row) {
        // Rows are stored bottom first, with the k extra rows ahead of the visible ones. With 10
        // stored and 8 visible rows, top row 0 reads stored row 2 + 8 - 1 - 0 = 9 and row 7 reads
        // stored row 2.
        const uint8_t* r = e.rows + static_cast<size_t>(k + p.height - 1 - row) * e.pitch;
        int col = 0, at = 0;
        while (col < p.width) {
            const uint32_t h = r[at] | r[at + 1] << 8 | r[at + 2] << 16 | uint32_t(r[at + 3]) << 24;
            const int skip = h & 0xFFFF, n = h >> 16;
            col += skip;
            for (int i = 0; i < n && col + i < p.width; ++i) {
                p.px[row * p.width + col + i] = r[at + 4 + i];
                p.runStart[row * p.width + col + i] = col;
            }
            col += n;
            // Pixel bytes are padded to a multiple of four, so a run of 5 takes 4 + 8 = 12 bytes
            // and an empty run just its header.
            at += 4 + ((n + 3) & ~3);
        }
    }
    return p;
}

// A target: pixels top row first, with its clip rectangle.
struct Target {
    int width = 0, height = 0;
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    std::vector<uint8_t> px;
    uint8_t& At(int x, int y) { return px[y * width + x]; }
};

// Rounds down where C++ division rounds toward zero: -1 gives -((1 + 255) / 256) = -1, not 0.
inline int64_t FloorDiv256(int64_t v) {
    return v >= 0 ? v / 256 : -((-v + 255) / 256);
}

enum class Op { Copy, Rop, SrcMap, Mesh, DstMap };

// Bit 0x10 alone remaps the target, but together with 0x04 or 0x08 it means a plain copy, so 0x18
// is Copy and not SrcMap.
inline Op OpOf(uint32_t flags) {
    const uint32_t b = flags & 0x1C;
    if (b & 0x10) return (b & 0x0C) ? Op::Copy : Op::DstMap;
    if (b == 0x0C) return Op::Mesh;
    if (b == 0x04) return Op::Rop;
    if (b == 0x08) return Op::SrcMap;
    return Op::Copy;
}

// How one target row is produced.
struct Row {
    int y = 0;          // target row
    int storedRow = 0;  // visible pattern row counted from the bottom (0 = bottom row)
    int start = 0;      // target column of the first visible column
    int width = 0;      // visible columns
    int leftSkip = 0, rightSkip = 0;
    int64_t x = 0;  // column of the row's unclipped left edge
    uint32_t meshByte = 0xFF;
};

// Draws one row pixel by pixel.
inline void DrawRow(Target& t, const Pattern& p, const Row& row, uint32_t flags, int xs,
                    const uint8_t* table) {
    const bool mirror = flags & 0x01;
    const bool scaled = flags & 0x02;
    const bool sparse = scaled && (flags & 0x20);
    const Op op = OpOf(flags);
    const int w = row.width;
    // A mirrored row is walked from its right edge, so the columns to skip are those cut off on
    // that side.
    const int S = mirror ? row.rightSkip : row.leftSkip;
    const int patternRow = p.height - 1 - row.storedRow;  // counted from the top
    // owner[u]: the source column covering visible position u (counted from the side the row
    // starts on); first[u]: whether u is the first visible column of that source pixel.
    std::vector<int> owner(w, -1);
    std::vector<bool> first(w, false);
    std::vector<int64_t> spanStart(p.width + 1);
    // Column c covers the positions from spanStart[c] up to, but not including, spanStart[c + 1].
    // Unclipped at xs 384 the starts are 0, 1, 3, 4, so column 0 fills one position and column 1
    // two. At xs 128 they are 0, 0, 1, 1, so column 0 vanishes and column 1 gives the pixel.
    for (int c = 0; c <= p.width; ++c)
        spanStart[c] =
            scaled ? FloorDiv256(static_cast<int64_t>(c) * xs - int64_t{S} * 256) : c - S;
    for (int c = 0; c < p.width; ++c) {
        const int64_t a = std::max<int64_t>(spanStart[c], 0);
        for (int64_t u = a; u < std::min<int64_t>(spanStart[c + 1], w); ++u) {
            owner[u] = c;
            first[u] = u == a;
        }
    }
    for (int u = 0; u < w; ++u) {
        const int c = owner[u];
        // A position has no owner where the row is wider than its columns reach, as when DrawZoom
        // widens the row by xs for a routine that does not scale.
        if (c < 0) continue;
        const int s = p.At(c, patternRow);
        if (s < 0) continue;
        if (sparse && xs > 256 && !first[u]) continue;
        const int tcol = mirror ? w - 1 - u : u;
        const int X = row.start + tcol;
        if (op == Op::Mesh) {
            int bit;
            if (!scaled) {
                bit = 7 - (X & 7);
            } else {
                // A scaled row counts mesh columns from the run's first visible position, not from
                // the target column. With row.x 3 and 2 columns clipped on the left, the shift is
                // (3 + 4) & 7 = 7 and that first position tests bit 0. Mirrored, the shift is 3
                // and it tests (0 - 3) & 7 = 5.
                const int64_t runFirst =
                    std::max<int64_t>(spanStart[p.RunStartAt(c, patternRow)], 0);
                const int k = static_cast<int>(u - runFirst);
                const int shift = mirror ? static_cast<int>(row.x & 7)
                                         : static_cast<int>((row.x + 2 * row.leftSkip) & 7);
                bit = mirror ? ((k - shift) & 7) : 7 - ((k + shift) & 7);
            }
            if (!((row.meshByte >> bit) & 1)) continue;
        }
        uint8_t& d = t.At(X, row.y);
        switch (op) {
            case Op::Copy:
            case Op::Mesh:
                d = static_cast<uint8_t>(s);
                break;
            case Op::Rop:
                d = table[s * 256 + d];
                break;
            case Op::SrcMap:
                d = table[s];
                break;
            case Op::DstMap:
                d = table[d];
                break;
        }
    }
}

// The cumulative row counts of vertical enlargement: source row m starts at target row C(m).
struct Enlargement {
    int rows, ys;
    int64_t r;
    int64_t E() const { return int64_t{rows} * 256 + r; }
    int64_t Start(int64_t m) const { return m == 0 ? r : m * ys; }
    // Subtracting r / 256 makes C(0) equal 0 at the clip edge. With ys 384 and one row clipped, r
    // is 256, so C(1) = 1 - 1 = 0 and C(2) = 3 - 1 = 2: source row 1 starts at once and row 0 gets
    // no target row.
    int64_t C(int64_t m) const { return Start(m) / 256 - r / 256; }
    // The source row drawn on target row t, and whether t is the first row of its span.
    std::pair<int64_t, bool> At(int t) const {
        int64_t m = 0;
        while (Start(m + 1) < E() && C(m + 1) <= t) ++m;
        // A span cut by the clip edge also has a first row here, because C(0) is 0, so mode 7
        // still draws that source row once.
        return {m, C(m) == t};
    }
};

inline uint32_t Rotl(uint32_t v, unsigned n) {
    n &= 31;
    return n ? (v << n) | (v >> (32 - n)) : v;
}

// The extended draw into a target, as the pattern-draw entry does it.
inline void DrawView(Target& t, const Pattern& p, const PatDrawParam& q) {
    uint32_t flags = q.flags;
    int64_t xs = 256, ys = 256, x0, rightEdge, y0, bottomEdge;
    if (flags & 0x02) {
        xs = q.xScale;
        x0 = q.x - int64_t{p.hotspotX} * xs / 256;
        rightEdge = x0 + int64_t{p.width} * xs / 256;
        if (xs == 256) flags &= ~0x02u;
    } else {
        x0 = int64_t{q.x} - p.hotspotX;
        rightEdge = x0 + p.width;
    }
    if (flags & 0x100) {
        ys = q.yScale;
        y0 = q.y - int64_t{p.hotspotY} * ys / 256;
        bottomEdge = y0 + int64_t{p.height} * ys / 256;
        // Bit 0x100 marks the odd modes. At 256 they all become mode 0, and below 256 they become
        // mode 1, so modes 3, 5 and 7 remain for enlargement alone.
        if (ys == 256) flags &= ~0x700u;
        if (ys < 256) flags &= ~0x600u;
    } else {
        y0 = int64_t{q.y} - p.hotspotY;
        bottomEdge = y0 + p.height;
    }
    if (!(flags & 0x02)) xs = 256;
    if (!(flags & 0x100)) ys = 256;
    const int64_t left = std::max<int64_t>(t.clipLeft, x0),
                  right = std::min<int64_t>(t.clipRight, rightEdge);
    const int64_t top = std::max<int64_t>(t.clipTop, y0),
                  bottom = std::min<int64_t>(t.clipBottom, bottomEdge);
    // Scales of 0 or less end here, since their far edge does not pass the near one; the divisions
    // by ys below rely on that. The test uses the unshifted rectangle, so a wave cannot bring in a
    // pattern that lies wholly outside the clip.
    if (left >= right || top >= bottom) return;
    const int mode = (flags >> 8) & 7;
    if (mode == 6) return;
    const bool up = flags & 0x80;
    const int rows = static_cast<int>(bottom - top);
    const int64_t s = up ? top - y0 : bottomEdge - bottom;
    const int64_t base = (flags & 0x100) ? s * 256 / ys : s;
    const int64_t rem = (flags & 0x100) ? (s * 256) % ys : 0;
    uint32_t mask = 0xFFFFFFFF;
    if ((flags & 0x0C) == 0x0C) {
        if (q.meshMask == 0xFFFFFFFF) {
            flags &= ~0x0Cu;
        } else {
            uint32_t m = q.meshMask;
            // Drawing bottom up, the rotation ties the mask to target rows whatever the clipping:
            // row y uses mask byte 3 - (y & 3). With bottom 6 the first row is 5, the rotation is
            // 16 bits, and byte 2 comes first.
            unsigned a = 8 * (static_cast<unsigned>(bottom) & 3);
            if (up) {
                m = ((m & 0x00FF00FF) << 8) | ((m >> 8) & 0x00FF00FF);
                a ^= 16;
            }
            mask = Rotl(m, a);
        }
    }
    const bool mesh = (flags & 0x0C) == 0x0C && !(flags & 0x10);
    int effective = mode;
    if ((mode == 2 || mode == 3) && q.waveAmplitude == 0) effective = mode - 2;
    if ((effective == 4 || effective == 5) && q.wavePeriod <= 0) return;
    const Enlargement en{rows, static_cast<int>(ys), rem};

    for (int i = 0; i < rows; ++i) {
        Row row;
        row.y = static_cast<int>(up ? top + i : bottom - 1 - i);
        row.start = static_cast<int>(left);
        row.width = static_cast<int>(right - left);
        row.leftSkip = static_cast<int>(left - x0);
        row.rightSkip = static_cast<int>(rightEdge - right);
        row.x = x0;
        row.meshByte = mesh ? (mask >> (8 * (i % 4))) & 0xFF : 0xFF;
        std::optional<int64_t> src;
        switch (effective) {
            case 0:
                src = base + i;
                break;
            case 1:
            case 7:
                if (ys < 256) {
                    src = base + int64_t{i} * 256 / ys;
                } else {
                    auto [m, firstRow] = en.At(i);
                    if (effective == 1 || firstRow) src = base + m;
                }
                break;
            case 2:
            case 3: {
                int period = q.wavePeriod;
                // The low byte alone counts, read as signed, so 0x1FF acts as -1. An amplitude of
                // 256 shifts nothing, yet it is not the zero tested above and keeps the wave's own
                // choice of rows.
                int a = static_cast<int8_t>(q.waveAmplitude & 0xFF);
                if (period < 0) {
                    period = -period;
                    if (i & 1) a = -a;
                }
                // The table repeats after period / 2 rows: at period 64 each row advances 8
                // entries, and row 32 is back at the phase. Period 0 shifts the rows all alike.
                const int64_t along = period ? int64_t{i} * 512 / period : 0;
                const int offset = (PatSineTable[(along + q.wavePhase) & 255] * a) >> 7;
                const int64_t rowX = x0 + offset;
                const int64_t full = rightEdge - x0;
                const int64_t over = std::max<int64_t>(t.clipLeft - rowX, 0);
                const int64_t width = std::min<int64_t>(full, t.clipRight - rowX) - over;
                // Leaves src empty, so a row that its shift pushed out of the clip is skipped
                // below.
                if (width <= 0) break;
                row.x = rowX;
                row.start = static_cast<int>(rowX + over);
                row.width = static_cast<int>(width);
                row.leftSkip = static_cast<int>(over);
                row.rightSkip = static_cast<int>(full - over - width);
                // Mode 3 spreads the source rows evenly instead of using Enlargement. With ys 384,
                // 5 rows and base 0, 256 * 5 / 384 = 3 gives source rows 0, 0, 1, 1, 2, where mode
                // 1 gives 0, 1, 1, 2, 3.
                src = effective == 2 ? base + i : base + i * (256 * int64_t{rows} / ys) / rows;
                break;
            }
            case 4:
            case 5: {
                const int h = p.height;
                const int64_t H = bottomEdge - y0;
                // Distance in target rows from the edge where drawing ends. The envelope below
                // goes through table entries 0 to 127 over the full height: at height 20, qq 10
                // reads entry 10 * 128 / 20 = 64.
                const int64_t qq = effective == 4 ? h - 1 - s - i : ys * h / 256 - s - 1 - i;
                const int64_t env = effective == 4 ? (qq * 128 / h) & 255 : (qq * 128 / H) & 255;
                const int64_t offset =
                    int64_t{PatSineTable[(qq * 256 / q.wavePeriod + q.wavePhase) & 255]} *
                    PatSineTable[env] * h / 65536;
                const int64_t stored =
                    (effective == 4 ? base + i : base + int64_t{i} * 256 / ys) - offset;
                if (stored >= 0 && stored < h) src = stored;
                break;
            }
        }
        if (!src || row.meshByte == 0) continue;
        row.storedRow = static_cast<int>(*src);
        DrawRow(t, p, row, flags, static_cast<int>(xs), static_cast<const uint8_t*>(q.table));
    }
}

// PatDraw and PatDrawZoom into a display of the given height, through routine BlitTable[index].
inline void DrawZoom(Target& t, int displayHeight, const Pattern& p, int x, int y, int xs, int ys,
                     int index, const uint8_t* table) {
    if (ys <= 0) return;
    // The hotspot is subtracted unscaled, unlike in DrawView: hotspot 10 puts the left edge at x -
    // 10 for any xs.
    const int64_t x0 = int64_t{x} - p.hotspotX, rightEdge = x0 + int64_t{p.width} * xs / 256;
    const int64_t y0 = int64_t{y} - p.hotspotY, bottomEdge = y0 + int64_t{p.height} * ys / 256;
    const int64_t left = std::max<int64_t>(t.clipLeft, x0),
                  right = std::min<int64_t>(t.clipRight, rightEdge);
    const int64_t top = std::max<int64_t>(t.clipTop, y0);
    const int64_t bottom =
        std::min<int64_t>({int64_t{t.clipBottom}, bottomEdge, int64_t{displayHeight}});
    if (left >= right || top >= bottom) return;
    const int rows = static_cast<int>(bottom - top);
    const int64_t below = bottomEdge - bottom;
    const int64_t base = ys == 256 ? below : below * 256 / ys;
    for (int i = 0; i < rows; ++i) {
        int64_t src;
        if (ys == 256) {
            src = base + i;
        } else if (ys < 256) {
            src = base + int64_t{i} * 256 / ys;
        } else {
            // Counting restarts at the clip edge without the remainder that DrawView carries. With
            // ys 512 and one row clipped, rows 0 and 1 both take source row 0, where DrawView's
            // mode 1 takes 0 and then 1.
            int64_t j = 0;
            while ((j + 1) * ys / 256 <= i) ++j;
            src = base + j;
        }
        Row row;
        row.y = static_cast<int>(bottom - 1 - i);
        row.start = static_cast<int>(left);
        row.width = static_cast<int>(right - left);
        row.leftSkip = static_cast<int>(left - x0);
        row.rightSkip = static_cast<int>(rightEdge - right);
        row.x = x0;
        row.storedRow = static_cast<int>(src);
        DrawRow(t, p, row, static_cast<uint32_t>(index), xs, table);
    }
}

}  // namespace ref
