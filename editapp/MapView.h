#pragma once
// The map view: the stage as the game draws it (CStageRenderer), magnified 1 to 4 times and
// scrolled, with the editor's marks drawn over it: the cell grid, the room the balls move in,
// the screen the game's camera shows first, the selection, the cells with problems, and the
// marks the game does not draw (path stops, speed marks). The drawing tools act here.

#include <wx/scrolwin.h>

#include <functional>
#include <optional>
#include <vector>

#include "editor/StageEdit.h"

class CStageRenderer;

enum class EditTool { Pencil, Rectangle, Fill, Eraser, Pick, Select };

class CMapView : public wxScrolledCanvas {
public:
    CMapView(wxWindow* parent, CStageRenderer& renderer);

    // The stage to edit (nullopt: none, the view stays empty).
    void SetEditor(std::optional<CStageEditor> editor);
    bool HasStage() const { return m_editor.has_value(); }
    CStageEditor* Editor() { return m_editor ? &*m_editor : nullptr; }

    void SetTool(EditTool tool);
    EditTool Tool() const { return m_tool; }
    void SetTile(int code) { m_tile = code; }
    int Tile() const { return m_tile; }
    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom);

    // The stage changed (by an edit, an undo or a new room size): draw it again.
    void StageChanged();
    // Cells to mark as having problems.
    void SetProblemCells(std::vector<wxPoint> cells);

    // The selection, empty when there is none.
    const CellRect& Selection() const { return m_selection; }
    void SetSelection(const CellRect& rect);
    // Shows the cell in the middle of the view and selects it.
    void JumpTo(int column, int row);
    // Where a paste goes: the selection's corner, else the cell under the pointer, else the
    // first cell in view.
    wxPoint PasteCell() const;

    // Called when pick takes a tile, when the tool changes by key, and when the cell under the
    // pointer changes (for the status bar: column, row, code; -1 outside).
    std::function<void(int code)> onPick;
    std::function<void(EditTool tool)> onToolKey;
    std::function<void(int column, int row)> onHover;
    // Where the view lies on the screen, for the trace that tests read.
    std::function<void()> onPlaced;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void UpdateVirtualSize();
    // The cell under a point of the window; false outside the grid.
    bool CellAt(const wxPoint& client, int& column, int& row) const;
    wxRect CellRectOnWindow(const CellRect& cells) const;

    CStageRenderer& m_renderer;
    std::optional<CStageEditor> m_editor;
    EditTool m_tool = EditTool::Pencil;
    int m_tile = 1;
    int m_zoom = 1;
    CellRect m_selection;
    std::vector<wxPoint> m_problems;
    // A drag of the rectangle or selection tool: its first cell, and the cell now.
    bool m_dragging = false;
    int m_dragColumn = 0, m_dragRow = 0, m_nowColumn = 0, m_nowRow = 0;
    int m_hoverColumn = -1, m_hoverRow = -1;
};
