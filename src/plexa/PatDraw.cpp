// Pattern drawing set-up: where a pattern lands and what the clip leaves of it, which stored row
// each target row shows in each vertical mode, and the dispatch to the row routines.

#include "plexa/PatDraw.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "plexa/BlitForm.h"
#include "plexa/Pattern.h"
#include "plexa/PatternTable.h"

namespace {

// A pattern that can be drawn: one byte per pixel and its rows built.
const PatternEntry* Drawable(int number) {
    const PatternEntry* p = plexa_detail::Slot(number);
    return p && p->bytesPerPixel == 1 && p->rows ? p : nullptr;
}

uint32_t RotateLeft(uint32_t v, unsigned n) {
    n &= 31;
    return n ? (v << n) | (v >> (32 - n)) : v;
}
uint32_t RotateRight(uint32_t v, unsigned n) {
    return RotateLeft(v, 32 - (n & 31));
}

// Every edge is worked out in 64 bits: scales and hotspots from callers can reach far past the
// 32-bit range once multiplied.
bool FitsInt(int64_t v) {
    return v >= INT32_MIN / 2 && v <= INT32_MAX / 2;
}

// The stored row of the pattern's lowest visible row (rows are stored bottom first).
int LowestVisibleRow(const PatternEntry& p) {
    return p.storedHeight - p.firstVisibleRow - p.visibleHeight;
}

const uint8_t* SourceRow(const PatternEntry& p, int64_t storedRow) {
    return p.rows + static_cast<ptrdiff_t>(storedRow) * p.pitch;
}

// Row y of a view or a display.
template <class Target>
uint8_t* TargetRow(const Target& v, int y) {
    return v.bits + v.firstRowOffset + static_cast<ptrdiff_t>(y) * v.rowStep;
}

// One axis of a placed pattern: its edges as placed, [from, to), and what the clip leaves of
// it, [first, last).
struct Span {
    int64_t from = 0, to = 0;
    int first = 0, last = 0;
    bool Empty() const { return first >= last; }
    int Length() const { return last - first; }
    int CutBefore() const { return static_cast<int>(first - from); }
    int CutAfter() const { return static_cast<int>(to - last); }
};

Span Clip(int64_t from, int64_t to, int clipFrom, int clipTo) {
    return {from, to, static_cast<int>(std::max<int64_t>(clipFrom, from)),
            static_cast<int>(std::min<int64_t>(clipTo, to))};
}

// A length scaled by scale (1/256), toward zero. The common scale 256 skips the division: this
// is worked out for every sprite drawn.
int64_t Scaled(int length, int scale) {
    return scale == 256 ? length : int64_t{length} * scale / 256;
}

struct Placement {
    Span columns, rows;
};

// Pattern p with its hotspot at (x, y), scaled by xs and ys (1/256), clipped to the rectangle.
// The hotspot is scaled along with the pattern only when scaleHotspot says so. Nothing when no
// pixel is left, or when an edge lies beyond what the arithmetic can carry.
[[gnu::always_inline]] inline std::optional<Placement> Place(const PatternEntry& p, int x, int y,
                                                             int xs, int ys, bool scaleHotspot,
                                                             const RECT& clip) {
    const int64_t x0 = x - (scaleHotspot ? Scaled(p.hotspotX, xs) : p.hotspotX);
    const int64_t rightEdge = x0 + Scaled(p.width, xs);
    const int64_t y0 = y - (scaleHotspot ? Scaled(p.hotspotY, ys) : p.hotspotY);
    const int64_t bottomEdge = y0 + Scaled(p.visibleHeight, ys);
    if (!FitsInt(x0) || !FitsInt(rightEdge) || !FitsInt(y0) || !FitsInt(bottomEdge))
        return std::nullopt;
    const Placement at{Clip(x0, rightEdge, clip.left, clip.right),
                       Clip(y0, bottomEdge, clip.top, clip.bottom)};
    if (at.columns.Empty() || at.rows.Empty()) return std::nullopt;
    return at;
}

// The job's columns for a row placed as columns says.
void SetColumns(BlitJob& job, const Span& columns) {
    job.x = static_cast<int>(columns.from);
    job.leftSkip = columns.CutBefore();
    job.rightSkip = columns.CutAfter();
    job.visibleWidth = columns.Length();
}

// Draws count rows from stored row `row` as a call of the routine would (the same row each
// time when the job's source pitch is 0), leaving the job's target row past them. The plain
// copy is told its rows directly rather than finding them from their address.
void RunRows(BlitRoutine routine, BlitJob& job, const PatternEntry& p, int64_t row, int count) {
    if (routine == BlitTable[0]) {
        plexa_detail::PlainCopy(job.pattern, p, static_cast<int>(row), job.sourcePitch ? 1 : 0,
                                count, job.targetRow, job.targetStep, job.leftSkip,
                                job.visibleWidth);
        job.targetRow += static_cast<ptrdiff_t>(job.targetStep) * std::max(count, 0);
    } else {
        job.sourceRow = SourceRow(p, row);
        job.rowCount = count;
        routine(job);
    }
}

// A draw set up: the job as the first drawn row needs it, and what the vertical modes work out
// their rows from. The first drawn row shows the lowest stored row of the drawn range: it is
// the bottom one, or the top one when the pattern is upside down.
struct Draw {
    const PatternEntry& p;
    const PlexaView& view;
    const PatDrawParam& q;
    const Placement& at;
    BlitRoutine routine;
    BlitJob job{};
    int ys = 256;
    int firstY = 0;         // the first target row drawn
    int dy = -1;            // the direction rows are drawn in
    int64_t base = 0;       // the stored row the first drawn row shows
    int64_t remainder = 0;  // with vertical scaling: how far (1/256) into its source row the
                            // first drawn row starts

