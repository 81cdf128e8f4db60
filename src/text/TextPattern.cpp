// Text patterns: double-size rendering, 2 x 2 reduction with four shades and an outline.
#include "text/TextPattern.h"

#include <algorithm>
#include <vector>

#include "plexa/Pattern.h"
#include "text/Text.h"

namespace {

// The twelve offsets with 1 <= |dx| + |dy| <= 2.
constexpr int kNeighbours[12][2] = {{0, -2}, {-1, -1}, {0, -1}, {1, -1}, {-2, 0}, {-1, 0},
                                    {1, 0},  {2, 0},   {-1, 1}, {0, 1},  {1, 1},  {0, 2}};

uint8_t* Pixel(const PlexaView& view, int x, int y) {
    return view.bits + view.firstRowOffset + static_cast<ptrdiff_t>(y) * view.rowStep + x;
}

}  // namespace

void ReduceTextMask(const PlexaView& work, int cx, int cy, const PlexaView& out) {
    cx = std::clamp(cx, 0, work.width);
    cy = std::clamp(cy, 0, work.height);
    const int w = cx / 2 + 4, h = cy / 2 + 4;
    std::vector<uint8_t> coverage(static_cast<size_t>(w) * h), outline(coverage.size());
    for (int y = 0; y < cy; ++y) {
        const uint8_t* row = Pixel(work, 0, y);
        for (int x = 0; x < cx; ++x) {
            if (!row[x]) continue;
            const int X = x / 2 + 2, Y = y / 2 + 2;
            ++coverage[static_cast<size_t>(Y) * w + X];
            for (const auto& d : kNeighbours) {
                // On an odd extent the last column or row reaches one past the margin; those
                // counts belong to no output pixel.
                const int ox = X + d[0], oy = Y + d[1];
                if (ox < w && oy < h) ++outline[static_cast<size_t>(oy) * w + ox];
            }
        }
    }
    const int ow = std::min(w, out.width), oh = std::min(h, out.height);
    for (int j = 0; j < oh; ++j) {
        uint8_t* row = Pixel(out, 0, j);
        for (int i = 0; i < ow; ++i) {
            const size_t at = static_cast<size_t>(j) * w + i;
            if (coverage[at])
                row[i] = static_cast<uint8_t>(kTextShades[coverage[at]]);
            else
                row[i] = static_cast<uint8_t>(outline[at] >= 2 ? kTextOutline : kTextKey);
        }
    }
}

int MakeTextPattern(int size, const std::string& text, const std::string& face) {
    PlexaDC* dc = PlexaCreateDC();
    if (!dc) {
        PlexaError(PLEXA_ERR_MEMORY, "MakeTextPattern");
        return -1;
    }
    // A character height of twice the size asked for.
    PlexaDCSetFont(dc, static_cast<int>(std::clamp<long long>(2LL * size, -4096, 4096)), face);
    int cx = 0, cy = 0;
    PlexaDCGetTextExtent(dc, text, &cx, &cy);

    PlexaView work{};
    if (!PatLock(&work, kTextWorkPattern)) {
        PlexaDeleteDC(dc);
        return -1;
    }
    // Cut to the work pattern: texts longer or taller than it keep their first part.
    cx = std::min({cx, kTextWorkWidth, work.width});
    cy = std::min({cy, kTextWorkHeight, work.height});
    PlexaView out{};
    const int number = PatAlloc2(&out, -1, cx / 2 + 4, cy / 2 + 4, nullptr, 0, kTextKey);
    if (number < 0) {
        PatUnlock(work, kTextWorkPattern);
        PlexaDeleteDC(dc);
        return number;
    }
    PatFillRect(work, RECT{0, 0, cx, cy}, 0);
    TextDraw2(work, dc, 0, 0, text.c_str(), 255);
    ReduceTextMask(work, cx, cy, out);
    PatUnlock(work, kTextWorkPattern);
    PatUnlock(out, number);
    PlexaDeleteDC(dc);
    return number;
}
