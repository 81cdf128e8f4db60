/*
 * Draws an archive's patterns into PNG files for viewing. WriteContactSheet lays all patterns out
 * in rows and paints them through cairo. The mock screens instead check that the archive is large
 * enough, paint palette indices onto a Canvas from back to front, and call WritePng last; colours
 * are looked up only at that point. Dimmed items go through index maps made by HalfDarkMap or
 * GrayMap.
 */
#include "Render.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "Raster.h"

namespace darc {

namespace {

// An 8-bit screen with the few drawing operations the mock screens need, placing patterns the
// way the game does: the hotspot lands on the given point, "centred" patterns are moved left
// and up by half their size first.
class Canvas {
public:
    // The archive is held by reference and must outlive the canvas. The screen starts filled with
    // index 0.
    Canvas(const DarArchive& a, int w = 640, int h = 480)
        : m_a(a), m_w(w), m_h(h), m_pixels(size_t(w) * h, 0) {}

    // Draw, DrawCentred and Text all fetch patterns here, so a number outside the archive throws
    // instead of reading out of bounds.
    const DarPattern& Pat(int n) const {
        if (n < 0 || n >= int(m_a.patterns.size()))
            throw std::runtime_error("the archive has no pattern " + std::to_string(n));
        return m_a.patterns[n];
    }

    void Clear(uint8_t c) { std::fill(m_pixels.begin(), m_pixels.end(), c); }

    // The right and bottom edges are excluded and the rectangle is clipped to the screen, so
    // callers may pass coordinates beyond it.
    void FillRect(int l, int t, int r, int b, uint8_t c) {
        for (int y = std::max(t, 0); y < std::min(b, m_h); ++y)
            for (int x = std::max(l, 0); x < std::min(r, m_w); ++x)
                m_pixels[size_t(y) * m_w + x] = c;
    }

    void Draw(int n, int x, int y, bool mirror = false,
              const std::array<uint8_t, 256>* map = nullptr) {
        const DarPattern& p = Pat(n);
        // The hotspot is subtracted the same way whether or not the pattern is mirrored; mirroring
        // flips the pixels inside an unchanged box.
        int x0 = x - p.hotspotX, y0 = y - p.hotspotY;
        for (int j = 0; j < p.height; ++j) {
            int ty = y0 + j;
            if (ty < 0 || ty >= m_h) continue;
            for (int i = 0; i < p.width; ++i) {
                int tx = x0 + i;
                if (tx < 0 || tx >= m_w) continue;
                // Mirrored, a pattern 10 wide reads column 9 for its leftmost screen pixel.
                int si = mirror ? p.width - 1 - i : i;
                // Transparency is tested on the source index, before the map, so a mapped colour
                // cannot open or close holes.
                if (p.IsTransparent(si, j)) continue;
                uint8_t c = p.pixels[size_t(j) * p.width + si];
                m_pixels[size_t(ty) * m_w + tx] = map ? (*map)[c] : c;
            }
        }
    }

    // Like the game's centred sprite requests: the pattern's point (dx, dy) from its centre
    // lands on (x, y).
    void DrawCentred(int n, int x, int y, int dx = 0, int dy = 0, bool mirror = false,
                     const std::array<uint8_t, 256>* map = nullptr) {
        const DarPattern& p = Pat(n);
        // With no hotspot, the centre lands on (x + dx, y + dy). A pattern 40 wide drawn at x =
        // 100 with dx = 5 starts at column 85. A hotspot set in the pattern is still subtracted by
        // Draw.
        Draw(n, x + dx - p.width / 2, y + dy - p.height / 2, mirror, map);
    }

