// The picture as it reaches the screen, read back from an X server of the test's own: both ways
// of presenting (OpenGL and Cairo) give the same pixels once, whole factors are nearest-neighbour
// enlargements of that, full screen fills the desktop's own resolution with the picture centred
// and black bars, and a scaled desktop gets the picture in device pixels.
//
// The program starts its own Xvfb: present_path_tests --screen=WxH [--gdk-scale=N] [gtest flags]

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/display.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/GlPicture.h"
#include "app/PlexaFrame.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int g_screenW = 0, g_screenH = 0, g_gdkScale = 1;

// A picture with every palette index and no two neighbours alike, and a palette of distinct
// colours: a pixel off by one anywhere shows.
uint8_t Index(int x, int y) {
    return static_cast<uint8_t>((x * 7 + y * 13) ^ (x >> 3) ^ (y >> 2));
}
uint32_t Colour(int i) {
    return (static_cast<uint32_t>(i) << 16) | (static_cast<uint32_t>(255 - i) << 8) |
           static_cast<uint32_t>((i * 37) & 0xFF);
}

class TestFrame : public CPlexaFrame {
public:
    TestFrame() : CPlexaFrame("present test") {
        PLEXA* d = GetDisplay();
        for (int i = 0; i < 256; ++i) {
            const uint32_t c = Colour(i);
            d->colours[i] = RGBQUAD{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                    static_cast<uint8_t>(c >> 16), 0};
        }
        SetDisplaySize(640, 480);
        PlexaView v{};
        if (PlexaGetView(&v, d)) {
            for (int y = 0; y < v.height; ++y)
                for (int x = 0; x < v.width; ++x)
                    v.bits[v.firstRowOffset + y * v.rowStep + x] = Index(x, y);
            PlexaUnlock(d);
        }
    }
};

