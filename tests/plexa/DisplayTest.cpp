// The display: start and end, sizing with the picture kept, the palette rules, locking,
// filling, presenting and the error box.

#include <gtest/gtest.h>

#include <cstring>

#include "PlexaTestSupport.h"
#include "plexa/DarWriter.h"
#include "plexa/Plexa.h"

namespace {

// Holds one display per test and reads its pixels in top-down coordinates, whatever the row order
// in memory.
class DisplayTest : public PlexaFixture {
protected:
    // Ending a display that is not initialised reports an error, so PlexaEnd runs only while self
    // still points at the display. The sink is removed because a test's sink may refer to that
    // test's locals.
    void TearDown() override {
        if (display.self == &display) PlexaEnd(&display);
        PlexaSetPresentSink(nullptr);
        PlexaFixture::TearDown();
    }
    // Row 0 is the top displayed row. For 13 x 5 the first row is at offset 64 and each further
    // row is 16 bytes lower, so row 4 starts at 0. Nothing checks the range, so x and y must lie
    // inside the display.
    uint8_t& At(int x, int y) {
        return display.bits[display.firstRowOffset + y * display.rowStep + x];
    }
    // Gives every pixel its own value as long as neither side exceeds 16, so a moved row or column
    // is noticed. Pixel (2, 1) becomes 18.
    void Paint() {
        for (int y = 0; y < display.height; ++y)
            for (int x = 0; x < display.width; ++x) At(x, y) = static_cast<uint8_t>(x + 16 * y);
    }
    // Zeroed, so self does not match its address and TearDown leaves it alone in tests that never
    // initialise it.
    PLEXA display{};
};

TEST_F(DisplayTest, StartsEmptyAndSizesABottomUpBuffer) {
    int window = 0;
    PlexaInitEx(&display, &window);
    EXPECT_EQ(display.self, &display);
    EXPECT_EQ(display.zoom, 1);
    EXPECT_EQ(display.window, &window);
    EXPECT_EQ(display.bits, nullptr);
    EXPECT_EQ(PlexaGetBackEnd(), PLEXA_BACKEND_DIB);

    PlexaSize(&display, 13, 5, 0, nullptr);
    EXPECT_EQ(display.width, 13);
    EXPECT_EQ(display.height, 5);
    // Rows are padded to a multiple of 4 bytes: 13 becomes 16.
    EXPECT_EQ(display.stride, 16);
    EXPECT_EQ(display.orientation, 1);
    EXPECT_EQ(display.rowStep, -16);
    EXPECT_EQ(display.firstRowOffset, 4 * 16);
    EXPECT_EQ(display.header.biSize, 40u);
    EXPECT_EQ(display.header.biWidth, 13);
    EXPECT_EQ(display.header.biHeight, 5);
    EXPECT_EQ(display.header.biBitCount, 8);
    EXPECT_EQ(display.clip.right, 13);
    EXPECT_EQ(display.clip.bottom, 5);
    // The top displayed row is the last one in memory.
    At(0, 0) = 77;
    EXPECT_EQ(display.bits[4 * 16], 77);
}

TEST_F(DisplayTest, InitialisingTwiceKeepsTheBufferAndOnlyFillsAMissingWindow) {
    int first = 0, second = 0;
    PlexaInitEx(&display, nullptr);
    PlexaSize(&display, 8, 8, 0, nullptr);
    uint8_t* bits = display.bits;
    PlexaInitEx(&display, &first);
    EXPECT_EQ(display.window, &first);
    // The window is already set, so the second one is ignored.
    PlexaInitEx(&display, &second);
    EXPECT_EQ(display.window, &first);
    EXPECT_EQ(display.bits, bits);
    PlexaEnd(&display);
    EXPECT_NE(display.self, &display);
    // One end was enough: the reference count had not been raised again.
    PlexaEnd(&display);
    // The single error comes from the second PlexaEnd; the first one ended the display without
    // complaint.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "PlexaEnd: "
              "PlexaInitされていないPLEXA構造体が渡されました\n("
              "上記をアプリケーションの作者に正確にお伝えください)");
}

// A zeroed structure and a null pointer are both reported, and neither call allocates a buffer.
TEST_F(DisplayTest, UninitialisedDisplaysAreReported) {
    PLEXA never{};
    PlexaSize(&never, 10, 10, 0, nullptr);
    PlexaSize(nullptr, 10, 10, 0, nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].substr(0, 11), "PlexaSize: ");
    EXPECT_EQ(never.bits, nullptr);
}

