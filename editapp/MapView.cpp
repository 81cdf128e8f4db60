/*
 * Shows the stage in a scrolled window and turns mouse and key events into edits. Painting asks
 * the renderer for the palette picture of the world pixels in view, converts it to RGB at the
 * zoom, and lays the marks on top. Positions pass through three spaces: window pixels, unscrolled
 * pixels (window plus scroll offset), and world pixels or cells, got by dividing by the zoom or by
 * kTilePixels times the zoom. A press starts a stroke or a rectangle drag, moves extend it, and
 * the release or a lost capture ends it. The renderer keeps what it has drawn, so a changed stage
 * must go through StageChanged before it shows.
 */
#include "MapView.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/image.h>

#include <algorithm>
#include <cstring>

#include "StageRenderer.h"
#include "app/PresentConvert.h"
#include "base/Translate.h"
#include "editor/TileTable.h"
#include "field/PlayField.h"

namespace {

// The balls' room ends 470 pixels down; the player walks below 26.
constexpr int kBallRoomBottom = 470;

}  // namespace

CMapView::CMapView(wxWindow* parent, CStageRenderer& renderer)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_renderer(renderer) {
    // wxAutoBufferedPaintDC requires this style: the window is then painted wholly in OnPaint,
    // without the system erasing it first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // One scroll unit is 16 window pixels at every zoom. Scroll takes units, not pixels, hence the
    // divisions by ux and uy in SetZoom and JumpTo.
    SetScrollRate(16, 16);
    Bind(wxEVT_PAINT, &CMapView::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CMapView::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CMapView::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CMapView::OnMouse, this);
    Bind(wxEVT_MOTION, &CMapView::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &CMapView::OnMouse, this);
    // wxWidgets demands this handler of a window that captures the mouse. The button's release may
    // never arrive after the loss, so the stroke is ended here and an unfinished rectangle is
    // dropped without being applied.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (m_editor && m_editor->InStroke()) m_editor->EndStroke();
        m_dragging = false;
    });
    Bind(wxEVT_KEY_DOWN, &CMapView::OnKey, this);
    // Skip lets the scrolled window do its own work on a new size, such as adjusting the
    // scrollbars.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        if (onPlaced) onPlaced();
    });
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, [this](wxScrollWinEvent& e) {
        e.Skip();
        // This handler runs before the window has scrolled, so the call is put off until the event
        // has been dealt with and the new position holds.
        CallAfter([this] {
            if (onPlaced) onPlaced();
        });
    });
}

// Replaces the stage being edited. An open stroke is ended while its editor still exists, and the
// selection and drag are cleared because their cells belong to the old stage. The renderer gets
// its map from the new editor, so it is told only after the exchange; without an editor it gets an
// empty reference.
void CMapView::SetEditor(std::optional<CStageEditor> editor) {
    if (m_editor && m_editor->InStroke()) m_editor->EndStroke();
    m_editor.reset();
    // Emptying the optional and building anew needs only a move constructor of CStageEditor, not
    // an assignment.
    if (editor) m_editor.emplace(std::move(*editor));
    m_selection = {};
    m_dragging = false;
    m_renderer.SetStage(m_editor ? m_editor->MapRef() : CRefPtr<CQuilEditDoc>());
    UpdateVirtualSize();
    Refresh();
}

// Does not call onToolKey, so an owner may call this from its own tool buttons without being
// called back. Only OnKey reports a change.
void CMapView::SetTool(EditTool tool) {
    m_tool = tool;
    SetCursor(tool == EditTool::Select ? wxCursor(wxCURSOR_CROSS) : wxCursor(wxCURSOR_PENCIL));
}

void CMapView::SetZoom(int zoom) {
    zoom = std::clamp(zoom, 1, 4);
    if (zoom == m_zoom) return;
    // Keep the middle of the view where it was.
    const wxSize client = GetClientSize();
    // The middle is turned into world pixels with the old zoom, so this must come before m_zoom
    // changes. Example: a client 640 wide scrolled by 320 at zoom 1 has world pixel 640 in its
    // middle; at zoom 2 the view must start at 1280 - 320 = 960, which is unit 60.
    const wxPoint middle = CalcUnscrolledPosition(wxPoint(client.x / 2, client.y / 2));
    const wxPoint world(middle.x / m_zoom, middle.y / m_zoom);
    m_zoom = zoom;
    // The scroll range has to grow first, or Scroll would be held to the limits of the old zoom.
    UpdateVirtualSize();
    int ux = 1, uy = 1;
    GetScrollPixelsPerUnit(&ux, &uy);
    Scroll((world.x * m_zoom - client.x / 2) / ux, (world.y * m_zoom - client.y / 2) / uy);
    Refresh();
    if (onPlaced) onPlaced();
}

