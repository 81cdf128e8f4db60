/*
 * Turns the editor's drawing gestures into lists of cell changes and records each list as one undo
 * step. The rectangle, fill, cut, erase and paste tools only gather cells, each with its code
 * before and after, and hand them to Commit, which writes them and pushes the undo and redo
 * closures. A stroke differs in timing: its cells are painted while it is drawn and reach the
 * history only when it ends. Settings bypass Commit, because a new room size can drop cells and
 * needs a copy of the old grid. The closures hold their own reference to the map, so undoing does
 * not go through the editor object.
 */
#include "editor/StageEdit.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/Text.h"
#include "base/Translate.h"
#include "editor/TileTable.h"

CellRect CellRect::Spanning(int column0, int row0, int column1, int row1) {
    // The +1 counts both corner cells: columns 5 and 2 give column 2 and width |2 - 5| + 1 = 4.
    return {std::min(column0, column1), std::min(row0, row1), std::abs(column1 - column0) + 1,
            std::abs(row1 - row0) + 1};
}

CellRect CellRect::ClippedTo(int gridWidth, int gridHeight) const {
    if (IsEmpty()) return {};
    int c0 = std::max(column, 0), r0 = std::max(row, 0);
    // In 64 bits: a rectangle may be given far outside the grid.
    int64_t c1 = std::min<int64_t>(int64_t{column} + width, gridWidth);
    int64_t r1 = std::min<int64_t>(int64_t{row} + height, gridHeight);
    // A rectangle wholly off the grid ends here: column 12, width 3 on 10 columns gives c0 = 12
    // and c1 = 10. Callers get the all-zero rectangle, over which their loops do nothing.
    if (c1 <= c0 || r1 <= r0) return {};
    return {c0, r0, static_cast<int>(c1 - c0), static_cast<int>(r1 - r0)};
}

std::string TileBlockToText(const TileBlock& block) {
    std::string text;
    for (int r = 0; r < block.height; ++r) {
        for (int c = 0; c < block.width; ++c) text += GlyphOfCode(block.At(c, r));
        text += '\n';
    }
    return text;
}

std::optional<TileBlock> TileBlockFromText(const std::string& text) {
    TileBlock block;
    std::vector<uint8_t> row;
    auto endRow = [&]() {
        // The first row fixes the width and later rows must match it. An empty line fails even as
        // the first, so a block read from text has at least one column.
        if (block.height == 0) block.width = static_cast<int>(row.size());
        if (static_cast<int>(row.size()) != block.width || row.empty()) return false;
        block.codes.insert(block.codes.end(), row.begin(), row.end());
        ++block.height;
        row.clear();
        return true;
    };
    for (size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        // Skipped wherever it stands, so texts with CR LF line ends give the same block.
        if (cp == '\r') continue;
        if (cp == '\n') {
            if (!endRow()) return std::nullopt;
            continue;
        }
        int code = CodeOfGlyph(cp);
        if (code < 0) return std::nullopt;
        row.push_back(static_cast<uint8_t>(code));
    }
    if (!row.empty() && !endRow()) return std::nullopt;
    if (block.height == 0) return std::nullopt;
    return block;
}

StageProperties StageProperties::Of(const CQuilEditDoc& map) {
    StageProperties p;
    p.caption = map.m_strCaption;
    p.timeLimit = map.m_nTimeLimit;
    p.spareFlag = map.m_bSpareFlag;
    p.resetTargets = map.m_bResetTargets;
    p.stageNumber = map.m_nStageNumber;
    p.width = map.m_tileMap.GetWidth();
    p.height = map.m_tileMap.GetHeight();
    return p;
}

CStageEditor::CStageEditor(CRefPtr<CQuilEditDoc> map, CEditHistory& history)
    : m_pMap(std::move(map)), m_history(history) {}

void CStageEditor::Commit(std::vector<CellChange> changes, std::string name) {
    // Without this, drawing over cells that already hold the code would leave an undo step that
    // does nothing.
    std::erase_if(changes, [](const CellChange& c) { return c.before == c.after; });
    if (changes.empty()) return;
    for (const CellChange& c : changes) Set(c.column, c.row, c.after);
    CRefPtr<CQuilEditDoc> map = m_pMap;
    auto shared = std::make_shared<std::vector<CellChange>>(std::move(changes));
    m_history.Push({std::move(name),
                    [map, shared] {
                        // Backwards, so that a cell listed twice would end at its earliest code.
                        for (auto it = shared->rbegin(); it != shared->rend(); ++it)
                            map->m_tileMap.SetCell(it->column, it->row, it->before);
                    },
                    [map, shared] {
                        for (const CellChange& c : *shared)
                            map->m_tileMap.SetCell(c.column, c.row, c.after);
                    }});
}

