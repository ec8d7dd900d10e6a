/*
 * Checks how ArenaView groups an arena's triangles by plane, measures how far they cover each
 * other, stacks decals in layers and picks outline edges. Small arenas built by hand have their
 * expected results written out, while random decal floors and a compiled level are compared with
 * StraightLayers, a plain pairwise reference. That reference calls GroupByPlane and ClipPolygon
 * from the tested code, so a wrong result of either could show up on both sides of the comparison.
 * For that reason the two also have tests here with fixed expected values.
 */
#include "game/level/ArenaView.h"

#include "runtime/math/Random.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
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
            // The index is taken before the vertex is appended, so the old size is the new
            // vertex's position. Swapping the two lines would shift each index by one.
            arena.Indices.push_back(static_cast<std::int32_t>(arena.Vertices.size()));
            arena.Vertices.push_back(corner);
        }
    }
    arena.TriangleFlags = flags;
    // Flags may be left out or given for the first triangles alone; the rest become 0, so the list
    // has one entry per triangle.
    arena.TriangleFlags.resize(triangles.size(), 0);
    arena.TriangleMaterials.assign(triangles.size(), 0);
    arena.MarkedTriangles.assign(triangles.size(), 0);
    return arena;
}

// A right triangle in the plane z at (x, y) with legs of the given size.
Triangle Corner(float x, float y, float size, float z = 0) {
    // Runs counterclockwise seen from +z and covers half the square of its size: Corner(1, 1, 2)
    // has area 2. The expected areas further down rest on this.
    return {Vector3{x, y, z}, Vector3{x + size, y, z}, Vector3{x, y + size, z}};
}

// The same triangle wound the other way.
Triangle Flipped(const Triangle& t) {
    // Swapping two corners turns the normal round but keeps the first corner and the area, so a
    // test can change the facing alone.
    return {t[0], t[2], t[1]};
}

// The covered area as first written: every clip into a new list.
float StraightOverlap(const Formats::Arena& arena, std::int32_t a, std::int32_t b, Vector3 normal) {
    // Lays both triangles out in two axes of the plane, cuts triangle a along the three edges of b
    // and measures what is left. The normal is expected at unit length, as V is not normalised
    // again.
    const auto corner = [&](std::int32_t t, int k) {
        return arena.Vertices[static_cast<std::size_t>(arena.Indices[static_cast<std::size_t>(3 * t + k)])];
    };
    // The helper must not run along the normal, or the cross product would be zero and U would
    // have no direction. An X part of 0.9 or more switches to the Y axis.
    const Vector3 helper = std::fabs(normal.X) < 0.9f ? Vector3::UnitX() : Vector3::UnitY();
    const Vector3 u = Vector3::Normalize(Vector3::Cross(normal, helper));
    const Vector3 v = Vector3::Cross(normal, u);
    const Vector3 origin = corner(a, 0);
    // Distances are taken from a corner of a before projecting, so an arena far from the origin
    // doesn't lose the small differences between its corners to float rounding.
    const auto project = [&](Vector3 p) { return Vector2{Vector3::Dot(p - origin, u), Vector3::Dot(p - origin, v)}; };
    std::vector<Vector2> polygon = {project(corner(a, 0)), project(corner(a, 1)), project(corner(a, 2))};
    const std::array<Vector2, 3> q = {project(corner(b, 0)), project(corner(b, 1)), project(corner(b, 2))};
    // The sign of this doubled area tells which way b winds in the projected axes. It becomes the
    // side to keep, so b may wind either way.
    const float cross = (q[1] - q[0]).X * (q[2] - q[0]).Y - (q[1] - q[0]).Y * (q[2] - q[0]).X;
    // Comparisons with NaN are false, so without this check side would become 0 and b would clip
    // nothing, giving the whole of a as overlap.
    if (std::isnan(cross)) {
        throw std::domain_error("Function does not accept floating point Not-a-Number values.");
    }
    const float side = cross > 0 ? 1.0f : (cross < 0 ? -1.0f : 0.0f);
    // Each pass keeps what lies on the inner side of one edge of b. A flat b has side 0 and leaves
    // the polygon whole; an empty polygon ends the loop early.
    for (std::size_t k = 0; k < 3 && !polygon.empty(); ++k) {
        polygon = ArenaView::ClipPolygon(polygon, q[k], q[(k + 1) % 3], side);
    }
    // Shoelace sum, twice the signed area. An empty polygon never enters the loop, so there is no
    // remainder by zero and the result is 0.
    float sum = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        sum += polygon[i].X * polygon[(i + 1) % polygon.size()].Y - polygon[i].Y * polygon[(i + 1) % polygon.size()].X;
    }
    // The sign depends on how a winds in the projected axes, so it is dropped.
    return std::fabs(sum) * 0.5f;
}

