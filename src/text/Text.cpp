// Text through Pango and Cairo: fonts from fontconfig with the program's own face aliases,
// glyphs rendered without antialiasing into an 8-bit alpha mask and copied into the target in
// one palette colour.
#include "text/Text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <thread>

#include "base/Paths.h"

struct PlexaDC {
    PLEXA* display = nullptr;  // the buffer drawn into; null for a free-standing context
    int fontHeight = kPlexaDefaultFontHeight;
    std::string face = kPlexaDefaultFontFace;
    RGBQUAD textColour{0, 0, 0, 0};
    RGBQUAD bkColour{255, 255, 255, 0};
    int bkMode = PLEXA_OPAQUE;
};

namespace {

constexpr int kMaxFontHeight = 2048;

struct TextSystem {
    bool started = false;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
};

TextSystem& Sys() {
    static TextSystem s;
    return s;
}

void Stop(TextSystem& s) {
    if (s.context) g_object_unref(s.context);
    if (s.fontMap) g_object_unref(s.fontMap);
    s = TextSystem{};
}

bool Start(const std::string& conf) {
    TextSystem& s = Sys();
    Stop(s);
    s.started = true;
    // The system's configuration with our face aliases on top, in a font map of our own, so
    // that whatever else in the process uses fontconfig is left as it was.
    bool loaded = false;
    FcConfig* config = FcInitLoadConfig();
    if (config) {
        if (IsExistingFile(conf))
            loaded = FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(conf.c_str()),
                                          FcTrue) == FcTrue;
        FcConfigBuildFonts(config);
    }
    s.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!s.fontMap) s.fontMap = pango_cairo_font_map_new();
    if (config && PANGO_IS_FC_FONT_MAP(s.fontMap))
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s.fontMap), config);
    if (config) FcConfigDestroy(config);

    s.context = pango_font_map_create_context(s.fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    // Crisp one-colour glyphs: the 2 x 2 reduction of text patterns makes its own shades.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(s.context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(s.context, 96);
    // Japanese first wherever a character could be drawn by several fonts, and Japanese line
    // breaking.
    pango_context_set_language(s.context, pango_language_from_string("ja"));
    return loaded;
}

// A start begun by PlexaTextInitInBackground: whatever uses the fonts waits for it first.
// Made before the thread starts and after Sys(), so that at exit it is undone first and joins
// a start still running.
struct BackgroundStart {
    std::thread thread;
    ~BackgroundStart() { Join(); }
    void Join() {
        if (thread.joinable()) thread.join();
    }
};

BackgroundStart& Background() {
    static BackgroundStart b;
    return b;
}

PangoContext* Context() {
    Background().Join();
    if (!Sys().started) Start(PlexaTextDefaultConfig());
    return Sys().context;
}

// The text up to its first zero byte, as valid UTF-8.
std::string ValidText(const char* text) {
    const size_t n = std::strlen(text);
    if (g_utf8_validate(text, static_cast<gssize>(n), nullptr)) return std::string(text, n);
    gchar* fixed = g_utf8_make_valid(text, static_cast<gssize>(n));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

PangoFontDescription* FontFor(int height, const std::string& face) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, face.empty() ? kPlexaDefaultFontFace : face.c_str());
    pango_font_description_set_weight(desc, PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, PANGO_STYLE_NORMAL);
    // An absolute size is the em height in pixels.
    pango_font_description_set_absolute_size(desc, static_cast<double>(height) * PANGO_SCALE);
    return desc;
}

// A layout of the text in the context's font. One line unless multiLine: a single text line
// shows a line feed as a character, as one line of text output does.
PangoLayout* NewLayout(const PlexaDC& dc, const char* text, bool multiLine) {
    PangoLayout* layout = pango_layout_new(Context());
    PangoFontDescription* desc = FontFor(dc.fontHeight, dc.face);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_single_paragraph_mode(layout, multiLine ? FALSE : TRUE);
    const std::string valid = ValidText(text);
    pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));
    return layout;
}

PangoRectangle LogicalExtent(PangoLayout* layout) {
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return logical;
}

