// Equal vertices of a list stored once: which vertices count as equal, the order the distinct
// ones keep, and that the indices give back the list place for place, degenerate triangles and
// all, so that every range of the list draws the same primitives.

#include "engine/render/SharedVertices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Qor::Engine::Render {
namespace {

constexpr Vertex A{0, 0, 0, 0, 0, 255, 255, 255, 255};
constexpr Vertex B{1, 0, 0, 0.5f, 0, 255, 255, 255, 255};
constexpr Vertex C{1, 1, 0, 0.5f, 0.5f, 255, 255, 255, 255};
constexpr Vertex D{0, 1, 0, 0, 0.5f, 255, 255, 255, 255};

// A with one attribute changed.
Vertex AWith(void (*change)(Vertex&)) {
    Vertex v = A;
    change(v);
    return v;
}

struct ShareCase {
    std::string Name;
    std::vector<Vertex> List;
    std::vector<std::uint32_t> Indices; // what the list shares into
    std::size_t Distinct;
};

class SharedVerticesTests : public ::testing::TestWithParam<ShareCase> {};

TEST_P(SharedVerticesTests, EqualVerticesAreStoredOnceAndTheIndicesGiveTheListBack) {
    const ShareCase& c = GetParam();
    const SharedVertices shared = ShareVertices(c.List);
    EXPECT_EQ(shared.Indices, c.Indices);
    ASSERT_EQ(shared.Vertices.size(), c.Distinct);
    ASSERT_EQ(shared.Indices.size(), c.List.size());
    for (std::size_t i = 0; i < c.List.size(); ++i) {
        ASSERT_LT(shared.Indices[i], shared.Vertices.size());
        EXPECT_EQ(std::memcmp(&shared.Vertices[shared.Indices[i]], &c.List[i], sizeof(Vertex)), 0) << "place " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SharedVerticesTests,
    ::testing::Values(
        ShareCase{"Empty", {}, {}, 0}, ShareCase{"OneTriangle", {A, B, C}, {0, 1, 2}, 3},
        // The two triangles of a quad share their diagonal; distinct vertices keep their first use's order.
        ShareCase{"QuadSharesItsDiagonal", {A, C, B, A, D, C}, {0, 1, 2, 0, 3, 1}, 4},
        // A triangle collapsed to a point keeps its three places.
        ShareCase{"DegenerateTriangleKept", {A, B, C, D, D, D, A, C, D}, {0, 1, 2, 3, 3, 3, 0, 2, 3}, 4},
        ShareCase{"RepeatedTriangle", {A, B, C, A, B, C}, {0, 1, 2, 0, 1, 2}, 3},
        // Each attribute on its own keeps an otherwise equal vertex apart.
        ShareCase{"OtherX", {A, AWith([](Vertex& v) { v.X = 1e-7f; })}, {0, 1}, 2},
        ShareCase{"OtherY", {A, AWith([](Vertex& v) { v.Y = 2; })}, {0, 1}, 2},
        ShareCase{"OtherZ", {A, AWith([](Vertex& v) { v.Z = -3; })}, {0, 1}, 2},
        ShareCase{"OtherU", {A, AWith([](Vertex& v) { v.U = 1; })}, {0, 1}, 2},
        ShareCase{"OtherV", {A, AWith([](Vertex& v) { v.V = 0.25f; })}, {0, 1}, 2},
        ShareCase{"OtherRed", {A, AWith([](Vertex& v) { v.R = 254; })}, {0, 1}, 2},
        ShareCase{"OtherGreen", {A, AWith([](Vertex& v) { v.G = 0; })}, {0, 1}, 2},
        ShareCase{"OtherBlue", {A, AWith([](Vertex& v) { v.B = 128; })}, {0, 1}, 2},
        ShareCase{"OtherAlpha", {A, AWith([](Vertex& v) { v.A = 254; })}, {0, 1}, 2},
        // Minus zero compares equal to zero but is another input: kept apart.
        ShareCase{"MinusZeroU", {A, AWith([](Vertex& v) { v.U = -0.0f; })}, {0, 1}, 2},
        ShareCase{"MinusZeroX", {AWith([](Vertex& v) { v.X = -0.0f; }), A, A}, {0, 1, 1}, 2}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return info.param.Name; });

} // namespace
} // namespace Qor::Engine::Render
