// Which vertex ranges count as white, through the writes of a buffer from its first vertex on, a
// range past what was written, and releases.

#include "engine/render/WhiteVertices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Engine::Render {
namespace {

constexpr std::int32_t Buffer = 2;

struct Write {
    std::int32_t Count = 8;
    std::int32_t Coloured = -1; // the one vertex that is not white, none at -1
    std::uint8_t Alpha = 255;   // of the coloured vertex: white but see-through when below 255
};

struct WhiteCase {
    std::string Name;
    std::vector<Write> Writes;
    std::int32_t First;
    std::int32_t Count;
    bool White;
};

std::vector<Vertex> Vertices(const Write& write) {
    std::vector<Vertex> vertices(static_cast<std::size_t>(write.Count), Vertex{0, 0, 0, 0, 0, 255, 255, 255, 255});
    if (write.Coloured >= 0) {
        Vertex& v = vertices[static_cast<std::size_t>(write.Coloured)];
        v.G = write.Alpha == 255 ? 254 : 255;
        v.A = write.Alpha;
    }
    return vertices;
}

class WhiteVerticesTests : public ::testing::TestWithParam<WhiteCase> {};

TEST_P(WhiteVerticesTests, ARangeIsWhiteOnlyWhenEveryVertexInItIsKnownWhite) {
    WhiteVertices white;
    for (const Write& write : GetParam().Writes)
        white.Written(Buffer, Vertices(write));
    EXPECT_EQ(white.AreWhite(Buffer, GetParam().First, GetParam().Count), GetParam().White);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WhiteVerticesTests,
    ::testing::Values(WhiteCase{"NeverWritten", {}, 0, 3, false}, WhiteCase{"AllWhite", {{}}, 0, 8, true},
                      WhiteCase{"PastTheWrittenVertices", {{}}, 6, 3, false},
                      WhiteCase{"ColouredVertexInTheRange", {{8, 4}}, 3, 3, false},
                      WhiteCase{"SeeThroughWhiteVertexInTheRange", {{8, 4, 128}}, 3, 3, false},
                      WhiteCase{"RangeBeforeTheColouredVertex", {{8, 4}}, 0, 4, true},
                      WhiteCase{"RangeAfterTheColouredVertexIsNotProven", {{8, 4}}, 5, 3, false},
                      // A shorter white write keeps the white vertices after it.
                      WhiteCase{"ShorterWhiteRewrite", {{}, {4}}, 0, 8, true},
                      // Its vertices past the coloured one of the first write stay unknown.
                      WhiteCase{"ShorterWhiteRewriteBeforeAColouredVertex", {{8, 6}, {4}}, 0, 8, false},
                      WhiteCase{"ShorterRewriteWithAColouredVertex", {{}, {4, 1}}, 2, 4, false},
                      WhiteCase{"ColouredVertexPaintedOver", {{8, 5}, {8}}, 0, 8, true},
                      WhiteCase{"NegativeFirst", {{}}, -1, 3, false}),
    [](const ::testing::TestParamInfo<WhiteCase>& info) { return info.param.Name; });

TEST(WhiteVerticesReleaseTests, ReleasedBuffersAreNoLongerWhiteAndTheOnesBelowStay) {
    WhiteVertices white;
    const std::vector<Vertex> vertices = Vertices({});
    for (std::int32_t buffer = 0; buffer < 4; ++buffer)
        white.Written(buffer, vertices);
    white.ReleaseFrom(2);
    EXPECT_TRUE(white.AreWhite(1, 0, 8));
    EXPECT_FALSE(white.AreWhite(2, 0, 8));
    EXPECT_FALSE(white.AreWhite(3, 0, 1));
    white.Clear();
    EXPECT_FALSE(white.AreWhite(0, 0, 1));
}

} // namespace
} // namespace Qor::Engine::Render
