// A mesh whose triangles share vertices is stored once per distinct vertex and drawn through its
// index list: every range of it, chunked or whole, triangles or lines, coloured or white and
// textured, gives the very frame that the same vertices give drawn plainly from a dynamic buffer,
// back faces, a triangle without area and chunks off screen included.

#include "FrameShot.h"
#include "GpuTestSupport.h"
#include "OffscreenRenderer.h"

#include "engine/platform/Window.h"
#include "engine/render/DrawChunk.h"
#include "engine/render/Renderer.h"

#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Engine::Render {
namespace {

using Qor::Engine::Platform::Window;

constexpr int Width = 64;
constexpr int Height = 48;
constexpr int Columns = 6; // of quads; the last two lie off the right edge
constexpr int Rows = 3;
constexpr int BackFacing = 4; // the quad wound the other way
constexpr int TextureSize = 8;
constexpr Colour Clear{0.25f, 0, 0, 1};

// The grid vertex at column i, row j: nearer to the right, each coloured its own way unless white.
Vertex GridVertex(int i, int j, bool white) {
    const auto channel = [white](int value) { return static_cast<std::uint8_t>(white ? 255 : value); };
    return {-0.9f + 0.45f * static_cast<float>(i), -0.9f + 0.6f * static_cast<float>(j),
            0.6f - 0.05f * static_cast<float>(i), 0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j),
            channel(40 * i), channel(80 * j), channel(200 - 30 * i), 255};
}

// The grid's quads as triangle pairs sharing their diagonals and their edges with the next quads,
// a triangle collapsed to a point after the third quad, then the grid's row lines.
std::vector<Vertex> GridList(bool white) {
    std::vector<Vertex> list;
    for (int j = 0; j < Rows; ++j) {
        for (int i = 0; i < Columns; ++i) {
            const Vertex a = GridVertex(i, j, white);
            const Vertex b = GridVertex(i + 1, j, white);
            const Vertex c = GridVertex(i + 1, j + 1, white);
            const Vertex d = GridVertex(i, j + 1, white);
            const int quad = j * Columns + i;
            if (quad == BackFacing)
                list.insert(list.end(), {a, b, c, a, c, d});
            else
                list.insert(list.end(), {a, c, b, a, d, c});
            if (quad == 2)
                list.insert(list.end(), {a, a, a});
        }
    }
    for (int j = 0; j <= Rows; ++j) {
        for (int i = 0; i < Columns; ++i)
            list.insert(list.end(), {GridVertex(i, j, white), GridVertex(i + 1, j, white)});
    }
    return list;
}

constexpr std::int32_t GridTriangleVertices = Rows * Columns * 6 + 3;

struct RangeCase {
    std::string Name;
    std::int32_t First;
    std::int32_t Count;
    int Draw; // 0 triangles, 1 lines, 2 chunked triangles
    bool White = false;
};

class SharedMeshFrameTests : public ::testing::TestWithParam<RangeCase> {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        Tests::OpenOffscreen(window, renderer, Width, Height);
        list = GridList(GetParam().White);
        mesh = renderer->CreateMesh(list);
        plain = renderer->CreateVertexBuffer(static_cast<std::int32_t>(list.size()));
        renderer->UpdateVertices(plain, list);
        chunks = MakeDrawChunks(list, 0, GridTriangleVertices, 0.5f, 2);
        material = {-1, -1, {1, 1, 1, 1}, 1, DrawKind::Solid};
        if (GetParam().White) {
            std::vector<std::uint8_t> palette(1024, 255);
            for (std::size_t i = 0; i < 256; ++i) {
                palette[i * 4] = static_cast<std::uint8_t>(i * 37);
                palette[i * 4 + 1] = static_cast<std::uint8_t>(255 - i * 11);
            }
            std::vector<std::uint8_t> indices;
            for (int p = 0; p < TextureSize * TextureSize; ++p)
                indices.push_back(static_cast<std::uint8_t>(1 + (p % TextureSize + p / TextureSize) % 5));
            material.Texture = renderer->CreateIndexTexture(TextureSize, TextureSize, indices);
            material.Palette = renderer->CreatePaletteTexture(palette);
        }
    }
    void TearDown() override { Tests::CloseAndCheck(window, renderer); }

    bool ProgramMade(std::string_view program) const {
        for (const auto& [key, pipeline] : renderer->Pipelines) {
            if (key.Shader == program)
                return true;
        }
        return false;
    }

    Tests::PilImage Frame(std::int32_t buffer, const std::string& file) {
        const RangeCase& row = GetParam();
        if (row.Draw == 1) {
            renderer->DrawLines(buffer, row.First, row.Count, material);
        } else if (row.Draw == 2) {
            renderer->DrawChunked(buffer, row.First, row.Count, material, 0, chunks);
        } else {
            renderer->Draw(buffer, row.First, row.Count, material, 0);
        }
        View view;
        view.ViewProjection.M34 = 0.5f;
        return Tests::RenderAndRead(*renderer, view, Clear, Path::Combine(folder.Path(), file));
    }

    Tests::TempFolder folder;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::vector<Vertex> list;
    std::vector<DrawChunk> chunks;
    Material material;
    std::int32_t mesh = 0;
    std::int32_t plain = 0;
};

TEST_P(SharedMeshFrameTests, TheMeshDrawsTheFrameOfItsPlainVertices) {
    ASSERT_NE(renderer->IndexBuffers.at(static_cast<std::size_t>(mesh)), nullptr);
    ASSERT_EQ(renderer->IndexBuffers.at(static_cast<std::size_t>(plain)), nullptr);
    const Tests::PilImage shared = Frame(mesh, "shared.bmp");
    const std::int32_t sharedTriangles = renderer->LastTriangles;
    // The mesh's list is white throughout, so its draws keep the program for white vertices.
    EXPECT_EQ(ProgramMade(Programs::PaletteWhite), GetParam().White);
    const Tests::PilImage drawn = Frame(plain, "plain.bmp");
    ASSERT_TRUE(shared.Ok && drawn.Ok);

    // The range shows in colours of its own over the clear colour.
    EXPECT_GE(Tests::ColourCount(drawn), 4u);
    EXPECT_EQ(shared.Rgb, drawn.Rgb);
    EXPECT_EQ(sharedTriangles, renderer->LastTriangles);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SharedMeshFrameTests,
    ::testing::Values(RangeCase{"WholeGrid", 0, GridTriangleVertices, 0},
                      // Ranges that start past the first vertex: the back-facing quad and the point.
                      RangeCase{"FromTheSecondQuad", 6, 27, 0}, RangeCase{"SecondRow", Columns * 6 + 3, Columns * 6, 0},
                      RangeCase{"RowLines", GridTriangleVertices, (Rows + 1) * Columns * 2, 1},
                      RangeCase{"SomeRowLines", GridTriangleVertices + 4, 10, 1},
                      RangeCase{"ChunkedOffScreenLeftOut", 0, GridTriangleVertices, 2},
                      RangeCase{"WhiteTextured", 0, GridTriangleVertices, 0, true},
                      RangeCase{"WhiteTexturedChunked", 0, GridTriangleVertices, 2, true}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.Name; });

} // namespace
} // namespace Qor::Engine::Render
