#pragma once
// The palette: every tile code 0 to 46 with its picture (as the game draws it) and its name,
// in one scrolled column. A click, or the arrow keys, choose the tile the drawing tools put
// down.

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include <functional>
#include <vector>

class CStageRenderer;

class CTilePalette : public wxScrolledCanvas {
public:
    CTilePalette(wxWindow* parent, CStageRenderer& renderer);

    void Select(int code);
    int Selected() const { return m_selected; }
    std::function<void(int code)> onSelect;
    // After the palette scrolled (for the trace that tests read).
    std::function<void()> onPlaced;

    // Each entry's height, and the picture's side.
    static constexpr int kRowHeight = 52;
    static constexpr int kPictureSide = 48;

private:
    void OnPaint(wxPaintEvent& event);
    void OnClick(wxMouseEvent& event);
    // Up and down (and page up, page down, home, end) move the choice.
    void OnKey(wxKeyEvent& event);

    std::vector<wxBitmap> m_pictures;
    int m_selected = 1;
};

// A tile's picture at side x side pixels for the palette and the window's other places.
wxBitmap TileBitmap(CStageRenderer& renderer, int code, int side);
