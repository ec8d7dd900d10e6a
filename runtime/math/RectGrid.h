#pragma once
// A uniform grid over a list of axis-aligned rectangles, for finding the rectangles near a point
// or a rectangle without testing all of them. Items are numbered by their place in the list;
// every cell lists, in ascending order, the items whose rectangle reaches it. The grid is built
// once and read only afterwards; an empty rectangle (a minimum above its maximum) joins no cell.
//
// The caller hands in finite rectangles and asks with finite points; a point outside the grid is
// taken to the nearest cell.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Qor {

struct Rect2 {
    float MinX = 0;
    float MinY = 0;
    float MaxX = -1;
    float MaxY = -1;

    bool IsEmpty() const { return !(MinX <= MaxX && MinY <= MaxY); }
    bool Overlaps(const Rect2& other) const {
        return MinX <= other.MaxX && other.MinX <= MaxX && MinY <= other.MaxY && other.MinY <= MaxY;
    }
    // The rectangle grown by margin on every side.
    Rect2 Grown(float margin) const { return {MinX - margin, MinY - margin, MaxX + margin, MaxY + margin}; }
};

class RectGrid {
public:
    // The rows and columns of the cells a rectangle reaches.
    struct CellSpan {
        std::int32_t FirstColumn = 0;
        std::int32_t LastColumn = -1;
        std::int32_t FirstRow = 0;
        std::int32_t LastRow = -1;
    };

    RectGrid() = default;
    explicit RectGrid(std::span<const Rect2> rects);

    // The items of the cell that holds the point.
    std::span<const std::int32_t> CellAt(float x, float y) const;
    // The cells the rectangle reaches (none for an empty grid or rectangle).
    CellSpan CellsOf(const Rect2& rect) const;
    std::span<const std::int32_t> Cell(std::int32_t column, std::int32_t row) const;

    // Calls visit with the items of every cell the rectangle reaches; an item reaching several of
    // those cells comes once per cell.
    template <typename Visit>
    void ForEachCell(const Rect2& rect, Visit&& visit) const {
        const CellSpan cells = CellsOf(rect);
        for (std::int32_t row = cells.FirstRow; row <= cells.LastRow; ++row) {
            for (std::int32_t column = cells.FirstColumn; column <= cells.LastColumn; ++column) {
                visit(Cell(column, row));
            }
        }
    }

    // The index of the cell along one side that holds the scaled offset (the offset from the
    // grid's start over the cell size), limited to [0, count); 0 for an offset that is no number.
    static std::int32_t CellAlong(float scaled, std::int32_t count) {
        if (!(scaled >= 0)) {
            return 0;
        }
        if (scaled >= static_cast<float>(count)) {
            return count - 1;
        }
        return std::min(static_cast<std::int32_t>(scaled), count - 1);
    }

    std::int32_t Columns() const { return m_columns; }
    std::int32_t Rows() const { return m_rows; }

private:
    // Chooses the cell size for the rectangles; false when there is no non-empty rectangle.
    bool Layout(std::span<const Rect2> rects);
    std::int64_t CountEntries(std::span<const Rect2> rects) const;
    void Fill(std::span<const Rect2> rects);
    std::int32_t ColumnOf(float x) const;
    std::int32_t RowOf(float y) const;

    template <typename Visit>
    void ForEachCellIndex(const Rect2& rect, Visit&& visit) const {
        const CellSpan cells = CellsOf(rect);
        for (std::int32_t row = cells.FirstRow; row <= cells.LastRow; ++row) {
            for (std::int32_t column = cells.FirstColumn; column <= cells.LastColumn; ++column) {
                visit(static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column));
            }
        }
    }

    float m_minX = 0;
    float m_minY = 0;
    float m_cellsPerX = 0;
    float m_cellsPerY = 0;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::vector<std::int32_t> m_starts; // per cell, then one past the last
    std::vector<std::int32_t> m_items;
};

} // namespace Qor
