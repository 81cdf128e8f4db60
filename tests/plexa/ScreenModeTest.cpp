// Full screen through a host window: the mode list, entering and leaving, refusals, resizing
// in full screen, the request flags, activation, and where presents land.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlexaTestSupport.h"
#include "plexa/Plexa.h"
#include "plexa/ScreenMode.h"

namespace {

// Runs the full-screen code against a fake host and a present sink that both record into the
// fixture. The host hands out the modes list, logs enter and leave as text in calls, and answers
// an entry with accept; the sink stores the presented frames. The library reads the mode list once
// and keeps it, so a test has to set modes before the first display with a window starts, or
// forget the list first. Tests then send request flags through PlexaScreenMode and compare the
// log, the flags in force, the frames and the pixels.
PlexaDisplayMode M(int w, int h, int bpp = 32, int refresh = 60) {
    return PlexaDisplayMode{static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                            static_cast<uint16_t>(bpp), static_cast<uint16_t>(refresh)};
}

class ScreenModeTest : public PlexaFixture {
protected:
    // The list is forgotten so that modes read by an earlier test cannot be reused, and the host
    // is in place before a test calls Start, because starting the first windowed display may
    // already ask for the modes.
    void SetUp() override {
        PlexaFixture::SetUp();
        PlexaForgetDisplayModes();
        InstallHost();
        // The frame is copied but its bits are compared as an address, so a stored frame is no
        // snapshot of the pixels.
        PlexaSetPresentSink([this](const PlexaFrame& f) {
            frames.push_back(f);
            return 1;
        });
    }
    void TearDown() override {
        // A value-initialised PLEXA has a null self, so a display the test never started is
        // skipped. The displays end while the host is still installed, so that giving back the
        // screen can reach it.
        for (PLEXA* d : {&display, &other})
            if (d->self == d) PlexaEnd(d);
        // The host and sink callbacks capture this, so they must be removed before the fixture is
        // destroyed.
        PlexaSetScreenHost({});
        PlexaSetPresentSink(nullptr);
        PlexaForgetDisplayModes();
        PlexaFixture::TearDown();
    }
    // Kept apart from SetUp so that a test can put the host back after removing it. The callbacks
    // read modes and accept when they are called, so changing those fields needs no new
    // installation.
    void InstallHost() {
        PlexaSetScreenHost(
            PlexaScreenHost{[this] {
                                ++listings;
                                return modes;
                            },
                            [this](void* window, int w, int h) {
                                // Logged before answering, so that a refused entry shows up in
                                // calls as well.
                                calls.push_back(Name(window) + " enter " + std::to_string(w) + "x" +
                                                std::to_string(h));
                                return accept;
                            },
                            [this](void* window) { calls.push_back(Name(window) + " leave"); }});
    }
    // Anything but windowB is named A, a null window included.
    std::string Name(void* window) const { return window == &windowB ? "B" : "A"; }

    // A null window makes a display without a window, which can be sized and drawn on but cannot
    // go full screen.
    void Start(PLEXA& d, int w, int h, int* window) {
        PlexaInitEx(&d, window);
        PlexaSize(&d, w, h, 0, nullptr);
    }
    // Goes by the display's own first row and row step, so the tests hold whatever the row order
    // or padding. There is no range check: x and y must lie inside the picture.
    uint8_t& At(PLEXA& d, int x, int y) { return d.bits[d.firstRowOffset + y * d.rowStep + x]; }
    // The value wraps at 256: with seed 3, pixel (40, 10) is 280 + 10 + 3 = 293, stored as 37. Two
    // nearby seeds differ at every pixel, so an old picture cannot be taken for a new one.
    void Paint(PLEXA& d, int seed) {
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) At(d, x, y) = static_cast<uint8_t>(x * 7 + y + seed);
    }
    // The picture's top-left w x h part, row by row.
    std::vector<uint8_t> Picture(PLEXA& d, int w, int h) {
        // Copying by coordinates lets pictures be compared across a resize, when the address and
        // the row step may change. The part asked for must fit in the display.
        std::vector<uint8_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.push_back(At(d, x, y));
        return out;
    }
    // Forgets earlier frames, so the result belongs to this call. If nothing reached the sink, the
    // zeroed frame fails the callers' checks on sizes.
    PlexaFrame Present(PLEXA& d, int x = 0, int y = 0) {
        frames.clear();
        EXPECT_EQ(PlexaPresent(&d, &windowA, x, y), 1);
        return frames.empty() ? PlexaFrame{} : frames.back();
    }
    // Also presents once, which clears frames. The back end is shared by all displays, so this
    // holds only when no other display is full screen, and the width check expects zoom 1.
    void ExpectWindowed(PLEXA& d) {
        EXPECT_FALSE(PlexaIsFullscreen(&d));
        EXPECT_EQ(PlexaGetBackEnd(), PLEXA_BACKEND_DIB);
        EXPECT_EQ(d.surface, nullptr);
        const PlexaFrame f = Present(d);
        EXPECT_EQ(f.fullscreen, 0);
        EXPECT_EQ(f.targetWidth, 0);
        EXPECT_EQ(f.destX, 0);
        EXPECT_EQ(f.destWidth, d.width);
    }

