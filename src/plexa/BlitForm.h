#pragma once
// A second, draw-ready copy of each keyed pattern, kept beside its run rows for the plain copy.
//
// Walking runs costs a few branches per run, and sprites of thin strokes (text above all) are
// nearly all short runs. Here every row is decoded once, when the pattern is registered or
// re-encoded, into its pixels at their columns plus a keep mask (0xFF where transparent), so
// that a row is drawn by merging whole blocks into the target with no test per run. The run
// rows stay exactly as stored and remain what everything else reads.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plexa/Pattern.h"

namespace plexa_detail {

struct DrawForm {
    // What the form was made from; a slot whose rows or size no longer match is drawn from
    // its runs.
    const uint8_t* rows = nullptr;
    int32_t pitch = 0;
    int16_t width = 0;
    int16_t storedHeight = 0;
    // Every row is one run over the whole width: the rows can be copied straight.
    bool solid = false;
    // Per stored row, bottom first: width pixel bytes, then width keep bytes: 0 under an
    // opaque pixel, 0xFF under a transparent one, whose pixel byte is 0 (the merge relies on
    // it).
    std::unique_ptr<uint8_t[]> planes;
    // Per stored row: the opaque columns lie within [begin, end), widened to 32 columns where
    // the row has room; begin == end when none are opaque.
    struct Span {
        uint16_t begin, end;
    };
    std::unique_ptr<Span[]> spans;
    // 1 / pitch, to find a stored row's number from its address without a division.
    double inversePitch = 0;

    const uint8_t* Pixels(int row) const {
        return planes.get() + static_cast<ptrdiff_t>(row) * 2 * width;
    }
};

extern std::unique_ptr<DrawForm> g_drawForms[kPatternSlots];

// The pattern's form if it is there and still made from the slot's rows, else null.
inline const DrawForm* FormOf(int number, const PatternEntry& p) {
    const DrawForm* f = g_drawForms[number].get();
    return f && f->rows == p.rows && f->pitch == p.pitch && f->width == p.width &&
                   f->storedHeight == p.storedHeight
               ? f
               : nullptr;
}

// The plain copy (BlitTable[0]) for draw set-ups that know their rows: rows target rows
// targetStep apart from stored rows storedRow, storedRow + 1, ... (sourceStep 1) or from
// storedRow alone (sourceStep 0), visible columns [leftSkip, leftSkip + visibleWidth). The
// same pixels as the routine, without finding the rows again from their address.
void PlainCopy(int number, const PatternEntry& p, int storedRow, int sourceStep, int rows,
               uint8_t* target, ptrdiff_t targetStep, int leftSkip, int visibleWidth);

// The widest block the plain copy moves on this processor: 32 bytes with AVX2, else 16 (or
// 16 when QV_BLIT_WIDTH=128 asks for the narrower kernels).
int PlainCopyBlockBytes();

// Makes the form of a keyed pattern from its run rows (replacing any old one); opaque
// patterns, patterns too large to be worth a copy, and rows that do not add up get none and
// are drawn from their runs.
void BuildDrawForm(int number);
// Forgets the form of a slot whose rows go away or change.
void DropDrawForm(int number);

}  // namespace plexa_detail