void CMapView::StageChanged() {
    m_renderer.SetStage(m_editor ? m_editor->MapRef() : CRefPtr<CQuilEditDoc>());
    m_renderer.Invalidate();
    // A smaller room can leave the selection partly or wholly outside the grid; it is cut back
    // before it is painted or used for a paste.
    if (m_editor) m_selection = m_selection.ClippedTo(m_editor->Width(), m_editor->Height());
    UpdateVirtualSize();
    Refresh();
}

void CMapView::SetProblemCells(std::vector<wxPoint> cells) {
    m_problems = std::move(cells);
    Refresh();
}

void CMapView::SetSelection(const CellRect& rect) {
    m_selection = m_editor ? rect.ClippedTo(m_editor->Width(), m_editor->Height()) : CellRect{};
    Refresh();
}

// Scrolls in whole units, so the cell ends up within one unit of the middle, or nearer an edge
// where the stage leaves no room to scroll. The new selection is clipped to the grid by
// SetSelection.
void CMapView::JumpTo(int column, int row) {
    if (!m_editor) return;
    const wxSize client = GetClientSize();
    int ux = 1, uy = 1;
    GetScrollPixelsPerUnit(&ux, &uy);
    const int cell = kTilePixels * m_zoom;
    // Cells near the left or top edge give negative positions. They are raised to 0, also because
    // Scroll takes -1 to mean that the axis stays as it is.
    Scroll(std::max(0, (column * cell + cell / 2 - client.x / 2) / ux),
           std::max(0, (row * cell + cell / 2 - client.y / 2) / uy));
    SetSelection({column, row, 1, 1});
    if (onPlaced) onPlaced();
}

wxPoint CMapView::PasteCell() const {
    if (!m_selection.IsEmpty()) return {m_selection.column, m_selection.row};
    if (m_hoverColumn >= 0) return {m_hoverColumn, m_hoverRow};
    const wxPoint first = CalcUnscrolledPosition(wxPoint(0, 0));
    const int cell = kTilePixels * m_zoom;
    // Rounds up to the first cell that is not cut by the left or top edge. With cells of 32 window
    // pixels and a scroll of 40, (40 + 31) / 32 gives 2, since cell 1 starts at 32 and is partly
    // hidden; a scroll of exactly 32 gives 1.
    return {(first.x + cell - 1) / cell, (first.y + cell - 1) / cell};
}

void CMapView::UpdateVirtualSize() {
    if (!m_editor) {
        // With no stage the area is smaller than the window, so there is nothing to scroll.
        SetVirtualSize(1, 1);
        return;
    }
    const int w = m_editor->Width() * kTilePixels;
    // The screen the game shows is never less than 480 pixels high.
    const int h = std::max(m_editor->Height() * kTilePixels, kScreenHeight);
    SetVirtualSize(w * m_zoom, h * m_zoom);
}

// With a stage set, column and row are written even when the result is false, and may then lie
// beyond the grid. Without one they are left alone, so callers should initialise them.
bool CMapView::CellAt(const wxPoint& client, int& column, int& row) const {
    if (!m_editor) return false;
    const wxPoint p = CalcUnscrolledPosition(client);
    const int cell = kTilePixels * m_zoom;
    // Negative positions are caught before dividing, because integer division rounds toward zero
    // and would put a point just left of the grid into column 0.
    column = p.x >= 0 ? p.x / cell : -1;
    row = p.y >= 0 ? p.y / cell : -1;
    return column >= 0 && row >= 0 && column < m_editor->Width() && row < m_editor->Height();
}

// The way back from CellAt: cells to window pixels at the present scroll and zoom. The result may
// lie partly outside the window.
wxRect CMapView::CellRectOnWindow(const CellRect& cells) const {
    const int cell = kTilePixels * m_zoom;
    const wxPoint at = CalcScrolledPosition(wxPoint(cells.column * cell, cells.row * cell));
    return {at.x, at.y, cells.width * cell, cells.height * cell};
}

