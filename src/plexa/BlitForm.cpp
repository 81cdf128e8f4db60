// Building the draw-ready copy of keyed patterns for the plain copy.

#include "plexa/BlitForm.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "plexa/PatternTable.h"
#include "plexa/RunFormat.h"

namespace plexa_detail {

std::unique_ptr<DrawForm> g_drawForms[kPatternSlots];

namespace {

// Twice the pixels of the pattern are kept; beyond this a pattern is drawn from its runs
// rather than holding megabytes for a picture that is seldom a sprite.
constexpr size_t kMaxFormPixels = size_t{1} << 22;

// Decodes one run row into its pixels and keep mask (both already cleared); false if its runs leave
// the row or do not add up to the width exactly.
bool DecodeRow(const uint8_t* row, int pitch, int width, uint8_t* pixels, uint8_t* keep,
               DrawForm::Span& span, bool& oneRun) {
    int at = 0, column = 0, begin = width, end = 0;
    oneRun = pitch >= 4 && plexa_runs::Load32(row) == static_cast<uint32_t>(width) << 16;
    while (column < width) {
        if (at + 4 > pitch) return false;
        const uint32_t h = plexa_runs::Load32(row + at);
        const int skip = h & 0xFFFF, n = h >> 16;
        if (at + 4 + n > pitch || column + skip + n > width) return false;
        column += skip;
        if (n > 0) {
            std::memcpy(pixels + column, row + at + 4, n);
            std::memset(keep + column, 0, n);
            if (column < begin) begin = column;
            end = column + n;
        }
        column += n;
        at += 4 + plexa_runs::Pad4(n);
    }
    if (begin >= end) {
        span = {0, 0};
        return true;
    }
    // Short spans are widened (over transparent columns, which the merge leaves as they are)
    // to 32 columns where the row has room, so that the rows of a pattern mostly take the same
    // way through the merge.
    const int least = std::min(32, width);
    if (end - begin < least) {
        end = std::min(width, begin + least);
        begin = end - least;
    }
    span.begin = static_cast<uint16_t>(begin);
    span.end = static_cast<uint16_t>(end);
    return true;
}

}  // namespace

void DropDrawForm(int number) {
    if (number >= 0 && number < kPatternSlots) g_drawForms[number].reset();
}

void BuildDrawForm(int number) {
    DropDrawForm(number);
    if (number < 0 || number >= kPatternSlots) return;
    const PatternEntry& p = g_patternSlots[number];
    if (!p.header || !p.rows || p.key < 0 || p.bytesPerPixel != 1 || p.width <= 0 ||
        p.storedHeight <= 0 || p.pitch <= 0)
        return;
    const int w = p.width, h = p.storedHeight;
    if (static_cast<size_t>(w) * h > kMaxFormPixels) return;

    // Without memory the pattern is still drawn, from its runs.
    std::unique_ptr<DrawForm> f(new (std::nothrow) DrawForm);
    if (!f) return;
    const size_t bytes = static_cast<size_t>(w) * 2 * h;
    f->planes.reset(new (std::nothrow) uint8_t[bytes]);
    f->spans.reset(new (std::nothrow) DrawForm::Span[h]);
    if (!f->planes || !f->spans) return;
    for (int r = 0; r < h; ++r) {
        uint8_t* row = f->planes.get() + static_cast<size_t>(r) * 2 * w;
        std::memset(row, 0, w);
        std::memset(row + w, 0xFF, w);
    }
    bool solid = true;
    for (int r = 0; r < h; ++r) {
        uint8_t* pixels = f->planes.get() + static_cast<size_t>(r) * 2 * w;
        bool oneRun = false;
        if (!DecodeRow(p.rows + static_cast<size_t>(r) * p.pitch, p.pitch, w, pixels, pixels + w,
                       f->spans[r], oneRun))
            return;
        solid = solid && oneRun;
    }
    f->rows = p.rows;
    f->pitch = p.pitch;
    f->width = p.width;
    f->storedHeight = p.storedHeight;
    f->solid = solid;
    f->inversePitch = 1.0 / p.pitch;
    if (solid) {
        // Straight copies need nothing but the rows themselves.
        f->planes.reset();
        f->spans.reset();
    }
    g_drawForms[number] = std::move(f);
}

}  // namespace plexa_detail
