#pragma once
// Manifest + palette + SVG sources -> the pattern archive's bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "Manifest.h"
#include "Palette.h"

namespace darc {

// Rasterises every manifest entry, quantises it to the palette and writes the archive.
// Same inputs, same bytes: nothing depends on time, locale or the order files are found in.
std::vector<uint8_t> CompileArchive(const Manifest& manifest, const Palette& palette);

// The source files a manifest reads, for build dependency lists.
std::vector<std::string> ManifestSources(const Manifest& manifest);

}  // namespace darc