// Growing and shrinking keep the overlapping top-left part of the picture; 0 keeps the size.
TEST_F(DisplayTest, ResizingKeepsTheTopLeftOfThePicture) {
    PlexaInitEx(&display, nullptr);
    PlexaSize(&display, 6, 4, 0, nullptr);
    Paint();
    PlexaSize(&display, 9, 7, 0, nullptr);
    // Pixels outside the old 6 x 4 area must be 0, not leftovers.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(At(x, y), x < 6 && y < 4 ? x + 16 * y : 0) << x << "," << y;
    PlexaSize(&display, 3, 2, 0, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(x, y), x + 16 * y);
    // A width of 0 leaves both dimensions alone, so the height of 50 is ignored as well.
    PlexaSize(&display, 0, 50, 0, nullptr);
    EXPECT_EQ(display.width, 3);
    EXPECT_EQ(display.height, 2);
    EXPECT_EQ(At(2, 1), 2 + 16);
}

TEST_F(DisplayTest, ThePaletteComesFromThePatternWhenItExists) {
    std::array<uint8_t, 1024> pal{};
    // Only offsets divisible by 256 give 0, so every fourth byte of an entry is nonzero and the
    // rgbReserved check below means something.
    for (int i = 0; i < 1024; ++i) pal[i] = static_cast<uint8_t>(i * 3);
    DarImage img;
    img.width = img.height = 1;
    img.pixels = {0};
    ASSERT_EQ(PatEntryDAR(0, 1, PAT_SOURCE_ARCHIVE, WriteDarArchive({img}, pal)), 1);
    PlexaInitEx(&display, nullptr);
    PlexaPalette logical;
    PlexaSize(&display, 4, 4, 0, &logical);
    for (int i = 0; i < 256; ++i) {
        // Palette bytes are stored blue, green, red, while the logical palette's entries begin
        // with red.
        EXPECT_EQ(display.colours[i].rgbBlue, pal[4 * i]);
        EXPECT_EQ(display.colours[i].rgbGreen, pal[4 * i + 1]);
        EXPECT_EQ(display.colours[i].rgbRed, pal[4 * i + 2]);
        EXPECT_EQ(display.colours[i].rgbReserved, 0);  // not taken over
        EXPECT_EQ(logical.palPalEntry[i].peRed, pal[4 * i + 2]);
        EXPECT_EQ(logical.palPalEntry[i].peFlags, PC_NOCOLLAPSE);
    }
    EXPECT_EQ(logical.palVersion, 0x300);
    // A missing pattern keeps the display's own colours.
    display.colours[5].rgbRed = 1;
    // Pattern 0 would set this red back to pal[22] = 66, so the 1 survives only if no palette is
    // loaded.
    PlexaSize(&display, 4, 4, 99, nullptr);
    EXPECT_EQ(display.colours[5].rgbRed, 1);
    // The logical palette is built from the display's current colours, including the change just
    // made.
    const PlexaPalette made = PlexaCreatePalette(&display);
    EXPECT_EQ(made.palPalEntry[5].peRed, 1);
}

