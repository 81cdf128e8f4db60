// Decides whether OpenGL can show the picture and, if so, shows it. ProbeOpenGl tries a throwaway
// connection, window and context and fills a GlProbe; CreateGlCanvas later builds the canvas, or
// the Cairo one if the toolkit lacks the visual. Each Show makes the context current, sets up
// shaders and textures on first use, uploads what changed and draws; OnPaint repeats the last
// drawing from the textures. A failed set-up sticks and is reported by HasFailed. The define must
// precede the GL headers, which otherwise declare no prototypes for calls such as glCreateShader.
#define GL_GLEXT_PROTOTYPES 1
#include "app/GlPicture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
// For the error hook of one connection (XESetError); its min and max macros are not ours.
#include <X11/Xlibint.h>
#undef min
#undef max
#include <wx/dcclient.h>
#include <wx/glcanvas.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/Format.h"
#include "scene/GameTrace.h"

namespace {

// ---- The probe ----

// X errors on the probe's connection land here instead of ending the program. The hook belongs
// to that connection alone: the process-wide handler is the toolkit's, and the probe may run
// while the toolkit works on its own connection.
std::atomic<bool> g_bProbeXError{false};
int OnProbeXError(Display*, xError*, XExtCodes*, int* result) {
    // ProbeOpenGl clears this flag before its first GLX request and reads it after each XSync.
    g_bProbeXError = true;
    *result = 0;
    return 1;  // handled: the process-wide handler does not see it
}

// Reads only the leading numbers, so "3.1 Mesa" gives 3 and 1, and a text that does not start with
// a number counts as too old. GLSL writes its minor version with two digits: "1.30" gives 1 and
// 30, which is why the caller asks for 30 and not 3.
bool VersionAtLeast(const char* version, int major, int minor) {
    int a = 0, b = 0;
    if (!version || std::sscanf(version, "%d.%d", &a, &b) < 2) return false;
    return a > major || (a == major && b >= minor);
}

// The framebuffer the canvas asks for: true colour, double-buffered, no depth.
const int kFbAttributes[] = {GLX_X_RENDERABLE,
                             True,
                             GLX_DRAWABLE_TYPE,
                             GLX_WINDOW_BIT,
                             GLX_RENDER_TYPE,
                             GLX_RGBA_BIT,
                             GLX_DOUBLEBUFFER,
                             True,
                             GLX_RED_SIZE,
                             8,
                             GLX_GREEN_SIZE,
                             8,
                             GLX_BLUE_SIZE,
                             8,
                             None};

}  // namespace

// Goes down a chain of steps, each needing the one before, and stops at the first that fails with
// its reason in probe.problem. Everything acquired starts out as null or 0, so the single clean-up
// at the end serves every outcome.
GlProbe ProbeOpenGl() {
    GlProbe probe;
    // A connection of its own: what fails here cannot disturb the toolkit's.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        probe.problem = "no X display";
        return probe;
    }
    if (XExtCodes* hook = XAddExtension(display))
        XESetError(display, hook->extension, OnProbeXError);
    g_bProbeXError = false;
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    GLXContext context = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    XVisualInfo* visual = nullptr;
    GLXFBConfig* configs = nullptr;
    int count = 0;
    // The two version numbers are folded into one: GLX 1.2 gives 12 and is refused, 1.3 gives 13
    // and passes. The calls for framebuffer configurations below came with 1.3.
    if (!glXQueryExtension(display, &errorBase, &eventBase) ||
        !glXQueryVersion(display, &major, &minor) || major * 10 + minor < 13) {
        probe.problem = "no GLX 1.3";
    } else if (!(configs =
                     glXChooseFBConfig(display, DefaultScreen(display), kFbAttributes, &count)) ||
               count == 0 || !(visual = glXGetVisualFromFBConfig(display, configs[0]))) {
        probe.problem = "no true-colour double-buffered visual";
    } else {
        const Window root = RootWindow(display, visual->screen);
        // A window whose visual differs from its parent's cannot inherit the parent's colormap, so
        // it gets one made for its own visual.
        colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        XSetWindowAttributes wa{};
        wa.colormap = colormap;
        window = XCreateWindow(display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput,
                               visual->visual, CWColormap, &wa);
        context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        // X errors arrive later than the requests that caused them. Waiting for the server here
        // makes sure the hook has run before the flag is read.
        XSync(display, False);
        if (!context || g_bProbeXError) {
            probe.problem = "no context";
        } else if (!glXMakeCurrent(display, window, context) || g_bProbeXError) {
            probe.problem = "context not usable";
        } else {
            // glGetString may return null, and a std::string must not be built from null.
            auto text = [](GLenum name) {
                const auto* s = reinterpret_cast<const char*>(glGetString(name));
                return std::string(s ? s : "");
            };
            probe.renderer = text(GL_RENDERER);
            probe.version = text(GL_VERSION);
            const std::string glsl = text(GL_SHADING_LANGUAGE_VERSION);
            if (!VersionAtLeast(probe.version.c_str(), 3, 0) ||
                !VersionAtLeast(glsl.c_str(), 1, 30))
                probe.problem = "OpenGL " + probe.version + " has no GLSL 1.30";
            else
                probe.usable = true;
            // The context is released from this thread first; one that is still current would not
            // really be destroyed by the call below.
            glXMakeCurrent(display, None, nullptr);
        }
    }
    if (context) glXDestroyContext(display, context);
    if (window) XDestroyWindow(display, window);
    if (colormap) XFreeColormap(display, colormap);
    if (visual) XFree(visual);
    if (configs) XFree(configs);
    // Collects errors still on their way from the drawing set-up and the clean-up. One that turns
    // up now takes back a verdict of usable.
    XSync(display, False);
    if (g_bProbeXError && probe.usable) {
        probe.usable = false;
        probe.problem = "X error";
    }
    XCloseDisplay(display);
    return probe;
}

