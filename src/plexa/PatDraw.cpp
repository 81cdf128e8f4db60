// Pattern drawing set-up: placing and clipping a pattern, the vertical modes, and the dispatch
// to the row routines.

#include "plexa/PatDraw.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

const uint8_t* SourceRow(const PatternEntry& p, int64_t storedRow) {
    return p.rows + static_cast<ptrdiff_t>(storedRow) * p.pitch;
}

struct Target {
    uint8_t* bits;
    int32_t firstRowOffset;
    int32_t rowStep;
    uint8_t* Row(int y) const {
        return bits + firstRowOffset + static_cast<ptrdiff_t>(y) * rowStep;
    }
};

// Vertical scaling by enlargement: source row j of the drawn range covers positions
// [j * ys, (j + 1) * ys) (the first one starting at the remainder r), and the rows it is drawn
// on are the whole target rows between those positions. Calls span(j, count) for each.
template <class Span>
void EnlargedSpans(int rows, int ys, int64_t r, Span&& span) {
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

}  // namespace

// ---- PatDraw and PatDrawZoom ----

static int DrawScaled(PLEXA* display, int x, int y, int pattern, int xs, int ys,
                      BlitRoutine routine, const void* table) {
    const PatternEntry* p = Drawable(pattern);
    if (!p || !display || !routine || ys <= 0) return 0;
    const int64_t x0 = static_cast<int64_t>(x) - p->hotspotX;
    const int64_t rightEdge = x0 + static_cast<int64_t>(p->width) * xs / 256;
    const int64_t y0 = static_cast<int64_t>(y) - p->hotspotY;
    const int64_t bottomEdge = y0 + static_cast<int64_t>(p->visibleHeight) * ys / 256;
    if (!FitsInt(x0) || !FitsInt(rightEdge) || !FitsInt(y0) || !FitsInt(bottomEdge)) return 0;
    const int left = static_cast<int>(std::max<int64_t>(display->clip.left, x0));
    const int right = static_cast<int>(std::min<int64_t>(display->clip.right, rightEdge));
    const int top = static_cast<int>(std::max<int64_t>(display->clip.top, y0));
    const int bottom =
        static_cast<int>(std::min<int64_t>({display->clip.bottom, bottomEdge, display->height}));
    if (left >= right || top >= bottom) return 0;
    if (!PlexaLock(display)) return 0;
    if (!display->bits) {
        PlexaUnlock(display);
        return 0;
    }

    const int k = p->storedHeight - p->firstVisibleRow - p->visibleHeight;
    const int rowsSkipped = static_cast<int>(bottomEdge - bottom);
    const int64_t base = k + (ys == 256 ? rowsSkipped : rowsSkipped * 256 / ys);
    const int rows = bottom - top;
    uint8_t* const targetRow = display->bits + display->firstRowOffset +
                               static_cast<ptrdiff_t>(bottom - 1) * display->rowStep + left;

    BlitJob job{};
    job.x = static_cast<int>(x0);
    job.y = static_cast<int>(y0);
    job.pattern = pattern;
    job.xScale = xs;
    job.yScale = ys;
    job.table = table;
    job.visibleWidth = right - left;
    job.rowCount = rows;
    job.leftSkip = static_cast<int>(left - x0);
    job.rightSkip = static_cast<int>(rightEdge - right);
    job.rowsSkipped = rowsSkipped;
    job.sourcePitch = p->pitch;
    job.meshMask = 0xFFFFFFFF;
    job.sourceRow = SourceRow(*p, base);
    job.targetRow = targetRow;
    job.targetStep = -display->rowStep;

    if (ys == 256) {
        RunRows(routine, job, *p, base, rows);
    } else if (ys < 256) {
        job.sourcePitch = 0;
        for (int r = 0; r < rows; ++r)
            RunRows(routine, job, *p, base + static_cast<int64_t>(r) * 256 / ys, 1);
    } else {
        job.sourcePitch = 0;
        for (int64_t j = 0;; ++j) {
            const int64_t from = j * ys / 256;
            if (from >= rows) break;
            const int64_t to = std::min<int64_t>((j + 1) * ys / 256, rows);
            RunRows(routine, job, *p, base + j, static_cast<int>(to - from));
        }
    }
    PlexaUnlock(display);
    return 1;
}

