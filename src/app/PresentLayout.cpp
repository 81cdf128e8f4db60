/*
 * Places a picture in an area, finds the rows that changed since the last frame and picks the
 * renderer. PlaceFrame hands the frame's zoomed size to PlacePicture and writes the resulting
 * rectangle back into a copy of the frame. CChangedRows is the one part with state: its own copy
 * of the last pixels and palette, which each Update compares and refreshes. The rest depends on
 * its arguments alone.
 */
#include "app/PresentLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/Text.h"

PictureRect PlacePicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight,
                         PictureScaling scaling) {
    PictureRect r;
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return r;
    if (scaling == PictureScaling::WholeFactor) {
        // 640x480 in 1920x1080 gives min(3, 2) = 2, so 1280x960 at (320, 60). In a 500 pixel wide
        // area the division gives 0, which max raises to 1, and x becomes -70.
        const int k = std::max(1, std::min(areaWidth / pictureWidth, areaHeight / pictureHeight));
        r.width = pictureWidth * k;
        r.height = pictureHeight * k;
    } else if (int64_t{areaWidth} * pictureHeight >= int64_t{areaHeight} * pictureWidth) {
        // The area is wider than the picture's shape: its height is filled.
        r.height = areaHeight;
        // The products are taken in 64 bits so that large sizes cannot overflow int. 640x480 in
        // 1920x1080 compares 921600 with 691200, so the height is 1080 and the width 640 * 1080 /
        // 480 = 1440.
        r.width = static_cast<int>(int64_t{pictureWidth} * areaHeight / pictureHeight);
    } else {
        r.width = areaWidth;
        r.height = static_cast<int>(int64_t{pictureHeight} * areaWidth / pictureWidth);
    }
    // Halving toward zero also for an area smaller than the picture: cut evenly.
    r.x = (areaWidth - r.width) / 2;
    r.y = (areaHeight - r.height) / 2;
    return r;
}

PlexaFrame PlaceFrame(const PlexaFrame& frame, int areaWidth, int areaHeight,
                      PictureScaling scaling) {
    PlexaFrame placed = frame;
    // The picture at its zoom (twice the display at zoom 2, half at zoom 0).
    const int w = frame.destWidth > 0 ? frame.destWidth : frame.width;
    const int h = frame.destHeight > 0 ? frame.destHeight : frame.height;
    const PictureRect r = PlacePicture(w, h, areaWidth, areaHeight, scaling);
    placed.destX = r.x;
    placed.destY = r.y;
    placed.destWidth = r.width;
    placed.destHeight = r.height;
    // Measured against the unzoomed display, not w and h: 640x480 shown at 320x240 in a 1000x800
    // area is tripled to 960x720, and 960 is no multiple of 640, so zoom is 0.
    const bool whole = frame.width > 0 && r.width % frame.width == 0 && frame.height > 0 &&
                       r.height % frame.height == 0 &&
                       r.width / frame.width == r.height / frame.height;
    placed.zoom = whole ? r.width / frame.width : 0;
    return placed;
}

std::vector<int> WindowScalesThatFit(int pictureWidth, int pictureHeight, int decorationWidth,
                                     int decorationHeight, int workWidth, int workHeight,
                                     int maxScale) {
    std::vector<int> scales{1};
    for (int k = 2; k <= maxScale; ++k) {
        // The decoration is added once, unscaled. Sizes only grow with k, so the first scale that
        // does not fit ends the search.
        if (pictureWidth * k + decorationWidth > workWidth ||
            pictureHeight * k + decorationHeight > workHeight)
            break;
        scales.push_back(k);
    }
    return scales;
}

std::vector<RowSpan> CChangedRows::Update(const PlexaFrame& frame) {
    std::vector<RowSpan> spans;
    if (!frame.bits || frame.width <= 0 || frame.height <= 0) return spans;
    const size_t w = static_cast<size_t>(frame.width);
    const uint8_t* colours = reinterpret_cast<const uint8_t*>(frame.colours);
    const size_t colourBytes = colours ? 256 * sizeof(RGBQUAD) : 0;
    // The size of the kept palette is compared first, so memcmp never reads past it; a palette
    // that appears or vanishes counts as a change.
    bool all = m_bAll || frame.width != m_nWidth || frame.height != m_nHeight ||
               m_colours.size() != colourBytes ||
               (colourBytes && std::memcmp(m_colours.data(), colours, colourBytes) != 0);
    // The zeros are never compared: the local flag stays true for this call, so the loop below
    // copies and reports each row, while m_bAll is cleared for the next one.
    if (all) {
        m_nWidth = frame.width;
        m_nHeight = frame.height;
        m_pixels.assign(w * frame.height, 0);
        m_colours.assign(colours, colours + colourBytes);
        m_bAll = false;
    }
    // Rows this close together go as one span: a request costs more than a few rows.
    constexpr int kJoinGap = 8;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* src =
            frame.bits + frame.firstRowOffset + static_cast<ptrdiff_t>(y) * frame.rowStep;
        uint8_t* kept = m_pixels.data() + w * y;
        if (!all && std::memcmp(kept, src, w) == 0) continue;
        std::memcpy(kept, src, w);
        // last is exclusive, so the difference is the number of unchanged rows between. After {10,
        // 11}, a change in row 19 gives 8 and extends the span to {10, 20}; row 20 would give 9
        // and start a new one.
        if (!spans.empty() && y - spans.back().last <= kJoinGap)
            spans.back().last = y + 1;
        else
            spans.push_back({y, y + 1});
    }
    return spans;
}

bool IsSoftwareRenderer(std::string_view glRenderer) {
    // The names below must stay in lower case, as they are searched for in the lowered string.
    const std::string lower = ToLowerAscii(glRenderer);
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

RendererChoice ChooseRenderer(const RendererFacts& f) {
    // The order matters: a forced "gl" is tested after the X11 and context checks, so it can still
    // end in Cairo, but before the software check, so it does run on llvmpipe.
    if (f.forced == "cairo" || f.forced == "cairo-toolkit") return {RendererKind::Cairo, "forced"};
    if (!f.x11) return {RendererKind::Cairo, "not an X11 display"};
    if (!f.glUsable) return {RendererKind::Cairo, "no usable OpenGL"};
    if (f.forced == "gl") return {RendererKind::Gl, "forced"};
    if (IsSoftwareRenderer(f.glRenderer)) return {RendererKind::Cairo, "software OpenGL"};
    return {RendererKind::Gl, "hardware OpenGL"};
}