    Draw(const PatternEntry& pattern, const PlexaView& target, const PatDrawParam& request,
         const Placement& placement, bool upsideDown, int xs, int yScale, BlitRoutine r)
        : p(pattern), view(target), q(request), at(placement), routine(r), ys(yScale) {
        job.y = static_cast<int>(at.rows.from);
        job.pattern = q.pattern;
        job.xScale = xs;
        job.yScale = ys;
        job.table = q.table;
        SetColumns(job, at.columns);
        job.rowCount = Rows();
        job.sourcePitch = p.pitch;
        job.meshMask = 0xFFFFFFFF;
        const int s = upsideDown ? at.rows.CutBefore() : at.rows.CutAfter();
        job.rowsSkipped = s;
        firstY = upsideDown ? at.rows.first : at.rows.last - 1;
        dy = upsideDown ? 1 : -1;
        job.targetRow = TargetRow(view, firstY) + at.columns.first;
        job.targetStep = upsideDown ? view.rowStep : -view.rowStep;
        base = LowestVisibleRow(p) + int64_t{s} * 256 / ys;
        remainder = int64_t{s} * 256 % ys;
        job.sourceRow = SourceRow(p, base);
    }

    int Rows() const { return at.rows.Length(); }
    // Target row i of the drawn ones, at the clipped left edge.
    uint8_t* Target(int i) const { return TargetRow(view, firstY + dy * i) + at.columns.first; }
    void Run(int64_t storedRow, int count) { RunRows(routine, job, p, storedRow, count); }
    // A row that shows nothing still takes its byte of the mesh mask.
    void PassRow() { job.meshMask = RotateRight(job.meshMask, 8); }
};

// Vertical enlargement: source row j of the drawn range covers positions [j * ys, (j + 1) * ys)
// (the first one starting at the remainder r), and the rows it is drawn on are the whole target
// rows between those positions. Calls span(j, count) for each.
template <class OnSpan>
void EnlargedSpans(int rows, int ys, int64_t r, OnSpan&& span) {
    const int64_t end = static_cast<int64_t>(rows) * 256 + r;
    int64_t previous = r;
    int64_t j = 1;
    for (; j * ys < end; ++j) {
        span(j - 1, static_cast<int>(j * ys / 256 - previous / 256));
        previous = j * ys;
    }
    const int64_t last = end / 256 - previous / 256;
    if (last > 0) span(j - 1, static_cast<int>(last));
}

// ---- The vertical modes ----

void DrawEveryRow(Draw& d) {
    d.Run(d.base, d.Rows());
}

// Shrinking draws each target row from the source row it falls on; enlarging draws each source
// row on the run of target rows it covers.
void DrawVerticallyScaled(Draw& d) {
    const int rows = d.Rows(), ys = d.ys;
    const int64_t base = d.base;
    d.job.sourcePitch = 0;
    if (ys < 256) {
        for (int t = 0; t < rows; ++t) d.Run(base + int64_t{t} * 256 / ys, 1);
    } else {
        EnlargedSpans(rows, ys, d.remainder, [&](int64_t j, int count) { d.Run(base + j, count); });
    }
}

// Enlarging only (the flags leave this mode for scales above 256): each source row on the first
// target row of its span; the rest of the span stays untouched, and the mesh mask keeps to
// target rows.
void DrawSparselyEnlarged(Draw& d) {
    const int64_t base = d.base;
    d.job.sourcePitch = 0;
    EnlargedSpans(d.Rows(), d.ys, d.remainder, [&](int64_t j, int count) {
        if (count <= 0) return;
        d.Run(base + j, 1);
        d.job.targetRow += static_cast<ptrdiff_t>(d.job.targetStep) * (count - 1);
        d.job.meshMask = RotateRight(d.job.meshMask, 8 * (count - 1));
    });
}

// Each row drawn alone, its left edge moved by the sine and clipped again; with scaled, the
// rows are also spread over the source as vertical scaling spreads them.
template <bool scaled>
void DrawHorizontalWave(Draw& d) {
    const PatDrawParam& q = d.q;
    int period = q.wavePeriod;
    const int amplitude = static_cast<int8_t>(q.waveAmplitude & 0xFF);
    // A negative period turns the wave the other way on every other row.
    const bool alternate = period < 0;
    if (alternate) period = -period;
    const int rows = d.Rows();
    const int64_t left = d.at.columns.from, width = d.at.columns.to - left;
    const int clipLeft = d.view.clipLeft, clipRight = d.view.clipRight;
    const int64_t base = d.base;
    const int64_t step = scaled ? 256 * int64_t{rows} / d.ys : 0;
    d.job.rowCount = 1;
    d.job.sourcePitch = 0;
    for (int r = 0; r < rows; ++r) {
        const int a = alternate && (r & 1) ? -amplitude : amplitude;
        // A period of 0 is taken as an endless one: every row at the phase's offset.
        const int64_t along = period ? int64_t{r} * 512 / period : 0;
        const int offset = (PatSineTable[(along + q.wavePhase) & 255] * a) >> 7;
        const int64_t from = left + offset;
        const Span columns = Clip(from, from + width, clipLeft, clipRight);
        if (columns.Empty()) {
            d.PassRow();
            continue;
        }
        SetColumns(d.job, columns);
        d.job.targetRow = TargetRow(d.view, d.firstY + d.dy * r) + columns.first;
        d.Run(base + (scaled ? r * step / rows : r), 1);
    }
}

// Each row shows a source row moved up or down by the sine, under an envelope that is 0 at the
// pattern's top and bottom; with scaled, the rows are spread over the source as vertical
// scaling spreads them. Needs a positive period.
template <bool scaled>
void DrawVerticalWave(Draw& d) {
    const PatDrawParam& q = d.q;
    const int period = q.wavePeriod;
    const int h = d.p.visibleHeight;
    const int64_t height = d.at.rows.to - d.at.rows.from;
    const int s = d.job.rowsSkipped;
    const int lowest = LowestVisibleRow(d.p);
    const int rows = d.Rows(), ys = d.ys;
    const int64_t base = d.base;
    d.job.rowCount = 1;
    d.job.sourcePitch = 0;
    for (int i = 0; i < rows; ++i) {
        const int64_t row = scaled ? int64_t{ys} * h / 256 - s - 1 - i : h - 1 - s - i;
        const int64_t along = scaled ? (row * 128 / height) & 255 : (row * 128 / h) & 255;
        const int64_t offset = int64_t{PatSineTable[(row * 256 / period + q.wavePhase) & 255]} *
                               PatSineTable[along] * h / 65536;
        const int64_t stored = (scaled ? base + int64_t{i} * 256 / ys : base + i) - offset;
        d.job.targetRow = d.Target(i);
        if (stored >= lowest && stored < lowest + h) {
            d.Run(stored, 1);
        } else {
            d.PassRow();  // the sine reached past the pattern: nothing to show on this row
        }
    }
}

// The request's flags as they are drawn: a scale of exactly 256 is no scale, vertical
// shrinking is plain vertical scaling whichever mode asked for it, a wave without amplitude is
// no wave, and a mesh that lets every pixel through is a plain copy.
uint32_t DrawnFlags(const PatDrawParam& q) {
    uint32_t flags = q.flags;
    if ((flags & PDF_XSCALE) && q.xScale == 256) flags &= ~uint32_t{PDF_XSCALE};
    if (flags & PDF_VSCALE) {
        if (q.yScale == 256)
            flags &= ~uint32_t{PDF_VMODE_MASK};
        else if (q.yScale < 256)
            flags = (flags & ~uint32_t{PDF_VMODE_MASK}) | PDF_VSCALE;
    }
    const uint32_t mode = flags & PDF_VMODE_MASK;
    if ((mode == PDF_WAVE || mode == PDF_WAVE_VSCALE) && q.waveAmplitude == 0)
        flags &= ~uint32_t{PDF_WAVE};
    if ((flags & PDF_MESH) == PDF_MESH && q.meshMask == 0xFFFFFFFF) flags &= ~uint32_t{PDF_MESH};
    return flags;
}

// The mesh mask turned so that its bytes stay tied to target rows: the first drawn row takes
// the byte of the clipped bottom row, and upside down the rows take the bytes in the other order.
uint32_t PlacedMeshMask(uint32_t mask, int bottom, bool upsideDown) {
    unsigned a = 8 * (static_cast<unsigned>(bottom) & 3);
    if (upsideDown) {
        mask = ((mask & 0x00FF00FF) << 8) | ((mask >> 8) & 0x00FF00FF);
        a ^= 16;
    }
    return RotateLeft(mask, a);
}

// The vertical modes, by their number in the flags.
using ModeDraw = void (*)(Draw&);
constexpr ModeDraw kModeDraws[8] = {
    DrawEveryRow,               // PDF_VPLAIN
    DrawVerticallyScaled,       // PDF_VSCALE
    DrawHorizontalWave<false>,  // PDF_WAVE
    DrawHorizontalWave<true>,   // PDF_WAVE_VSCALE
    DrawVerticalWave<false>,    // PDF_VWAVE
    DrawVerticalWave<true>,     // PDF_VWAVE_VSCALE
    nullptr,                    // PDF_VNONE
    DrawSparselyEnlarged,       // PDF_VSPARSE
};

// PatDraw and PatDrawZoom through a job: another routine than the plain copy, or vertical
// scaling. Kept apart so that the ordinary sprite draw carries none of it.
[[gnu::noinline]] int DrawOnDisplayByJob(PLEXA* display, const PatternEntry& p,
                                         const PatDrawParam& q, BlitRoutine routine) {
    PlexaView view;
    if (!PlexaGetView(&view, display)) return 0;
    const auto at = Place(
        p, q.x, q.y, q.xScale, q.yScale, false,
        {view.clipLeft, view.clipTop, view.clipRight, std::min(view.clipBottom, view.height)});
    if (at) {
        Draw d(p, view, q, *at, false, q.xScale, q.yScale, routine);
        if (q.yScale == 256) {
            DrawEveryRow(d);
        } else {
            // The spans of enlargement start at the first drawn row, whatever was clipped below.
            d.remainder = 0;
            DrawVerticallyScaled(d);
        }
    }
    PlexaUnlock(display);
    return at ? 1 : 0;
}

// PatDraw and PatDrawZoom: no flags, no hotspot scaling, and the display's height as a clip
// too.
int DrawOnDisplay(PLEXA* display, int x, int y, int pattern, int xs, int ys, BlitRoutine routine,
                  const void* table) {
    const PatternEntry* p = Drawable(pattern);
    if (!p || !display || !routine || ys <= 0) return 0;
    if (routine != BlitTable[0] || ys != 256) {
        return DrawOnDisplayByJob(
            display, *p,
            {.pattern = pattern, .x = x, .y = y, .xScale = xs, .yScale = ys, .table = table},
            routine);
    }
    // The game's ordinary sprite draw: the rows go straight to the plain copy, with neither a
    // job nor a view to fill.
    const auto at = Place(*p, x, y, xs, 256, false,
                          {display->clip.left, display->clip.top, display->clip.right,
                           std::min(display->clip.bottom, display->height)});
    if (!at || !PlexaLock(display)) return 0;
    if (display->bits) {
        plexa_detail::PlainCopy(pattern, *p, LowestVisibleRow(*p) + at->rows.CutAfter(), 1,
                                at->rows.Length(),
                                TargetRow(*display, at->rows.last - 1) + at->columns.first,
                                -display->rowStep, at->columns.CutBefore(), at->columns.Length());
    }
    PlexaUnlock(display);
    return display->bits ? 1 : 0;
}

}  // namespace

