/*
 * Renders one bitmap per tile code when the palette is built and shows them as a column of
 * fixed-height rows. After that, painting uses only the stored bitmaps. Clicks and navigation keys
 * are turned into a tile code, passed through Select, which marks the row and scrolls it into
 * view, and then reported through onSelect. The row height links painting, hit testing and
 * scrolling, so all three must use the same value.
 */
#include "TilePalette.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include <algorithm>

#include "StageRenderer.h"
#include "editor/TileTable.h"

// The renderer returns palette indices, so each pixel is looked up in the display's colours and
// written as three packed RGB bytes. Only the width is compared with side, which relies on the
// picture being square.
wxBitmap TileBitmap(CStageRenderer& renderer, int code, int side) {
    const IndexedPicture picture = renderer.TilePicture(code);
    const RGBQUAD* colours = renderer.Colours();
    wxImage image(picture.width, picture.height, false);
    unsigned char* out = image.GetData();
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const RGBQUAD& c = colours[picture.pixels[i]];
        out[3 * i] = c.rgbRed;
        out[3 * i + 1] = c.rgbGreen;
        out[3 * i + 2] = c.rgbBlue;
    }
    // Larger pictures are averaged down; smaller ones repeat whole pixels, so their edges stay
    // sharp.
    if (picture.width != side)
        image.Rescale(side, side,
                      picture.width > side ? wxIMAGE_QUALITY_BOX_AVERAGE : wxIMAGE_QUALITY_NEAREST);
    return wxBitmap(image);
}

CTilePalette::CTilePalette(wxWindow* parent, CStageRenderer& renderer)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxSize(230, -1),
                       wxVSCROLL | wxWANTS_CHARS) {
    // wxAutoBufferedPaintDC in OnPaint requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    for (int code = 0; code < kTileCount; ++code)
        m_pictures.push_back(TileBitmap(renderer, code, kPictureSide));
    SetVirtualSize(-1, kTileCount * kRowHeight);
    // One scroll unit is a quarter row, 13 pixels, so every row top falls on a whole unit.
    SetScrollRate(0, kRowHeight / 4);
    Bind(wxEVT_PAINT, &CTilePalette::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTilePalette::OnClick, this);
    Bind(wxEVT_KEY_DOWN, &CTilePalette::OnKey, this);
    // The handler runs before wx has scrolled. Skip lets the scrolling happen, and CallAfter
    // delays onPlaced until the new position can be read.
    auto placed = [this](wxScrollWinEvent& e) {
        e.Skip();
        CallAfter([this] {
            if (onPlaced) onPlaced();
        });
    };
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, placed);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, placed);
    Bind(wxEVT_SCROLLWIN_LINEUP, placed);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, placed);
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
        e.Skip();
        CallAfter([this] {
            if (onPlaced) onPlaced();
        });
    });
}

// Does not call onSelect; the click and key handlers do that themselves, so a caller setting the
// choice from code gets no echo.
void CTilePalette::Select(int code) {
    if (code < 0 || code >= kTileCount) return;
    m_selected = code;
    Refresh();
    // Keep the chosen entry in view (once there is a view).
    if (GetClientSize().y < kRowHeight) return;
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    int ux = 1, uy = 1;
    GetScrollPixelsPerUnit(&ux, &uy);
    const int top = code * kRowHeight, bottom = top + kRowHeight;
    const int viewTop = y * uy, viewBottom = viewTop + GetClientSize().y;
    // Scroll counts in units, not pixels. The downward case rounds up so the row's last pixels
    // show: with a 400 pixel view, code 10 ends at 572, and (572 - 400 + 12) / 13 gives 14 units,
    // or 182 pixels, putting the view's end at 582.
    if (top < viewTop)
        Scroll(-1, top / uy);
    else if (bottom > viewBottom)
        Scroll(-1, (bottom - GetClientSize().y + uy - 1) / uy);
    Refresh();
    if (onPlaced) onPlaced();
}

void CTilePalette::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // Shifts the origin by the scroll position, so rows are drawn at their unscrolled coordinates.
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    const int width = std::max(GetClientSize().x, 200);
    for (int code = 0; code < kTileCount; ++code) {
        const int y = code * kRowHeight;
        if (code == m_selected) {
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(0, y, width, kRowHeight);
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        } else {
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        }
        dc.DrawBitmap(m_pictures[code], 2, y + (kRowHeight - kPictureSide) / 2);
        const TileInfo& tile = Tiles()[code];
        const wxString label = wxString::Format("%d  %s", code, wxString::FromUTF8(tile.name));
        const wxString glyph = wxString::Format("'%c'", tile.glyph);
        const int textX = kPictureSide + 8;
        dc.DrawText(label, textX, y + 8);
        dc.SetTextForeground(wxColour(128, 128, 128));
        dc.DrawText(glyph, textX, y + 28);
    }
}

void CTilePalette::OnClick(wxMouseEvent& event) {
    const wxPoint p = CalcUnscrolledPosition(event.GetPosition());
    const int code = p.y / kRowHeight;
    SetFocus();
    // The space below the last row takes the focus but chooses nothing.
    if (code < 0 || code >= kTileCount) return;
    Select(code);
    if (onSelect) onSelect(code);
}

void CTilePalette::OnKey(wxKeyEvent& event) {
    const int page = std::max(1, GetClientSize().y / kRowHeight);
    int code = m_selected;
    switch (event.GetKeyCode()) {
        case WXK_UP:
            --code;
            break;
        case WXK_DOWN:
            ++code;
            break;
        case WXK_PAGEUP:
            code -= page;
            break;
        case WXK_PAGEDOWN:
            code += page;
            break;
        case WXK_HOME:
            code = 0;
            break;
        case WXK_END:
            code = kTileCount - 1;
            break;
        default:
            event.Skip();
            return;
    }
    // Paging past an end lands on the first or last tile; if that is already chosen, onSelect is
    // not called.
    code = std::clamp(code, 0, kTileCount - 1);
    if (code == m_selected) return;
    Select(code);
    if (onSelect) onSelect(code);
}