    // The last entry has its own depth and rate so that the log line of an entry can be told to
    // come from index 2.
    std::vector<PlexaDisplayMode> modes = {M(1024, 768), M(800, 600), M(640, 480, 24, 75)};
    bool accept = true;
    int listings = 0;
    std::vector<std::string> calls;
    std::vector<PlexaFrame> frames;
    // Only the addresses of these two matter; they serve as window handles.
    int windowA = 0, windowB = 0;
    PLEXA display{}, other{};
};

// Two modes are duplicates when size and depth agree, whatever the refresh rate. The duplicate
// gets no entry of its own but can raise the rate of the one kept.
TEST_F(ScreenModeTest, TheFirstDisplayWithAWindowListsTheModesOnce) {
    modes = {M(640, 480, 32, 60), M(640, 480, 32, 75), M(800, 600, 32, 0)};
    // With 640 x 480 and 800 x 600 these 62 make 64 distinct modes, which fills the list exactly.
    for (int i = 0; i < 62; ++i) modes.push_back(M(1000 + i, 700));
    modes.push_back(M(2000, 1500));        // the 65th distinct mode
    modes.push_back(M(640, 480, 32, 85));  // a duplicate, but the list is full
    Start(display, 640, 480, &windowA);

    EXPECT_EQ(listings, 1);
    // One line is logged per mode offered, 67 here, whether it is taken or not. ASSERT, because
    // the lines are indexed below.
    ASSERT_EQ(debugLines.size(), modes.size());
    EXPECT_EQ(debugLines[0], "640 x 480 x 32 60Hz -> append\n");
    EXPECT_EQ(debugLines[1], "640 x 480 x 32 75Hz -> ignore\n");
    EXPECT_EQ(debugLines[2], "800 x 600 x 32 0Hz -> append\n");
    EXPECT_EQ(debugLines[3], "1000 x 700 x 32 60Hz -> append\n");
    EXPECT_EQ(debugLines[64], "1061 x 700 x 32 60Hz -> append\n");
    EXPECT_EQ(debugLines[65], "2000 x 1500 x 32 60Hz -> over\n");
    // Logged as over, not ignore: once the list is full, a duplicate is no longer looked for, so
    // its 85 Hz does not replace the 75 Hz.
    EXPECT_EQ(debugLines[66], "640 x 480 x 32 85Hz -> over\n");
    const auto listed = PlexaGetDisplayModes();
    ASSERT_EQ(listed.size(), 64u);
    EXPECT_EQ(listed[0].refreshRate, 75);  // the duplicate's higher rate was kept
    // Listing the modes touched neither the window nor the back end.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(PlexaGetBackEnd(), PLEXA_BACKEND_DIB);

    // Later requests use the list as it is.
    EXPECT_EQ(PlexaScreenMode(&display, 0x8001), 1);
    EXPECT_EQ(PlexaScreenMode(&display, 0x0001), 1);
    EXPECT_EQ(listings, 1);
}

TEST_F(ScreenModeTest, AWindowlessStartListsNothingUntilFullScreenIsAskedFor) {
    Start(display, 640, 480, nullptr);
    Start(other, 640, 480, &windowA);  // not the first display: no listing either
    EXPECT_EQ(listings, 0);
    // Bit 0x8000 makes the request a mere test, yet it still needs the modes and so triggers the
    // listing that the start left out.
    EXPECT_EQ(PlexaScreenMode(&other, 0x8001), 1);
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(PlexaGetDisplayModes().size(), 3u);
    // A test gives the screen back at once: nothing was entered.
    EXPECT_TRUE(calls.empty());
}