// Draws from back to front: grey ground, stage picture, grid, glyphs, frames, problems, selection,
// pointer cell. Only the stage picture, grid and glyphs are limited to the part in view; the other
// marks are left to the device context to clip.
void CMapView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxColour(40, 40, 40)));
    dc.Clear();
    if (!m_editor) return;
    const wxSize client = GetClientSize();
    const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
    const int worldW = m_editor->Width() * kTilePixels;
    const int worldH = std::max(m_editor->Height() * kTilePixels, kScreenHeight);
    // The world pixels in view.
    const int x0 = origin.x / m_zoom, y0 = origin.y / m_zoom;
    // The right and bottom ends are exclusive and rounded up, so a world pixel that is only partly
    // visible is drawn too. At zoom 3 a client 100 wide from origin 0 needs (100 + 2) / 3 = 34
    // world pixels, which cover 102.
    const int x1 = std::min(worldW, (origin.x + client.x + m_zoom - 1) / m_zoom);
    const int y1 = std::min(worldH, (origin.y + client.y + m_zoom - 1) / m_zoom);
    // Without this an empty area would lead to an image of no size.
    if (x1 <= x0 || y1 <= y0) return;

    const IndexedPicture picture = m_renderer.Render(x0, y0, x1 - x0, y1 - y0);
    PlexaFrame frame{};
    // The frame only points at the picture's pixels, so picture has to live until ConvertFrame has
    // run. Its rows follow each other without padding, which is why rowStep equals the width.
    frame.bits = picture.pixels.data();
    frame.width = picture.width;
    frame.height = picture.height;
    frame.rowStep = picture.width;
    frame.colours = m_renderer.Colours();
    frame.destWidth = picture.width * m_zoom;
    frame.destHeight = picture.height * m_zoom;
    frame.zoom = m_zoom;
    // One 32-bit value for each magnified pixel. The cast makes the product size_t, so a large
    // view at a high zoom cannot overflow int.
    std::vector<uint32_t> rgb(static_cast<size_t>(frame.destWidth) * frame.destHeight);
    ConvertFrame(frame, MakePaletteTable(frame.colours), reinterpret_cast<uint8_t*>(rgb.data()),
                 frame.destWidth * 4, frame.destWidth, frame.destHeight);
    // The false skips clearing the image, since the loop below writes each byte of it.
    wxImage image(frame.destWidth, frame.destHeight, false);
    unsigned char* out = image.GetData();
    // wxImage wants separate bytes in the order red, green, blue, while the converted value holds
    // red in bits 16 to 23. 0x00FF8040 becomes 255, 128, 64.
    for (size_t i = 0; i < rgb.size(); ++i) {
        out[3 * i] = static_cast<unsigned char>(rgb[i] >> 16);
        out[3 * i + 1] = static_cast<unsigned char>(rgb[i] >> 8);
        out[3 * i + 2] = static_cast<unsigned char>(rgb[i]);
    }
    // The picture starts at a whole world pixel, which may lie a little left of or above the
    // window. Scrolled by 16 at zoom 3, x0 is 5 and starts at 15, so the bitmap is placed at -1.
    const wxPoint at = CalcScrolledPosition(wxPoint(x0 * m_zoom, y0 * m_zoom));
    dc.DrawBitmap(wxBitmap(image), at);

    const int cell = kTilePixels * m_zoom;
    const int c0 = x0 / kTilePixels, r0 = y0 / kTilePixels;
    // The ends are exclusive and held to the stage's own cells: the world may be taller than a low
    // stage, and no grid or glyph belongs below its last row.
    const int c1 = std::min(m_editor->Width(), (x1 + kTilePixels - 1) / kTilePixels);
    const int r1 = std::min(m_editor->Height(), (y1 + kTilePixels - 1) / kTilePixels);

    // The grid, faint.
    dc.SetPen(wxPen(wxColour(255, 255, 255, 40), 1));
    // Runs up to and including c1, so that the last column gets its closing line; the rows do the
    // same with r1.
    for (int c = c0; c <= c1; ++c) {
        const wxPoint p = CalcScrolledPosition(wxPoint(c * cell, r0 * cell));
        dc.DrawLine(p.x, p.y, p.x, p.y + (r1 - r0) * cell);
    }
    for (int r = r0; r <= r1; ++r) {
        const wxPoint p = CalcScrolledPosition(wxPoint(c0 * cell, r * cell));
        dc.DrawLine(p.x, p.y, p.x + (c1 - c0) * cell, p.y);
    }

    // Tiles the game places nothing for, by their glyph in the stage texts.
    dc.SetFont(wxFont(wxFontInfo(std::max(9, 7 * m_zoom)).Bold().Family(wxFONTFAMILY_TELETYPE)));
    dc.SetTextForeground(wxColour(255, 255, 160));
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            const int code = m_editor->Map().m_tileMap.GetCell(c, r);
            const TileInfo& tile = TileOf(code);
            if (tile.group != TileGroup::Mark) continue;
            wxRect box = CellRectOnWindow({c, r, 1, 1});
            dc.SetBrush(wxBrush(wxColour(0, 0, 0, 120)));
            dc.SetPen(*wxTRANSPARENT_PEN);
            // Deflate changes the rectangle it is called on, so it works on a copy and box stays
            // whole for centring the glyph.
            dc.DrawRectangle(wxRect(box).Deflate(cell / 6));
            const wxString glyph(tile.glyph);
            const wxSize size = dc.GetTextExtent(glyph);
            dc.DrawText(glyph, box.x + (box.width - size.x) / 2, box.y + (box.height - size.y) / 2);
        }

    // The frames from here on must be outlines only; a filled brush left from the glyph boxes
    // would cover the stage.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The room the balls move in.
    {
        const wxPoint a = CalcScrolledPosition(wxPoint(0, 0));
        dc.SetPen(wxPen(wxColour(80, 200, 255), 2, wxPENSTYLE_SHORT_DASH));
        dc.DrawRectangle(a.x, a.y, worldW * m_zoom, kBallRoomBottom * m_zoom);
    }
    // The screen the game shows first.
    {
        const wxPoint a = CalcScrolledPosition(wxPoint(m_renderer.StartCameraX() * m_zoom, 0));
        dc.SetPen(wxPen(wxColour(255, 220, 60), 2, wxPENSTYLE_LONG_DASH));
        dc.DrawRectangle(a.x, a.y, kScreenWidth * m_zoom, kScreenHeight * m_zoom);
    }
    // Problems.
    dc.SetPen(wxPen(wxColour(255, 60, 60), 3));
    for (const wxPoint& p : m_problems) dc.DrawRectangle(CellRectOnWindow({p.x, p.y, 1, 1}));
    // The selection, or the rectangle being drawn.
    CellRect shown = m_selection;
    // While a rectangle is being dragged it is shown in place of the kept selection, which itself
    // does not change before the release.
    if (m_dragging && (m_tool == EditTool::Rectangle || m_tool == EditTool::Select))
        shown = CellRect::Spanning(m_dragColumn, m_dragRow, m_nowColumn, m_nowRow)
                    .ClippedTo(m_editor->Width(), m_editor->Height());
    if (!shown.IsEmpty()) {
        // Black dots over a solid white line keep the outline visible on both light and dark
        // tiles.
        dc.SetPen(wxPen(*wxWHITE, 2, wxPENSTYLE_SOLID));
        dc.DrawRectangle(CellRectOnWindow(shown));
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(CellRectOnWindow(shown));
    }
    // The cell under the pointer.
    if (m_hoverColumn >= 0) {
        dc.SetPen(wxPen(wxColour(255, 255, 255), 1));
        dc.DrawRectangle(CellRectOnWindow({m_hoverColumn, m_hoverRow, 1, 1}));
    }
}

