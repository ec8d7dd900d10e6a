/*
 * Builds a uniform grid in two passes and answers cell lookups from it. The constructor runs
 * Layout, which settles the bounds, cell counts and scale, and then Fill, which packs item numbers
 * into one flat array with a start offset per cell. Layout must come first, because counting and
 * filling both map rectangles to cells through the members it sets. When no rectangle is
 * non-empty, Fill is skipped and the grid stays at zero columns, which the lookups report as
 * empty.
 */
#include "runtime/math/RectGrid.h"

#include <algorithm>
#include <cmath>

namespace Qor {
namespace {

// Cells per side at most, and the entries the grid may hold per rectangle before its cells grow.
constexpr std::int32_t MaximumSide = 1024;
constexpr std::int64_t EntriesPerRect = 16;
constexpr std::int64_t SpareEntries = 1024;

// The negated tests also catch NaN. Clamping before the cast keeps a huge quotient within integer
// range; extent 10 with cell 4 gives ceil(2.5) = 3 cells.
std::int32_t CellCount(float extent, float cell) {
    if (!(cell > 0) || !(extent > 0)) {
        return 1;
    }
    return static_cast<std::int32_t>(std::clamp(std::ceil(extent / cell), 1.0f, static_cast<float>(MaximumSide)));
}

} // namespace

RectGrid::RectGrid(std::span<const Rect2> rects) {
    if (Layout(rects)) {
        Fill(rects);
    }
}

bool RectGrid::Layout(std::span<const Rect2> rects) {
    Rect2 bounds;
    std::vector<float> extents;
    extents.reserve(rects.size());
    for (const Rect2& rect : rects) {
        if (rect.IsEmpty()) {
            continue;
        }
        bounds = extents.empty() ? rect
                                 : Rect2{std::min(bounds.MinX, rect.MinX), std::min(bounds.MinY, rect.MinY),
                                         std::max(bounds.MaxX, rect.MaxX), std::max(bounds.MaxY, rect.MaxY)};
        extents.push_back(std::max(rect.MaxX - rect.MinX, rect.MaxY - rect.MinY));
    }
    if (extents.empty()) {
        return false;
    }
    const auto count = static_cast<float>(extents.size());
    const float width = bounds.MaxX - bounds.MinX;
    const float height = bounds.MaxY - bounds.MinY;
    // Puts the median of the longer sides at the middle index without a full sort.
    std::nth_element(extents.begin(), extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2), extents.end());
    // About one cell per rectangle, and no cell smaller than the typical rectangle.
    float cell = std::max({extents[extents.size() / 2], std::sqrt(width * height / count), std::max(width, height) / count});
    m_minX = bounds.MinX;
    m_minY = bounds.MinY;
    // Ten non-empty rectangles allow 16 * 10 + 1024 = 1184 entries.
    const std::int64_t limit = EntriesPerRect * static_cast<std::int64_t>(extents.size()) + SpareEntries;
    for (;;) {
        m_columns = CellCount(width, cell);
        m_rows = CellCount(height, cell);
        // The scale comes from the rounded cell count, so the cells span the bounds exactly. A
        // zero width scales every x to column 0.
        m_cellsPerX = width > 0 ? static_cast<float>(m_columns) / width : 0.0f;
        m_cellsPerY = height > 0 ? static_cast<float>(m_rows) / height : 0.0f;
        if ((m_columns == 1 && m_rows == 1) || CountEntries(rects) <= limit) {
            return true;
        }
        cell *= 2;
    }
}

std::int64_t RectGrid::CountEntries(std::span<const Rect2> rects) const {
    std::int64_t entries = 0;
    for (const Rect2& rect : rects) {
        const CellSpan cells = CellsOf(rect);
        // An empty rectangle spans 0 to -1 and so adds 0.
        entries += static_cast<std::int64_t>(cells.LastColumn - cells.FirstColumn + 1) *
                   (cells.LastRow - cells.FirstRow + 1);
    }
    return entries;
}

void RectGrid::Fill(std::span<const Rect2> rects) {
    const auto cellCount = static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows);
    m_starts.assign(cellCount + 1, 0);
    for (const Rect2& rect : rects) {
        // Counts go one slot up so that the running sum turns them into starts: counts 2, 0, 3
        // become 0, 2, 2, 5.
        ForEachCellIndex(rect, [&](std::size_t cell) { ++m_starts[cell + 1]; });
    }
    for (std::size_t cell = 0; cell < cellCount; ++cell) {
        m_starts[cell + 1] += m_starts[cell];
    }
    m_items.resize(static_cast<std::size_t>(m_starts.back()));
    // Write positions advance in a copy, leaving m_starts intact for lookups.
    std::vector<std::int32_t> next(m_starts.begin(), m_starts.end() - 1);
    for (std::size_t item = 0; item < rects.size(); ++item) {
        ForEachCellIndex(rects[item], [&](std::size_t cell) {
            m_items[static_cast<std::size_t>(next[cell]++)] = static_cast<std::int32_t>(item);
        });
    }
}

std::int32_t RectGrid::ColumnOf(float x) const {
    return CellAlong((x - m_minX) * m_cellsPerX, m_columns);
}

std::int32_t RectGrid::RowOf(float y) const {
    return CellAlong((y - m_minY) * m_cellsPerY, m_rows);
}

std::span<const std::int32_t> RectGrid::CellAt(float x, float y) const {
    if (m_starts.empty()) {
        return {};
    }
    return Cell(ColumnOf(x), RowOf(y));
}

RectGrid::CellSpan RectGrid::CellsOf(const Rect2& rect) const {
    if (m_columns == 0 || rect.IsEmpty()) {
        return {};
    }
    // Both ends are inclusive, so a rectangle ending exactly on an inner cell border also joins
    // the next cell.
    return {ColumnOf(rect.MinX), ColumnOf(rect.MaxX), RowOf(rect.MinY), RowOf(rect.MaxY)};
}

// The caller must pass a column and row inside the grid; neither is checked here.
std::span<const std::int32_t> RectGrid::Cell(std::int32_t column, std::int32_t row) const {
    const auto cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column);
    const auto begin = static_cast<std::size_t>(m_starts[cell]);
    const auto end = static_cast<std::size_t>(m_starts[cell + 1]);
    return std::span<const std::int32_t>(m_items).subspan(begin, end - begin);
}

} // namespace Qor
