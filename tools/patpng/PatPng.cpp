#include "PatPng.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace patpng {

namespace {

const darc::DarPattern& Pattern(const darc::DarArchive& archive, int number) {
    if (number < 0 || number >= int(archive.patterns.size()))
        throw std::runtime_error("the archive has no pattern " + std::to_string(number) +
                                 " (it holds " + std::to_string(archive.patterns.size()) + ")");
    return archive.patterns[size_t(number)];
}

Picture Blank(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.argb.assign(size_t(width) * height, 0);
    return p;
}

// Copies the visible pixels of src with its centre moved by (dx, dy) from the centre point
// (cx, cy) of dst, as the game's centred sprite requests place a pattern.
void DrawCentred(Picture& dst, const Picture& src, int cx, int cy, int dx, int dy) {
    int x0 = cx + dx - src.width / 2, y0 = cy + dy - src.height / 2;
    for (int y = 0; y < src.height; ++y) {
        int ty = y0 + y;
        if (ty < 0 || ty >= dst.height) continue;
        for (int x = 0; x < src.width; ++x) {
            int tx = x0 + x;
            uint32_t c = src.At(x, y);
            if (tx < 0 || tx >= dst.width || (c >> 24) == 0) continue;
            dst.At(tx, ty) = c;
        }
    }
}

}  // namespace

Picture PatternPicture(const darc::DarArchive& archive, int number, bool mirror) {
    const darc::DarPattern& pat = Pattern(archive, number);
    Picture p = Blank(pat.width, pat.height);
    for (int y = 0; y < pat.height; ++y) {
        for (int x = 0; x < pat.width; ++x) {
            int sx = mirror ? pat.width - 1 - x : x;
            if (pat.IsTransparent(sx, y)) continue;
            const darc::Rgb& c = archive.palette[pat.pixels[size_t(y) * pat.width + sx]];
            p.At(x, y) = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
    }
    return p;
}

Picture WingedBall(const darc::DarArchive& archive, bool facingRight, int wingFrame) {
    if (wingFrame < 0 || wingFrame > 4)
        throw std::runtime_error("wing frames are 0 to 4, not " + std::to_string(wingFrame));
    const int wing = 28 + wingFrame;
    Picture front = PatternPicture(archive, wing);
    Picture mirrored = PatternPicture(archive, wing, true);
    Picture body = PatternPicture(archive, facingRight ? 27 : 26);
    // Large enough for the wings at their offsets beside the body, whatever the art's sizes.
    int side = std::max(front.width, front.height) + std::max(body.width, body.height) + 128;
    Picture canvas = Blank(2 * side, 2 * side);
    // The play field's three blits in their order: near wing, body, far wing mirrored.
    if (facingRight) {
        DrawCentred(canvas, front, side, side, 55, -24);
        DrawCentred(canvas, body, side, side, 0, 0);
        DrawCentred(canvas, mirrored, side, side, -60, -24);
    } else {
        DrawCentred(canvas, mirrored, side, side, -55, -24);
        DrawCentred(canvas, body, side, side, 0, 0);
        DrawCentred(canvas, front, side, side, 60, -24);
    }
    return CropToVisible(canvas);
}

Picture CropToVisible(const Picture& picture) {
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if ((picture.At(x, y) >> 24) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    Picture p = Blank(right - left + 1, bottom - top + 1);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.At(x, y) = picture.At(left + x, top + y);
    return p;
}

Picture Enlarge(const Picture& picture, int scale) {
    if (scale < 1) throw std::runtime_error("the scale must be 1 or more");
    Picture p = Blank(picture.width * scale, picture.height * scale);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.At(x, y) = picture.At(x / scale, y / scale);
    return p;
}

namespace {

// Area-averaging reduction: every target pixel is the mean of the source area it covers,
// weighted by how much of each source pixel falls inside. Colours are averaged premultiplied
// by their alpha, so transparent pixels do not darken the edges.
Picture Reduce(const Picture& src, int width, int height) {
    Picture dst = Blank(width, height);
    const double kx = double(src.width) / width, ky = double(src.height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * ky, y1 = (y + 1) * ky;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * kx, x1 = (x + 1) * kx;
            double a = 0, r = 0, g = 0, b = 0;
            for (int sy = int(y0); sy < std::min(src.height, int(std::ceil(y1))); ++sy) {
                double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                for (int sx = int(x0); sx < std::min(src.width, int(std::ceil(x1))); ++sx) {
                    double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
                    uint32_t c = src.At(sx, sy);
                    double ca = (c >> 24) / 255.0 * w;
                    a += ca;
                    r += ((c >> 16) & 0xFF) * ca;
                    g += ((c >> 8) & 0xFF) * ca;
                    b += (c & 0xFF) * ca;
                }
            }
            const double area = kx * ky;
            if (a <= 0) continue;
            auto channel = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
            dst.At(x, y) = channel(a / area * 255) << 24 | channel(r / a) << 16 |
                           channel(g / a) << 8 | channel(b / a);
        }
    }
    return dst;
}

}  // namespace

Picture FitSquare(const Picture& picture, int size) {
    if (size < 1) throw std::runtime_error("the size must be 1 or more");
    if (picture.width < 1 || picture.height < 1) return Blank(size, size);
    // Every size shows the picture as large as the square allows, so a desktop that scales one
    // of them shows the same icon. A larger square first takes whole-pixel copies; the area
    // averaging then brings any picture down to its size without jagged or lost pixels.
    int longest = std::max(picture.width, picture.height);
    int whole = std::max(1, (size + longest - 1) / longest);
    Picture big = Enlarge(picture, whole);
    double f = std::min(double(size) / big.width, double(size) / big.height);
    int w = std::clamp(int(std::lround(big.width * f)), 1, size);
    int h = std::clamp(int(std::lround(big.height * f)), 1, size);
    Picture scaled = (w == big.width && h == big.height) ? big : Reduce(big, w, h);
    Picture square = Blank(size, size);
    int ox = (size - scaled.width) / 2, oy = (size - scaled.height) / 2;
    for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x) square.At(ox + x, oy + y) = scaled.At(x, y);
    return square;
}

void WritePng(const Picture& picture, const std::string& path) {
    if (picture.width < 1 || picture.height < 1)
        throw std::runtime_error(path + ": the picture is empty");
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < picture.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            // Cairo keeps colours premultiplied by alpha.
            uint32_t c = picture.At(x, y), a = c >> 24;
            auto pre = [a](uint32_t v) { return (v * a + 127) / 255; };
            row[x] =
                a << 24 | pre((c >> 16) & 0xFF) << 16 | pre((c >> 8) & 0xFF) << 8 | pre(c & 0xFF);
        }
    }
    cairo_surface_mark_dirty(s);
    // Written beside the target and renamed, so an interrupted build leaves no broken picture.
    std::string tmp = path + ".tmp";
    cairo_status_t st = cairo_surface_write_to_png(s, tmp.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        std::remove(tmp.c_str());
        throw std::runtime_error(path + ": cannot write the PNG");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        throw std::runtime_error(path + ": cannot replace");
}

}  // namespace patpng
