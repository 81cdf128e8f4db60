// The mode choice for full screen: which of the monitor's modes a picture of a given size and
// zoom goes on, and the zoom it ends up with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plexa/ScreenMode.h"

namespace {

// Checks the mode choice as a table: a row holds a monitor's mode list, a picture size and the
// request, and one loop passes it to PlexaChooseMode and compares the returned index and the zoom.
// The zoom goes both ways, in as the wish and out as the zoom to use, while index -1 means no mode
// and leaves the zoom as it was. A second test uses sizes whose areas need more than 32-bit signed
// arithmetic. Modes made here are 8 bits deep and 60 Hz unless told otherwise, which matches the
// depth a row asks for by default.
PlexaDisplayMode M(int w, int h, int bpp = 8) {
    return PlexaDisplayMode{static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                            static_cast<uint16_t>(bpp), 60};
}

// Rows name their fields with designated initialisers, which must follow the order of declaration,
// so moving a field here breaks the rows that use it.
struct ChoiceCase {
    std::string name;
    std::vector<PlexaDisplayMode> modes;
    int width = 640, height = 480, zoom = 1;
    // With allow320 off, 320-wide modes are passed over for a picture shown at 1:1 but still serve
    // a scaled one: 160 x 120 at zoom 2 goes on 320 x 240.
    bool exactOnly = false, allow320 = false;
    int bitsPerPixel = 8;
    // No defaults, so a row has to name both: an omitted one would silently become 0, which is a
    // valid index and also the half-size zoom.
    int wantIndex, wantZoom;
};

TEST(ScreenModeChoice, PicksTheModeAndZoom) {
    // The area limit for zoomed pictures is pinned from both sides. A 320 x 240 picture at zoom 2
    // covers 640 x 480 = 307200 pixels, so a larger mode must stay below 614400: 960 x 640 is
    // exactly 614400 and is refused, 959 x 640 is 613760 and is taken. At zoom 1 there is no such
    // limit. Ties go to the earlier entry, as with 800 x 500 and 640 x 625, both 400000.
    const std::vector<ChoiceCase> cases = {
        // At zoom 1.
        {.name = "an exact fit wins at once",
         .modes = {M(800, 600), M(640, 480), M(640, 480)},
         .wantIndex = 1,
         .wantZoom = 1},
        {.name = "only larger modes: the smallest area, however large",
         .modes = {M(2048, 1536), M(1600, 1200), M(1920, 1440)},
         .wantIndex = 1,
         .wantZoom = 1},
        {.name = "equal areas: the earliest",
         .modes = {M(1024, 768), M(800, 640), M(640, 800)},
         .wantIndex = 1,
         .wantZoom = 1},
        {.name = "a mode too small either way does not hold the picture",
         .modes = {M(1024, 400), M(600, 800), M(800, 600)},
         .wantIndex = 2,
         .wantZoom = 1},
        {.name = "exact only, larger modes only: none",
         .modes = {M(800, 600), M(1024, 768)},
         .exactOnly = true,
         .wantIndex = -1,
         .wantZoom = 1},
        {.name = "exact only takes the exact fit",
         .modes = {M(800, 600), M(640, 480)},
         .exactOnly = true,
         .wantIndex = 1,
         .wantZoom = 1},
        {.name = "other depths do not count",
         .modes = {M(640, 480, 16), M(800, 600)},
         .wantIndex = 1,
         .wantZoom = 1},
        {.name = "any depth counts when asked so",
         .modes = {M(640, 480, 16), M(800, 600)},
         .bitsPerPixel = kPlexaAnyDepth,
         .wantIndex = 0,
         .wantZoom = 1},
        {.name = "no modes: none", .modes = {}, .wantIndex = -1, .wantZoom = 1},
        {.name = "320-wide modes are skipped unless allowed",
         .modes = {M(320, 240), M(640, 480)},
         .width = 320,
         .height = 240,
         .wantIndex = 1,
         .wantZoom = 1},
        {.name = "allowed 320-wide modes fit exactly",
         .modes = {M(320, 240), M(640, 480)},
         .width = 320,
         .height = 240,
         .allow320 = true,
         .wantIndex = 0,
         .wantZoom = 1},
        // At zoom 2 a 320 x 240 picture wants 640 x 480.
        {.name = "a usable 320 x 240 mode is taken at 1:1",
         .modes = {M(640, 480), M(320, 240)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .allow320 = true,
         .wantIndex = 1,
         .wantZoom = 1},
        {.name = "without a usable 320 x 240: 640 x 480 at zoom 2",
         .modes = {M(640, 480), M(320, 240)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .wantIndex = 0,
         .wantZoom = 2},
        {.name = "the exact scaled fit wins over an earlier larger one",
         .modes = {M(800, 600), M(640, 480)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .wantIndex = 1,
         .wantZoom = 2},
        {.name = "a larger mode below twice the scaled area",
         .modes = {M(1024, 768), M(800, 600)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .wantIndex = 1,
         .wantZoom = 2},
        {.name = "twice the scaled area or more: none, though one holds it at 1:1",
         .modes = {M(1024, 768), M(1280, 1024)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .wantIndex = -1,
         .wantZoom = 2},
        {.name = "exactly twice the scaled area does not count",
         .modes = {M(960, 640)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .wantIndex = -1,
         .wantZoom = 2},
        {.name = "just below twice the scaled area counts",
         .modes = {M(959, 640)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .wantIndex = 0,
         .wantZoom = 2},
        {.name = "equal areas at zoom 2: the earliest",
         .modes = {M(1024, 768), M(800, 500), M(640, 625)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .wantIndex = 1,
         .wantZoom = 2},
        {.name = "exact only at zoom 2 refuses a larger mode",
         .modes = {M(800, 600)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .exactOnly = true,
         .wantIndex = -1,
         .wantZoom = 2},
        {.name = "exact only at zoom 2 takes the exact scaled fit",
         .modes = {M(800, 600), M(640, 480)},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .exactOnly = true,
         .wantIndex = 1,
         .wantZoom = 2},
        {.name = "the 320 rule does not apply to the scaled size",
         .modes = {M(320, 240), M(400, 300)},
         .width = 160,
         .height = 120,
         .zoom = 2,
         .wantIndex = 0,
         .wantZoom = 2},
        {.name = "no modes at zoom 2: none",
         .modes = {},
         .width = 320,
         .height = 240,
         .zoom = 2,
         .wantIndex = -1,
         .wantZoom = 2},
        // At zoom 0 (half size).
        {.name = "half size: the halved picture's exact fit",
         .modes = {M(800, 600), M(320, 240)},
         .zoom = 0,
         .wantIndex = 1,
         .wantZoom = 0},
        {.name = "half size: an exact fit at 1:1 comes first",
         .modes = {M(320, 240), M(640, 480)},
         .zoom = 0,
         .wantIndex = 1,
         .wantZoom = 1},
        {.name = "half size: odd sizes halve toward zero",
         .modes = {M(320, 240)},
         .width = 641,
         .height = 481,
         .zoom = 0,
         .wantIndex = 0,
         .wantZoom = 0},
    };
    for (const auto& c : cases) {
        // The call writes the resulting zoom back, so it works on a copy and the const row keeps
        // the zoom it asked for.
        int zoom = c.zoom;
        const int index = PlexaChooseMode(c.modes, c.width, c.height, c.bitsPerPixel, zoom,
                                          c.exactOnly, c.allow320);
        // EXPECT rather than ASSERT lets the loop go on after a failing row, and the name tells
        // which row it was.
        EXPECT_EQ(index, c.wantIndex) << c.name;
        EXPECT_EQ(zoom, c.wantZoom) << c.name;
    }
}

// Areas of the largest modes do not overflow.
TEST(ScreenModeChoice, HugeModesCompareByTheirTrueArea) {
    // 65535 is the largest value a 16-bit size can hold. The areas are 4294836225 and 2621400000,
    // both beyond a signed 32-bit int; the second is the smaller, so index 1 wins at zoom 1.
    const std::vector<PlexaDisplayMode> modes = {M(65535, 65535), M(65535, 40000)};
    int zoom = 1;
    EXPECT_EQ(PlexaChooseMode(modes, 640, 480, 8, zoom, false, false), 1);
    // At zoom 3 the picture needs 60000 x 60000, so the mode 40000 high drops out. The limit is
    // then twice 3600000000, or 7200000000; cut to 32 bits it would be 2905032704 and would
    // wrongly refuse the remaining mode.
    zoom = 3;
    EXPECT_EQ(PlexaChooseMode(modes, 20000, 20000, 8, zoom, false, false), 0);
}

}  // namespace
