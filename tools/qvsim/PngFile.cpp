/*
 * Copies a palette frame into a cairo image, looking up each pixel's colour, and has cairo write
 * it as a PNG.
 */
#include "PngFile.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

bool WritePng(const std::string& path, const PlexaFrame& frame, std::string* why) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.width, frame.height);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(surface);
        uint8_t* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* row = frame.bits + frame.firstRowOffset + y * frame.rowStep;
            auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = 0; x < frame.width; ++x) {
                const RGBQUAD& c = frame.colours[row[x]];
                // A pixel is one 32-bit number with its top byte unused: red 255, green 128, blue
                // 0 gives 0x00FF8000.
                out[x] = uint32_t{c.rgbRed} << 16 | uint32_t{c.rgbGreen} << 8 | c.rgbBlue;
            }
        }
        // Cairo must be told that the pixels were changed behind its back.
        cairo_surface_mark_dirty(surface);
    }
    const cairo_status_t status =
        ok ? cairo_surface_write_to_png(surface, path.c_str()) : cairo_surface_status(surface);
    // Destroying is also allowed for the error surface that a failed create returns.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (why) *why = cairo_status_to_string(status);
        return false;
    }
    return true;
}
