#pragma once
// The pattern manifest: which SVG region becomes which pattern number.
//
// One pattern per line, blank lines and lines starting with '#' ignored:
//   number name source x y width height hotspotX hotspotY keyed|opaque
// source is an SVG file relative to the manifest; (x, y, width, height) is the region of its
// canvas, in pixels, that becomes the pattern. Numbers must run 0, 1, 2, ... without gaps,
// because the archive stores patterns by position.

#include <string>
#include <vector>

namespace darc {

struct ManifestEntry {
    int number = 0;
    std::string name;
    std::string source;  // as written in the manifest
    int x = 0, y = 0, width = 0, height = 0;
    int hotspotX = 0, hotspotY = 0;
    bool keyed = true;
};

struct Manifest {
    std::string directory;  // sources are relative to this
    std::vector<ManifestEntry> entries;

    std::string SourcePath(const ManifestEntry& e) const;
};

// Throws std::runtime_error with the file, the line and the reason on any malformed line.
Manifest LoadManifest(const std::string& path);
Manifest ParseManifest(const std::string& text, const std::string& directory,
                       const std::string& nameForMessages);

}  // namespace darc