TEST_F(ScreenModeTest, EntersOnTheChosenModeAndLeavesWithThePictureKept) {
    Start(display, 640, 480, &windowA);
    Paint(display, 3);
    const auto picture = Picture(display, 640, 480);
    const uint8_t* bits = display.bits;
    // Starting the display logged the mode list; clearing leaves only the line written on entry.
    debugLines.clear();

    ASSERT_EQ(PlexaScreenMode(&display, 0x0001), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"A enter 640x480"});
    EXPECT_TRUE(PlexaIsFullscreen(&display));
    EXPECT_EQ(PlexaGetBackEnd(), PLEXA_BACKEND_FULLSCREEN);
    // Neither memory kind asked for: both are assumed.
    EXPECT_EQ(PlexaGetFullscreenFlags(), 0x000D);
    ASSERT_EQ(debugLines.size(), 1u);
    // rfind with position 0 is a starts-with check. Only the start and the tail are compared, not
    // the value printed between them.
    EXPECT_EQ(debugLines[0].rfind("static_lpDD=", 0), 0u);
    const std::string tail = "h, modenum=2, wx=640, wy=480, bpp=24, refresh(don't use)=75, hr=\n";
    EXPECT_EQ(debugLines[0].substr(debugLines[0].size() - tail.size()), tail);

    PlexaFrame f = Present(display);
    EXPECT_EQ(f.fullscreen, 1);
    EXPECT_EQ(f.targetWidth, 640);
    EXPECT_EQ(f.targetHeight, 480);
    EXPECT_EQ(f.destX, 0);
    EXPECT_EQ(f.destY, 0);
    EXPECT_EQ(f.destWidth, 640);
    EXPECT_EQ(f.destHeight, 480);
    // Entering full screen kept the picture's memory where it was, so pointers taken before stay
    // good.
    EXPECT_EQ(f.bits, bits);
    EXPECT_EQ(Picture(display, 640, 480), picture);

    EXPECT_EQ(PlexaScreenMode(&display, 0), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"A enter 640x480", "A leave"}));
    ExpectWindowed(display);
    EXPECT_EQ(display.bits, bits);
    EXPECT_EQ(Picture(display, 640, 480), picture);
    // Leaving again has nothing to do and says so.
    EXPECT_EQ(PlexaScreenMode(&display, 0), 1);
    EXPECT_EQ(calls.size(), 2u);
}