// PatDraw through the plain copy, the game's ordinary sprite draw: the set-up above without a
// vertical scale and without a job, the rows handed straight to the copy.
static int DrawPlain(PLEXA* display, int x, int y, int pattern, int xs) {
    const PatternEntry* p = Drawable(pattern);
    if (!p || !display) return 0;
    const int64_t x0 = static_cast<int64_t>(x) - p->hotspotX;
    const int64_t rightEdge =
        x0 + (xs == 256 ? p->width : static_cast<int64_t>(p->width) * xs / 256);
    const int64_t y0 = static_cast<int64_t>(y) - p->hotspotY;
    const int64_t bottomEdge = y0 + p->visibleHeight;
    if (!FitsInt(x0) || !FitsInt(rightEdge) || !FitsInt(y0) || !FitsInt(bottomEdge)) return 0;
    const int left = static_cast<int>(std::max<int64_t>(display->clip.left, x0));
    const int right = static_cast<int>(std::min<int64_t>(display->clip.right, rightEdge));
    const int top = static_cast<int>(std::max<int64_t>(display->clip.top, y0));
    const int bottom =
        static_cast<int>(std::min<int64_t>({display->clip.bottom, bottomEdge, display->height}));
    if (left >= right || top >= bottom) return 0;
    if (!PlexaLock(display)) return 0;
    if (display->bits) {
        const int storedRow = p->storedHeight - p->firstVisibleRow - p->visibleHeight +
                              static_cast<int>(bottomEdge - bottom);
        plexa_detail::PlainCopy(pattern, *p, storedRow, 1, bottom - top,
                                display->bits + display->firstRowOffset +
                                    static_cast<ptrdiff_t>(bottom - 1) * display->rowStep + left,
                                -display->rowStep, static_cast<int>(left - x0), right - left);
    }
    PlexaUnlock(display);
    return display->bits ? 1 : 0;
}

int PatDraw(PLEXA* display, int x, int y, int pattern, int xScale, BlitRoutine routine,
            const void* table) {
    if (routine == BlitTable[0]) return DrawPlain(display, x, y, pattern, xScale);
    return DrawScaled(display, x, y, pattern, xScale, 256, routine, table);
}

int PatDrawZoom(PLEXA* display, int x, int y, int pattern, int xScale, int yScale,
                BlitRoutine routine, const void* table) {
    return DrawScaled(display, x, y, pattern, xScale, yScale, routine, table);
}

// ---- The pattern-draw entry ----

