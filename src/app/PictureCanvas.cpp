#include "app/PictureCanvas.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/dcclient.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "app/GlPicture.h"
#include "app/PresentConvert.h"
#include "base/Format.h"
#include "scene/GameTrace.h"

wxSize IPictureCanvas::GetDeviceSize() {
    wxWindow* w = GetWindow();
    const wxSize logical = w->GetClientSize();
    const double scale = w->GetContentScaleFactor();
    return wxSize(static_cast<int>(std::lround(logical.x * scale)),
                  static_cast<int>(std::lround(logical.y * scale)));
}

namespace {

// The X11 window behind a wx window, made a native one if it was not (GTK draws child
// windows into their parent's otherwise). 0 on other displays or before it is realised.
Window NativeXWindow(wxWindow* window, Display** display) {
    GdkWindow* gw = window->GTKGetDrawingWindow();
    if (!gw) {
        GtkWidget* widget = window->GetHandle();
        gw = widget ? gtk_widget_get_window(widget) : nullptr;
    }
    if (!gw || !GDK_IS_X11_DISPLAY(gdk_window_get_display(gw))) return 0;
    if (!gdk_window_ensure_native(gw)) return 0;
    *display = GDK_WINDOW_XDISPLAY(gw);
    return GDK_WINDOW_XID(gw);
}

// Destination rows [first, last) of a placed picture that show source rows span.
RowSpan DestRowsOf(const PlexaFrame& placed, RowSpan span) {
    auto firstShowing = [&placed](int sourceRow) {
        // The first destination row d with d * height / destHeight >= sourceRow.
        const int64_t n = int64_t{sourceRow} * placed.destHeight;
        return static_cast<int>((n + placed.height - 1) / placed.height);
    };
    return {firstShowing(span.first), firstShowing(span.last)};
}

// The Cairo canvas. On X11 it paints the picture straight into its own X window (an image
// Cairo keeps in shared memory with the X server where it can, so a frame is one request and
// no copy), outside GTK's drawing cycle; the paint handler only answers exposes. Elsewhere
// (Wayland) GTK's cycle is the only way to the screen: the changed part is redrawn through it.
class CCairoCanvas : public wxWindow, public IPictureCanvas {
public:
    explicit CCairoCanvas(wxWindow* parent)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE) {
        // The paint handler covers the whole client area itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetBackgroundColour(*wxBLACK);
        Bind(wxEVT_PAINT, &CCairoCanvas::OnPaint, this);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            Invalidate();
            e.Skip();
        });
        // Forcing the toolkit's way tries the path a Wayland desktop takes on any display.
        const char* forced = std::getenv("QUILLORVANE_RENDERER");
        m_bDirectAllowed = !forced || std::strcmp(forced, "cairo-toolkit") != 0;
    }
    ~CCairoCanvas() override {
        if (m_pWindowSurface) cairo_surface_destroy(m_pWindowSurface);
        if (m_pImage) cairo_surface_destroy(m_pImage);
    }

    wxWindow* GetWindow() override { return this; }
    void Invalidate() override {
        m_changes.Reset();
        m_bBarsPending = true;
    }
    std::string Describe() const override {
        return m_pWindowSurface ? "cairo, straight to the window" : "cairo, through the toolkit";
    }

    int Show(const PlexaFrame& placed) override {
        const wxSize device = GetDeviceSize();
        if (device.x <= 0 || device.y <= 0 || placed.destWidth <= 0 || placed.destHeight <= 0)
            return 0;
        const PictureRect rect{placed.destX, placed.destY, placed.destWidth, placed.destHeight};
        if (device != m_device || rect != m_rect) {
            m_device = device;
            m_rect = rect;
            Invalidate();
        }
        if (!EnsureImage(rect.width, rect.height)) return 0;
        EnsureWindowSurface();

        const std::vector<RowSpan> spans = m_changes.Update(placed);
        if (spans.empty() && !m_bBarsPending) return 1;
        // Waits until the X server has read the last frame out of shared memory.
        cairo_surface_flush(m_pImage);
        PlexaFrame inImage = placed;
        inImage.destX = 0;
        inImage.destY = 0;
        const PaletteTable table = MakePaletteTable(placed.colours);
        uint8_t* data = cairo_image_surface_get_data(m_pImage);
        const int stride = cairo_image_surface_get_stride(m_pImage);
        ConvertOptions options;
        // The X server reads the shared image; this process never does.
        options.stream = m_pWindowSurface != nullptr;
        for (const RowSpan& s : spans) {
            options.rows = s;
            ConvertFrame(inImage, table, data, stride, rect.width, rect.height, options);
        }
        cairo_surface_mark_dirty(m_pImage);

        if (m_pWindowSurface) {
            cairo_t* cr = cairo_create(m_pWindowSurface);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            if (m_bBarsPending) {
                PaintBars(cr);
                cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
            } else {
                for (const RowSpan& s : spans) {
                    const RowSpan d = DestRowsOf(placed, s);
                    cairo_rectangle(cr, rect.x, rect.y + d.first, rect.width, d.last - d.first);
                }
            }
            cairo_set_source_surface(cr, m_pImage, rect.x, rect.y);
            cairo_fill(cr);
            cairo_destroy(cr);
            cairo_surface_flush(m_pWindowSurface);
            XFlush(cairo_xlib_surface_get_display(m_pWindowSurface));
        } else {
            // Through GTK: only the part that changed, painted at once.
            const double scale = GetContentScaleFactor();
            auto logical = [scale](int v) { return static_cast<int>(std::floor(v / scale)); };
            auto logicalEnd = [scale](int v) { return static_cast<int>(std::ceil(v / scale)); };
            if (m_bBarsPending) {
                Refresh(false);
            } else {
                for (const RowSpan& s : spans) {
                    const RowSpan d = DestRowsOf(placed, s);
                    const int top = logical(rect.y + d.first);
                    const int left = logical(rect.x);
                    RefreshRect(wxRect(left, top, logicalEnd(rect.x + rect.width) - left,
                                       logicalEnd(rect.y + d.last) - top),
                                false);
                }
            }
            Update();
        }
        m_bBarsPending = false;
        return 1;
    }

