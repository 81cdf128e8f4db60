/*
 * Reads a 256-colour text palette and converts palettes to and from the four-byte archive layout.
 * LoadGimpPalette fetches the text and ParseGimpPalette checks it line by line, throwing with the
 * name and line number. ToBgr0 and FromBgr0 undo each other, since the fourth byte carries no
 * colour.
 */
#include "Palette.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace darc {

Palette LoadGimpPalette(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open the palette");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseGimpPalette(text.str(), path);
}

Palette ParseGimpPalette(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(name + ":" + std::to_string(lineNo) + ": " + why);
    };
    if (!std::getline(in, line) || line.rfind("GIMP Palette", 0) != 0) {
        lineNo = 1;
        fail("not a GIMP palette");
    }
    lineNo = 1;
    Palette palette{};
    int count = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (line.compare(first, 5, "Name:") == 0 || line.compare(first, 8, "Columns:") == 0)
            continue;
        std::istringstream fields(line);
        int r = -1, g = -1, b = -1;
        // The range is checked while the values are still ints, before the narrowing to bytes
        // could wrap 256 to 0. Text after the third number, such as a colour name, is ignored.
        if (!(fields >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
            fail("expected three values 0..255");
        // Tested before the store, so a 257th colour throws instead of writing past the array.
        if (count == 256) fail("more than 256 colours");
        palette[count++] = Rgb{uint8_t(r), uint8_t(g), uint8_t(b)};
    }
    if (count != 256) fail("expected 256 colours, found " + std::to_string(count));
    return palette;
}

std::array<uint8_t, 1024> ToBgr0(const Palette& palette) {
    std::array<uint8_t, 1024> out{};
    for (int i = 0; i < 256; ++i) {
        out[4 * i] = palette[i].b;
        out[4 * i + 1] = palette[i].g;
        out[4 * i + 2] = palette[i].r;
        out[4 * i + 3] = 0;
    }
    return out;
}

// The caller must supply 1024 readable bytes; the length is not checked here.
Palette FromBgr0(const uint8_t* bgr0) {
    Palette p{};
    for (int i = 0; i < 256; ++i) p[i] = Rgb{bgr0[4 * i + 2], bgr0[4 * i + 1], bgr0[4 * i]};
    return p;
}

}  // namespace darc
