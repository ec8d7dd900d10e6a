// Chunks that face away from the camera whole, beside the triangle-by-triangle answer: the chunk
// test may keep a chunk the GPU would cull, but never drops one with a triangle facing the camera.

#include "engine/render/BackFaces.h"
#include "engine/render/DrawChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace Qor::Engine::Render {
namespace {

// A camera at the eye looking along the direction with z up, 90 degrees high, square.
Qor::Matrix4x4 Camera(Qor::Vector3 eye, Qor::Vector3 look) {
    return Qor::Matrix4x4::CreateLookAt(eye, eye + look, {0, 0, 1}) *
           Qor::Matrix4x4::CreatePerspectiveFieldOfView(1.5707964f, 1.0f, 0.5f, 100.0f);
}

Vertex At(Qor::Vector3 p) {
    return {p.X, p.Y, p.Z, 0, 0, 255, 255, 255, 255};
}

// A wall of two triangles in the plane y = 5 spanning x and z from -2 to 2; toward -y makes its
// face direction (b - a) x (c - a) point to -y, else to +y.
std::vector<Vertex> Wall(bool towardMinusY) {
    const Qor::Vector3 a{-2, 5, -2}, b{2, 5, -2}, c{2, 5, 2}, d{-2, 5, 2};
    if (towardMinusY) {
        return {At(a), At(b), At(c), At(a), At(c), At(d)};
    }
    return {At(a), At(c), At(b), At(a), At(d), At(c)};
}

DrawChunk OneChunk(const std::vector<Vertex>& vertices) {
    const std::vector<DrawChunk> chunks = MakeDrawChunks(vertices, 0, static_cast<std::int32_t>(vertices.size()), 100, 256);
    EXPECT_EQ(chunks.size(), 1u);
    return chunks.front();
}

struct WallCase {
    std::string Name;
    Qor::Vector3 Eye;
    Qor::Vector3 Look;
    bool TowardMinusY;
};

class BackFaceWallTests : public ::testing::TestWithParam<WallCase> {};

// The GPU's verdict for each triangle (the winding it sees on screen) decides: a wall culls whole
// exactly when both its triangles wind the culled way.
TEST_P(BackFaceWallTests, AWallFacesAwayExactlyWhenTheScreenWindsItTheCulledWay) {
    const WallCase& wall = GetParam();
    const Qor::Matrix4x4 transform = Camera(wall.Eye, wall.Look);
    const std::vector<Vertex> vertices = Wall(wall.TowardMinusY);
    const BackFaceTest test(transform);
    ASSERT_TRUE(test.HasCamera());
    EXPECT_NEAR(test.Camera().X, wall.Eye.X, 1e-3f);
    EXPECT_NEAR(test.Camera().Y, wall.Eye.Y, 1e-3f);
    bool bothCulled = true;
    for (std::size_t v = 0; v < vertices.size(); v += 3) {
        const Qor::Vector3 a{vertices[v].X, vertices[v].Y, vertices[v].Z};
        const Qor::Vector3 b{vertices[v + 1].X, vertices[v + 1].Y, vertices[v + 1].Z};
        const Qor::Vector3 c{vertices[v + 2].X, vertices[v + 2].Y, vertices[v + 2].Z};
        const float winding = ScreenWinding(transform, a, b, c);
        ASSERT_NE(winding, 0.0f) << "the wall lies in front of the camera";
        bothCulled = bothCulled && winding == CulledWinding;
        EXPECT_EQ(test.TriangleFacesAway(a, b, c), winding == CulledWinding);
    }
    EXPECT_EQ(test.FacesAway(OneChunk(vertices)), bothCulled);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, BackFaceWallTests,
    ::testing::Values(WallCase{"FrontOn", {0, 0, 0}, {0, 1, 0}, true}, WallCase{"BackOn", {0, 0, 0}, {0, 1, 0}, false},
                      WallCase{"FrontAtAnAngle", {-3, 1, 1}, {1, 1, 0}, true},
                      WallCase{"BackAtAnAngle", {-3, 1, 1}, {1, 1, 0}, false},
                      WallCase{"BackFromAbove", {0, 0, 6}, {0, 1, -0.8f}, false}),
    [](const ::testing::TestParamInfo<WallCase>& info) { return info.param.Name; });

TEST(BackFaceTests, AWallSeenEdgeOnOrFromItsOwnPlaneIsKept) {
    // The camera in the wall's plane: the triangles have no area on screen, nothing is sure.
    const BackFaceTest test(Camera({-5, 5, 0}, {1, 0, 0}));
    EXPECT_FALSE(test.FacesAway(OneChunk(Wall(false))));
    EXPECT_FALSE(test.FacesAway(OneChunk(Wall(true))));
}

TEST(BackFaceTests, AParallelProjectionCullsNothing) {
    const Qor::Matrix4x4 transform = Qor::Matrix4x4::CreateLookAt({0, 0, 0}, {0, 1, 0}, {0, 0, 1}) *
                                     Qor::Matrix4x4::CreateOrthographicOffCenter(-5, 5, -5, 5, 0.5f, 100);
    const BackFaceTest test(transform);
    EXPECT_FALSE(test.HasCamera());
    EXPECT_FALSE(test.FacesAway(OneChunk(Wall(false))));
}

TEST(BackFaceTests, AChunkWithoutABoundOnItsDirectionsIsKept) {
    // The wall whose face direction points back at the camera winds clockwise on screen: culled.
    DrawChunk chunk = OneChunk(Wall(true));
    const BackFaceTest test(Camera({0, 0, 0}, {0, 1, 0}));
    ASSERT_TRUE(test.FacesAway(chunk));
    chunk.NormalSpread = 1;
    EXPECT_FALSE(test.FacesAway(chunk));
}

// Chunks of random small triangles leaning within some angle of one direction, seen from random
// cameras: a chunk said to face away holds only triangles the GPU culls, and chunks of a narrow
// lean facing away are found.
TEST(BackFaceTests, AChunkSaidToFaceAwayHoldsOnlyCulledTriangles) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    int found = 0;
    for (int round = 0; round < 400; ++round) {
        const Qor::Vector3 centre{unit(random) * 20, unit(random) * 20, unit(random) * 5};
        const Qor::Vector3 axis = Qor::Vector3::Normalize({unit(random), unit(random), unit(random)});
        const float lean = (round % 4) * 0.15f;
        std::vector<Vertex> vertices;
        for (int t = 0; t < 12; ++t) {
            const Qor::Vector3 a = centre + Qor::Vector3{unit(random), unit(random), unit(random)} * 2;
            Qor::Vector3 n = Qor::Vector3::Normalize(axis + Qor::Vector3{unit(random), unit(random), unit(random)} * lean);
            const Qor::Vector3 side = Qor::Vector3::Normalize(Qor::Vector3::Cross(n, {0.3f, 0.5f, 0.8f}));
            const Qor::Vector3 other = Qor::Vector3::Cross(n, side);
            // (b - a) x (c - a) = side x other = n.
            vertices.push_back(At(a));
            vertices.push_back(At(a + side));
            vertices.push_back(At(a + other));
        }
        const std::vector<DrawChunk> chunks = MakeDrawChunks(vertices, 0, static_cast<std::int32_t>(vertices.size()), 1000, 256);
        const Qor::Vector3 eye{unit(random) * 30, unit(random) * 30, unit(random) * 10};
        const Qor::Matrix4x4 transform = Camera(eye, centre - eye);
        const BackFaceTest test(transform);
        for (const DrawChunk& chunk : chunks) {
            if (!test.FacesAway(chunk))
                continue;
            ++found;
            for (std::int32_t v = chunk.First; v < chunk.First + chunk.Count; v += 3) {
                const auto at = static_cast<std::size_t>(v);
                const Qor::Vector3 a{vertices[at].X, vertices[at].Y, vertices[at].Z};
                const Qor::Vector3 b{vertices[at + 1].X, vertices[at + 1].Y, vertices[at + 1].Z};
                const Qor::Vector3 c{vertices[at + 2].X, vertices[at + 2].Y, vertices[at + 2].Z};
                EXPECT_TRUE(test.TriangleFacesAway(a, b, c)) << round << " triangle " << v / 3;
                const float winding = ScreenWinding(transform, a, b, c);
                EXPECT_TRUE(winding == 0 || winding == CulledWinding) << round << " triangle " << v / 3;
            }
        }
    }
    EXPECT_GT(found, 40);
}