private:
    bool EnsureImage(int width, int height) {
        if (m_pImage && cairo_image_surface_get_width(m_pImage) == width &&
            cairo_image_surface_get_height(m_pImage) == height)
            return true;
        if (m_pImage) cairo_surface_destroy(m_pImage);
        m_pImage = nullptr;
        EnsureWindowSurface();
        // Beside an X window, Cairo makes the image in memory it shares with the X server.
        m_pImage = m_pWindowSurface ? cairo_surface_create_similar_image(
                                          m_pWindowSurface, CAIRO_FORMAT_RGB24, width, height)
                                    : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (cairo_surface_status(m_pImage) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(m_pImage);
            m_pImage = nullptr;
            return false;
        }
        m_changes.Reset();
        return true;
    }

    void EnsureWindowSurface() {
        if (!m_bDirectAllowed) return;
        if (m_pWindowSurface) {
            if (m_windowSurfaceSize != m_device) {
                cairo_xlib_surface_set_size(m_pWindowSurface, m_device.x, m_device.y);
                m_windowSurfaceSize = m_device;
            }
            return;
        }
        Display* display = nullptr;
        const Window xid = NativeXWindow(this, &display);
        if (!xid) {
            // Not an X11 display (or not realised yet: tried again at the next frame).
            if (GetHandle() && gtk_widget_get_realized(GetHandle()) &&
                !GDK_IS_X11_DISPLAY(gtk_widget_get_display(GetHandle())))
                m_bDirectAllowed = false;
            return;
        }
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, xid, &attributes)) return;
        cairo_surface_t* s =
            cairo_xlib_surface_create(display, xid, attributes.visual, m_device.x, m_device.y);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            m_bDirectAllowed = false;
            return;
        }
        m_pWindowSurface = s;
        m_windowSurfaceSize = m_device;
        // The image so far was not made beside the window.
        if (m_pImage) {
            cairo_surface_destroy(m_pImage);
            m_pImage = nullptr;
        }
        GameTrace("present: " + Describe());
    }

    // Black wherever the picture is not (device pixels).
    void PaintBars(cairo_t* cr) const {
        const PictureRect& r = m_rect;
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 0, 0, m_device.x, m_device.y);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }

    void OnPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        auto* cr = static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
        if (!cr) return;
        cairo_save(cr);
        // The image is in device pixels.
        const double scale = GetContentScaleFactor();
        cairo_scale(cr, 1 / scale, 1 / scale);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        PaintBars(cr);
        if (m_pImage) {
            cairo_set_source_surface(cr, m_pImage, m_rect.x, m_rect.y);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_rectangle(cr, m_rect.x, m_rect.y, m_rect.width, m_rect.height);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }

    cairo_surface_t* m_pImage = nullptr;          // the picture, at its placed size
    cairo_surface_t* m_pWindowSurface = nullptr;  // the X window, when painting straight to it
    wxSize m_windowSurfaceSize;
    wxSize m_device;
    PictureRect m_rect;
    CChangedRows m_changes;
    bool m_bBarsPending = true;
    bool m_bDirectAllowed = true;
};

