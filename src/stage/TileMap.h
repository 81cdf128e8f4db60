#pragma once
// The stage grid: one tile code per cell, row-major, row 0 at the top.

#include <cstddef>
#include <cstdint>
#include <vector>

class CDocument;

class CTileMap {
public:
    // Codes 0..46 are the only ones a grid holds; 46 is also what every position outside it reads.
    static constexpr int kMaxCode = 46;
    static constexpr int kOutsideCode = 46;

    CTileMap() = default;
    explicit CTileMap(CDocument* owner) : m_pOwner(owner) {}

    // Keeps the cells that still fit; new cells are 0, except the second-to-last row, which
    // becomes a line of code 1 wherever it is new. Does not tell the owner.
    void Resize(int width, int height);
    // The code at (column, row), or 46 anywhere outside the grid.
    int GetCell(int column, int row) const;
    // Stores the code and marks the owner modified. Positions outside the grid are ignored.
    void SetCell(int column, int row, int code);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    CDocument* GetOwner() const { return m_pOwner; }
    void SetOwner(CDocument* owner) { m_pOwner = owner; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    CDocument* m_pOwner = nullptr;
    std::vector<int32_t> m_cells;
};