int PatDraw(PLEXA* display, int x, int y, int pattern, int xScale, BlitRoutine routine,
            const void* table) {
    return DrawOnDisplay(display, x, y, pattern, xScale, 256, routine, table);
}

int PatDrawZoom(PLEXA* display, int x, int y, int pattern, int xScale, int yScale,
                BlitRoutine routine, const void* table) {
    return DrawOnDisplay(display, x, y, pattern, xScale, yScale, routine, table);
}

int PatDrawView(const PlexaView& view, const PatDrawParam& q) {
    if (q.pattern < 0 || q.pattern >= kPatternSlots) return 0;
    const PatternEntry* p = Drawable(q.pattern);
    if (!p || !view.bits) return 0;
    const uint32_t flags = DrawnFlags(q);
    const uint32_t mode = flags & PDF_VMODE_MASK;
    if (mode == PDF_VNONE) return 0;
    if ((mode == PDF_VWAVE || mode == PDF_VWAVE_VSCALE) && q.wavePeriod <= 0) return 0;

    const int xs = flags & PDF_XSCALE ? q.xScale : 256;
    const int ys = flags & PDF_VSCALE ? q.yScale : 256;
    const auto at = Place(*p, q.x, q.y, xs, ys, true,
                          {view.clipLeft, view.clipTop, view.clipRight, view.clipBottom});
    if (!at) return 0;
    const bool upsideDown = flags & PDF_UPSIDEDOWN;
    Draw d(*p, view, q, *at, upsideDown, xs, ys, BlitTable[flags & PDF_ROUTINE_MASK]);
    if ((flags & PDF_MESH) == PDF_MESH)
        d.job.meshMask = PlacedMeshMask(q.meshMask, at->rows.last, upsideDown);
    else
        d.job.meshMask = q.meshMask;
    kModeDraws[mode >> PDF_VMODE_SHIFT](d);
    return 1;
}

int PatDrawEx(PLEXA* display, const PatDrawParam& param) {
    PlexaView view;
    if (!PlexaGetView(&view, display)) return 0;
    const int drawn = PatDrawView(view, param);
    PlexaUnlock(display);
    return drawn;
}
