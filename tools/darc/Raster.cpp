/*
 * Renders SVG documents to straight RGBA, cuts regions out of them and maps the pixels to palette
 * indices. SvgCache calls RenderSvg once for each path it is given, Crop copies a region from such
 * an image, and QuantiseImage turns pixels into indices through a Quantiser. The Quantiser
 * remembers each colour it has matched, so one instance is best shared between images that use the
 * same palette.
 */
#include "Raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace darc {

namespace {

struct GObjectUnref {
    void operator()(void* p) const { g_object_unref(p); }
};

}  // namespace

RgbaImage RenderSvg(const std::string& path) {
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, GObjectUnref> handle(
        rsvg_handle_new_from_file(path.c_str(), &error));
    if (!handle) {
        std::string why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error(path + ": " + why);
    }
    // Set before the size is asked for, because lengths in units such as mm become pixels through
    // the dpi.
    rsvg_handle_set_dpi(handle.get(), 96.0);
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h) || w < 1 || h < 1)
        throw std::runtime_error(path + ": the document needs a width and height in pixels");
    RgbaImage image;
    image.width = int(std::lround(w));
    image.height = int(std::lround(h));
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, double(image.width), double(image.height)};
    gboolean ok = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (!ok) {
        std::string why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        throw std::runtime_error(path + ": " + why);
    }
    // Cairo keeps premultiplied native-endian 0xAARRGGBB words; undo the premultiplication.
    const uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    image.rgba.resize(size_t(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        // Rows are found by cairo's stride, which may be larger than four bytes times the width.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = row[x];
            unsigned a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            uint8_t* o = &image.rgba[(size_t(y) * image.width + x) * 4];
            // Clear pixels are handled apart, as the division below would be by zero.
            if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            // Adding a / 2 rounds to nearest. With a = 128 and r = 64 this is (16320 + 64) / 128 =
            // 128.
            o[0] = uint8_t(std::min(255u, (r * 255 + a / 2) / a));
            o[1] = uint8_t(std::min(255u, (g * 255 + a / 2) / a));
            o[2] = uint8_t(std::min(255u, (b * 255 + a / 2) / a));
            o[3] = uint8_t(a);
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

RgbaImage Crop(const RgbaImage& image, int x, int y, int w, int h) {
    RgbaImage out;
    out.width = w;
    out.height = h;
    out.rgba.assign(size_t(w) * h * 4, 0);
    for (int j = 0; j < h; ++j) {
        int sy = y + j;
        // Skipped rows and columns keep the zeros from assign. With x = -2, output columns 0 and 1
        // stay transparent and column 2 takes source column 0.
        if (sy < 0 || sy >= image.height) continue;
        for (int i = 0; i < w; ++i) {
            int sx = x + i;
            if (sx < 0 || sx >= image.width) continue;
            const uint8_t* s = &image.rgba[(size_t(sy) * image.width + sx) * 4];
            std::copy(s, s + 4, &out.rgba[(size_t(j) * w + i) * 4]);
        }
    }
    return out;
}

const RgbaImage& SvgCache::Get(const std::string& path) {
    auto it = m_images.find(path);
    // If rendering throws, nothing is stored and a later call tries again. References returned
    // earlier stay valid, since std::map does not move its elements.
    if (it == m_images.end()) it = m_images.emplace(path, RenderSvg(path)).first;
    return it->second;
}

Quantiser::Quantiser(const Palette& palette) : m_palette(palette) {}

uint8_t Quantiser::Nearest(uint8_t r, uint8_t g, uint8_t b) {
    uint32_t rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    auto it = m_cache.find(rgb);
    if (it != m_cache.end()) return it->second;
    int best = -1;
    int64_t bestDist = 0;
    for (int i = 0; i < 256; ++i) {
        if (IsReservedIndex(i) || i == kKeyIndex) continue;
        const Rgb& p = m_palette[i];
        int64_t rm = (int64_t(r) + p.r) / 2;
        int64_t dr = int64_t(r) - p.r, dg = int64_t(g) - p.g, db = int64_t(b) - p.b;
        // The mean red shifts weight between red and blue, whose factors sum to 1279, while green
        // stays at 1024. Pure red against black has rm = 127 and d = 639 * 65025.
        int64_t d = (512 + rm) * dr * dr + 1024 * dg * dg + (767 - rm) * db * db;
        // The strict comparison gives a tie to the lowest index.
        if (best < 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    m_cache.emplace(rgb, uint8_t(best));
    return uint8_t(best);
}

std::vector<uint8_t> QuantiseImage(const RgbaImage& image, bool keyed, Quantiser& q) {
    std::vector<uint8_t> out(size_t(image.width) * image.height);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        if (keyed) {
            // Pixels at alpha 128 or more take their colour with alpha ignored. Nearest skips the
            // key, so visible art cannot turn transparent.
            out[i] = p[3] < 128 ? uint8_t(kKeyIndex) : q.Nearest(p[0], p[1], p[2]);
        } else {
            unsigned a = p[3];
            out[i] = q.Nearest(uint8_t((p[0] * a + 127) / 255), uint8_t((p[1] * a + 127) / 255),
                               uint8_t((p[2] * a + 127) / 255));
        }
    }
    return out;
}

}  // namespace darc