    // The pattern font: byte c is pattern c + 18; align 1 centres on x.
    void Text(int x, int y, const std::string& s, int spacing, int align) {
        // The width is measured first because alignment moves the start. The last character's
        // spacing is taken off again: three characters 10 wide at spacing -2 measure 26, so align
        // 1 starts 13 to the left. With align 2, x is the right edge.
        int width = 0;
        for (unsigned char c : s) width += Pat(c + 18).width + spacing;
        width -= spacing;
        if (align == 1) x -= width / 2;
        if (align == 2) x -= width;
        // Reading bytes as unsigned keeps those above 127 from giving negative pattern numbers.
        // The digit '0' is byte 48, hence pattern 66.
        for (unsigned char c : s) {
            Draw(c + 18, x, y);
            x += Pat(c + 18).width + spacing;
        }
    }

    void WritePng(const std::string& path, int scale) const {
        WriteIndexedPng(m_pixels, m_w, m_h, m_a.palette, path, scale);
    }

    static void WriteIndexedPng(const std::vector<uint8_t>& px, int w, int h, const Palette& pal,
                                const std::string& path, int scale) {
        scale = std::clamp(scale, 1, 8);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w * scale, h * scale);
        uint8_t* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h * scale; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
            for (int x = 0; x < w * scale; ++x) {
                // Integer division repeats each source pixel scale times in both directions. At
                // scale 2, output column 5 shows source column 2.
                const Rgb& c = pal[px[size_t(y / scale) * w + x / scale]];
                row[x] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
            }
        }
        // Cairo must be told about pixels written behind its back before it uses the surface
        // again.
        cairo_surface_mark_dirty(s);
        cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
        if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error(path + ": cannot write the PNG");
    }

private:
    const DarArchive& m_a;
    int m_w, m_h;
    std::vector<uint8_t> m_pixels;
};

// Close stand-ins for the game's half-dark and grayscale maps, so dimmed menu items can be
// judged too; the game builds its own with its colour matching.
std::array<uint8_t, 256> HalfDarkMap(const Palette& pal) {
    Quantiser q(pal);
    std::array<uint8_t, 256> m{};
    // Channels are halved and then matched, so every index, the key included, maps to an ordinary
    // colour that is neither reserved nor the key.
    for (int i = 0; i < 256; ++i) m[i] = q.Nearest(pal[i].r / 2, pal[i].g / 2, pal[i].b / 2);
    return m;
}

std::array<uint8_t, 256> GrayMap(const Palette& pal) {
    Quantiser q(pal);
    std::array<uint8_t, 256> m{};
    for (int i = 0; i < 256; ++i) {
        // The weights add up to 7 and 7 * 255 is 1785, so level runs from 0 to 100. Pure green
        // gives 102000 / 1785 = 57.
        int level = (pal[i].b + 4 * pal[i].g + 2 * pal[i].r) * 100 / 1785;
        // Blends from palette entry 0 to entry 255 by level percent. If those are black and white,
        // level 57 gives 145. The subtraction is done in int, so it also works when entry 255 is
        // the darker one.
        auto ch = [&](uint8_t d, uint8_t b) { return uint8_t(d + (b - d) * level / 100); };
        m[i] =
            q.Nearest(ch(pal[0].r, pal[255].r), ch(pal[0].g, pal[255].g), ch(pal[0].b, pal[255].b));
    }
    return m;
}

// Called first by every mock screen, so a small archive is reported as a whole and not by the
// first number Pat happens to miss.
void RequireFullSet(const DarArchive& a) {
    if (a.patterns.size() < 168)
        throw std::runtime_error("the mock screens need patterns 0-167; the archive has " +
                                 std::to_string(a.patterns.size()));
}

// One wing goes under the body and the other over it, so the order of the three calls matters. The
// left-facing branch negates the x offsets and swaps the mirror flags. Wing values 0 to 4 select
// patterns 28 to 32; 5 would reach 33, which DrawPanel uses.
void DrawBall(Canvas& c, int sx, int sy, bool right, int wing) {
    int w = 28 + wing;
    if (right) {
        c.DrawCentred(w, sx, sy, 55, -24);
        c.DrawCentred(27, sx, sy);
        c.DrawCentred(w, sx, sy, -60, -24, true);
    } else {
        c.DrawCentred(w, sx, sy, -55, -24, true);
        c.DrawCentred(26, sx, sy);
        c.DrawCentred(w, sx, sy, 60, -24);
    }
}