void CStageEditor::BeginStroke(int code, std::string name) {
    // An open stroke is closed first, so that its painted cells still get their undo step.
    if (m_stroke) EndStroke();
    Stroke s;
    s.code = std::clamp(code, 0, CTileMap::kMaxCode);
    s.name = std::move(name);
    // One flag per cell of the grid as it is now. PaintStrokeCell indexes it with the current
    // width, so the room must keep its size until EndStroke.
    s.touched.assign(static_cast<size_t>(Width()) * static_cast<size_t>(Height()), false);
    m_stroke = std::move(s);
}

void CStageEditor::PaintStrokeCell(int c, int r) {
    if (c < 0 || r < 0 || c >= Width() || r >= Height()) return;
    Stroke& s = *m_stroke;
    size_t i = static_cast<size_t>(r) * Width() + c;
    int before = Pick(c, r);
    // Only the first visit records the cell: on a second one Pick would give the stroke's own code
    // as the code before.
    if (!s.touched[i]) {
        s.touched[i] = true;
        s.changes.push_back({c, r, static_cast<uint8_t>(before), static_cast<uint8_t>(s.code)});
    }
    // Painted at once, so the view shows the stroke as it is drawn.
    if (before != s.code) Set(c, r, s.code);
}

void CStageEditor::StrokeTo(int column, int row) {
    if (!m_stroke) return;
    Stroke& s = *m_stroke;
    if (!s.started) {
        s.started = true;
        s.lastColumn = column;
        s.lastRow = row;
        PaintStrokeCell(column, row);
        return;
    }
    // Every cell of the line from the last point, end points included.
    int x = s.lastColumn, y = s.lastRow;
    // Bresenham's line: err weighs the column steps against the row steps, with dy kept negative.
    // From (0,0) to (3,1), dx = 3, dy = -1 and err starts at 2, and the cells are (0,0), (1,0),
    // (2,1), (3,1).
    const int dx = std::abs(column - x), dy = -std::abs(row - y);
    const int sx = x < column ? 1 : -1, sy = y < row ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        PaintStrokeCell(x, y);
        if (x == column && y == row) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    // Kept even when it lies outside the grid, so a stroke that comes back in enters along the
    // line from that point.
    s.lastColumn = column;
    s.lastRow = row;
}

void CStageEditor::EndStroke() {
    if (!m_stroke) return;
    // Taken out of the member before Commit, so InStroke is already false when the history gets
    // the step.
    Stroke s = std::move(*m_stroke);
    m_stroke.reset();
    // The cells already show the stroke; Commit sets them again to the same codes.
    Commit(std::move(s.changes), std::move(s.name));
}

void CStageEditor::DrawRect(const CellRect& rect, int code, bool outlineOnly) {
    CellRect r = rect.ClippedTo(Width(), Height());
    code = std::clamp(code, 0, CTileMap::kMaxCode);
    std::vector<CellChange> changes;
    // Walks the unclipped rows but the clipped columns, and tests the border against rect itself:
    // an outline from column -1, 4 wide, has its right side at column 2 and draws no left side at
    // column 0.
    for (int y = rect.row; y < rect.row + rect.height; ++y) {
        if (y < r.row || y >= r.row + r.height) continue;
        for (int x = r.column; x < r.column + r.width; ++x) {
            bool border = x == rect.column || x == rect.column + rect.width - 1 || y == rect.row ||
                          y == rect.row + rect.height - 1;
            if (outlineOnly && !border) continue;
            changes.push_back({x, y, static_cast<uint8_t>(Pick(x, y)), static_cast<uint8_t>(code)});
        }
    }
    Commit(std::move(changes), Tr("Rectangle").Id());
}

void CStageEditor::Fill(int column, int row, int code) {
    const int w = Width(), h = Height();
    if (column < 0 || row < 0 || column >= w || row >= h) return;
    code = std::clamp(code, 0, CTileMap::kMaxCode);
    const int from = Pick(column, row);
    if (from == code) return;
    // The cells keep their old code until Commit, so this is what stops the search from taking a
    // cell twice.
    std::vector<bool> seen(static_cast<size_t>(w) * static_cast<size_t>(h), false);
    std::vector<std::pair<int, int>> todo{{column, row}};
    seen[static_cast<size_t>(row) * w + column] = true;
    std::vector<CellChange> changes;
    while (!todo.empty()) {
        auto [c, r] = todo.back();
        todo.pop_back();
        changes.push_back({c, r, static_cast<uint8_t>(from), static_cast<uint8_t>(code)});
        const int next[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
            size_t i = static_cast<size_t>(n[1]) * w + n[0];
            if (seen[i] || Pick(n[0], n[1]) != from) continue;
            seen[i] = true;
            todo.push_back({n[0], n[1]});
        }
    }
    Commit(std::move(changes), Tr("Fill").Id());
}