bool IsX11Display() {
    GdkDisplay* d = gdk_display_get_default();
    return d && GDK_IS_X11_DISPLAY(d);
}

}  // namespace

IPictureCanvas* CreateCairoCanvas(wxWindow* parent) {
    return new CCairoCanvas(parent);
}

namespace {

GlProbe (*g_probe)() = ProbeOpenGl;

// The choice made from the facts and the probe's answer, traced.
RendererChoice Decide(const RendererFacts& facts, const GlProbe& probe) {
    RendererFacts known = facts;
    known.glUsable = probe.usable;
    known.glRenderer = probe.renderer;
    const RendererChoice choice = ChooseRenderer(known);
    const std::string renderer = probe.renderer.empty()
                                     ? (probe.problem.empty() ? "not asked" : probe.problem)
                                     : probe.renderer;
    GameTrace(FormatString("present: %s (%s), renderer %s",
                           choice.kind == RendererKind::Gl ? "gl" : "cairo", choice.reason.c_str(),
                           renderer.c_str()));
    return choice;
}

}  // namespace

void SetOpenGlProbe(GlProbe (*probe)()) {
    g_probe = probe ? probe : ProbeOpenGl;
}

CRendererChooser::~CRendererChooser() {
    if (m_probe.valid()) m_probe.wait();
}

IPictureCanvas* CRendererChooser::CreateFirst(wxWindow* parent) {
    if (const char* forced = std::getenv("QUILLORVANE_RENDERER")) m_facts.forced = forced;
    m_facts.x11 = IsX11Display();
    const bool probe =
        m_facts.x11 && m_facts.forced != "cairo" && m_facts.forced != "cairo-toolkit";
    if (probe && m_facts.forced != "gl") {
        // Cairo draws the first frames; the probe comes after them.
        m_state = State::ProbeLater;
        return CreateCairoCanvas(parent);
    }
    m_state = State::Decided;
    const GlProbe answer = probe ? g_probe() : GlProbe{};
    if (Decide(m_facts, answer).kind == RendererKind::Gl)
        return CreateGlCanvas(parent, answer.renderer);
    return CreateCairoCanvas(parent);
}

IPictureCanvas* CRendererChooser::AfterFrame(wxWindow* parent) {
    if (m_state == State::ProbeLater) {
        try {
            m_probe = std::async(std::launch::async, g_probe);
            m_state = State::Probing;
        } catch (const std::system_error&) {
            // No thread to be had: the picture stays with Cairo.
            m_state = State::Decided;
            Decide(m_facts, GlProbe{false, "", "", "no thread for the probe"});
        }
        return nullptr;
    }
    if (m_state != State::Probing ||
        m_probe.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return nullptr;
    m_state = State::Decided;
    const GlProbe answer = m_probe.get();
    if (Decide(m_facts, answer).kind != RendererKind::Gl) return nullptr;
    return CreateGlCanvas(parent, answer.renderer);
}

bool HoldPointerInside(wxWindow* window) {
    Display* display = nullptr;
    GtkWidget* widget = window->GetHandle();
    GdkWindow* gw = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!gw || !GDK_IS_X11_DISPLAY(gdk_window_get_display(gw))) return false;
    display = GDK_WINDOW_XDISPLAY(gw);
    const Window xid = GDK_WINDOW_XID(gw);
    // The events still go where they went (owner events); the pointer only cannot leave.
    const int result =
        XGrabPointer(display, xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, xid, None, CurrentTime);
    XFlush(display);
    return result == GrabSuccess;
}

void ReleasePointer(wxWindow* window) {
    GtkWidget* widget = window->GetHandle();
    GdkWindow* gw = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!gw || !GDK_IS_X11_DISPLAY(gdk_window_get_display(gw))) return;
    Display* display = GDK_WINDOW_XDISPLAY(gw);
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
}