namespace {

// Needs no vertex data: gl_VertexID 0, 1 and 2 give p = (0,0), (2,0) and (0,2), thus the corners
// (-1,-1), (3,-1) and (-1,3). That triangle covers the whole square from -1 to 1.
const char* kVertexShader = R"(#version 130
void main() {
    // One triangle over the whole window.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The same nearest-neighbour rule as the Cairo path, in integers, so both give the same
// pixels: destination pixel d of the picture shows source pixel d * size / destSize.
const char* kFragmentShader = R"(#version 130
uniform sampler2D frame;    // the display's bytes, one texel each, rows as stored
uniform sampler2D palette;  // 256 x 1
uniform ivec4 picture;      // x, y (from the top), width, height in window pixels
uniform ivec2 source;       // the display's width and height
uniform ivec2 rows;         // stored row of display row 0, and +1 or -1 per row down
uniform int windowHeight;
void main() {
    int x = int(gl_FragCoord.x) - picture.x;
    int y = windowHeight - 1 - int(gl_FragCoord.y) - picture.y;
    if (x < 0 || y < 0 || x >= picture.z || y >= picture.w) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    int sx = (x * source.x) / picture.z;
    int sy = (y * source.y) / picture.w;
    float index = texelFetch(frame, ivec2(sx, rows.x + sy * rows.y), 0).r;
    gl_FragColor = vec4(texelFetch(palette, ivec2(int(index * 255.0 + 0.5), 0), 0).rgb, 1.0);
}
)";

// Returns the shader, or 0 with the start of the compiler's message in log. A shader that fails is
// deleted here, so the caller has nothing to free.
GLuint Compile(GLenum kind, const char* text, std::string& log) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[512] = {};
        // One byte less than the buffer is offered, so the text stays terminated.
        glGetShaderInfoLog(shader, sizeof buffer - 1, nullptr, buffer);
        log = buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// No waiting for the screen's refresh: the loop paces itself at 100 passes a second.
void TurnOffSwapWait() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    auto has = [extensions](const char* name) {
        return extensions && std::strstr(extensions, name) != nullptr;
    };
    // The extension is looked up by name before its function is fetched, because
    // glXGetProcAddressARB can return a pointer for a function the driver does not support. The
    // EXT form names the drawable; the MESA form acts on the current context.
    if (has("GLX_EXT_swap_control")) {
        auto f = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (f) f(display, drawable, 0);
    } else if (has("GLX_MESA_swap_control")) {
        auto f = reinterpret_cast<int (*)(unsigned)>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (f) f(0);
    }
}