// Handles the bound button, motion and leave events in one place. The pointer cell is brought up
// to date first, whatever the button state; then a press, a drag or a release is dealt with.
void CMapView::OnMouse(wxMouseEvent& event) {
    if (!m_editor) return;
    int column = 0, row = 0;
    const bool inside = CellAt(event.GetPosition(), column, row);
    if (event.Leaving()) {
        m_hoverColumn = m_hoverRow = -1;
        if (onHover) onHover(-1, -1);
        Refresh();
        return;
    }
    // Outside the grid both values are stored as -1, even if only one of them was out of range, so
    // a test of the column alone tells whether a cell is under the pointer.
    if (inside != (m_hoverColumn >= 0) || column != m_hoverColumn || row != m_hoverRow) {
        m_hoverColumn = inside ? column : -1;
        m_hoverRow = inside ? row : -1;
        if (onHover) onHover(m_hoverColumn, m_hoverRow);
        Refresh();
    }
    // Unclipped cells while dragging, so a stroke can leave the grid and come back.
    const wxPoint world = CalcUnscrolledPosition(event.GetPosition());
    const int cell = kTilePixels * m_zoom;
    // Left of or above the grid the cell must come out negative. With cells of 32, x = -5 gives -1
    // and x = -40 gives -2; plain division would turn -5 into 0 and draw in the first column.
    const int dragColumn = world.x >= 0 ? world.x / cell : -1 - (-world.x) / cell;
    const int dragRow = world.y >= 0 ? world.y / cell : -1 - (-world.y) / cell;

    if (event.LeftDown() || event.RightDown()) {
        // The tool keys reach OnKey only while the view has the focus.
        SetFocus();
        // The right button picks whatever tool is chosen.
        const EditTool tool = event.RightDown() ? EditTool::Pick : m_tool;
        switch (tool) {
            case EditTool::Pencil:
            case EditTool::Eraser:
                if (!inside) return;
                // The eraser is a pencil stroke with tile 0. The StrokeTo that follows makes a
                // click without any movement draw its cell.
                m_editor->BeginStroke(
                    tool == EditTool::Eraser ? 0 : m_tile,
                    tool == EditTool::Eraser ? Tr("Eraser").Id() : Tr("Pencil").Id());
                m_editor->StrokeTo(column, row);
                // With the mouse captured, moves and the release still arrive when the pointer is
                // outside the window.
                CaptureMouse();
                StageChanged();
                break;
            case EditTool::Fill:
                if (inside) m_editor->Fill(column, row, m_tile);
                break;
            case EditTool::Pick:
                // m_tile is not set here; the owner learns the code through onPick and can choose
                // it with SetTile.
                if (inside && onPick) onPick(m_editor->Pick(column, row));
                break;
            case EditTool::Rectangle:
            case EditTool::Select:
                if (!inside) return;
                m_dragging = true;
                // Both corners start on the pressed cell, so a plain click yields a rectangle of
                // one cell.
                m_dragColumn = m_nowColumn = column;
                m_dragRow = m_nowRow = row;
                CaptureMouse();
                Refresh();
                break;
        }
        return;
    }
    if (event.Dragging() && event.LeftIsDown()) {
        if (m_editor->InStroke()) {
            m_editor->StrokeTo(dragColumn, dragRow);
            StageChanged();
        } else if (m_dragging) {
            // Unlike a stroke, a rectangle is held to the grid. The clamp needs a width and height
            // of at least 1, which holds because a drag can only start on a cell inside.
            m_nowColumn = std::clamp(dragColumn, 0, m_editor->Width() - 1);
            m_nowRow = std::clamp(dragRow, 0, m_editor->Height() - 1);
            Refresh();
        }
        return;
    }
    if (event.LeftUp()) {
        // Fill and pick never capture the mouse, and wxWidgets asserts on a release without a
        // capture.
        if (HasCapture()) ReleaseMouse();
        if (m_editor->InStroke()) {
            // The toolkit may fold the last moves into the release: the stroke ends where
            // the button came up.
            m_editor->StrokeTo(dragColumn, dragRow);
            m_editor->EndStroke();
        } else if (m_dragging) {
            m_nowColumn = std::clamp(dragColumn, 0, m_editor->Width() - 1);
            m_nowRow = std::clamp(dragRow, 0, m_editor->Height() - 1);
            // Cleared first, so the next paint shows the kept selection again and not the drag.
            m_dragging = false;
            const CellRect rect =
                CellRect::Spanning(m_dragColumn, m_dragRow, m_nowColumn, m_nowRow);
            if (m_tool == EditTool::Rectangle) {
                // Shift draws only the border.
                m_editor->DrawRect(rect, m_tile, event.ShiftDown());
            } else {
                SetSelection(rect);
            }
            Refresh();
        }
    }
}

void CMapView::OnKey(wxKeyEvent& event) {
    // True for Ctrl or Alt but not for Shift alone. Such keys are passed on, so that menu
    // shortcuts are not taken for tools.
    if (event.HasModifiers()) {
        event.Skip();
        return;
    }
    const int key = event.GetKeyCode();
    std::optional<EditTool> tool;
    switch (key) {
        // Key-down events report letters by their capitals, with or without Shift.
        case 'P':
            tool = EditTool::Pencil;
            break;
        case 'R':
            tool = EditTool::Rectangle;
            break;
        case 'F':
            tool = EditTool::Fill;
            break;
        case 'E':
            tool = EditTool::Eraser;
            break;
        case 'I':
            tool = EditTool::Pick;
            break;
        case 'S':
            tool = EditTool::Select;
            break;
        case WXK_ESCAPE:
            SetSelection({});
            return;
        default:
            // Keys not used here go on to the scrolled window, which can scroll by them.
            event.Skip();
            return;
    }
    // The other branches have returned, so tool holds a value here.
    SetTool(*tool);
    if (onToolKey) onToolKey(*tool);
}
