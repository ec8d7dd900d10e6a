// The box tree that segments over every surface go through first, on hand-made trees: a clear hit
// is decided, hits it cannot order hand the segment back to the walk, and trees whose order it
// cannot rely on are refused. (CompiledLevelRayTests.cpp checks it against the plain walk on a
// compiled level.)

#include "game/collision/NearestHitTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace Qor::Game::Collision {
namespace {

// Hand-made trees: node 0 a wall x = 0 (normal +x), the floor z = 0 behind it on its back side.
struct HandMade {
    std::vector<NearestHitTree::Plane> Planes{{{1, 0, 0}, 0, 1, 2}, {{0, 0, 1}, 0, 0, 1}};
    std::vector<std::int32_t> Front{-1, -1};
    std::vector<std::int32_t> Back{1, -1};
    std::vector<NearestHitTree::Face> Faces;
    std::vector<std::int32_t> Flags;

    // A square of two triangles at the node, over [u0, u1] x [v0, v1] of its projection.
    void AddSquare(std::int32_t node, float u0, float v0, float u1, float v1) {
        const float us[2][3] = {{u0, u1, u1}, {u0, u1, u0}};
        const float vs[2][3] = {{v0, v0, v1}, {v0, v1, v1}};
        for (int t = 0; t < 2; ++t) {
            NearestHitTree::Face face;
            face.Node = node;
            face.Triangle = static_cast<std::int32_t>(Flags.size());
            face.Area = Rect2{u0, v0, u1, v1}.Grown(1e-3f);
            std::copy(us[t], us[t] + 3, face.U);
            std::copy(vs[t], vs[t] + 3, face.V);
            Faces.push_back(face);
            Flags.push_back(0);
        }
    }
    NearestHitTree Build() const { return NearestHitTree(Planes, Front, Back, Faces); }
};

TEST(NearestHitTree, DecidesClearHitsAndMisses) {
    HandMade made;
    made.AddSquare(0, -5, -5, 5, 5);   // the wall, over y and z
    made.AddSquare(1, -10, -5, 0, 5);  // the floor behind it, over x and y
    const NearestHitTree tree = made.Build();
    ASSERT_TRUE(tree.IsBuilt());
    Vector3 hit{7, 7, 7};
    // Through the wall away from its diagonal: that triangle, at the wall.
    std::int32_t triangle = tree.Cast({3, 1, 2}, {-3, 1, 2}, 0, made.Flags, hit);
    EXPECT_TRUE(triangle == 0 || triangle == 1);
    EXPECT_EQ(hit.X, 0.0f);
    // Down onto the floor behind the wall.
    triangle = tree.Cast({-4, 3, 3}, {-4, 3, -3}, 0, made.Flags, hit);
    EXPECT_TRUE(triangle == 2 || triangle == 3);
    EXPECT_EQ(hit.Z, 0.0f);
    // Missing everything leaves the point alone.
    hit = Vector3{7, 7, 7};
    EXPECT_EQ(tree.Cast({3, 8, 8}, {4, 9, 9}, 0, made.Flags, hit), -1);
    EXPECT_EQ(hit.X, 7.0f);
    // A masked triangle is skipped.
    std::vector<std::int32_t> flags = made.Flags;
    flags[0] = flags[1] = 1;
    EXPECT_EQ(tree.Cast({3, 1, 2}, {-3, 1, 2}, 1, flags, hit), -1);
}

// Two squares on one plane over the same place: both hold the point, and the walk's order of the
// range decides, so the tree hands the segment back.
TEST(NearestHitTree, HandsBackHitsAtTheSamePlace) {
    HandMade made;
    made.AddSquare(0, -5, -5, 5, 5);
    made.AddSquare(0, -5, -5, 5, 5);
    const NearestHitTree tree = made.Build();
    ASSERT_TRUE(tree.IsBuilt());
    Vector3 hit;
    EXPECT_EQ(tree.Cast({3, 1, 2}, {-3, 1, 2}, 0, made.Flags, hit), NearestHitTree::Undecided);
}

// A floor corner a little in front of the wall it lies behind: past the fine rounding room, within
// the coarse one. The tree takes the coarse room and still decides.
TEST(NearestHitTree, TakesTheCoarseRoomForAFaceStrayingPastTheFineOne) {
    HandMade made;
    made.AddSquare(0, -5, -5, 5, 5);
    made.AddSquare(1, -10, -5, 0, 5);
    made.Faces[2].U[1] = 1.5e-4f;
    const NearestHitTree tree = made.Build();
    ASSERT_TRUE(tree.IsBuilt());
    Vector3 hit;
    const std::int32_t triangle = tree.Cast({-4, 3, 3}, {-4, 3, -3}, 0, made.Flags, hit);
    EXPECT_TRUE(triangle == 2 || triangle == 3);
    EXPECT_EQ(hit.Z, 0.0f);
}

TEST(NearestHitTree, RefusesTreesWhoseOrderItCannotRelyOn) {
    struct Case {
        const char* Name;
        void (*Spoil)(HandMade&);
    };
    const Case cases[] = {
        {"node reached twice", [](HandMade& m) { m.Front[0] = 1; }},
        {"child out of range", [](HandMade& m) { m.Back[0] = 5; }},
        {"floor reaching in front of the wall",
         [](HandMade& m) {
             m.Faces[2].U[1] = 1;
             m.Faces[2].Area.MaxX = 1.001f;
         }},
        {"rectangle short of a corner", [](HandMade& m) { m.Faces[0].Area.MaxX = 4.9f; }},
        {"plane not a number", [](HandMade& m) { m.Planes[1].D = std::numeric_limits<float>::quiet_NaN(); }},
        {"corner not a number", [](HandMade& m) { m.Faces[1].V[2] = std::numeric_limits<float>::quiet_NaN(); }},
        {"projection along the plane",
         [](HandMade& m) {
             m.Planes[1].U = 0;
             m.Planes[1].V = 2;
         }},
    };
    for (const Case& row : cases) {
        HandMade made;
        made.AddSquare(0, -5, -5, 5, 5);
        made.AddSquare(1, -10, -5, 0, 5);
        ASSERT_TRUE(made.Build().IsBuilt()) << row.Name;
        row.Spoil(made);
        EXPECT_FALSE(made.Build().IsBuilt()) << row.Name;
    }
}

} // namespace
} // namespace Qor::Game::Collision