struct FacingCase {
    std::string Name;
    Qor::Vector3 A, B, C;
    std::int32_t Class;
};

class FacingClassTests : public ::testing::TestWithParam<FacingCase> {};

TEST_P(FacingClassTests, TheLargestComponentOfTheFaceDirectionNamesTheClass) {
    EXPECT_EQ(FacingClass(GetParam().A, GetParam().B, GetParam().C), GetParam().Class);
}

INSTANTIATE_TEST_SUITE_P(
    Triangles, FacingClassTests,
    ::testing::Values(FacingCase{"PlusZ", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4},
                      FacingCase{"MinusZ", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 5},
                      FacingCase{"PlusX", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0},
                      FacingCase{"MinusY", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 3},
                      FacingCase{"SteepRampIsAWall", {0, 0, 0}, {0, 1, 0}, {0.2f, 0, 1}, 0},
                      FacingCase{"NoArea", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, NoFacing}),
    [](const ::testing::TestParamInfo<FacingCase>& info) { return info.param.Name; });

// Runs end where the facing class changes, so that a floor and a wall never share a chunk.
TEST(DrawChunkFacingTests, AFloorAndAWallMakeTwoChunksWithTheirOwnDirections) {
    std::vector<Vertex> vertices = {At({0, 0, 0}), At({1, 0, 0}), At({0, 1, 0})};
    const std::vector<Vertex> wall = Wall(true);
    vertices.insert(vertices.end(), wall.begin(), wall.end());
    const std::vector<DrawChunk> chunks = MakeDrawChunks(vertices, 0, static_cast<std::int32_t>(vertices.size()), 100, 256);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].Count, 3);
    EXPECT_NEAR(chunks[0].Normal.Z, 1, 1e-6f);
    EXPECT_LT(chunks[0].NormalSpread, 1e-3f);
    EXPECT_NEAR(chunks[1].Normal.Y, -1, 1e-6f);
    EXPECT_LT(chunks[1].NormalSpread, 1e-3f);
}

} // namespace
} // namespace Qor::Engine::Render