void DrawPanel(Canvas& c, int px, int py, int lives, int taken, int total) {
    c.Draw(33, px, py);
    c.Text(px + 78, py + 15, "x" + std::to_string(lives), 0, 0);
    c.Text(px + 119, py + 64, "/", 0, 1);
    // Numbers of three or more digits are drawn 5 pixels tighter per character. The two counts are
    // centred 30 pixels either side of the slash.
    auto spacing = [](int v) { return v >= 100 ? -5 : 0; };
    c.Text(px + 89, py + 64, std::to_string(taken), spacing(taken), 1);
    c.Text(px + 149, py + 64, std::to_string(total), spacing(total), 1);
}

}  // namespace

void WriteContactSheet(const DarArchive& a, const std::string& path, int scale) {
    const int sheetW = 1280, pad = 8, label = 14;
    // Lay the cells out in rows first to learn the height.
    struct Cell {
        int x, y, w, h;
    };
    std::vector<Cell> cells;
    int x = pad, y = pad, rowH = 0;
    for (const DarPattern& p : a.patterns) {
        // A cell is at least 44 wide to leave room for its label, and 14 rows taller than its
        // pattern because the label sits on top.
        int w = std::max(p.width, 44), h = p.height + label;
        // The second condition keeps a pattern too wide for the sheet in the row it starts, where
        // wrapping would only add an empty one. At x = 1200, a cell 80 wide needs 1288 and wraps.
        if (x + w + pad > sheetW && x > pad) {
            x = pad;
            y += rowH + pad;
            rowH = 0;
        }
        // Cells are stored in pattern order; the drawing loop below pairs them by index.
        cells.push_back({x, y, w, h});
        x += w + pad;
        rowH = std::max(rowH, h);
    }
    int sheetH = y + rowH + pad;
    scale = std::clamp(scale, 1, 4);
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheetW * scale, sheetH * scale);
    cairo_t* cr = cairo_create(s);
    // From here on all coordinates are in unscaled sheet pixels, so the layout holds at any scale.
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.19);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 10);
    for (size_t n = 0; n < a.patterns.size(); ++n) {
        const DarPattern& p = a.patterns[n];
        const Cell& c = cells[n];
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.6);
        cairo_move_to(cr, c.x, c.y + 10);
        std::string text = std::to_string(p.number);
        std::string size =
            std::to_string(p.width) + "x" + std::to_string(p.height) + (p.key < 0 ? " op" : "");
        // The size is added only where the pattern is wide enough to give the longer label room.
        if (p.width >= 60) text += " " + size;
        cairo_show_text(cr, text.c_str());
        // The pattern's own pixels, one image pixel per sheet pixel, transparent ones shown
        // as a grey checker so keyed and opaque patterns can be told apart.
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(p.width, 1),
                                                          std::max(p.height, 1));
        uint8_t* data = cairo_image_surface_get_data(img);
        int stride = cairo_image_surface_get_stride(img);
        for (int j = 0; j < p.height; ++j) {
            uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(j) * stride);
            for (int i = 0; i < p.width; ++i) {
                if (p.IsTransparent(i, j)) {
                    // The checker has 4 by 4 squares counted from the pattern's corner. Pixel (5,
                    // 2) gives 1 + 0, which is odd, and takes the lighter grey.
                    row[i] = ((i / 4 + j / 4) & 1) ? 0x505058 : 0x3c3c44;
                } else {
                    const Rgb& col = a.palette[p.pixels[size_t(j) * p.width + i]];
                    row[i] = uint32_t(col.r) << 16 | uint32_t(col.g) << 8 | col.b;
                }
            }
        }
        cairo_surface_mark_dirty(img);
        cairo_set_source_surface(cr, img, c.x, c.y + label);
        // The filter belongs to the current source, so it must be set after the source and before
        // painting. It keeps pixels sharp when the sheet is enlarged.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        // The context's source holds its own reference to the surface, so this only gives up ours.
        cairo_surface_destroy(img);
    }
    cairo_destroy(cr);
    cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error(path + ": cannot write the PNG");
}