// Textures and shader live in the canvas's own context, so each method that touches them calls
// SetCurrent first or is called after it. m_device and m_placed keep the last geometry, which lets
// OnPaint draw without a frame at hand.
class CGlCanvas : public wxGLCanvas, public IPictureCanvas {
public:
    CGlCanvas(wxWindow* parent, const wxGLAttributes& attributes, std::string renderer)
        : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
          m_strRenderer(std::move(renderer)) {
        // The toolkit must not clear the background before a paint, which would flicker between
        // two pictures.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        m_pContext = new wxGLContext(this);
        if (!m_pContext->IsOK()) m_bFailed = true;
        Bind(wxEVT_PAINT, &CGlCanvas::OnPaint, this);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            Invalidate();
            e.Skip();
        });
    }
    ~CGlCanvas() override {
        // The GL objects can be deleted only while their context is current, so the context itself
        // goes last.
        if (m_bReady && SetCurrent(*m_pContext)) {
            glDeleteTextures(1, &m_frameTexture);
            glDeleteTextures(1, &m_paletteTexture);
            glDeleteProgram(m_program);
        }
        delete m_pContext;
    }

    wxWindow* GetWindow() override { return this; }
    // Makes the next Show upload the palette and draw even if no row has changed.
    void Invalidate() override {
        m_changes.Reset();
        m_bRedraw = true;
    }
    std::string Describe() const override { return "gl, renderer " + m_strRenderer; }
    bool HasFailed() const override { return m_bFailed; }

    // Returns 1 when the window shows the frame, also when nothing had to be drawn, and 0 when it
    // could not be shown. The bits are read during the call only; later paints use the textures.
    int Show(const PlexaFrame& placed) override {
        if (m_bFailed || !IsShownOnScreen() || !placed.bits) return 0;
        if (!SetCurrent(*m_pContext) || !Prepare()) return 0;
        const wxSize device = GetDeviceSize();
        // A negative rowStep means the rows are stored bottom-up. Its size is the distance between
        // rows in bytes and divides the offset further down, so 0 is turned away.
        const int stride = placed.rowStep < 0 ? -placed.rowStep : placed.rowStep;
        if (stride == 0) return 0;
        if (device != m_device || placed.destX != m_placed.destX ||
            placed.destY != m_placed.destY || placed.destWidth != m_placed.destWidth ||
            placed.destHeight != m_placed.destHeight)
            Invalidate();
        // Allocating the texture anew leaves its contents undefined, hence the Invalidate before
        // the rows are compared.
        if (placed.width != m_nTexWidth || placed.height != m_nTexHeight) {
            glBindTexture(GL_TEXTURE_2D, m_frameTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, placed.width, placed.height, 0, GL_RED,
                         GL_UNSIGNED_BYTE, nullptr);
            m_nTexWidth = placed.width;
            m_nTexHeight = placed.height;
            Invalidate();
        }
        m_device = device;
        m_placed = placed;
        const std::vector<RowSpan> spans = m_changes.Update(placed);
        if (spans.empty() && !m_bRedraw) return 1;

        // GL_BGRA matches the byte order of RGBQUAD: blue, green, red and a fourth byte, which the
        // shader does not use.
        if (std::memcmp(m_colours, placed.colours, sizeof m_colours) != 0 || m_bRedraw) {
            std::memcpy(m_colours, placed.colours, sizeof m_colours);
            // Unit 0 is active, so this displaces the frame texture there until it is bound again
            // below. Unit 1 keeps the palette for drawing.
            glBindTexture(GL_TEXTURE_2D, m_paletteTexture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_BGRA, GL_UNSIGNED_BYTE, m_colours);
        }
        // The stored rows of each changed span, as they lie in memory.
        glBindTexture(GL_TEXTURE_2D, m_frameTexture);
        // Rows lie stride bytes apart, which may be more than the width; without these two
        // settings GL would assume its own spacing.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
        const int firstStored = placed.firstRowOffset / stride;
        const int step = placed.rowStep < 0 ? -1 : 1;
        for (const RowSpan& s : spans) {
            // Example: 480 rows stored bottom-up have firstStored 479 and step -1. Display rows 0
            // to 9 (first 0, last 10) give a = 479 and b = 470, so 10 stored rows are uploaded
            // from row 470. The shader does the turning over, through its rows uniform.
            const int a = firstStored + s.first * step;
            const int b = firstStored + (s.last - 1) * step;
            const int low = std::min(a, b);
            const int count = std::max(a, b) - low + 1;
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, low, placed.width, count, GL_RED, GL_UNSIGNED_BYTE,
                            placed.bits + static_cast<ptrdiff_t>(low) * stride);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        m_nFirstStored = firstStored;
        m_nStep = step;
        Draw();
        m_bRedraw = false;
        return 1;
    }