// Each row starts a fresh display, sets its zoom, enters full screen and checks one frame. The
// rows are filled by position, so the order of the fields matters.
TEST_F(ScreenModeTest, PresentsInFullScreenCarryTheZoomAndTheCentringOffsets) {
    struct Case {
        std::string name;
        int width, height, zoom, flags;
        std::vector<PlexaDisplayMode> modes;
        int presentX, presentY;
        int targetW, targetH, offsetX, offsetY, destX, destY, destW, destH, zoomAfter;
    };
    // Centring takes half the margin: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60, while 801
    // gives 161 / 2 = 80. The present position is scaled before the offset is added, so x = 10 at
    // zoom 2 lands on 80 + 10 * 2 = 100. Page flipping, bit 0x10, drops to zoom 1: at zoom 2 the
    // picture would need 1280 x 960, which 800 x 600 cannot hold, yet the request succeeds.
    const std::vector<Case> cases = {
        {"centred in a larger mode",
         640,
         480,
         1,
         0x41,
         {M(800, 600)},
         0,
         0,
         800,
         600,
         80,
         60,
         80,
         60,
         640,
         480,
         1},
        {"top left without centring",
         640,
         480,
         1,
         0x01,
         {M(800, 600)},
         0,
         0,
         800,
         600,
         0,
         0,
         0,
         0,
         640,
         480,
         1},
        {"odd margins halve toward zero",
         640,
         480,
         1,
         0x41,
         {M(801, 601)},
         0,
         0,
         801,
         601,
         80,
         60,
         80,
         60,
         640,
         480,
         1},
        {"zoom 2 centred",
         320,
         240,
         2,
         0x41,
         {M(800, 600)},
         0,
         0,
         800,
         600,
         80,
         60,
         80,
         60,
         640,
         480,
         2},
        {"zoom 2 scales the position too",
         320,
         240,
         2,
         0x41,
         {M(800, 600)},
         10,
         3,
         800,
         600,
         80,
         60,
         100,
         66,
         640,
         480,
         2},
        {"zoom 2 taking an exact 1:1 fit drops to zoom 1",
         400,
         300,
         2,
         0x41,
         {M(800, 600), M(400, 300)},
         0,
         0,
         400,
         300,
         0,
         0,
         0,
         0,
         400,
         300,
         1},
        {"half size centred",
         640,
         480,
         0,
         0x41,
         {M(400, 300)},
         0,
         0,
         400,
         300,
         40,
         30,
         40,
         30,
         320,
         240,
         0},
        {"page flipping draws into the screen from its top left",
         640,
         480,
         2,
         0x51,
         {M(800, 600)},
         0,
         0,
         800,
         600,
         0,
         0,
         0,
         0,
         640,
         480,
         1},
        {"page flipping away from the origin is placed as usual",
         640,
         480,
         1,
         0x51,
         {M(800, 600)},
         2,
         2,
         800,
         600,
         80,
         60,
         82,
         62,
         640,
         480,
         1},
        {"page flipping with an own surface is centred",
         640,
         480,
         1,
         0x55,
         {M(800, 600)},
         0,
         0,
         800,
         600,
         80,
         60,
         80,
         60,
         640,
         480,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the first row's modes would serve for all rows. It has to come before
        // Start, which reads the new list.
        PlexaForgetDisplayModes();
        modes = c.modes;
        Start(display, c.width, c.height, &windowA);
        // Set after the start and before the request, which reads the zoom and may write back
        // another one.
        display.zoom = c.zoom;
        ASSERT_EQ(PlexaScreenMode(&display, c.flags), 1);
        EXPECT_EQ(display.zoom, c.zoomAfter);
        const PlexaFrame f = Present(display, c.presentX, c.presentY);
        EXPECT_EQ(f.fullscreen, 1);
        EXPECT_EQ(f.zoom, c.zoomAfter);
        EXPECT_EQ(f.targetWidth, c.targetW);
        EXPECT_EQ(f.targetHeight, c.targetH);
        EXPECT_EQ(f.offsetX, c.offsetX);
        EXPECT_EQ(f.offsetY, c.offsetY);
        EXPECT_EQ(f.destX, c.destX);
        EXPECT_EQ(f.destY, c.destY);
        EXPECT_EQ(f.destWidth, c.destW);
        EXPECT_EQ(f.destHeight, c.destH);
        // Ending the only display makes the next row's display the first again, so that its start
        // lists the modes.
        PlexaEnd(&display);
    }
}

// Refusals come at two stages: with no fitting mode the host is never asked, so calls stays empty;
// with a fitting mode the host is asked and says no, which logs an enter but no leave.
TEST_F(ScreenModeTest, ARefusedFullScreenLeavesTheWindowAsItWas) {
    struct Case {
        std::string name;
        std::vector<PlexaDisplayMode> modes;
        int flags = 0x01;
        bool accept = true;  // the host takes the window full screen
        bool host = true;    // there is a host at all
        std::vector<std::string> calls = {};
    };
    const std::vector<Case> cases = {
        {.name = "no mode holds the picture", .modes = {M(320, 200), M(600, 800)}},
        {.name = "only an exact fit wanted", .modes = {M(800, 600)}, .flags = 0x21},
        {.name = "the host cannot make the window full screen",
         .modes = {M(640, 480)},
         .accept = false,
         .calls = {"A enter 640x480"}},
        {.name = "no host", .modes = {M(640, 480)}, .host = false},
        {.name = "no modes at all", .modes = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlexaForgetDisplayModes();
        modes = c.modes;
        accept = c.accept;
        calls.clear();
        // The host must be set or removed before Start, since that is when the modes are read.
        if (c.host)
            InstallHost();
        else
            PlexaSetScreenHost({});
        Start(display, 640, 480, &windowA);
        Paint(display, 11);
        const auto picture = Picture(display, 640, 480);
        EXPECT_EQ(PlexaScreenMode(&display, c.flags), 0);
        EXPECT_EQ(calls, c.calls);
        ExpectWindowed(display);
        EXPECT_EQ(Picture(display, 640, 480), picture);
        // A refused request leaves no flags behind, not even those it asked for.
        EXPECT_EQ(PlexaGetFullscreenFlags(), 0);
        PlexaEnd(&display);
    }
    // Once the host can, the same request succeeds.
    PlexaForgetDisplayModes();
    // Installs the host again whatever the last row did, so that this part does not depend on the
    // order of the table.
    InstallHost();
    modes = {M(640, 480)};
    accept = true;
    calls.clear();
    Start(display, 640, 480, &windowA);
    EXPECT_EQ(PlexaScreenMode(&display, 0x01), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"A enter 640x480"});
}

TEST_F(ScreenModeTest, ResizingInFullScreenKeepsTheScreenAndThePicture) {
    modes = {M(640, 480), M(800, 600)};
    Start(display, 640, 480, &windowA);
    Paint(display, 5);
    const auto picture = Picture(display, 640, 480);
    // 0x0005 names a memory kind, so the flags are kept as given instead of being widened to
    // 0x000D.
    ASSERT_EQ(PlexaScreenMode(&display, 0x0005), 1);
    calls.clear();

    // Another size: left without giving the screen back, then entered again as before.
    PlexaSize(&display, 800, 600, 0, nullptr);
    // An enter with no leave before it: the host sees the window go straight to the new mode.
    EXPECT_EQ(calls, std::vector<std::string>{"A enter 800x600"});
    EXPECT_TRUE(PlexaIsFullscreen(&display));
    EXPECT_EQ(PlexaGetFullscreenFlags(), 0x0005);
    EXPECT_EQ(PlexaGetBackEnd(), PLEXA_BACKEND_FULLSCREEN);
    EXPECT_EQ(display.width, 800);
    EXPECT_EQ(Picture(display, 640, 480), picture);
    EXPECT_EQ(Present(display).targetWidth, 800);

    // The same size in full screen rebuilds nothing.
    calls.clear();
    const uint8_t* bits = display.bits;
    // A size of 0 x 0 stands for the present size, so it counts as no change, like the explicit
    // 800 x 600 after it.
    PlexaSize(&display, 0, 0, 0, nullptr);
    PlexaSize(&display, 800, 600, 0, nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(display.bits, bits);
    EXPECT_TRUE(PlexaIsFullscreen(&display));

    // A size no mode holds: the re-entry is refused and the window given back, picture kept.
    PlexaSize(&display, 1024, 768, 0, nullptr);
    // The list ends at 800 x 600, so no enter is tried; the only call gives back the screen that
    // was held during the resize.
    EXPECT_EQ(calls, std::vector<std::string>{"A leave"});
    ExpectWindowed(display);
    EXPECT_EQ(display.width, 1024);
    EXPECT_EQ(Picture(display, 640, 480), picture);
}

TEST_F(ScreenModeTest, TestRequestsChangeNothing) {
    Start(display, 640, 480, &windowA);
    EXPECT_EQ(PlexaScreenMode(&display, 0x8001), 1);
    EXPECT_TRUE(calls.empty());
    ExpectWindowed(display);

    ASSERT_EQ(PlexaScreenMode(&display, 0x0001), 1);
    calls.clear();
    EXPECT_EQ(PlexaScreenMode(&display, 0x8001), 1);  // while full screen
    EXPECT_EQ(PlexaScreenMode(&display, 0x8000), 1);  // a test of leaving
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(PlexaIsFullscreen(&display));
    // The test request named no memory kind and did not disturb the flags in force.
    EXPECT_EQ(PlexaGetFullscreenFlags(), 0x000D);

    // A picture that no mode holds tests false.
    Start(other, 1600, 1200, &windowB);
    EXPECT_EQ(PlexaScreenMode(&other, 0x8001), 0);
    EXPECT_EQ(PlexaScreenMode(&other, 0x8021), 0);
    EXPECT_TRUE(PlexaIsFullscreen(&display));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ScreenModeTest, NewModeFlagsReenterAndDecideWhetherPicturesAreSavedOnDeactivation) {
    Start(display, 640, 480, &windowA);
    ASSERT_EQ(PlexaScreenMode(&display, 0x0001), 1);
    Paint(display, 1);
    const auto saved = Picture(display, 640, 480);

    // Video memory may be lost while another application has the screen: the picture is kept
    // aside and put back on return.
    EXPECT_EQ(PlexaActivate(0), 1);
    Paint(display, 2);
    EXPECT_EQ(PlexaActivate(1), 1);
    EXPECT_EQ(Picture(display, 640, 480), saved);

    // Without video memory (the game's no-VRAM setting) full screen is left and entered again
    // with the new flags, and nothing needs keeping.
    calls.clear();
    ASSERT_EQ(PlexaScreenMode(&display, 0x0005), 1);
    // Unlike a resize, a change of flags does give the screen back before entering again.
    EXPECT_EQ(calls, (std::vector<std::string>{"A leave", "A enter 640x480"}));
    EXPECT_EQ(PlexaGetFullscreenFlags(), 0x0005);
    PlexaActivate(0);
    Paint(display, 2);
    const auto drawn = Picture(display, 640, 480);
    PlexaActivate(1);
    // With no copy kept, what was drawn while inactive must survive; restoring here would bring
    // back a stale picture.
    EXPECT_EQ(Picture(display, 640, 480), drawn);

    // Windowed, nothing is kept either.
    PlexaScreenMode(&display, 0);
    PlexaActivate(0);
    Paint(display, 4);
    const auto windowed = Picture(display, 640, 480);
    PlexaActivate(1);
    EXPECT_EQ(Picture(display, 640, 480), windowed);
}

TEST_F(ScreenModeTest, APictureKeptAsideReturnsToWhatStillFitsAfterAResize) {
    // The second display is resized while the first is full screen; its kept picture returns
    // only where it still fits.
    Start(display, 640, 480, &windowA);
    Start(other, 8, 4, &windowB);
    // 0x0009 asks for video memory, and the keeping aside then covers the windowed second display
    // too.
    ASSERT_EQ(PlexaScreenMode(&display, 0x0009), 1);
    Paint(other, 9);
    const auto before = Picture(other, 6, 3);
    PlexaActivate(0);
    PlexaSize(&other, 6, 3, 0, nullptr);
    EXPECT_NE(other.surface, nullptr);
    // Cleared so that only the restored copy can make the comparison succeed. The kept picture is
    // 8 x 4 and the display now 6 x 3, so the 6 x 3 corner they share comes back.
    PlexaClear(&other, 0);
    PlexaActivate(1);
    EXPECT_EQ(Picture(other, 6, 3), before);
}

TEST_F(ScreenModeTest, OnlyOneDisplayIsFullScreenAtATime) {
    Start(display, 640, 480, &windowA);
    Start(other, 640, 480, &windowB);
    ASSERT_EQ(PlexaScreenMode(&display, 0x0001), 1);
    ASSERT_EQ(PlexaScreenMode(&other, 0x0001), 1);
    // The first window gives up the screen before the second one takes it.
    EXPECT_EQ(calls, (std::vector<std::string>{"A enter 640x480", "A leave", "B enter 640x480"}));
    EXPECT_FALSE(PlexaIsFullscreen(&display));
    EXPECT_TRUE(PlexaIsFullscreen(&other));

    // Leaving the display that is not full screen changes nothing.
    EXPECT_EQ(PlexaScreenMode(&display, 0), 1);
    EXPECT_TRUE(PlexaIsFullscreen(&other));

    // Ending the full-screen display gives the screen back first.
    PlexaEnd(&other);
    EXPECT_EQ(calls.back(), "B leave");
    ExpectWindowed(display);
}

TEST_F(ScreenModeTest, TheLastEndGivesBackAScreenKeptForAResize) {
    Start(display, 640, 480, &windowA);
    ASSERT_EQ(PlexaScreenMode(&display, 0x0001), 1);
    // Bit 0x0100 leaves full screen but holds on to the host's screen, so no leave is logged and
    // the display already counts as windowed.
    EXPECT_EQ(PlexaScreenMode(&display, 0x0100), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"A enter 640x480"});
    EXPECT_FALSE(PlexaIsFullscreen(&display));
    PlexaEnd(&display);
    // The leave that was put off arrives with the end of the last display; with no display
    // remaining the back end falls back to memory.
    EXPECT_EQ(calls, (std::vector<std::string>{"A enter 640x480", "A leave"}));
    EXPECT_EQ(PlexaGetBackEnd(), PLEXA_BACKEND_MEMORY);
}

TEST_F(ScreenModeTest, UninitialisedAndWindowlessDisplaysAreReported) {
    PLEXA never{};
    // Only the low 16 bits of the flags appear in the message: 0x18001 becomes 0x8001, which is
    // 32769.
    EXPECT_EQ(PlexaScreenMode(&never, 0x18001), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "PlexaScreenMode(32769): PlexaInitされていないPLEXA構造体が渡されました\n"
              "(上記をアプリケーションの作者に正確にお伝えください)");

    Start(display, 640, 480, nullptr);
    // With no window to take full screen, the request fails before the host is asked, so calls
    // stays empty.
    EXPECT_EQ(PlexaScreenMode(&display, 0x0001), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1],
              "PlexaInitExでhwndが指定されていません: ハンドルが無効です\n"
              "(上記をアプリケーションの作者に正確にお伝えください)");
    // Leaving asks for nothing, so there is nothing to report.
    EXPECT_EQ(PlexaScreenMode(&display, 0), 0);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