void WriteMockScene(const DarArchive& a, const std::string& path, int scale) {
    RequireFullSet(a);
    Canvas c(a);
    for (int y = 0; y < 480; y += 64)
        for (int x = -20; x < 640; x += 64) c.Draw(0, x, y);
    for (int x = -20; x < 640; x += 60) c.Draw(23, x, 464);
    // A small room: cell (col, row) has its centre at (24 + 48 col, 24 + 48 row).
    auto block = [&](int style, int shape, int col, int row) {
        // Draws at the cell's top left corner, with shape added to the style's first pattern.
        // block(5, 2, 2, 5) draws pattern 7 at (96, 240), in the cell centred on (120, 264).
        c.Draw(style + shape, 48 * col, 48 * row);
    };
    for (int row = 0; row < 9; ++row) block(10, 0, 0, row);  // a brick wall on the left
    block(5, 2, 2, 5);                                       // ramp up onto the ledge
    for (int col = 3; col <= 6; ++col) block(5, 0, col, 5);
    block(5, 1, 7, 5);  // and down again
    block(5, 4, 3, 6);
    block(5, 3, 6, 6);
    for (int col = 10; col <= 12; ++col) block(15, 0, col, 2);
    block(15, 4, 10, 3);
    block(15, 3, 12, 3);
    block(15, 2, 9, 2);
    block(15, 1, 13, 2);
    block(10, 0, 9, 8);
    block(10, 2, 8, 8);
    block(10, 1, 10, 8);
    // Things in the room, placed as the game places them.
    auto cell = [](int col) { return 24 + 48 * col; };
    // Draw takes no account of size, so the offset from the cell centre is given by hand: cell(4)
    // is 216, which puts this one at (191, 195).
    c.Draw(24, cell(4) - 25, cell(4) - 21);  // golds
    c.Draw(24, cell(5) - 25, cell(4) - 21 + 2);
    c.Draw(24, cell(11) - 25, cell(1) - 21);
    c.Draw(1, cell(8) - 32, cell(3) - 32);        // a hazard
    c.Draw(44, cell(2) - 32, cell(1) - 32);       // an extra life
    c.Draw(38 + 2, cell(11) - 24, cell(7) - 24);  // a fan blowing up
    c.Draw(34 + 1, cell(1) - 24, cell(8) - 24);   // and one at rest facing right
    c.DrawCentred(42, cell(12), cell(5));         // a launcher charging
    c.DrawCentred(43, cell(7), cell(1));
    // The player with a shot and its trail above.
    int px = 330, py = 442;
    c.Draw(22, px - 32, py - 32);
    // Counting down draws the trail from its far end at y = 342 to the near end at 378, so nearer
    // pieces cover farther ones.
    for (int k = 3; k >= 0; --k) c.DrawCentred(21, px, py - 16 - 48 - 12 * k);
    c.DrawCentred(20, px, py - 16 - 48 - 60);
    // A winged ball with its clock.
    int bx = 430, by = 250;
    DrawBall(c, bx, by, true, 2);
    c.Text(bx + 10, by - 64, "12", 0, 1);
    DrawBall(c, 170, 150, false, 4);
    DrawPanel(c, 640 - 179, 376, 3, 2, 5);
    c.DrawCentred(45, 320, 240);
    c.Text(10, 10, "100fps", -2, 0);
    c.Draw(166, 0, 448);
    c.WritePng(path, scale);
}

