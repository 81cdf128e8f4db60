/*
 * Turns manifest text into a checked list of entries. LoadManifest reads the file and passes its
 * text, its parent directory and its path to ParseManifest, which stops at the first bad line by
 * throwing. SourcePath later joins that stored directory with an entry's source.
 */
#include "Manifest.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace darc {

std::string Manifest::SourcePath(const ManifestEntry& e) const {
    // An absolute source replaces the directory altogether, and an empty directory leaves the
    // source as written.
    return (std::filesystem::path(directory) / e.source).string();
}

Manifest LoadManifest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open the manifest");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseManifest(text.str(), std::filesystem::path(path).parent_path().string(), path);
}

Manifest ParseManifest(const std::string& text, const std::string& directory,
                       const std::string& name) {
    Manifest m;
    m.directory = directory;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(name + ":" + std::to_string(lineNo) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // The file is opened in binary, so a CRLF line still ends in '\r'; counting it as blank
        // space lets empty lines be skipped.
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        ManifestEntry e;
        std::string mode, extra;
        // Fields are split at white space, so names and sources cannot contain any. A number too
        // large for int fails here too.
        if (!(fields >> e.number >> e.name >> e.source >> e.x >> e.y >> e.width >> e.height >>
              e.hotspotX >> e.hotspotY >> mode))
            fail("expected: number name source x y width height hotspotX hotspotY keyed|opaque");
        if (fields >> extra) fail("unexpected text after the mode: " + extra);
        if (mode == "keyed")
            e.keyed = true;
        else if (mode == "opaque")
            e.keyed = false;
        else
            fail("mode must be keyed or opaque, not " + mode);
        // The next number must equal the count read so far, which rejects gaps, repeats and
        // reordering alike. After entries 0 and 1, only 2 is accepted.
        if (e.number != int(m.entries.size()))
            fail("pattern " + std::to_string(e.number) + " out of order; expected " +
                 std::to_string(m.entries.size()));
        if (e.width < 1 || e.height < 1 || e.width > 4096 || e.height > 4096)
            fail("size must be 1..4096 in each direction");
        if (e.hotspotX < -32768 || e.hotspotX > 32767 || e.hotspotY < -32768 || e.hotspotY > 32767)
            fail("hotspot out of range");
        if (e.name.size() > 200) fail("name too long");
        m.entries.push_back(std::move(e));
    }
    if (m.entries.empty()) fail("no patterns");
    return m;
}

}  // namespace darc
