// Still draws of index textures without a transparent texel take the palette program that never
// discards, untinted ones of white vertices its variant that reads neither, untextured draws the
// one without texture reads: each frame here, of a textured quad before an untextured one and a
// blended quad over both, is the frame the general palette program draws, pixel for pixel, holes
// included, while the texture's updates and the vertices decide which program its draws take.

#include "FrameShot.h"
#include "GpuTestSupport.h"
#include "OffscreenRenderer.h"

#include "engine/platform/Window.h"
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
constexpr int TextureSize = 8;
constexpr Colour Clear{0.25f, 0, 0, 1};

struct ProgramCase {
    std::string Name;
    bool Holes;        // the texture is made with transparent texels
    int Update;        // 0 none; 1 the whole texture without holes; 2 its top left quarter with one
    int Frames;        // frames stacked in the texture
    bool TakesOpaque;  // the textured draws take the opaque program, the solid one its variant on white vertices
    bool White = false;      // the textured quad's vertices are white
    bool TakesWhite = false; // its draw takes the program for white vertices
};

// A checker of indices 1 to 4, with index 0 in every other 2 x 2 block when it has holes.
std::vector<std::uint8_t> Indices(int width, int height, bool holes) {
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool hole = holes && (x / 2 + y / 2) % 2 == 0;
            indices.push_back(hole ? 0 : static_cast<std::uint8_t>(1 + (x + 2 * y) % 4));
        }
    }
    return indices;
}

// Two triangles over the clip-space rectangle at depth z, texture coordinates 0 to repeat; the
// vertex colours are grey but for one corner, or all white.
std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, float repeat, bool white = false) {
    const std::uint8_t grey = white ? 255 : 230;
    const Vertex a{x0, y0, z, 0, 0, 255, white ? grey : std::uint8_t{200}, white ? grey : std::uint8_t{160}, 255};
    const Vertex b{x1, y0, z, repeat, 0, grey, grey, grey, 255};
    const Vertex c{x1, y1, z, repeat, repeat, grey, grey, grey, 255};
    const Vertex d{x0, y1, z, 0, repeat, grey, grey, grey, 255};
    return {a, c, b, a, d, c};
}

class OpaqueProgramFrameTests : public ::testing::TestWithParam<ProgramCase> {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        Tests::OpenOffscreen(window, renderer, Width, Height);
        std::vector<std::uint8_t> palette(1024, 255);
        const std::uint8_t entries[5][3] = {{255, 0, 255}, {0, 200, 0}, {0, 0, 220}, {240, 240, 0}, {0, 180, 180}};
        for (std::size_t i = 0; i < 5; ++i) {
            for (std::size_t c = 0; c < 3; ++c)
                palette[i * 4 + c] = entries[i][c];
        }
        paletteId = renderer->CreatePaletteTexture(palette);
        // The textured quad slants away.
        std::vector<Vertex> vertices = Quad(-0.9f, -0.9f, 0.5f, 0.6f, 0.3f, 2, GetParam().White);
        vertices[1].Z = 0.7f;
        vertices[5].Z = 0.7f;
        for (const std::vector<Vertex>& quad :
             {Quad(-0.5f, -0.6f, 0.9f, 0.9f, 0.6f, 1), Quad(-0.2f, -0.95f, 0.95f, 0.2f, 0.1f, 3)})
            vertices.insert(vertices.end(), quad.begin(), quad.end());
        buffer = renderer->CreateVertexBuffer(static_cast<std::int32_t>(vertices.size()));
        renderer->UpdateVertices(buffer, vertices);
    }
    void TearDown() override {
        Tests::CloseAndCheck(window, renderer);
    }

    // The textured quad, the untextured one behind it and the blended quad before both.
    Tests::PilImage Frame(std::int32_t texture, int frames, const std::string& file) {
        Material textured{texture, paletteId, {1, 1, 1, 1}, frames, DrawKind::Solid};
        Material behind{-1, -1, {0.5f, 0.5f, 0.5f, 1}, 1, DrawKind::Solid};
        Material blended{texture, paletteId, {1, 1, 1, 0.5f}, frames, DrawKind::Blended};
        renderer->Draw(buffer, 0, 6, textured, 1);
        renderer->Draw(buffer, 6, 6, behind, 0);
        renderer->Draw(buffer, 12, 6, blended, 1);
        // w grows with depth: the slanted quad's colours are interpolated with perspective.
        View view;
        view.ViewProjection.M34 = 0.5f;
        return Tests::RenderAndRead(*renderer, view, Clear, Path::Combine(folder.Path(), file));
    }

    bool ProgramMade(std::string_view program) const {
        for (const auto& [key, pipeline] : renderer->Pipelines) {
            if (key.Shader == program)
                return true;
        }
        return false;
    }

    Tests::TempFolder folder;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::int32_t paletteId = 0;
    std::int32_t buffer = 0;
};

TEST_P(OpaqueProgramFrameTests, TheFrameIsTheGeneralProgramsFrame) {
    const ProgramCase& row = GetParam();
    const int height = TextureSize * row.Frames;
    const std::int32_t texture = renderer->CreateIndexTexture(TextureSize, height, Indices(TextureSize, height, row.Holes));
    if (row.Update == 1)
        renderer->UpdateIndexTexture(texture, TextureSize, height, Indices(TextureSize, height, false));
    if (row.Update == 2)
        renderer->UpdateIndexTexture(texture, TextureSize / 2, TextureSize / 2, Indices(TextureSize / 2, TextureSize / 2, true));

    renderer->OpaquePrograms = false;
    const Tests::PilImage general = Frame(texture, row.Frames, "general.bmp");
    EXPECT_FALSE(ProgramMade(Programs::PaletteOpaque) || ProgramMade(Programs::PaletteColour));
    renderer->OpaquePrograms = true;
    const Tests::PilImage opaque = Frame(texture, row.Frames, "opaque.bmp");
    ASSERT_TRUE(general.Ok && opaque.Ok);
    EXPECT_EQ(ProgramMade(Programs::PaletteOpaque), row.TakesOpaque); // the blended quad's at least
    EXPECT_EQ(ProgramMade(Programs::PaletteWhite), row.TakesWhite);
    EXPECT_TRUE(ProgramMade(Programs::PaletteColour)); // the untextured quad's

    // The frame draws all three quads: the texture's colours, blended and not, and the grey.
    EXPECT_GE(Tests::ColourCount(general), 8u);
    EXPECT_EQ(opaque.Rgb, general.Rgb);
}

INSTANTIATE_TEST_SUITE_P(
    Textures, OpaqueProgramFrameTests,
    ::testing::Values(ProgramCase{"Opaque", false, 0, 1, true}, ProgramCase{"WithHoles", true, 0, 1, false},
                      ProgramCase{"HolesPaintedOver", true, 1, 1, true},
                      ProgramCase{"HoleAddedByAnUpdate", false, 2, 1, false},
                      // Animated textures keep the general program, which picks the frame.
                      ProgramCase{"Animated", false, 0, 2, false},
                      ProgramCase{"OpaqueOnWhiteVertices", false, 0, 1, true, true, true},
                      ProgramCase{"WithHolesOnWhiteVertices", true, 0, 1, false, true, false},
                      ProgramCase{"AnimatedOnWhiteVertices", false, 0, 2, false, true, false}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.Name; });

} // namespace
} // namespace Qor::Engine::Render