void WriteMockTitle(const DarArchive& a, const std::string& path, int scale) {
    RequireFullSet(a);
    Canvas c(a);
    auto halfDark = HalfDarkMap(a.palette);
    c.Clear(15);
    // A fixed frame number stands for one moment of the scrolling background, so repeated runs
    // give the same picture.
    int frame = 60, dx = frame % 195, dy = frame % 268;
    for (int y = -dy; y < 480; y += 268)
        for (int x = -dx; x - 97 < 640; x += 195) {
            c.Draw(159, x, y);
            // A second copy, shifted by about half a period each way, staggers the tiling. The
            // loop tests x - 97 because of it: at x = 720 the first copy is off screen, but this
            // one starts at 623.
            c.Draw(159, x - 97, y + 134);
        }
    c.Draw(160, 62, 430);
    c.Draw(155, 39, 40);
    c.DrawCentred(156, 320, 270 + 3);
    c.DrawCentred(157, 480, 270, 0, 0, false, &halfDark);
    c.Text(320, 350, "std.qvl - 30 stages -", -2,
           1);  // the game renders this caption in a system font
    c.WritePng(path, scale);
}

void WriteMockPause(const DarArchive& a, const std::string& path, int scale) {
    RequireFullSet(a);
    Canvas c(a);
    auto gray = GrayMap(a.palette);
    int frame = 40;
    // The background moves half as fast down as across: frame 40 starts the tiles at y = -20 and x
    // = -40.
    for (int y = -((frame / 2) % 64); y < 480; y += 64)
        for (int x = -(frame % 64); x < 640; x += 64) c.Draw(0, x, y);
    DrawPanel(c, 20, 190, 2, 7, 12);
    // Item 0 is drawn 3 pixels to the right and in its own colours, the others in grey.
    for (int i = 0; i < 4; ++i)
        c.DrawCentred(151 + i, 289 + 80 * i + (i == 0 ? 3 : 0), 320, 0, 0, false,
                      i == 0 ? nullptr : &gray);
    c.FillRect(0, 22, 640, 30, 11);
    c.FillRect(0, 136, 640, 144, 11);
    c.Text(320, 40, "Stage 3 / 12", -2, 1);
    c.WritePng(path, scale);
}

void WriteMockEnding(const DarArchive& a, const std::string& path, int scale) {
    RequireFullSet(a);
    Canvas c(a);
    c.Clear(11);
    for (int i = 0; i < 12; ++i) {
        // Twelve steps of 30 degrees make a full circle. The second ring is turned by a further
        // 0.2 radians. The casts drop the fraction of each offset, so 60.6 becomes 60.
        double t = i * 3.14159265 / 6;
        c.DrawCentred(146 + 1, 150 + int(70 * std::cos(t)), 240 + int(70 * std::sin(t)));
        c.DrawCentred(146 + 3, 500 + int(50 * std::cos(t + 0.2)),
                      190 + int(50 * std::sin(t + 0.2)));
        c.DrawCentred(146 + 0, 420 + int(36 * std::cos(t)), 380 + int(36 * std::sin(t)));
    }
    c.Draw(162, 112, 30);
    c.Draw(163, 148, 430);
    c.WritePng(path, scale);
}

void WriteMockIntro(const DarArchive& a, const std::string& path, int scale) {
    RequireFullSet(a);
    Canvas c(a);
    c.Clear(16);
    c.Draw(164, 144, 200 - 29);
    c.Draw(165, 142, 207);
    // Below, the message box the game frames its messages with, holding the prompt.
    c.FillRect(24, 300, 616, 456, 0);
    // Each fill leaves a rim of the one before: one pixel of index 0, then seven of index 11
    // around the index 12 interior.
    c.FillRect(25, 301, 615, 455, 11);
    c.FillRect(32, 308, 608, 448, 12);
    c.FillRect(148, 405, 493, 424, 12);
    c.Draw(163, 148, 405);
    c.WritePng(path, scale);
}

}  // namespace darc
