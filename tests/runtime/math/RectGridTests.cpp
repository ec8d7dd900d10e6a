/*
 * Tests RectGrid, which sorts rectangles into cells so that those near a place can be found
 * quickly. A sweep of small probe areas compares each lookup with a direct pass over all
 * rectangles. The grid may report extra candidates but must not miss one, and empty rectangles
 * must not show up. The number of cells is bounded too, and grids without usable rectangles must
 * answer with nothing.
 */
#include "runtime/math/RectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace Qor {
namespace {

// The items of every cell the rectangle reaches, each once.
std::set<std::int32_t> ItemsNear(const RectGrid& grid, const Rect2& area) {
    // A rectangle can be listed in several of the visited cells; the set reduces it to one entry.
    // The order within each cell is checked on the way.
    std::set<std::int32_t> items;
    grid.ForEachCell(area, [&](std::span<const std::int32_t> cell) {
        EXPECT_TRUE(std::is_sorted(cell.begin(), cell.end())) << "a cell lists its items in ascending order";
        items.insert(cell.begin(), cell.end());
    });
    return items;
}

TEST(RectGridTests, EveryRectangleThatReachesAPlaceIsInItsCell) {
    struct Case {
        const char* What;
        std::vector<Rect2> Rects;
    };
    std::vector<Rect2> tiles;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            tiles.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + 1), static_cast<float>(y + 1)});
        }
    }
    std::vector<Rect2> mixed = tiles;
    for (int k = 0; k < 40; ++k) {
        mixed.push_back({-5, -5, 40, 40}); // larger than the whole floor: the cells must grow
    }
    std::vector<Rect2> line;
    // Zero height and gaps of half a unit between neighbours exercise a grid whose contents have
    // no extent in y.
    for (int k = 0; k < 50; ++k) {
        line.push_back({static_cast<float>(k), 2, static_cast<float>(k) + 0.5f, 2});
    }
    const std::vector<Case> cases = {
        {"tiles", tiles},
        {"tiles under many large rectangles", mixed},
        {"flat rectangles along a line", line},
        {"one point", {{3, 4, 3, 4}}},
        {"empty rectangles join nothing", {{1, 1, 0, 0}, {0, 0, 1, 1}, {5, 5, 4, 6}}},
    };
    for (const Case& c : cases) {
        const RectGrid grid(c.Rects);
        // The sweep starts outside the rectangles and runs past them, so lookups beyond the edges
        // are covered. Steps of 0.75 are exact in binary and land on whole coordinates such as 1,
        // where neighbouring tiles share an edge.
        for (float y = -2; y <= 42; y += 0.75f) {
            for (float x = -2; x <= 52; x += 0.75f) {
                const Rect2 probe{x, y, x + 0.3f, y + 0.2f};
                const std::set<std::int32_t> near = ItemsNear(grid, probe);
                const auto cell = grid.CellAt(x, y);
                for (std::size_t item = 0; item < c.Rects.size(); ++item) {
                    const Rect2& rect = c.Rects[item];
                    // Items are identified by their position in the input list.
                    const auto id = static_cast<std::int32_t>(item);
                    if (!rect.IsEmpty() && rect.Overlaps(probe)) {
                        EXPECT_TRUE(near.contains(id)) << c.What << ": item " << item << " near " << x << ", " << y;
                    }
                    // All four edges count as inside, so at a shared corner the single cell has to
                    // list each of the tiles that meet there.
                    if (!rect.IsEmpty() && rect.MinX <= x && x <= rect.MaxX && rect.MinY <= y && y <= rect.MaxY) {
                        EXPECT_NE(std::find(cell.begin(), cell.end(), id), cell.end()) << c.What << ": item " << item;
                    }
                    if (rect.IsEmpty()) {
                        EXPECT_FALSE(near.contains(id)) << c.What;
                    }
                }
            }
        }
        // For the 900 tiles with 40 large rectangles the limit is 4 * 940 + 4 = 3764 cells. The
        // product is formed in 64 bits so that a runaway grid cannot overflow it.
        EXPECT_LE(static_cast<std::int64_t>(grid.Columns()) * grid.Rows(), 4 * static_cast<std::int64_t>(c.Rects.size()) + 4)
            << c.What << ": about a cell per rectangle";
    }
}

TEST(RectGridTests, AGridOfNothingHasNoCells) {
    const RectGrid none;
    EXPECT_TRUE(none.CellAt(0, 0).empty());
    EXPECT_TRUE(ItemsNear(none, {0, 0, 1, 1}).empty());
    // The minimum exceeds the maximum on both axes, so a grid built from this list must behave
    // like one built from nothing.
    const std::vector<Rect2> empties = {{1, 1, 0, 0}};
    const RectGrid empty(empties);
    EXPECT_TRUE(empty.CellAt(1, 1).empty());
    EXPECT_TRUE(ItemsNear(empty, {-10, -10, 10, 10}).empty());
}

} // namespace
} // namespace Qor
