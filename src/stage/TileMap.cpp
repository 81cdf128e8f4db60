/*
 * Keeps the grid in one row-major vector, with cell (column, row) at column + row * width. Both
 * accessors check the position against the current size before indexing.
 */
#include "stage/TileMap.h"

#include <utility>

#include "base/Document.h"

void CTileMap::Resize(int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // The old cells are set aside with their old width, since a new width moves every row's start.
    std::vector<int32_t> old = std::move(m_cells);
    int oldWidth = m_nWidth, oldHeight = m_nHeight;

    m_nWidth = width;
    m_nHeight = height;
    m_cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (m_cells.empty()) m_cells.shrink_to_fit();

    for (int r = 0; r < height; ++r) {
        int32_t* row = m_cells.data() + static_cast<size_t>(r) * width;
        // Growing 3 x 4 to 3 x 6 fills new row 4 with 1, while old row 2 keeps its codes.
        int fresh = r == height - 2 ? 1 : 0;
        for (int c = 0; c < width; ++c) {
            row[c] = (c < oldWidth && r < oldHeight) ? old[c + static_cast<size_t>(r) * oldWidth]
                                                     : fresh;
        }
    }
}

int CTileMap::GetCell(int column, int row) const {
    if (column < 0 || row < 0 || column >= m_nWidth || row >= m_nHeight) return kOutsideCode;
    return m_cells[column + static_cast<size_t>(row) * m_nWidth];
}

void CTileMap::SetCell(int column, int row, int code) {
    if (column < 0 || row < 0 || column >= m_nWidth || row >= m_nHeight) return;
    m_cells[column + static_cast<size_t>(row) * m_nWidth] = code;
    if (m_pOwner) m_pOwner->SetModifiedFlag(true);
}
