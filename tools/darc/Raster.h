#pragma once
// SVG to pixels with librsvg, and pixels to palette indices.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Palette.h"

namespace darc {

// Straight (not premultiplied) 8-bit RGBA, top row first.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Renders the whole SVG document at 96 dpi, one user unit per pixel. Throws std::runtime_error
// when the file cannot be read or has no size in pixels.
RgbaImage RenderSvg(const std::string& path);

// The part of an image inside (x, y, w, h); what lies outside the image is transparent.
RgbaImage Crop(const RgbaImage& image, int x, int y, int w, int h);

// Keeps each rendered document, so that frame groups sharing one file are rendered once.
class SvgCache {
public:
    const RgbaImage& Get(const std::string& path);

private:
    std::map<std::string, RgbaImage> m_images;
};

// Nearest palette colour, never one of the reserved entries nor the key. The distance weighs
// the channels by the mean red ("redmean"), which tracks what the eye sees far better than
// plain RGB distance and needs nothing but integers, so every machine picks the same entries.
class Quantiser {
public:
    explicit Quantiser(const Palette& palette);
    uint8_t Nearest(uint8_t r, uint8_t g, uint8_t b);

private:
    Palette m_palette;
    std::map<uint32_t, uint8_t> m_cache;
};

// Pixels to indices: with a key, alpha below one half becomes the key index; without one the
// image is laid over black first.
std::vector<uint8_t> QuantiseImage(const RgbaImage& image, bool keyed, Quantiser& quantiser);

}  // namespace darc