// On an 8-bit screen ten entries at each end are the system's, and colours equal to entries
// 8, 9, 246 or 247 are nudged in blue, a little more for each further one.
TEST_F(DisplayTest, EightBitScreensReserveAndNudge) {
    PALETTEENTRY system[256];
    // PALETTEENTRY runs red, green, blue, flags, the reverse colour order of RGBQUAD. The flags of
    // 9 show that reserved entries get 0 and not the system's flags.
    for (int i = 0; i < 256; ++i) system[i] = PALETTEENTRY{uint8_t(i), uint8_t(255 - i), 50, 9};
    RGBQUAD source[256];
    for (int i = 0; i < 256; ++i) source[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // After the system colours are written back, entry 8 is blue 50, green 247, red 8.
    const RGBQUAD eight{50, 247, 8, 0}, nine{50, 246, 9, 0};
    // Matches are counted separately for each reserved entry: 20 and 30 are the first and second
    // match of entry 8, while 31 is the first match of entry 9.
    source[20] = eight;
    source[30] = eight;
    source[31] = nine;
    source[40] = RGBQUAD{0, 247, 8, 0};  // blue 0 cannot go down: it goes up
    source[41] = RGBQUAD{0, 247, 8, 0};
    RGBQUAD copy[256];
    // The call below writes into source, so the second half of the test needs this unchanged copy.
    std::memcpy(copy, source, sizeof copy);
    source[8] = RGBQUAD{0, 247, 8, 0};  // overwritten by the system colour anyway
    const PlexaPalette pal = PlexaBuildLogicalPalette(source, true, system);
    // The first and last entry of each reserved block, 0 to 9 and 246 to 255.
    for (int i : {0, 9, 246, 255}) {
        EXPECT_EQ(pal.palPalEntry[i].peRed, i);
        EXPECT_EQ(pal.palPalEntry[i].peFlags, 0);
        EXPECT_EQ(source[i].rgbRed, i);
        EXPECT_EQ(source[i].rgbBlue, 50);
    }
    EXPECT_EQ(pal.palPalEntry[20].peBlue, 49);  // first match of entry 8: blue - 1
    EXPECT_EQ(pal.palPalEntry[30].peBlue, 48);  // second: blue - 2
    EXPECT_EQ(pal.palPalEntry[31].peBlue, 49);  // first match of entry 9
    EXPECT_EQ(source[30].rgbBlue, 48);          // written back
    EXPECT_EQ(pal.palPalEntry[40].peBlue, 0);   // not equal to entry 8 (blue differs)
    EXPECT_EQ(pal.palPalEntry[100].peBlue, 100);
    EXPECT_EQ(pal.palPalEntry[100].peFlags, PC_NOCOLLAPSE);

    // Without writing back the source stays as it was; a true-colour screen reserves nothing.
    RGBQUAD untouched[256];
    std::memcpy(untouched, copy, sizeof untouched);
    PlexaBuildLogicalPalette(untouched, false, system);
    EXPECT_EQ(0, std::memcmp(untouched, copy, sizeof copy));
    // With no system palette, entry 0 is an ordinary colour and entry 30 keeps its blue of 50,
    // even though writing back is on.
    const PlexaPalette trueColour = PlexaBuildLogicalPalette(untouched, true, nullptr);
    EXPECT_EQ(trueColour.palPalEntry[0].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(trueColour.palPalEntry[30].peBlue, 50);
}

TEST_F(DisplayTest, ClearAndFillStayInsideTheClip) {
    PlexaInitEx(&display, nullptr);
    PlexaSize(&display, 10, 6, 0, nullptr);
    PlexaClear(&display, 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(At(x, y), 3);
    display.clip = RECT{2, 1, 8, 5};
    // Right and bottom edges are exclusive, so the part inside the clip is columns 2 to 4 of rows
    // 1 and 2.
    EXPECT_EQ(PlexaFillRect(&display, RECT{-4, -4, 5, 3}, 9), 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(At(x, y), x >= 2 && x < 5 && y >= 1 && y < 3 ? 9 : 3);
    // This one starts at the clip's right edge and the next has no width; both leave nothing to
    // fill and return 0.
    EXPECT_EQ(PlexaFillRect(&display, RECT{8, 0, 12, 6}, 9), 0);
    EXPECT_EQ(PlexaFillRect(&display, RECT{4, 4, 4, 5}, 9), 0);

    PlexaView view;
    ASSERT_EQ(PlexaGetView(&view, &display), 1);
    EXPECT_EQ(view.bits, display.bits);
    // The width of 10 is padded to 12, and the step is negative because the top row lies last in
    // memory.
    EXPECT_EQ(view.rowStep, -12);
    EXPECT_EQ(view.clipLeft, 2);
    EXPECT_EQ(view.clipBottom, 5);
    EXPECT_EQ(view.bytesPerPixel, 1);
    PlexaUnlock(&display);
    // A failed call also clears the view, which still held the display's bits from the call
    // before.
    EXPECT_EQ(PlexaGetView(&view, nullptr), 0);
    EXPECT_EQ(view.bits, nullptr);
}

TEST_F(DisplayTest, PresentHandsTheScaledFrameToTheSink) {
    PlexaInitEx(&display, nullptr);
    PlexaSize(&display, 9, 7, 0, nullptr);
    int target = 0;
    std::vector<PlexaFrame> frames;
    EXPECT_EQ(PlexaPresent(&display, &target, 0, 0), 0);  // no sink yet
    // The sink stores into a local vector by reference, and its return value becomes the result of
    // PlexaPresent.
    PlexaSetPresentSink([&](const PlexaFrame& f) {
        frames.push_back(f);
        return 1;
    });
    EXPECT_EQ(PlexaPresent(&display, &target, 3, 5), 1);
    // Zoom 2 doubles the position and the size, and zoom 0 halves them: 3, 5 becomes 1, 2 and 9 x
    // 7 becomes 4 x 3.
    display.zoom = 2;
    PlexaPresent(&display, &target, 3, 5);
    display.zoom = 0;
    PlexaPresent(&display, &target, 3, 5);
    ASSERT_EQ(frames.size(), 3u);
    // The frame points at the display's own bits and colours; zoom changes only the target
    // rectangle.
    EXPECT_EQ(frames[0].bits, display.bits);
    EXPECT_EQ(frames[0].rowStep, display.rowStep);
    EXPECT_EQ(frames[0].colours, display.colours);
    EXPECT_EQ(frames[0].target, &target);
    EXPECT_EQ(frames[0].destX, 3);
    EXPECT_EQ(frames[0].destWidth, 9);
    EXPECT_EQ(frames[1].destX, 6);
    EXPECT_EQ(frames[1].destY, 10);
    EXPECT_EQ(frames[1].destWidth, 18);
    EXPECT_EQ(frames[1].destHeight, 14);
    EXPECT_EQ(frames[2].destX, 1);  // halving rounds toward zero
    EXPECT_EQ(frames[2].destY, 2);
    EXPECT_EQ(frames[2].destWidth, 4);
    EXPECT_EQ(frames[2].destHeight, 3);
}

// Displays share one reference count: ending the first of two keeps the patterns, ending the
// second frees them and returns the back end to memory.
TEST_F(DisplayTest, TheLastEndFreesEveryPattern) {
    PLEXA other{};
    PlexaInitEx(&display, nullptr);
    PlexaInitEx(&other, nullptr);
    ASSERT_EQ(PatAlloc(3, 4, 4, 0, -1), 3);
    PlexaEnd(&other);
    // The count is the highest used slot plus one, so a lone pattern in slot 3 gives 4.
    EXPECT_EQ(PatGetCount(), 4);
    PlexaEnd(&display);
    EXPECT_EQ(PatGetCount(), 0);
    EXPECT_EQ(PlexaGetBackEnd(), PLEXA_BACKEND_MEMORY);
}

// Runs without the fixture, so it installs and removes the error handler itself.
TEST(PlexaErrorTest, TextsAndSuffixes) {
    const std::string suffix = "\n(上記をアプリケーションの作者に正確にお伝えください)";
    // Codes -4 and -3 come without the request to tell the author; -9 yields just the word error
    // with that request.
    struct Case {
        int code;
        std::string text;
    } cases[] = {
        {-8, "w: PlexaInitされていないPLEXA構造体が渡されました" + suffix},
        {-7, "w: DARが未知のバージョンです。新しいPlexaを入手してください" + suffix},
        {-6, "w: ハンドルが無効です" + suffix},
        {-5, "w: ROPがCreateRopされていません" + suffix},
        {-4, "w: ファイルのオープンに失敗しました"},
        {-3, "w: メモリ不足です"},
        {-2, "w: 登録パターンが多すぎます" + suffix},
        {-1, "w: ﾘｿｰｽが見つかりません" + suffix},
        {-9, "w: error" + suffix},
    };
    std::vector<std::string> shown;
    PlexaSetErrorHandler([&](const std::string& t) { shown.push_back(t); });
    for (const Case& c : cases) {
        EXPECT_EQ(PlexaErrorText(c.code, "w"), c.text);
        PlexaError(c.code, "w");
    }
    PlexaError(0, "w");
    PlexaError(5, "w");
    // Removed before the ASSERT, which can leave the test early while the handler still refers to
    // the local vector.
    PlexaSetErrorHandler(nullptr);
    ASSERT_EQ(shown.size(), std::size(cases));  // codes of 0 and above show nothing
    EXPECT_EQ(shown.back(), cases[std::size(cases) - 1].text);
}

}  // namespace
