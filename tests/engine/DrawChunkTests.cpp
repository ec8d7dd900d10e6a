// Chunks of a draw's range and whether a chunk's box can reach the screen.

#include "engine/render/ClipBox.h"
#include "engine/render/DrawChunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Engine::Render {
namespace {

// A camera at the origin looking along +y with z up, 90 degrees high, square, planes 1 and 100.
Qor::Matrix4x4 Camera() {
    return Qor::Matrix4x4::CreateLookAt({0, 0, 0}, {0, 1, 0}, {0, 0, 1}) *
           Qor::Matrix4x4::CreatePerspectiveFieldOfView(1.5707964f, 1.0f, 1.0f, 100.0f);
}

struct BoxCase {
    std::string Name;
    Qor::Vector3 Min;
    Qor::Vector3 Max;
    bool Outside;
};

class ClipBoxTests : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ClipBoxTests, ABoxIsOffScreenOnlyWhenWhollyBeyondOnePlane) {
    const BoxCase& box = GetParam();
    EXPECT_EQ(BoxOutsideClip(Camera(), box.Min, box.Max), box.Outside);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ClipBoxTests,
    ::testing::Values(BoxCase{"AheadInTheMiddle", {-1, 9, -1}, {1, 11, 1}, false},
                      BoxCase{"Behind", {-1, -11, -1}, {1, -9, 1}, true},
                      BoxCase{"HoldingTheCamera", {-50, -50, -50}, {50, 50, 50}, false},
                      BoxCase{"FarLeft", {-40, 9, -1}, {-20, 11, 1}, true},
                      BoxCase{"FarRight", {20, 9, -1}, {40, 11, 1}, true},
                      BoxCase{"Above", {-1, 9, 20}, {1, 11, 30}, true},
                      BoxCase{"Below", {-1, 9, -30}, {1, 11, -20}, true},
                      // Straddling the left edge of the view: partly on screen.
                      BoxCase{"OverTheLeftEdge", {-12, 9, -1}, {-8, 11, 1}, false},
                      // Between the eye and the near plane, and crossing it.
                      BoxCase{"BeforeTheNearPlane", {-0.1f, 0.2f, -0.1f}, {0.1f, 0.5f, 0.1f}, true},
                      BoxCase{"CrossingTheNearPlane", {-0.1f, 0.5f, -0.1f}, {0.1f, 2, 0.1f}, false},
                      BoxCase{"BeyondTheFarPlane", {-1, 120, -1}, {1, 130, 1}, true},
                      BoxCase{"CrossingTheFarPlane", {-1, 90, -1}, {1, 130, 1}, false},
                      // Just over the left edge, and just beside it.
                      BoxCase{"JustInsideTheLeftEdge", {-10.5f, 10, -1}, {-9.9f, 10, 1}, false},
                      BoxCase{"JustOutsideTheLeftEdge", {-10.5f, 10, -1}, {-10.1f, 10, 1}, true},
                      // A flat box (one triangle's plane) ahead.
                      BoxCase{"FlatAhead", {-1, 10, -1}, {1, 10, 1}, false}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.Name; });

Vertex At(float x, float y, float z) {
    return {x, y, z, 0, 0, 255, 255, 255, 255};
}

// Triangles of one unit along x, the k-th at x = k * step.
std::vector<Vertex> Row(int triangles, float step) {
    std::vector<Vertex> vertices;
    for (int k = 0; k < triangles; ++k) {
        const float x = static_cast<float>(k) * step;
        vertices.insert(vertices.end(), {At(x, 0, 0), At(x + 1, 0, 0), At(x, 1, 0)});
    }
    return vertices;
}

struct ChunkCase {
    std::string Name;
    int Triangles;
    float Step;
    std::int32_t First;
    std::int32_t Count;
    float Extent;
    std::int32_t MaxTriangles;
    std::vector<std::int32_t> Counts; // vertices of each chunk, in order
};

class DrawChunkTests : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(DrawChunkTests, ChunksCoverTheRangeInOrderAndHoldTheirVertices) {
    const ChunkCase& c = GetParam();
    const std::vector<Vertex> vertices = Row(c.Triangles, c.Step);
    const std::vector<DrawChunk> chunks = MakeDrawChunks(vertices, c.First, c.Count, c.Extent, c.MaxTriangles);
    std::vector<std::int32_t> counts;
    std::int32_t next = c.First;
    for (const DrawChunk& chunk : chunks) {
        counts.push_back(chunk.Count);
        EXPECT_EQ(chunk.First, next);
        next = chunk.First + chunk.Count;
        for (std::int32_t v = chunk.First; v < chunk.First + chunk.Count; ++v) {
            const Vertex& p = vertices[static_cast<std::size_t>(v)];
            EXPECT_TRUE(p.X >= chunk.Min.X && p.X <= chunk.Max.X && p.Y >= chunk.Min.Y && p.Y <= chunk.Max.Y &&
                        p.Z >= chunk.Min.Z && p.Z <= chunk.Max.Z)
                << "vertex " << v;
        }
    }
    EXPECT_EQ(counts, c.Counts);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, DrawChunkTests,
    ::testing::Values(ChunkCase{"Empty", 4, 1, 0, 0, 100, 256, {}},
                      ChunkCase{"AllInOne", 4, 1, 0, 12, 100, 256, {12}},
                      ChunkCase{"SplitByTriangleCount", 5, 0, 0, 15, 100, 2, {6, 6, 3}},
                      // Boxes at most 3.5 long: triangles at 0, 1, 2 then 3, 4, 5.
                      ChunkCase{"SplitByExtent", 6, 1, 0, 18, 3.5f, 256, {9, 9}},
                      // A triangle longer than the extent is a chunk of its own.
                      ChunkCase{"OneTriangleWiderThanTheExtent", 3, 10, 0, 9, 0.5f, 256, {3, 3, 3}},
                      ChunkCase{"ARangeInsideTheBuffer", 6, 1, 6, 9, 100, 256, {9}},
                      // Two spare vertices at the end stay with the last chunk.
                      ChunkCase{"APartialLastTriangle", 3, 1, 0, 8, 100, 256, {8}}),
    [](const ::testing::TestParamInfo<ChunkCase>& info) { return info.param.Name; });

} // namespace
} // namespace Qor::Engine::Render
