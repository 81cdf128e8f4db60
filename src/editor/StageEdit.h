#pragma once
// Editing one stage: the drawing tools, the selection with its clipboard, and the stage's
// settings, each change recorded in an undo history as one step per gesture. The stage is
// the game's own map document, so what is edited is exactly what the game loads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "editor/EditHistory.h"
#include "stage/MapDoc.h"

// A rectangle of cells; width and height 0 make it empty.
struct CellRect {
    int column = 0;
    int row = 0;
    int width = 0;
    int height = 0;

    // The rectangle with these two corner cells, in either order, both included.
    static CellRect Spanning(int column0, int row0, int column1, int row1);
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Contains(int c, int r) const {
        return c >= column && r >= row && c < column + width && r < row + height;
    }
    // The part of this rectangle inside a grid of the given size.
    CellRect ClippedTo(int gridWidth, int gridHeight) const;
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

// Cells lifted out of a stage: what copy and cut give and paste takes.
struct TileBlock {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> codes;  // row-major

    int At(int c, int r) const { return codes[static_cast<size_t>(r) * width + c]; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const TileBlock&, const TileBlock&) = default;
};

// A block as text for the system clipboard: one line per row, one glyph of the stage text
// format per cell, so a selection pastes straight into a stage's text source and back.
std::string TileBlockToText(const TileBlock& block);
// Reads such a text; nullopt unless every line is equally long and holds only tile glyphs
// (a final line end and carriage returns are allowed).
std::optional<TileBlock> TileBlockFromText(const std::string& text);

// Everything about a stage except its cells.
struct StageProperties {
    std::string caption;
    int32_t timeLimit = 0;
    bool spareFlag = false;
    bool resetTargets = false;
    int32_t stageNumber = -1;
    int width = 0;
    int height = 0;

    static StageProperties Of(const CQuilEditDoc& map);
    friend bool operator==(const StageProperties&, const StageProperties&) = default;
};

// The largest room a stage may have.
inline constexpr int kMaxStageWidth = CQuilEditDoc::kMaxWidth;
inline constexpr int kMaxStageHeight = 65535;

class CStageEditor {
public:
    CStageEditor(CRefPtr<CQuilEditDoc> map, CEditHistory& history);

    const CQuilEditDoc& Map() const { return *m_pMap; }
    const CRefPtr<CQuilEditDoc>& MapRef() const { return m_pMap; }
    int Width() const { return m_pMap->m_tileMap.GetWidth(); }
    int Height() const { return m_pMap->m_tileMap.GetHeight(); }

    // Pencil and eraser: a stroke paints from button down to button up and is one step.
    // Each StrokeTo paints the straight line of cells from the previous point, so a fast
    // mouse leaves no gaps. Cells outside the grid are passed over.
    void BeginStroke(int code, std::string name = "Pencil");
    void StrokeTo(int column, int row);
    void EndStroke();
    bool InStroke() const { return m_stroke.has_value(); }

    // Rectangle: every cell of rect (or only its border) becomes code.
    void DrawRect(const CellRect& rect, int code, bool outlineOnly = false);
    // Fill: the cells of the same code joined to (column, row) by their sides become code.
    void Fill(int column, int row, int code);
    // Pick: the code under the cursor (46 outside the grid, as the game reads it).
    int Pick(int column, int row) const { return m_pMap->m_tileMap.GetCell(column, row); }

    // The selection's cells (clipped to the grid).
    TileBlock Copy(const CellRect& rect) const;
    // Copy, then empty the cells: one step.
    TileBlock Cut(const CellRect& rect);
    // Empties the cells: one step.
    void Erase(const CellRect& rect);
    // Puts block with its top-left cell at (column, row); what falls outside the grid is
    // dropped. One step.
    void Paste(const TileBlock& block, int column, int row);

    StageProperties Properties() const { return StageProperties::Of(*m_pMap); }
    // Sets every property at once (as a properties panel applies them): one step. A new room
    // size keeps every cell that still fits; new cells are empty, except that the floor line
    // two rows above the bottom reaches into them, as the map's own resize does. Returns
    // false, changing nothing, when nothing differs or the size is out of range.
    bool SetProperties(const StageProperties& properties, std::string name = "Stage settings");

private:
    struct CellChange {
        int column, row;
        uint8_t before, after;
    };
    struct Stroke {
        int code;
        std::string name;
        std::vector<CellChange> changes;
        std::vector<bool> touched;
        int lastColumn = 0, lastRow = 0;
        bool started = false;
    };
    void Set(int c, int r, int code) { m_pMap->m_tileMap.SetCell(c, r, code); }
    // Applies the changes and records them as one step; nothing when none changes a cell.
    void Commit(std::vector<CellChange> changes, std::string name);
    void PaintStrokeCell(int c, int r);

    CRefPtr<CQuilEditDoc> m_pMap;
    CEditHistory& m_history;
    std::optional<Stroke> m_stroke;
};