// The layers by comparing every pair of every plane group.
Layers StraightLayers(const Formats::Arena& arena) {
    // The division rounds down, so one or two indices left over at the end form no triangle.
    const auto count = static_cast<std::int32_t>(arena.Indices.size() / 3);
    Layers layers(static_cast<std::size_t>(count), 0);
    for (const std::vector<PlaneTriangle>& group : ArenaView::GroupByPlane(arena, count)) {
        // Groups come sorted with the largest area first, so the layers of all triangles before i
        // are final when i is compared with them. The first of a group stays at 0.
        for (std::size_t i = 1; i < group.size(); ++i) {
            std::int32_t& layer = layers[static_cast<std::size_t>(group[i].Triangle)];
            for (std::size_t j = 0; j < i; ++j) {
                const std::int32_t lower = layers[static_cast<std::size_t>(group[j].Triangle)];
                // A triangle already above the other needs no overlap test. With five stacked ones
                // the last rises to 1, 2 and 3 against the first three; against the fourth, itself
                // at 3, it would reach 4 but TopLayer holds it at 3.
                if (layer <= lower && StraightOverlap(arena, group[i].Triangle, group[j].Triangle, group[i].Normal) > 0.001f) {
                    layer = std::min(lower + 1, ArenaView::TopLayer);
                }
            }
        }
    }
    return layers;
}

// A point of a plane through the origin-side point at (x, y) in the plane's own axes.
struct PlaneSheet {
    Vector3 Origin;
    Vector3 U;
    Vector3 V;

    // U and V are unit vectors at right angles, so x and y are true lengths on the plane, however
    // it leans.
    Vector3 At(float x, float y) const { return Origin + U * x + V * y; }
};

// The axes are chosen so that U cross V gives the normal back, which DecalFloor relies on to lift
// decals. For the normal (0, 0, 1), U is (0, -1, 0) and V is (1, 0, 0), so At(2, 3) lies at (3,
// -2, 0) from the origin point.
PlaneSheet Sheet(Vector3 origin, Vector3 normal) {
    const Vector3 n = Vector3::Normalize(normal);
    const Vector3 helper = std::fabs(n.Z) < 0.9f ? Vector3::UnitZ() : Vector3::UnitX();
    const Vector3 u = Vector3::Normalize(Vector3::Cross(helper, n));
    return {origin, u, Vector3::Cross(n, u)};
}

// A side by side floor of tiles (two triangles each) on the sheet, then decals: triangles of
// random place, turn and size, some of them slivers, some a hair above the sheet or leaning a
// little, some sharing the tiles' corners.
std::vector<Triangle> DecalFloor(Random& random, const PlaneSheet& sheet, int tiles, float tile, int decals) {
    std::vector<Triangle> triangles;
    for (int y = 0; y < tiles; ++y) {
        for (int x = 0; x < tiles; ++x) {
            const float x0 = static_cast<float>(x) * tile;
            const float y0 = static_cast<float>(y) * tile;
            // The two halves of a tile meet along its diagonal and neighbouring tiles along their
            // sides. Touching edges like these must not count as overlap.
            triangles.push_back({sheet.At(x0, y0), sheet.At(x0 + tile, y0), sheet.At(x0 + tile, y0 + tile)});
            triangles.push_back({sheet.At(x0, y0), sheet.At(x0 + tile, y0 + tile), sheet.At(x0, y0 + tile)});
        }
    }
    const float span = static_cast<float>(tiles) * tile;
    const Vector3 normal = Vector3::Cross(sheet.U, sheet.V);
    // Each decal takes five draws in a fixed order: two for the place, then size, turn and kind.
    // Adding or moving a draw changes this decal and those after it.
    for (int d = 0; d < decals; ++d) {
        const float cx = random.NextSingle() * span;
        const float cy = random.NextSingle() * span;
        const float size = tile * (0.05f + 3 * random.NextSingle());
        const float turn = random.NextSingle() * 2 * std::numbers::pi_v<float>;
        const int kind = random.Next(6);
        // Kind 0 pulls two corners to a thousandth of the size from the centre while the middle
        // one keeps its full reach, which makes a sliver.
        const float thin = kind == 0 ? 0.001f : 1.0f;
        Triangle t;
        for (int k = 0; k < 3; ++k) {
            // A step of 2.1 radians is just over a third of a turn, so the corners go once round
            // the centre and the triangle faces along the sheet's normal.
            const float angle = turn + static_cast<float>(k) * 2.1f;
            const float reach = k == 1 ? size : size * thin;
            t[static_cast<std::size_t>(k)] = sheet.At(cx + reach * std::cos(angle), cy + reach * std::sin(angle));
        }
        if (kind == 1) {
            t[0] += normal * 0.003f; // a hair above, still within the plane key's step
        } else if (kind == 2) {
            // One corner moves by 1% of the size within the sheet and 0.2% off it, so the lean
            // grows with the decal. Large decals may then fall under another plane key than the
            // floor.
            t[2] += sheet.U * (0.01f * size); // leaning a little
            t[2] += normal * (0.002f * size);
        } else if (kind == 3) {
            // Rounds down to the corner of the tile under the centre: with tiles of 4 and cx = 9,
            // x0 is 8. The other two corners stay where they were.
            const float x0 = std::floor(cx / tile) * tile;
            const float y0 = std::floor(cy / tile) * tile;
            t[0] = sheet.At(x0, y0); // on a tile's corner
        } else if (kind == 4) {
            // Reversed winding makes the decal face away from the floor, and opposite facings must
            // never stack.
            std::swap(t[1], t[2]); // facing the other way
        }
        triangles.push_back(t);
    }
    return triangles;
}

