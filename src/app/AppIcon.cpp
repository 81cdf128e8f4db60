/*
 * Turns a run-coded, palette-based pattern into a square icon. DecodeRuns unpacks the rows into
 * colour indices, and MakePatternIcon colours them, scales them to fit and centres them on a
 * transparent square. Unusable input at either stage gives an invalid icon.
 */
#include "app/AppIcon.h"

#include <wx/image.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "plexa/Pattern.h"

namespace {

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The pattern's pixels top row first, -1 where it is transparent; empty when its rows do not
// hold together.
std::vector<int> DecodeRuns(const PatternEntry& e) {
    const int w = e.width;
    const int h = e.storedHeight;
    std::vector<int> pixels(static_cast<size_t>(w) * h, -1);
    for (int r = 0; r < h; ++r) {
        // Offsets count from the row's own start, so one row's runs never shift the next.
        const uint8_t* row = e.rows + static_cast<ptrdiff_t>(r) * e.pitch;
        const int y = h - 1 - r;  // stored bottom row first
        size_t at = 0;
        int x = 0;
        while (x < w) {
            if (at + 4 > static_cast<size_t>(e.pitch)) return {};
            const uint32_t header = ReadLe32(row + at);
            at += 4;
            const int skip = static_cast<int>(header & 0xFFFF);
            const int count = static_cast<int>(header >> 16);
            // A run must advance x, stay within the width and have its bytes inside the row. A
            // transparent tail still needs a run with count 0, since the loop ends only at the
            // full width.
            if (skip + count == 0 || x + skip + count > w ||
                at + count > static_cast<size_t>(e.pitch))
                return {};
            x += skip;
            for (int i = 0; i < count; ++i)
                pixels[static_cast<size_t>(y) * w + x + i] = row[at + i];
            x += count;
            // Runs are padded to four bytes: a header at 0 with count 5 ends at 9, and the next
            // header is at 12.
            at = (at + count + 3) & ~size_t{3};
        }
    }
    return pixels;
}

}  // namespace

wxIcon MakePatternIcon(int number, int size) {
    const PatternEntry* e = PatGetEntry(number);
    const RGBQUAD* palette = PatGetPalette(number);
    // DecodeRuns reads one byte per pixel, and positive sizes ensure that an empty result can only
    // mean failure.
    if (!e || !e->rows || !palette || e->bytesPerPixel != 1 || e->width <= 0 ||
        e->storedHeight <= 0 || size <= 0)
        return wxIcon();
    const std::vector<int> pixels = DecodeRuns(*e);
    if (pixels.empty()) return wxIcon();

    const int w = e->width;
    const int h = e->storedHeight;
    wxImage picture(w, h);
    picture.InitAlpha();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int c = pixels[static_cast<size_t>(y) * w + x];
            if (c < 0 || c == e->key) {
                picture.SetRGB(x, y, 0, 0, 0);
                picture.SetAlpha(x, y, 0);
            } else {
                picture.SetRGB(x, y, palette[c].rgbRed, palette[c].rgbGreen, palette[c].rgbBlue);
                picture.SetAlpha(x, y, 255);
            }
        }
    }
    // The tighter side sets the scale: 40 x 20 into 32 gives 0.8, so 32 x 16 with 8 empty rows
    // above and below. The minimum of 1 keeps very thin pictures from vanishing.
    const double scale = std::min(static_cast<double>(size) / w, static_cast<double>(size) / h);
    const int sw = std::max(1, static_cast<int>(w * scale));
    const int sh = std::max(1, static_cast<int>(h * scale));
    picture.Rescale(sw, sh, wxIMAGE_QUALITY_HIGH);
    wxImage square(size, size);
    square.InitAlpha();
    // InitAlpha starts out opaque, so the margins must be cleared.
    std::memset(square.GetAlpha(), 0, static_cast<size_t>(size) * size);
    const int left = (size - sw) / 2;
    const int top = (size - sh) / 2;
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < sw; ++x) {
            square.SetRGB(left + x, top + y, picture.GetRed(x, y), picture.GetGreen(x, y),
                          picture.GetBlue(x, y));
            square.SetAlpha(left + x, top + y, picture.GetAlpha(x, y));
        }
    }
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(square));
    return icon;
}
