// Registers arbitrary bytes as a pattern archive, then draws, decodes and re-encodes whatever
// was registered, as the game and its text patterns do.
#include <cstdint>
#include <string>
#include <vector>

#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"
#include "plexa/Plexa.h"

// Each input is registered from slot 0, and every pattern this yields is drawn in nine ways into
// one small static target, then locked, partly filled and unlocked if it has a key and is not too
// large. All patterns are freed at the end, because the process runs many inputs and the next one
// registers from slot 0 again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        PlexaSetErrorHandler([](const std::string&) {});
        PlexaSetDebugOutput([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const int n = PatEntryDAR(0, 64, PAT_SOURCE_ARCHIVE, std::vector<uint8_t>(data, data + size));
    static uint8_t target[40 * 30];
    // Rows run bottom-up: row 0 starts at byte 29 * 40 = 1160 of the 1200, and each further row
    // lies 40 bytes earlier.
    const PlexaView view{40, 30, target, 29 * 40, -40, 0, 0, 40, 30, 1};
    static uint8_t table[65536];
    struct Way {
        uint32_t flags;
        int xs, ys;
    };
    const Way ways[] = {{0, 256, 256},     {PDF_MIRROR, 256, 256}, {0x22, 300, 256},
                        {0x03, 100, 256},  {0x702, 256, 384},      {0x10C | 0x80, 256, 200},
                        {0x200, 256, 256}, {0x500, 256, 300},      {0x04, 256, 256}};
    for (int i = 0; i < n; ++i) {
        for (const Way& w : ways) {
            PatDrawParam q;
            q.pattern = i;
            q.flags = w.flags;
            q.x = 20 - i % 7;
            q.y = 15 + i % 5;
            q.xScale = w.xs;
            q.yScale = w.ys;
            q.wavePeriod = 9;
            q.waveAmplitude = 40;
            q.meshMask = 0xAA55AA55;
            q.table = table;
            PatDrawView(view, q);
        }
        const PatternEntry* p = PatGetEntry(i);
        // The key doubles as the fill colour below, so it must not be negative; widening before
        // the multiplication keeps large sizes from overflowing, and 512 by 512 just passes.
        if (p && p->key >= 0 && static_cast<int64_t>(p->width) * p->storedHeight <= (1 << 18)) {
            PlexaView edit;
            if (PatLock(&edit, i)) {
                PatFillRect(edit, RECT{0, 0, 3, 2}, p->key);
                PatUnlock(edit, i);
            }
        }
    }
    PatFreeAll(0);
    return 0;
}