// A rectangle in 64 bits, so that far-off positions cannot overflow while being cut.
struct Box {
    long long left, top, right, bottom;
    bool Empty() const { return left >= right || top >= bottom; }
    Box Cut(const Box& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
};

Box ViewClip(const PlexaView& view) {
    return Box{view.clipLeft, view.clipTop, view.clipRight, view.clipBottom}.Cut(
        Box{0, 0, view.width, view.height});
}

uint8_t* PixelRow(const PlexaView& view, long long y) {
    return view.bits + view.firstRowOffset + static_cast<ptrdiff_t>(y) * view.rowStep;
}

void FillBox(const PlexaView& view, const Box& box, int colour) {
    if (box.Empty()) return;
    for (long long y = box.top; y < box.bottom; ++y)
        std::memset(PixelRow(view, y) + box.left, colour,
                    static_cast<size_t>(box.right - box.left));
}

// Renders the layout with its origin at (x, y) and sets every text pixel inside clip (already
// within the view) to colour. Only the clipped part is rendered, so a long text costs no more
// than the area it lands on.
void PaintLayout(const PlexaView& view, PangoLayout* layout, long long x, long long y,
                 const Box& clip, int colour, const char* where) {
    if (clip.Empty() || !view.bits) return;
    const int w = static_cast<int>(clip.right - clip.left);
    const int h = static_cast<int>(clip.bottom - clip.top);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        PlexaError(PLEXA_ERR_MEMORY, where);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, static_cast<double>(x - clip.left), static_cast<double>(y - clip.top));
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const uint8_t* mask = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto value = static_cast<uint8_t>(colour);
    for (int row = 0; row < h; ++row) {
        const uint8_t* in = mask + static_cast<ptrdiff_t>(row) * stride;
        uint8_t* out = PixelRow(view, clip.top + row) + clip.left;
        for (int c = 0; c < w; ++c)
            if (in[c] >= 128) out[c] = value;
    }
    cairo_surface_destroy(surface);
}

// The palette index nearest to a colour (squared distance; the lowest index on a tie).
int NearestIndex(const RGBQUAD* colours, const RGBQUAD& c) {
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < 256; ++i) {
        const int dr = colours[i].rgbRed - c.rgbRed;
        const int dg = colours[i].rgbGreen - c.rgbGreen;
        const int db = colours[i].rgbBlue - c.rgbBlue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    return best;
}

void DropContext(PLEXA* display) {
    delete display->drawDC;
    display->drawDC = nullptr;
}

}  // namespace

std::string PlexaTextDefaultConfig() {
    return GetDataRootDirectory() + "data/fonts.conf";
}

bool PlexaTextInit(const std::string& fontsConf) {
    Background().Join();
    return Start(fontsConf);
}

void PlexaTextInitInBackground(const std::string& fontsConf) {
    Sys();
    BackgroundStart& b = Background();
    b.Join();
    b.thread = std::thread([fontsConf] {
        Start(fontsConf);
        // The first text asks for the program's two faces; finding them among the installed
        // fonts and opening their files is part of what takes the time.
        for (const char* face : {kPlexaDefaultFontFace, "ＭＳ ゴシック"}) {
            PangoLayout* layout = pango_layout_new(Sys().context);
            PangoFontDescription* desc = FontFor(kPlexaDefaultFontHeight, face);
            pango_layout_set_font_description(layout, desc);
            pango_font_description_free(desc);
            pango_layout_set_text(layout, "Aあ全面", -1);
            LogicalExtent(layout);
            g_object_unref(layout);
        }
        // The first text drawn is the title's caption (the stage set's name and its count of
        // stages), a text pattern of size 32 drawn at twice that: its font at that size and
        // the glyphs it most likely has are made here, as PaintLayout draws them.
        PangoLayout* layout = pango_layout_new(Sys().context);
        PangoFontDescription* desc = FontFor(2 * 32, kPlexaDefaultFontFace);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        pango_layout_set_text(layout,
                              "全面 -.0123456789_abcdefghijklmnopqrstuvwxyz"
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                              -1);
        const PangoRectangle logical = LogicalExtent(layout);
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_A8, std::max(logical.width, 1), std::max(logical.height, 1));
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        g_object_unref(layout);
    });
}

std::string PlexaTextFontFamily(const std::string& face) {
    PangoContext* context = Context();
    PangoFontDescription* desc = FontFor(kPlexaDefaultFontHeight, face);
    PangoFont* font = pango_font_map_load_font(Sys().fontMap, context, desc);
    pango_font_description_free(desc);
    if (!font) return {};
    PangoFontDescription* found = pango_font_describe(font);
    const char* family = pango_font_description_get_family(found);
    std::string out = family ? family : "";
    pango_font_description_free(found);
    g_object_unref(font);
    return out;
}

PlexaDC* PlexaCreateDC() {
    return new (std::nothrow) PlexaDC;
}

void PlexaDeleteDC(PlexaDC* dc) {
    delete dc;
}

PlexaDC* PlexaGetDC(PLEXA* display) {
    if (!display || display->self != display || !display->bits) return nullptr;
    if (!display->drawDC) {
        display->drawDC = new (std::nothrow) PlexaDC;
        if (!display->drawDC) {
            PlexaError(PLEXA_ERR_MEMORY, "PlexaGetDC");
            return nullptr;
        }
        display->drawDC->display = display;
        PlexaSetBufferHook(&DropContext);
    }
    return display->drawDC;
}

void PlexaReleaseDC(PLEXA* display) {
    if (!display || !display->drawDC) return;
    // Whatever the holder selected ends with its use.
    *display->drawDC = PlexaDC{};
    display->drawDC->display = display;
}

void PlexaDCSetFont(PlexaDC* dc, int pixelHeight, const std::string& face) {
    if (!dc) return;
    if (pixelHeight == 0) pixelHeight = kPlexaDefaultFontHeight;
    dc->fontHeight = std::clamp(pixelHeight < 0 ? -pixelHeight : pixelHeight, 1, kMaxFontHeight);
    dc->face = face.empty() ? kPlexaDefaultFontFace : face;
}

