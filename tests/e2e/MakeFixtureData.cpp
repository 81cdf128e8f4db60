// Writes a small data folder for the end-to-end tests when the build has no artwork of its own,
// and the damaged archives the tests need: make_e2e_data DIR COUNT writes DIR/data/bmps.dar with
// COUNT patterns. Pattern 0 is a full-screen picture with a palette, the font glyphs from 18 on
// are blocks with a notch, 166 is a 32 x 32 mark; the rest are small tiles.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "base/Stream.h"
#include "plexa/DarWriter.h"

namespace {

DarImage Filled(int w, int h, uint8_t colour, int key = -1) {
    DarImage d;
    d.width = w;
    d.height = h;
    d.key = key;
    d.pixels.assign(static_cast<size_t>(w) * h, colour);
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_e2e_data DIR COUNT\n");
        return 2;
    }
    const std::string dir = AddTrailingBackslash(argv[1]) + "data/";
    const int count = std::atoi(argv[2]);
    if (count < 1 || count > 1000 || !EnsureDirectory(dir)) {
        std::fprintf(stderr, "make_e2e_data: bad folder or count\n");
        return 2;
    }

    // A palette with distinct colours everywhere: index i is (i, 255 - i, (i * 7) & 255).
    std::array<uint8_t, 1024> palette{};
    for (int i = 0; i < 256; ++i) {
        palette[i * 4 + 0] = static_cast<uint8_t>((i * 7) & 255);  // blue
        palette[i * 4 + 1] = static_cast<uint8_t>(255 - i);        // green
        palette[i * 4 + 2] = static_cast<uint8_t>(i);              // red
    }
    palette[0] = palette[1] = palette[2] = 0;  // index 0 stays black

    std::vector<DarImage> patterns;
    for (int n = 0; n < count; ++n) {
        DarImage d;
        if (n == 0) {
            d = Filled(640, 480, 0);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    d.pixels[y * 640 + x] =
                        static_cast<uint8_t>(((x / 40) + (y / 40)) % 2 ? 40 : 200);
        } else if (n == 166) {
            d = Filled(32, 32, 250);
        } else if (n >= 18 + 32 && n < 18 + 127) {
            // Glyphs of the printable characters: a block with a transparent notch.
            d = Filled(10, 14, 230, 0);
            for (int y = 4; y < 10; ++y) d.pixels[y * 10 + 4] = d.pixels[y * 10 + 5] = 0;
        } else {
            d = Filled(16, 16, static_cast<uint8_t>(n & 255));
        }
        d.name = "p" + std::to_string(n);
        patterns.push_back(std::move(d));
    }
    const std::vector<uint8_t> bytes = WriteDarArchive(patterns, palette, 1);
    CFile file;
    file.Open(dir + "bmps.dar", CFile::modeCreate | CFile::modeWrite);
    file.Write(bytes.data(), bytes.size());
    file.Close();
    return 0;
}