TileBlock CStageEditor::Copy(const CellRect& rect) const {
    CellRect r = rect.ClippedTo(Width(), Height());
    TileBlock block;
    // The clipped size: a selection hanging over the edge gives a smaller block, and one wholly
    // outside gives an empty one.
    block.width = r.width;
    block.height = r.height;
    for (int y = r.row; y < r.row + r.height; ++y)
        for (int x = r.column; x < r.column + r.width; ++x)
            block.codes.push_back(static_cast<uint8_t>(Pick(x, y)));
    return block;
}

TileBlock CStageEditor::Cut(const CellRect& rect) {
    // Read before the cells are emptied. The block is returned even when they were empty already
    // and no step is recorded.
    TileBlock block = Copy(rect);
    CellRect r = rect.ClippedTo(Width(), Height());
    std::vector<CellChange> changes;
    for (int y = r.row; y < r.row + r.height; ++y)
        for (int x = r.column; x < r.column + r.width; ++x)
            changes.push_back({x, y, static_cast<uint8_t>(Pick(x, y)), 0});
    Commit(std::move(changes), Tr("Cut").Id());
    return block;
}

void CStageEditor::Erase(const CellRect& rect) {
    CellRect r = rect.ClippedTo(Width(), Height());
    std::vector<CellChange> changes;
    for (int y = r.row; y < r.row + r.height; ++y)
        for (int x = r.column; x < r.column + r.width; ++x)
            changes.push_back({x, y, static_cast<uint8_t>(Pick(x, y)), 0});
    Commit(std::move(changes), Tr("Delete").Id());
}

void CStageEditor::Paste(const TileBlock& block, int column, int row) {
    std::vector<CellChange> changes;
    for (int y = 0; y < block.height; ++y) {
        // In 64 bits, since row + y could pass the range of int for a far-off position.
        int64_t gy = int64_t{row} + y;
        if (gy < 0 || gy >= Height()) continue;
        for (int x = 0; x < block.width; ++x) {
            int64_t gx = int64_t{column} + x;
            if (gx < 0 || gx >= Width()) continue;
            int c = static_cast<int>(gx), r = static_cast<int>(gy);
            int code = std::clamp(block.At(x, y), 0, CTileMap::kMaxCode);
            changes.push_back({c, r, static_cast<uint8_t>(Pick(c, r)), static_cast<uint8_t>(code)});
        }
    }
    Commit(std::move(changes), Tr("Paste").Id());
}

namespace {

struct Grid {
    int width = 0, height = 0;
    std::vector<uint8_t> codes;
};

Grid GridOf(const CTileMap& map) {
    Grid g{map.GetWidth(), map.GetHeight(), {}};
    g.codes.reserve(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
    for (int r = 0; r < g.height; ++r)
        for (int c = 0; c < g.width; ++c)
            g.codes.push_back(static_cast<uint8_t>(map.GetCell(c, r)));
    return g;
}

// Resizes first, so that every cell exists, then overwrites them all in the row-major order in
// which GridOf stored them.
void Restore(CTileMap& map, const Grid& g) {
    map.Resize(g.width, g.height);
    const uint8_t* p = g.codes.data();
    for (int r = 0; r < g.height; ++r)
        for (int c = 0; c < g.width; ++c) map.SetCell(c, r, *p++);
}

void Apply(CQuilEditDoc& map, const StageProperties& p) {
    map.m_strCaption = p.caption;
    map.m_nTimeLimit = p.timeLimit;
    map.m_bSpareFlag = p.spareFlag;
    map.m_bResetTargets = p.resetTargets;
    map.m_nStageNumber = p.stageNumber;
    if (p.width != map.m_tileMap.GetWidth() || p.height != map.m_tileMap.GetHeight())
        map.m_tileMap.Resize(p.width, p.height);
    map.SetModifiedFlag(true);
}

}  // namespace

bool CStageEditor::SetProperties(const StageProperties& properties, std::string name) {
    const StageProperties before = Properties();
    if (properties == before) return false;
    if (properties.width < 0 || properties.width > kMaxStageWidth || properties.height < 0 ||
        properties.height > kMaxStageHeight)
        return false;
    // A smaller room drops cells, so the old grid is kept whole for the undo.
    std::shared_ptr<Grid> old;
    if (properties.width != before.width || properties.height != before.height)
        old = std::make_shared<Grid>(GridOf(m_pMap->m_tileMap));
    Apply(*m_pMap, properties);
    CRefPtr<CQuilEditDoc> map = m_pMap;
    m_history.Push({std::move(name),
                    [map, before, old] {
                        // Restore brings back size and cells, so the Apply after it finds the size
                        // equal and sets only the fields.
                        if (old) Restore(map->m_tileMap, *old);
                        Apply(*map, before);
                    },
                    [map, properties] { Apply(*map, properties); }});
    return true;
}