void PlexaDCSetTextColor(PlexaDC* dc, uint8_t red, uint8_t green, uint8_t blue) {
    if (dc) dc->textColour = RGBQUAD{blue, green, red, 0};
}

void PlexaDCSetBkColor(PlexaDC* dc, uint8_t red, uint8_t green, uint8_t blue) {
    if (dc) dc->bkColour = RGBQUAD{blue, green, red, 0};
}

void PlexaDCSetBkMode(PlexaDC* dc, int mode) {
    if (dc && (mode == PLEXA_TRANSPARENT || mode == PLEXA_OPAQUE)) dc->bkMode = mode;
}

bool PlexaDCGetTextExtent(PlexaDC* dc, const std::string& text, int* cx, int* cy) {
    int w = 0, h = 0;
    if (dc) {
        PangoLayout* layout = NewLayout(*dc, text.c_str(), false);
        const PangoRectangle logical = LogicalExtent(layout);
        w = logical.width;
        h = logical.height;
        g_object_unref(layout);
    }
    if (cx) *cx = w;
    if (cy) *cy = h;
    return dc != nullptr;
}

void PlexaDCTextOut(PlexaDC* dc, int x, int y, const std::string& text) {
    if (!dc || !dc->display) return;
    PlexaView view{};
    if (!PlexaGetView(&view, dc->display)) return;
    PangoLayout* layout = NewLayout(*dc, text.c_str(), false);
    const PangoRectangle logical = LogicalExtent(layout);
    const Box extent{x, y, static_cast<long long>(x) + logical.width,
                     static_cast<long long>(y) + logical.height};
    const Box clip = extent.Cut(ViewClip(view));
    if (dc->bkMode == PLEXA_OPAQUE)
        FillBox(view, clip, NearestIndex(dc->display->colours, dc->bkColour));
    PaintLayout(view, layout, x, y, clip, NearestIndex(dc->display->colours, dc->textColour),
                "PlexaDCTextOut");
    g_object_unref(layout);
    PlexaUnlock(dc->display);
}

int PlexaDCDrawText(PlexaDC* dc, const std::string& text, const RECT& rect, unsigned format) {
    if (!dc) return 0;
    PangoLayout* layout = NewLayout(*dc, text.c_str(), true);
    const long long width = std::max<long long>(0, static_cast<long long>(rect.right) - rect.left);
    if (format & DT_WORDBREAK) {
        pango_layout_set_width(
            layout,
            static_cast<int>(std::min<long long>(width, INT_MAX / PANGO_SCALE)) * PANGO_SCALE);
        // Words move to the next line whole; a word longer than a line is broken where it
        // reaches the edge. Between Japanese characters Pango's line breaking applies (no
        // line starts with a closing mark or small kana).
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (format & DT_CENTER)
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    else if (format & DT_RIGHT)
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    const PangoRectangle logical = LogicalExtent(layout);
    long long x = rect.left;
    if (!(format & DT_WORDBREAK)) {
        // Without a set width the lines are aligned among themselves; place the block.
        if (format & DT_CENTER) x += (width - logical.width) / 2;
        if (format & DT_RIGHT) x += width - logical.width;
    }
    const long long y = rect.top;
    PlexaView view{};
    if (dc->display && PlexaGetView(&view, dc->display)) {
        Box clip = ViewClip(view);
        if (!(format & DT_NOCLIP))
            clip = clip.Cut(Box{rect.left, rect.top, rect.right, rect.bottom});
        if (dc->bkMode == PLEXA_OPAQUE) {
            const int bk = NearestIndex(dc->display->colours, dc->bkColour);
            PangoLayoutIter* it = pango_layout_get_iter(layout);
            do {
                PangoRectangle line{};
                pango_layout_iter_get_line_extents(it, nullptr, &line);
                pango_extents_to_pixels(&line, nullptr);
                FillBox(
                    view,
                    Box{x + line.x, y + line.y, x + line.x + line.width, y + line.y + line.height}
                        .Cut(clip),
                    bk);
            } while (pango_layout_iter_next_line(it));
            pango_layout_iter_free(it);
        }
        PaintLayout(view, layout, x, y, clip, NearestIndex(dc->display->colours, dc->textColour),
                    "PlexaDCDrawText");
        PlexaUnlock(dc->display);
    }
    g_object_unref(layout);
    return logical.height;
}

void TextDraw2(const PlexaView& view, PlexaDC* dc, int x, int y, const char* text, int colour) {
    if (!dc || !text) return;
    PangoLayout* layout = NewLayout(*dc, text, false);
    const PangoRectangle logical = LogicalExtent(layout);
    // The text's own extent, cut to the clip rectangle: what lies outside either is left as
    // it was.
    const Box extent{x, y, static_cast<long long>(x) + logical.width,
                     static_cast<long long>(y) + logical.height};
    PaintLayout(view, layout, x, y, extent.Cut(ViewClip(view)), colour, "TextDraw2");
    g_object_unref(layout);
}