// Expected layers are listed in the order of the input, not in the sorted order of the plane
// group. In the first case the small triangle comes first in the arena, yet it is the one raised
// to 1.
TEST(ArenaViewTests, DecalLayersRaiseTrianglesThatOverlapLargerOrEarlierOnesOfTheirPlane) {
    struct Case {
        const char* What;
        std::vector<Triangle> Triangles;
        Layers Expected;
    };
    // In the case of the tiny overlap, Corner(9.99, 0, 1) reaches only 0.01 inside the long side
    // of the large triangle. They share 0.01 * 0.01 / 2 = 0.00005, well under the limit of 0.001.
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

// A compiled level: rooms on storeys, tiled floors, walls and ceilings, stairs, ramps, pillars
// and crates, with vertices shared between its triangles. The small size: the reference compares
// every pair of a plane group, some 30 million pairs on the large size.
Formats::Arena CompiledLevel() {
    using Authoring::LevelLayouts;
    return *Authoring::LevelCompiler::Compile(LevelLayouts::RoomsOnStoreys(LevelLayouts::SmallSized(1)).Description).Arena;
}

TEST(ArenaViewTests, DecalLayersAreThoseOfComparingEveryPair) {
    struct Case {
        const char* What;
        Formats::Arena Arena;
    };
    // One generator feeds the decal floors in the order of the list, so changing the tiles or
    // decals of one case also changes the random floors after it.
    Random random(82);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Case> cases = {
        {"a floor with decals", ArenaOf(DecalFloor(random, Sheet({0, 0, 0}, {0, 0, 1}), 16, 4, 300))},
        {"a ceiling far from the origin", ArenaOf(DecalFloor(random, Sheet({3000, -2500, 400}, {0, 0, -1}), 8, 16, 150))},
        {"a ramp", ArenaOf(DecalFloor(random, Sheet({10, 20, 5}, {0.3f, -0.4f, 0.87f}), 10, 2, 200))},
        {"a wall", ArenaOf(DecalFloor(random, Sheet({-50, 7, 0}, {1, 0, 0}), 10, 3, 200))},
        {"a leaning wall with tiny tiles", ArenaOf(DecalFloor(random, Sheet({1, 2, 3}, {0.7f, 0.7f, 0.14f}), 12, 0.05f, 150))},
        {"decals stacked on one spot", ArenaOf(DecalFloor(random, Sheet({0, 0, 0}, {0, 0, 1}), 1, 1, 120))},
        {"slivers and degenerate triangles",
         ArenaOf({Corner(0, 0, 10), Triangle{Vector3{0, 0, 0}, Vector3{10, 0.0001f, 0}, Vector3{10, 0, 0}},
                  Triangle{Vector3{0, 5, 0}, Vector3{5, 5, 0}, Vector3{10, 5, 0}},
                  Triangle{Vector3{1, 1, 0}, Vector3{1, 1, 0}, Vector3{2, 3, 0}},
                  Triangle{Vector3{0, 0.0005f, 0}, Vector3{9, 0.0005f, 0}, Vector3{0, 0.0006f, 0}}, Corner(9.999f, 0, 0.002f),
                  Triangle{Vector3{5, 0, 0}, Vector3{5.00001f, 10, 0}, Vector3{5.00002f, 0, 0}}})},
        {"coordinates too large for the rectangles",
         ArenaOf({Corner(0, 0, 1e20f), Corner(1e19f, 1e19f, 1e19f), Corner(1, 1, 2)})},
        {"a compiled level", CompiledLevel()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArenaView::DecalLayers(c.Arena), StraightLayers(c.Arena)) << c.What;
    }

    const Formats::Arena notNumbers = ArenaOf({Corner(0, 0, 10), Triangle{Vector3{nan, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}},
                                               Triangle{Vector3{0, 0, 0}, Vector3{nan, 1, 0}, Vector3{0, 1, 0}}});
    // Corners that are not numbers must fail alike in both versions; returning some layers instead
    // would be a difference as well.
    EXPECT_THROW(StraightLayers(notNumbers), std::domain_error);
    EXPECT_THROW(ArenaView::DecalLayers(notNumbers), std::domain_error) << "corners that are not numbers";
}

TEST(ArenaViewTests, GroupsAreInFirstOccurrenceOrderAndSortedByArea) {
    // Triangles 0 and 2 lie at z = 5, the other three at z = 0. The group at z = 5 comes first
    // because triangle 0 does, although its triangles are the smaller ones.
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
    // Area holds the length of the cross product, without halving: 6 * 6 = 36 for the triangle of
    // size 6.
    EXPECT_FLOAT_EQ(groups[1][0].Area, 36.0f) << "the doubled area";
    // This normal points opposite to the one TriangleNormal gives: the same winding yields (0, 0,
    // 1) there. Callers must not mix the two.
    EXPECT_EQ(groups[1][0].Normal, (Vector3{0, 0, -1}));
    EXPECT_EQ(ArenaView::GroupByPlane(arena, 2).size(), 2u) << "only the first triangles";
}

TEST(ArenaViewTests, TrianglesWithCornersOutsideTheVertexListTakePartInNothing) {
    Formats::Arena arena = ArenaOf({Corner(0, 0, 10), Corner(1, 1, 2), Corner(2, 2, 1)},
                                   {0, 0x800000 | 0x100000, 0x800000 | 0x100000});
    // Nine vertices exist, so 99 spoils the first corner of triangle 1 and -1 the last corner of
    // triangle 2. Triangle 0 stays whole.
    arena.Indices[3] = 99;
    arena.Indices[8] = -1;
    arena.Indices.push_back(0); // a partial triangle at the end counts for nothing
    EXPECT_EQ(ArenaView::DecalLayers(arena), (Layers{0, 0, 0}));
    EXPECT_EQ(ArenaView::OverlapArea(arena, 0, 1, {0, 0, -1}), 0.0f);
    // Triangles 1 and 2 have a bad corner, 3 has a single index left and -4 lies before the list.
    // Each is passed over without an exception.
    EXPECT_TRUE(ArenaView::OutlineEdges(arena, {1, 2, 3, -4}, true).empty());
    EXPECT_TRUE(std::isnan(ArenaView::TriangleNormal(arena, 1).X));
}

TEST(ArenaViewTests, OverlapAreaIsTheCoveredPartOfTheFirstTriangle) {
    Formats::Arena arena = ArenaOf({Corner(0, 0, 10), Corner(1, 1, 2), Corner(20, 20, 1),
                                    Triangle{Vector3{0, 0, 0}, Vector3{1, 1, 0}, Vector3{2, 2, 0}},
                                    Triangle{Vector3{0, 0, 0}, Vector3{std::numeric_limits<float>::quiet_NaN(), 0, 0}, Vector3{0, 1, 0}},
                                    Flipped(Corner(0, 0, 5))});
    const Vector3 down{0, 0, -1};
    // The small triangle lies wholly inside the large one, so the overlap is its own area, 2 * 2 /
    // 2 = 2, whichever of the two is named first.
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 0, 1, down), 2.0f, 1e-4f);
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 1, 0, down), 2.0f, 1e-4f) << "covered whole";
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 0, 5, down), 12.5f, 1e-4f) << "either winding of the second";
    EXPECT_EQ(ArenaView::OverlapArea(arena, 0, 2, down), 0.0f);
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 0, 3, down), 50.0f, 1e-4f) << "a flat second triangle clips nothing";
    EXPECT_THROW(ArenaView::OverlapArea(arena, 0, 4, down), std::domain_error);
    // EXPECT_THROW checks the type alone, so the call is repeated to compare the text. The check
    // above must stay: this block would pass if nothing were thrown.
    try {
        ArenaView::OverlapArea(arena, 0, 4, down);
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Function does not accept floating point Not-a-Number values.");
    }
    // Along the x axis both triangles shrink to lines, which enclose no area.
    EXPECT_NEAR(ArenaView::OverlapArea(arena, 0, 1, {1, 0, 0}), 0.0f, 1e-4f) << "seen edge-on from the side";
}

