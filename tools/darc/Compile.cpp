/*
 * Turns each manifest entry into one palette-indexed image, cropped from its drawing, and hands
 * the images to the archive writer in manifest order. A second function lists the drawings used.
 */
#include "Compile.h"

#include <set>

#include "Raster.h"
#include "plexa/DarWriter.h"

namespace darc {

std::vector<uint8_t> CompileArchive(const Manifest& manifest, const Palette& palette) {
    SvgCache svgs;
    Quantiser quantiser(palette);
    std::vector<DarImage> images;
    for (const ManifestEntry& e : manifest.entries) {
        RgbaImage region = Crop(svgs.Get(manifest.SourcePath(e)), e.x, e.y, e.width, e.height);
        DarImage im;
        im.name = e.name;
        im.width = e.width;
        im.height = e.height;
        // -1 stands for no key; the same keyed flag steers the quantiser, so the two agree.
        im.key = e.keyed ? kKeyIndex : -1;
        im.hotspotX = e.hotspotX;
        im.hotspotY = e.hotspotY;
        im.pixels = QuantiseImage(region, e.keyed, quantiser);
        images.push_back(std::move(im));
    }
    return WriteDarArchive(images, ToBgr0(palette), 1);
}

std::vector<std::string> ManifestSources(const Manifest& manifest) {
    std::set<std::string> seen;
    std::vector<std::string> out;
    // The set only filters repeats, while the vector keeps first-use order: a, b, a gives a, b.
    for (const ManifestEntry& e : manifest.entries)
        if (seen.insert(e.source).second) out.push_back(manifest.SourcePath(e));
    return out;
}

}  // namespace darc
