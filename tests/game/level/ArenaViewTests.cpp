#include "game/level/ArenaView.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Qor::Game::Level {
namespace {

using Layers = std::vector<std::int32_t>;
using Triangle = std::array<Vector3, 3>;

// An arena whose triangles each have their own three vertices.
Formats::Arena ArenaOf(const std::vector<Triangle>& triangles, const std::vector<std::int32_t>& flags = {}) {
    Formats::Arena arena;
    for (const Triangle& triangle : triangles) {
        for (const Vector3& corner : triangle) {
            arena.Indices.push_back(static_cast<std::int32_t>(arena.Vertices.size()));
            arena.Vertices.push_back(corner);
        }
    }
    arena.TriangleFlags = flags;
    arena.TriangleFlags.resize(triangles.size(), 0);
    arena.TriangleMaterials.assign(triangles.size(), 0);
    arena.MarkedTriangles.assign(triangles.size(), 0);
    return arena;
}

// A right triangle in the plane z at (x, y) with legs of the given size.
Triangle Corner(float x, float y, float size, float z = 0) {
    return {Vector3{x, y, z}, Vector3{x + size, y, z}, Vector3{x, y + size, z}};
}

// The same triangle wound the other way.
Triangle Flipped(const Triangle& t) {
    return {t[0], t[2], t[1]};
}

TEST(ArenaViewTests, DecalLayersRaiseTrianglesThatOverlapLargerOrEarlierOnesOfTheirPlane) {
    struct Case {
        const char* What;
        std::vector<Triangle> Triangles;
        Layers Expected;
    };
    const std::vector<Case> cases = {
        {"the smaller of two goes on top", {Corner(1, 1, 2), Corner(0, 0, 10)}, {1, 0}},
        {"equal areas: the later goes on top", {Corner(0, 0, 4), Corner(1, 1, 4)}, {0, 1}},
        {"five stacked, sizes decreasing",
         {Corner(0, 0, 10), Corner(0, 0, 9), Corner(0, 0, 8), Corner(0, 0, 7), Corner(0, 0, 6)},
         {0, 1, 2, 3, 3}},
        {"a shared edge is no overlap",
         {Triangle{Vector3{0, 0, 0}, Vector3{4, 0, 0}, Vector3{0, 4, 0}}, Triangle{Vector3{4, 0, 0}, Vector3{4, 4, 0}, Vector3{0, 4, 0}}},
         {0, 0}},
        {"opposite facings never stack", {Corner(0, 0, 10), Flipped(Corner(1, 1, 2))}, {0, 0}},
        {"separate parallel planes", {Corner(0, 0, 10), Corner(1, 1, 2, 1)}, {0, 0}},
        {"planes within the key's step are one", {Corner(0, 0, 10), Corner(1, 1, 2, 0.004f)}, {0, 1}},
        {"disjoint in one plane", {Corner(0, 0, 2), Corner(5, 5, 2)}, {0, 0}},
        {"an overlap of 0.001 or less does not count", {Corner(0, 0, 10), Corner(9.99f, 0, 1)}, {0, 0}},
        {"a degenerate triangle stays at 0",
         {Corner(0, 0, 10), Triangle{Vector3{1, 1, 0}, Vector3{2, 2, 0}, Vector3{3, 3, 0}}, Corner(1, 1, 2)},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArenaView::DecalLayers(ArenaOf(c.Triangles)), c.Expected) << c.What;
    }
}

TEST(ArenaViewTests, GroupsAreInFirstOccurrenceOrderAndSortedByArea) {
    Formats::Arena arena = ArenaOf({Corner(0, 0, 2, 5), Corner(0, 0, 3), Corner(0, 0, 1, 5), Corner(4, 4, 3), Corner(1, 1, 6)});
    auto groups = ArenaView::GroupByPlane(arena, 5);
    ASSERT_EQ(groups.size(), 2u);
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    for (const PlaneTriangle& t : groups[0]) {
        first.push_back(t.Triangle);
    }
    for (const PlaneTriangle& t : groups[1]) {
        second.push_back(t.Triangle);
    }
    EXPECT_EQ(first, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(second, (std::vector<std::int32_t>{4, 1, 3})) << "largest first, equal areas by index";
    EXPECT_FLOAT_EQ(groups[1][0].Area, 36.0f) << "the doubled area";
    EXPECT_EQ(groups[1][0].Normal, (Vector3{0, 0, -1}));
    EXPECT_EQ(ArenaView::GroupByPlane(arena, 2).size(), 2u) << "only the first triangles";
}

TEST(ArenaViewTests, TrianglesWithCornersOutsideTheVertexListTakePartInNothing) {
    Formats::Arena arena = ArenaOf({Corner(0, 0, 10), Corner(1, 1, 2), Corner(2, 2, 1)},
                                   {0, 0x800000 | 0x100000, 0x800000 | 0x100000});
    arena.Indices[3] = 99;
    arena.Indices[8] = -1;
    arena.Indices.push_back(0); // a partial triangle at the end counts for nothing
    EXPECT_EQ(ArenaView::DecalLayers(arena), (Layers{0, 0, 0}));
    EXPECT_EQ(ArenaView::OverlapArea(arena, 0, 1, {0, 0, -1}), 0.0f);
    EXPECT_TRUE(ArenaView::OutlineEdges(arena, {1, 2, 3, -4}, true).empty());
    EXPECT_TRUE(std::isnan(ArenaView::TriangleNormal(arena, 1).X));
}

TEST(ArenaViewTests, OverlapAreaIsTheCoveredPartOfTheFirstTriangle) {
    Formats::Arena arena = ArenaOf({Corner(0, 0, 10), Corner(1, 1, 2), Corner(20, 20, 1),
                                    Triangle{Vector3{0, 0, 0}, Vector3{1, 1, 0}, Vector3{2, 2, 0}},
                                    Triangle{Vector3{0, 0, 0}, Vector3{std::numeric_limits<float>::quiet_NaN(), 0, 0}, Vector3{0, 1, 0}},
                                    Flipped(Corner(0, 0, 5))});
    const Vector3 down{0, 0, -1};
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 0, 1, down), 2.0f, 1e-4f);
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 1, 0, down), 2.0f, 1e-4f) << "covered whole";
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 0, 5, down), 12.5f, 1e-4f) << "either winding of the second";
    EXPECT_EQ(ArenaView::OverlapArea(arena, 0, 2, down), 0.0f);
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 0, 3, down), 50.0f, 1e-4f) << "a flat second triangle clips nothing";
    EXPECT_THROW(ArenaView::OverlapArea(arena, 0, 4, down), std::domain_error);
    try {
        ArenaView::OverlapArea(arena, 0, 4, down);
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Function does not accept floating point Not-a-Number values.");
    }
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 0, 1, {1, 0, 0}), 0.0f, 1e-4f) << "seen edge-on from the side";
}