void Settle(int ms = 300) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The screen's pixels, 0x00RRGGBB.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Shot Capture() {
    Display* display = XOpenDisplay(nullptr);
    Shot s;
    if (!display) return s;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes a{};
    XGetWindowAttributes(display, root, &a);
    XImage* image = XGetImage(display, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    s.w = a.width;
    s.h = a.height;
    s.px.resize(static_cast<size_t>(s.w) * s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            s.px[static_cast<size_t>(y) * s.w + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    XCloseDisplay(display);
    return s;
}

// The frame made with the renderer forced, shown, presented and left to reach the screen.
TestFrame* MakeFrame(const char* renderer) {
    setenv("QUILLORVANE_RENDERER", renderer, 1);
    auto* frame = new TestFrame();
    frame->Show();
    // Mapped and sized (a loaded machine takes its time).
    for (int i = 0; i < 100 && !(frame->IsShownOnScreen() && frame->GetClientSize().x > 0); ++i)
        Settle(50);
    Settle();
    return frame;
}

void PresentAndSettle(TestFrame* frame) {
    for (int i = 0; i < 3; ++i) {
        frame->Present();
        Settle(150);
    }
}

// Where the frame's client area lies on the screen, in device pixels.
wxPoint ClientOrigin(TestFrame* frame) {
    const wxPoint p = frame->ClientToScreen(wxPoint(0, 0));
    return wxPoint(p.x * g_gdkScale, p.y * g_gdkScale);
}

// Checks the screen against the picture scaled to rect (nearest neighbour: pixel d of the
// picture shows source pixel d * 640 / width), black elsewhere in area; the first wrong pixel
// fails.
void ExpectPicture(const Shot& s, wxRect area, wxRect rect, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_GE(s.w, area.GetRight() + 1);
    ASSERT_GE(s.h, area.GetBottom() + 1);
    for (int y = area.y; y <= area.GetBottom(); ++y) {
        for (int x = area.x; x <= area.GetRight(); ++x) {
            uint32_t want = 0;
            if (rect.Contains(x, y))
                want = Colour(
                    Index((x - rect.x) * 640 / rect.width, (y - rect.y) * 480 / rect.height));
            if (s.At(x, y) != want) {
                FAIL() << "pixel " << x << "," << y << " is " << std::hex << s.At(x, y)
                       << ", wants " << want;
            }
        }
    }
}

bool GlAvailable() {
    static const bool usable = ProbeOpenGl().usable;
    return usable;
}

// OpenGL as the probe finds it, its renderer taken for hardware whatever it is.
GlProbe ProbeAsHardware() {
    GlProbe probe = ProbeOpenGl();
    if (probe.usable) probe.renderer = "stand-in hardware";
    return probe;
}

// Cairo straight to the window, Cairo through the toolkit's drawing (the way a Wayland desktop
// gets), and OpenGL where there is one: asked for by name, and chosen by the frame itself
// ("auto"), which starts with Cairo and turns to OpenGL once its probe has answered.
std::vector<const char*> Renderers() {
    std::vector<const char*> r{"cairo", "cairo-toolkit"};
    if (GlAvailable()) {
        r.push_back("gl");
        r.push_back("auto");
    }
    return r;
}

// The frame made with the renderer named; a frame choosing for itself is given frames until it
// has turned to OpenGL.
TestFrame* MakeFrameFor(const std::string& renderer) {
    TestFrame* frame = MakeFrame(renderer.c_str());
    if (renderer != "auto") return frame;
    EXPECT_EQ(frame->DescribePresent().rfind("cairo, ", 0), 0u) << frame->DescribePresent();
    for (int i = 0; i < 200 && frame->DescribePresent().rfind("gl, ", 0) != 0; ++i) {
        frame->Present();
        Settle(50);
    }
    return frame;
}

// Whether another client can take the pointer (it cannot while the game holds it).
bool PointerIsFree() {
    Display* display = XOpenDisplay(nullptr);
    const int r = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync,
                               GrabModeAsync, None, None, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(display, CurrentTime);
    XCloseDisplay(display);
    return r == GrabSuccess;
}

TEST(PresentPathTest, BothWaysGiveTheSamePictureOnceAndNearestNeighbourEnlargements) {
    if (g_gdkScale != 1 || g_screenW < 2560 || g_screenH < 1920)
        GTEST_SKIP() << "needs a large screen";
    if (!GlAvailable()) std::fprintf(stderr, "no OpenGL here: Cairo only\n");
    SetOpenGlProbe(ProbeAsHardware);
    std::vector<Shot> once;
    for (const char* renderer : Renderers()) {
        TestFrame* frame = MakeFrameFor(renderer);
        for (int k : {1, 2, 3, 4}) {
            frame->SetWindowScale(k);
            Settle();
            ASSERT_EQ(frame->GetClientSize(), wxSize(640 * k, 480 * k));
            PresentAndSettle(frame);
            const Shot s = Capture();
            const wxPoint o = ClientOrigin(frame);
            ExpectPicture(s, wxRect(o, wxSize(640 * k, 480 * k)),
                          wxRect(o, wxSize(640 * k, 480 * k)),
                          std::string(renderer) + " x" + std::to_string(k));
            if (k == 1) {
                // Kept to hold the two ways against each other, the window's place aside.
                Shot crop;
                crop.w = 640;
                crop.h = 480;
                for (int y = 0; y < 480; ++y)
                    for (int x = 0; x < 640; ++x) crop.px.push_back(s.At(o.x + x, o.y + y));
                once.push_back(crop);
            }
        }
        // The way asked for is the way that drew.
        const std::string way = frame->DescribePresent();
        const std::string name = renderer;
        const std::string want = name == "gl" || name == "auto" ? "gl, "
                                 : name == "cairo"              ? "cairo, straight"
                                                                : "cairo, through";
        EXPECT_EQ(way.rfind(want, 0), 0u) << way;
        // A window between two factors: the smaller one, centred, bars around it.
        frame->SetClientSize(1400, 1000);
        Settle();
        PresentAndSettle(frame);
        const wxPoint o = ClientOrigin(frame);
        ExpectPicture(Capture(), wxRect(o, wxSize(1400, 1000)),
                      wxRect(o.x + 60, o.y + 20, 1280, 960), std::string(renderer) + " between");
        // Filling it instead: any factor, its height filled.
        frame->SetPictureScaling(PictureScaling::Fill);
        PresentAndSettle(frame);
        ExpectPicture(Capture(), wxRect(o, wxSize(1400, 1000)), wxRect(o.x + 33, o.y, 1333, 1000),
                      std::string(renderer) + " fill");
        frame->Destroy();
        Settle();
    }
    for (size_t i = 1; i < once.size(); ++i) EXPECT_EQ(once[i].px, once[0].px);
    SetOpenGlProbe(nullptr);
}

TEST(PresentPathTest, FullScreenIsTheDesktopsResolutionWithThePictureCentred) {
    if (g_gdkScale != 1 || g_screenW > 2000) GTEST_SKIP() << "for the full-screen screens";
    for (const char* renderer : Renderers()) {
        for (PictureScaling scaling : {PictureScaling::WholeFactor, PictureScaling::Fill}) {
            TestFrame* frame = MakeFrame(renderer);
            frame->SetPictureScaling(scaling);
            ASSERT_TRUE(frame->SetFullscreen(true));
            Settle(500);
            PresentAndSettle(frame);
            const PictureRect want = PlacePicture(640, 480, g_screenW, g_screenH, scaling);
            const std::string what = std::string(renderer) + " " + std::to_string(g_screenW) +
                                     (scaling == PictureScaling::Fill ? " fill" : " whole");
            ExpectPicture(Capture(), wxRect(0, 0, g_screenW, g_screenH),
                          wxRect(want.x, want.y, want.width, want.height), what);
            // Held inside the window while full screen, free again after.
            EXPECT_FALSE(PointerIsFree()) << what;
            frame->SetFullscreen(false);
            Settle();
            EXPECT_TRUE(PointerIsFree()) << what;
            frame->Destroy();
            Settle();
        }
    }
}

TEST(PresentPathTest, ScaledDesktopGetsThePictureInDevicePixels) {
    if (g_gdkScale != 2) GTEST_SKIP() << "for a desktop scaled twice";
    for (const char* renderer : Renderers()) {
        TestFrame* frame = MakeFrame(renderer);
        ASSERT_EQ(frame->GetClientSize(), wxSize(640, 480));
        PresentAndSettle(frame);
        const wxPoint o = ClientOrigin(frame);
        ExpectPicture(Capture(), wxRect(o, wxSize(1280, 960)), wxRect(o, wxSize(1280, 960)),
                      renderer);
        frame->Destroy();
        Settle();
    }
}

pid_t g_xvfb = 0;

// Starts Xvfb on a display it picks itself and points DISPLAY at it.
bool StartXvfb(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    g_xvfb = fork();
    if (g_xvfb == 0) {
        close(fds[0]);
        setpgid(0, 0);
        const std::string fd = std::to_string(fds[1]);
        const std::string depth = screen + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", depth.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string screen = "2560x2048";
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--screen=", 9) == 0)
            screen = argv[i] + 9;
        else if (std::strncmp(argv[i], "--gdk-scale=", 12) == 0)
            g_gdkScale = std::atoi(argv[i] + 12);
        else
            rest.push_back(argv[i]);
    }
    std::sscanf(screen.c_str(), "%dx%d", &g_screenW, &g_screenH);
    int restCount = static_cast<int>(rest.size());
    ::testing::InitGoogleTest(&restCount, rest.data());
    if (!StartXvfb(screen)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GDK_SCALE", std::to_string(g_gdkScale).c_str(), 1);
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    int result = 1;
    if (wxEntryStart(wxArgc, wxArgv)) {
        result = RUN_ALL_TESTS();
        wxEntryCleanup();
    }
    kill(-g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
    return result;
}