int PatDrawView(const PlexaView& view, const PatDrawParam& q) {
    if (q.pattern < 0 || q.pattern >= kPatternSlots) return 0;
    const PatternEntry* p = Drawable(q.pattern);
    if (!p || !view.bits) return 0;
    uint32_t flags = q.flags;
    int xs = 256, ys = 256;

    int64_t x0, rightEdge, y0, bottomEdge;
    if (flags & PDF_XSCALE) {
        xs = q.xScale;
        x0 = q.x - static_cast<int64_t>(p->hotspotX) * xs / 256;
        rightEdge = x0 + static_cast<int64_t>(p->width) * xs / 256;
        if (xs == 256) flags &= ~uint32_t{PDF_XSCALE};
    } else {
        x0 = static_cast<int64_t>(q.x) - p->hotspotX;
        rightEdge = x0 + p->width;
    }
    if (flags & PDF_VSCALE) {
        ys = q.yScale;
        y0 = q.y - static_cast<int64_t>(p->hotspotY) * ys / 256;
        bottomEdge = y0 + static_cast<int64_t>(p->visibleHeight) * ys / 256;
        if (ys == 256)
            flags &= ~uint32_t{PDF_VMODE_MASK};
        else if (ys < 256)
            flags &= ~uint32_t{0x600};
    } else {
        y0 = static_cast<int64_t>(q.y) - p->hotspotY;
        bottomEdge = y0 + p->visibleHeight;
    }
    if (!(flags & PDF_XSCALE)) xs = 256;
    if (!(flags & PDF_VSCALE)) ys = 256;
    if (!FitsInt(x0) || !FitsInt(rightEdge) || !FitsInt(y0) || !FitsInt(bottomEdge)) return 0;

    const int left = static_cast<int>(std::max<int64_t>(view.clipLeft, x0));
    const int right = static_cast<int>(std::min<int64_t>(view.clipRight, rightEdge));
    const int top = static_cast<int>(std::max<int64_t>(view.clipTop, y0));
    const int bottom = static_cast<int>(std::min<int64_t>(view.clipBottom, bottomEdge));
    if (left >= right || top >= bottom) return 0;
    const int mode = (flags >> 8) & 7;
    if (mode == 6) return 0;
    const bool upsideDown = flags & PDF_UPSIDEDOWN;
    const Target target{view.bits, view.firstRowOffset, view.rowStep};

    BlitJob job{};
    job.x = static_cast<int>(x0);
    job.y = static_cast<int>(y0);
    job.pattern = q.pattern;
    job.xScale = xs;
    job.yScale = ys;
    job.table = q.table;
    job.visibleWidth = right - left;
    job.rowCount = bottom - top;
    job.leftSkip = static_cast<int>(left - x0);
    job.rightSkip = static_cast<int>(rightEdge - right);
    job.sourcePitch = p->pitch;
    const int rows = job.rowCount;

    // Rows: drawn from the bottom up, or from the top down when upside down; either way the
    // first drawn row shows the lowest stored row of the drawn range.
    const int k = p->storedHeight - p->firstVisibleRow - p->visibleHeight;
    const int s = upsideDown ? static_cast<int>(top - y0) : static_cast<int>(bottomEdge - bottom);
    job.rowsSkipped = s;
    const int firstY = upsideDown ? top : bottom - 1;
    const int dy = upsideDown ? 1 : -1;
    job.targetRow = target.Row(firstY) + left;
    job.targetStep = upsideDown ? view.rowStep : -view.rowStep;
    int64_t base = k + s;
    int64_t remainder = 0;
    if (flags & PDF_VSCALE) {
        base = k + static_cast<int64_t>(s) * 256 / ys;
        remainder = (static_cast<int64_t>(s) * 256) % ys;
    }
    job.sourceRow = SourceRow(*p, base);

    // The mesh mask is turned so that its bytes stay tied to target rows.
    job.meshMask = q.meshMask;
    if ((flags & PDF_MESH) == PDF_MESH) {
        if (q.meshMask == 0xFFFFFFFF) {
            flags &= ~uint32_t{PDF_MESH};
        } else {
            unsigned a = 8 * (static_cast<unsigned>(bottom) & 3);
            uint32_t m = q.meshMask;
            if (upsideDown) {
                m = ((m & 0x00FF00FF) << 8) | ((m >> 8) & 0x00FF00FF);
                a ^= 16;
            }
            job.meshMask = RotateLeft(m, a);
        }
    }
    const BlitRoutine routine = BlitTable[flags & 0x3F];
    const int visibleLow = k, visibleHigh = k + p->visibleHeight;  // stored rows that show

    int effectiveMode = mode;
    if ((mode == 2 || mode == 3) && q.waveAmplitude == 0) effectiveMode = mode - 2;

    switch (effectiveMode) {
        case 0:
            RunRows(routine, job, *p, base, rows);
            break;
        case 1:
        case 7: {
            job.sourcePitch = 0;
            if (ys < 256) {
                for (int t = 0; t < rows; ++t)
                    RunRows(routine, job, *p, base + static_cast<int64_t>(t) * 256 / ys, 1);
            } else {
                const bool sparse = effectiveMode == 7;
                EnlargedSpans(rows, ys, remainder, [&](int64_t j, int count) {
                    if (!sparse) {
                        RunRows(routine, job, *p, base + j, count);
                    } else if (count > 0) {
                        // One target row per source row; the rest of its span stays untouched.
                        RunRows(routine, job, *p, base + j, 1);
                        job.targetRow += static_cast<ptrdiff_t>(job.targetStep) * (count - 1);
                        job.meshMask = RotateRight(job.meshMask, 8 * (count - 1));
                    }
                });
            }
            break;
        }
        case 2:
        case 3: {
            // Horizontal wave: each row drawn alone, its left edge moved by the sine.
            int period = q.wavePeriod;
            int amplitude = static_cast<int8_t>(q.waveAmplitude & 0xFF);
            const bool alternate = period < 0;
            if (alternate) period = -period;
            const int64_t fullWidth = rightEdge - x0;
            const int64_t step3 = effectiveMode == 3 ? 256 * static_cast<int64_t>(rows) / ys : 0;
            job.rowCount = 1;
            job.sourcePitch = 0;
            for (int r = 0; r < rows; ++r) {
                const int a = alternate && (r & 1) ? -amplitude : amplitude;
                // A period of 0 is taken as an endless one: every row at the phase's offset.
                const int64_t along = period ? static_cast<int64_t>(r) * 512 / period : 0;
                const int offset = (PatSineTable[(along + q.wavePhase) & 255] * a) >> 7;
                const int64_t rowX = x0 + offset;
                const int64_t overhang = std::max<int64_t>(view.clipLeft - rowX, 0);
                const int64_t width =
                    std::min<int64_t>(fullWidth, view.clipRight - rowX) - overhang;
                const int y = firstY + dy * r;
                if (width > 0) {
                    job.x = static_cast<int>(rowX);
                    job.leftSkip = static_cast<int>(overhang);
                    job.rightSkip = static_cast<int>(fullWidth - overhang - width);
                    job.visibleWidth = static_cast<int>(width);
                    job.targetRow = target.Row(y) + (rowX + overhang);
                    const int64_t row = effectiveMode == 3 ? r * step3 / rows : r;
                    RunRows(routine, job, *p, base + row, 1);
                } else {
                    job.meshMask = RotateRight(job.meshMask, 8);  // the row still passes
                }
            }
            break;
        }
        case 4:
        case 5: {
            // Vertical wave: each row shows a source row moved up or down by the sine.
            const int period = q.wavePeriod;
            if (period <= 0) return 0;
            const int h = p->visibleHeight;
            const int64_t H = bottomEdge - y0;
            job.rowCount = 1;
            job.sourcePitch = 0;
            for (int i = 0; i < rows; ++i) {
                int64_t qrow, along;
                if (effectiveMode == 4) {
                    qrow = h - 1 - s - i;
                    along = (qrow * 128 / h) & 255;
                } else {
                    qrow = static_cast<int64_t>(ys) * h / 256 - s - 1 - i;
                    along = (qrow * 128 / H) & 255;
                }
                const int64_t offset =
                    static_cast<int64_t>(PatSineTable[(qrow * 256 / period + q.wavePhase) & 255]) *
                    PatSineTable[along] * h / 65536;
                const int64_t stored =
                    (effectiveMode == 4 ? base + i : base + static_cast<int64_t>(i) * 256 / ys) -
                    offset;
                job.targetRow = target.Row(firstY + dy * i) + left;
                if (stored >= visibleLow && stored < visibleHigh) {
                    RunRows(routine, job, *p, stored, 1);
                } else {
                    // The sine reached past the pattern: nothing to show on this row.
                    job.meshMask = RotateRight(job.meshMask, 8);
                }
            }
            break;
        }
        default:
            return 0;
    }
    return 1;
}

int PatDrawEx(PLEXA* display, const PatDrawParam& param) {
    PlexaView view;
    if (!PlexaGetView(&view, display)) return 0;
    const int drawn = PatDrawView(view, param);
    PlexaUnlock(display);
    return drawn;
}