TEST(ArenaViewTests, ClipPolygonKeepsTheInnerSide) {
    const std::vector<Vector2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const auto left = ArenaView::ClipPolygon(square, {1, 0}, {1, 2}, 1);
    EXPECT_EQ(left, (std::vector<Vector2>{{0, 0}, {1, 0}, {1, 2}, {0, 2}}));
    const auto right = ArenaView::ClipPolygon(square, {1, 0}, {1, 2}, -1);
    EXPECT_EQ(right, (std::vector<Vector2>{{1, 0}, {2, 0}, {2, 2}, {1, 2}}));
    EXPECT_EQ(ArenaView::ClipPolygon(square, {1, 0}, {1, 2}, 0), square);
    EXPECT_TRUE(ArenaView::ClipPolygon(square, {5, 0}, {5, 2}, -1).empty());
    EXPECT_TRUE(ArenaView::ClipPolygon({}, {0, 0}, {1, 0}, 1).empty());
}

TEST(ArenaViewTests, OutlineEdgesInBothLooks) {
    constexpr std::int32_t Outlined = 0x800000;
    constexpr std::int32_t Edge01 = 0x100000;
    constexpr std::int32_t Edge12 = 0x200000;
    constexpr std::int32_t Edge20 = 0x400000;
    // Two coplanar triangles sharing the edge from (4, 0, 0) to (0, 4, 0), then a wall at a right
    // angle sharing the edge from (0, 0, 0) to (4, 0, 0) with the first.
    const Vector3 o{0, 0, 0};
    const Vector3 x{4, 0, 0};
    const Vector3 y{0, 4, 0};
    const Vector3 xy{4, 4, 0};
    const Vector3 up{0, 0, 4};
    Formats::Arena arena;
    arena.Vertices = {o, x, y, xy, up};
    arena.Indices = {0, 1, 2, 1, 3, 2, 0, 4, 1};
    arena.TriangleFlags = {Outlined | Edge01 | Edge12, Outlined | Edge20, Outlined | Edge12, Edge01 | Edge12 | Edge20};
    arena.Indices.insert(arena.Indices.end(), {0, 1, 2});

    EXPECT_EQ(ArenaView::OutlineEdges(arena, {0, 1}, false), (std::vector<Vector3>{o, x, x, y, y, x}))
        << "the shared edge once per triangle";
    EXPECT_EQ(ArenaView::OutlineEdges(arena, {0, 1}, true), (std::vector<Vector3>{o, x}))
        << "the edge between coplanar triangles goes";
    EXPECT_EQ(ArenaView::OutlineEdges(arena, {0, 2}, true), (std::vector<Vector3>{o, x, x, y, up, x}))
        << "a crease stays";
    EXPECT_EQ(ArenaView::OutlineEdges(arena, {2, 0}, false), (std::vector<Vector3>{up, x, o, x, x, y}))
        << "triangles in list order";
    EXPECT_TRUE(ArenaView::OutlineEdges(arena, {3}, false).empty()) << "not outlined, whatever its edges";
    EXPECT_EQ(ArenaView::OutlineEdges(arena, {2, 3}, true), (std::vector<Vector3>{up, x}))
        << "an unflagged triangle hides a shared edge as well";

    const EdgeSet hidden = ArenaView::HiddenOutlineEdges(arena, {0, 1, 2});
    EXPECT_EQ(hidden, (EdgeSet{{1, 2}}));
    EXPECT_EQ(ArenaView::HiddenOutlineEdges(arena, {0, 3}), (EdgeSet{{0, 1}, {1, 2}, {0, 2}})) << "the same face twice";
}

TEST(ArenaViewTests, DegenerateTrianglesHaveNoNormalAndHideNoEdge) {
    Formats::Arena arena;
    arena.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}};
    arena.Indices = {0, 1, 2, 0, 1, 3};
    arena.TriangleFlags = {0, 0};
    EXPECT_EQ(ArenaView::TriangleNormal(arena, 0), (Vector3{0, 0, 1}));
    EXPECT_TRUE(std::isnan(ArenaView::TriangleNormal(arena, 1).Z));
    EXPECT_TRUE(ArenaView::HiddenOutlineEdges(arena, {0, 1}).empty());
    EXPECT_TRUE(ArenaView::HiddenOutlineEdges(arena, {1, 0}).empty()) << "the first normal named stays";
}

} // namespace
} // namespace Qor::Game::Level
