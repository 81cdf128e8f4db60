// Where the picture goes, the window sizes a monitor holds, the rows a present sends, and the
// choice between OpenGL and Cairo.

#include <gtest/gtest.h>

#include <vector>

#include "app/PresentLayout.h"

namespace {

TEST(PresentLayoutTest, PictureIsPlacedCentredByAWholeFactorOrFillingTheArea) {
    using S = PictureScaling;
    struct Case {
        int areaW, areaH;
        S scaling;
        PictureRect want;
    } cases[] = {
        {640, 480, S::WholeFactor, {0, 0, 640, 480}},
        {640, 480, S::Fill, {0, 0, 640, 480}},
        {1280, 960, S::WholeFactor, {0, 0, 1280, 960}},
        {1279, 960, S::WholeFactor, {319, 240, 640, 480}},  // one pixel short of twice
        {1280, 1024, S::WholeFactor, {0, 32, 1280, 960}},
        {1920, 1080, S::WholeFactor, {320, 60, 1280, 960}},
        {1920, 1080, S::Fill, {240, 0, 1440, 1080}},  // a wide screen: its height
        {1280, 1024, S::Fill, {0, 32, 1280, 960}},    // a tall one: its width
        {2560, 2048, S::WholeFactor, {0, 64, 2560, 1920}},
        {1000, 700, S::Fill, {33, 0, 933, 700}},
        {600, 400, S::WholeFactor, {-20, -40, 640, 480}},  // never below once: cut evenly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.areaW << "x" << c.areaH << " fill " << (c.scaling == S::Fill));
        EXPECT_EQ(PlacePicture(640, 480, c.areaW, c.areaH, c.scaling), c.want);
    }
}

TEST(PresentLayoutTest, FrameTakesItsPlaceAndWholeFactorWindowedAndFullScreenAlike) {
    PlexaFrame f{};
    f.width = 640;
    f.height = 480;
    f.zoom = 1;
    f.destWidth = 640;
    f.destHeight = 480;
    // A full-screen frame on the chosen mode's screen, centred there: the screen itself is no
    // longer drawn, so the mode's offsets go.
    PlexaFrame full = f;
    full.fullscreen = 1;
    full.targetWidth = 800;
    full.targetHeight = 600;
    full.offsetX = full.destX = 80;
    full.offsetY = full.destY = 60;
    for (const PlexaFrame& frame : {f, full}) {
        const PlexaFrame p = PlaceFrame(frame, 1920, 1080, PictureScaling::WholeFactor);
        EXPECT_EQ(p.destX, 320);
        EXPECT_EQ(p.destY, 60);
        EXPECT_EQ(p.destWidth, 1280);
        EXPECT_EQ(p.destHeight, 960);
        EXPECT_EQ(p.zoom, 2);
        EXPECT_EQ(PlaceFrame(frame, 1920, 1080, PictureScaling::Fill).zoom, 0);
    }
    // A display shown at twice its size is a picture of that size: ×2 of it is four times the
    // display; half size is a 320 x 240 picture.
    PlexaFrame twice = f;
    twice.zoom = 2;
    twice.destWidth = 1280;
    twice.destHeight = 960;
    EXPECT_EQ(PlaceFrame(twice, 2560, 2048, PictureScaling::WholeFactor).zoom, 4);
    PlexaFrame half = f;
    half.zoom = 0;
    half.destWidth = 320;
    half.destHeight = 240;
    const PlexaFrame h = PlaceFrame(half, 640, 480, PictureScaling::WholeFactor);
    EXPECT_EQ(h.destWidth, 640);
    EXPECT_EQ(h.zoom, 1);
}

TEST(PresentLayoutTest, WindowScalesAreThoseWhoseWindowFitsTheWorkArea) {
    struct Case {
        int workW, workH;
        std::vector<int> want;
    } cases[] = {
        {1024, 768, {1}},           {800, 500, {1}},  // even when ×1 itself does not fit
        {1280, 1024, {1}},     // ×2 is as wide as the screen, and the borders too many
        {1920, 1080, {1, 2}},  // 960 + 60 of frame fits under 1080
        {1920, 1200, {1, 2}},       {2560, 1440, {1, 2}},  // 1440 + 60 is too tall for ×3
        {2560, 1600, {1, 2, 3}},    {3840, 2160, {1, 2, 3, 4}},
        {7680, 4320, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowScalesThatFit(640, 480, 10, 60, c.workW, c.workH), c.want)
            << c.workW << "x" << c.workH;
    // The frame counts: 1440 + 60 is more than 1440.
    EXPECT_EQ(WindowScalesThatFit(640, 480, 0, 0, 1920, 1440).back(), 3);
    EXPECT_EQ(WindowScalesThatFit(640, 480, 0, 60, 1920, 1440).back(), 2);
}

struct Picture {
    int w, h;
    std::vector<uint8_t> bytes;
    std::vector<RGBQUAD> colours = std::vector<RGBQUAD>(256);
    Picture(int w_, int h_) : w(w_), h(h_), bytes(static_cast<size_t>(w_) * h_) {}
    PlexaFrame Frame() const {
        PlexaFrame f{};
        f.bits = bytes.data();
        f.width = w;
        f.height = h;
        f.firstRowOffset = (h - 1) * w;  // bottom-up
        f.rowStep = -w;
        f.colours = colours.data();
        return f;
    }
    // Display row y.
    uint8_t* Row(int y) { return bytes.data() + static_cast<size_t>(h - 1 - y) * w; }
};

TEST(PresentLayoutTest, ChangedRowsAreTheRowsThatDifferJoinedWhenClose) {
    Picture pic(16, 40);
    CChangedRows changes;
    EXPECT_EQ(changes.Update(pic.Frame()), (std::vector<RowSpan>{{0, 40}}));
    EXPECT_TRUE(changes.Update(pic.Frame()).empty());
    pic.Row(3)[15] = 1;
    pic.Row(9)[0] = 1;   // within a few rows of row 3: one span
    pic.Row(30)[7] = 1;  // far below: a span of its own
    EXPECT_EQ(changes.Update(pic.Frame()), (std::vector<RowSpan>{{3, 10}, {30, 31}}));
    EXPECT_TRUE(changes.Update(pic.Frame()).empty());
    // A palette change and a reset change every row.
    pic.colours[200].rgbRed = 9;
    EXPECT_EQ(changes.Update(pic.Frame()), (std::vector<RowSpan>{{0, 40}}));
    changes.Reset();
    EXPECT_EQ(changes.Update(pic.Frame()), (std::vector<RowSpan>{{0, 40}}));
    // So does another size; and what it kept is the new picture.
    Picture other(8, 5);
    EXPECT_EQ(changes.Update(other.Frame()), (std::vector<RowSpan>{{0, 5}}));
    other.Row(4)[0] = 2;
    EXPECT_EQ(changes.Update(other.Frame()), (std::vector<RowSpan>{{4, 5}}));
}

TEST(PresentLayoutTest, RendererIsGlOnlyOnX11WithAHardwareRenderer) {
    const char* hw = "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)";
    const char* sw = "llvmpipe (LLVM 15.0.6, 256 bits)";
    struct Case {
        const char* forced;
        bool x11, usable;
        const char* renderer;
        RendererKind want;
    } cases[] = {
        {"", true, true, hw, RendererKind::Gl},
        {"", true, true, sw, RendererKind::Cairo},
        {"", true, true, "softpipe", RendererKind::Cairo},
        {"", true, true, "Software Rasterizer", RendererKind::Cairo},
        {"", true, true, "swrast", RendererKind::Cairo},
        {"", true, false, "", RendererKind::Cairo},
        {"", false, true, hw, RendererKind::Cairo},  // Wayland: no GLX canvas
        {"gl", true, true, sw, RendererKind::Gl},
        {"gl", false, false, "", RendererKind::Cairo},
        {"gl", true, false, "", RendererKind::Cairo},
        {"cairo", true, true, hw, RendererKind::Cairo},
        {"cairo-toolkit", true, true, hw, RendererKind::Cairo},
    };
    for (const Case& c : cases) {
        const RendererChoice choice = ChooseRenderer({c.forced, c.x11, c.usable, c.renderer});
        EXPECT_EQ(choice.kind, c.want) << c.forced << " " << c.x11 << c.usable << " " << c.renderer;
        EXPECT_FALSE(choice.reason.empty());
    }
}

}  // namespace