TEST(ArenaViewTests, ClipPolygonKeepsTheInnerSide) {
    const std::vector<Vector2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // The line runs upwards at x = 1, so side 1 keeps what lies to its left. Cut points are put in
    // where the outline crosses the line, and the order of the corners is kept.
    const auto left = ArenaView::ClipPolygon(square, {1, 0}, {1, 2}, 1);
    EXPECT_EQ(left, (std::vector<Vector2>{{0, 0}, {1, 0}, {1, 2}, {0, 2}}));
    const auto right = ArenaView::ClipPolygon(square, {1, 0}, {1, 2}, -1);
    EXPECT_EQ(right, (std::vector<Vector2>{{1, 0}, {2, 0}, {2, 2}, {1, 2}}));
    // Side 0 stands for a line without an inner side and keeps the polygon as it is; the overlap
    // with a flat triangle depends on this.
    EXPECT_EQ(ArenaView::ClipPolygon(square, {1, 0}, {1, 2}, 0), square);
    EXPECT_TRUE(ArenaView::ClipPolygon(square, {5, 0}, {5, 2}, -1).empty());
    EXPECT_TRUE(ArenaView::ClipPolygon({}, {0, 0}, {1, 0}, 1).empty());
}

TEST(ArenaViewTests, OutlineEdgesInBothLooks) {
    // Outlined lets a triangle draw edges at all, and each of the other bits picks one side by its
    // corner numbers. Edge20 runs from the third corner back to the first.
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
    // The triangles share these vertices by index, unlike those of ArenaOf. Edges are recognised
    // as shared by their pair of indices, so separate copies of a corner would not match.
    arena.Vertices = {o, x, y, xy, up};
    arena.Indices = {0, 1, 2, 1, 3, 2, 0, 4, 1};
    arena.TriangleFlags = {Outlined | Edge01 | Edge12, Outlined | Edge20, Outlined | Edge12, Edge01 | Edge12 | Edge20};
    // Triangle 3 repeats the corners of triangle 0 and has all three edge bits, but not Outlined.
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

    // Pairs name the lower vertex first, whichever way a triangle runs along the edge. Triangle 1
    // goes from 2 to 1 there, yet the entry is {1, 2}.
    const EdgeSet hidden = ArenaView::HiddenOutlineEdges(arena, {0, 1, 2});
    EXPECT_EQ(hidden, (EdgeSet{{1, 2}}));
    EXPECT_EQ(ArenaView::HiddenOutlineEdges(arena, {0, 3}), (EdgeSet{{0, 1}, {1, 2}, {0, 2}})) << "the same face twice";
}

TEST(ArenaViewTests, DegenerateTrianglesHaveNoNormalAndHideNoEdge) {
    Formats::Arena arena;
    arena.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}};
    // Triangle 1 has its three corners in a line, so its cross product is zero and normalising it
    // gives NaN. It shares the edge between vertices 0 and 1 with the sound triangle.
    arena.Indices = {0, 1, 2, 0, 1, 3};
    arena.TriangleFlags = {0, 0};
    EXPECT_EQ(ArenaView::TriangleNormal(arena, 0), (Vector3{0, 0, 1}));
    EXPECT_TRUE(std::isnan(ArenaView::TriangleNormal(arena, 1).Z));
    // NaN equals no direction, so the shared edge can't pass as lying between coplanar triangles.
    // Both orders are tried because the first triangle's normal is the one kept for the edge.
    EXPECT_TRUE(ArenaView::HiddenOutlineEdges(arena, {0, 1}).empty());
    EXPECT_TRUE(ArenaView::HiddenOutlineEdges(arena, {1, 0}).empty()) << "the first normal named stays";
}

} // namespace
} // namespace Qor::Game::Level