private:
    // Runs its set-up once, with the context already current. Both results last: m_bReady skips
    // the work from then on, and m_bFailed stops further attempts.
    bool Prepare() {
        if (m_bReady) return true;
        if (m_bFailed) return false;
        std::string log;
        const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, log);
        const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, log) : 0;
        if (!vs || !fs) return Fail("shader: " + log);
        m_program = glCreateProgram();
        glAttachShader(m_program, vs);
        glAttachShader(m_program, fs);
        glLinkProgram(m_program);
        // Attached shaders are only marked here and go away together with the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        if (!linked) return Fail("shader program does not link");
        // The program stays in use from here on, so Draw does not select it again.
        glUseProgram(m_program);
        glUniform1i(glGetUniformLocation(m_program, "frame"), 0);
        glUniform1i(glGetUniformLocation(m_program, "palette"), 1);
        m_uPicture = glGetUniformLocation(m_program, "picture");
        m_uSource = glGetUniformLocation(m_program, "source");
        m_uRows = glGetUniformLocation(m_program, "rows");
        m_uWindowHeight = glGetUniformLocation(m_program, "windowHeight");

        glGenTextures(1, &m_frameTexture);
        glGenTextures(1, &m_paletteTexture);
        // The default minifying filter expects mipmaps, and a texture without them would count as
        // incomplete and give no usable texels.
        for (GLuint t : {m_frameTexture, m_paletteTexture}) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // The loop bound the palette last, so this gives the palette its 256 entries. The frame
        // texture gets its size in Show, once a frame is known.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_paletteTexture);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        TurnOffSwapWait();
        // GL keeps an error until it is asked for, so this one question covers the steps above.
        if (glGetError() != GL_NO_ERROR) return Fail("set-up failed");
        m_bReady = true;
        GameTrace("present: " + Describe());
        return true;
    }

    // Returns false so that Prepare can end with it in one statement.
    bool Fail(const std::string& why) {
        m_bFailed = true;
        GameTrace("present: gl failed (" + why + ")");
        return false;
    }

    void Draw() {
        glViewport(0, 0, m_device.x, m_device.y);
        glUniform4i(m_uPicture, m_placed.destX, m_placed.destY, m_placed.destWidth,
                    m_placed.destHeight);
        glUniform2i(m_uSource, m_placed.width, m_placed.height);
        glUniform2i(m_uRows, m_nFirstStored, m_nStep);
        glUniform1i(m_uWindowHeight, m_device.y);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        SwapBuffers();
    }

    void OnPaint(wxPaintEvent&) {
        // The paint event has to be answered with a wxPaintDC even when nothing is drawn.
        wxPaintDC dc(this);
        if (!m_bReady || m_nTexWidth == 0 || !SetCurrent(*m_pContext)) return;
        // An expose at the size the window has now; the picture's place follows at the next
        // frame if the size changed.
        m_device = GetDeviceSize();
        Draw();
    }

    wxGLContext* m_pContext = nullptr;
    std::string m_strRenderer;
    bool m_bReady = false;
    bool m_bFailed = false;
    bool m_bRedraw = true;
    GLuint m_program = 0;
    GLuint m_frameTexture = 0;
    GLuint m_paletteTexture = 0;
    GLint m_uPicture = -1, m_uSource = -1, m_uRows = -1, m_uWindowHeight = -1;
    int m_nTexWidth = 0;
    int m_nTexHeight = 0;
    int m_nFirstStored = 0;
    int m_nStep = 1;
    wxSize m_device;
    // Only the places and sizes in this copy are used after Show; its bits pointer is not followed
    // again.
    PlexaFrame m_placed{};
    RGBQUAD m_colours[256] = {};
    CChangedRows m_changes;
};

}  // namespace

// The canvas is a child window of parent, which destroys it in the usual way of the toolkit.
IPictureCanvas* CreateGlCanvas(wxWindow* parent, const std::string& renderer) {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().MinRGBA(8, 8, 8, 0).EndList();
    if (!wxGLCanvas::IsDisplaySupported(attributes)) {
        GameTrace("present: gl has no such visual, cairo instead");
        return CreateCairoCanvas(parent);
    }
    return new CGlCanvas(parent, attributes, renderer);
}
