// A compiled level of rooms on storeys seen from inside and around it: the level view's chunked
// draws, of which the renderer leaves out what lies off screen, give the very picture of the same
// meshes drawn whole, sky included, while drawing fewer triangles whenever part of the level is
// out of sight.

#include "FrameShot.h"
#include "GpuTestSupport.h"
#include "OffscreenRenderer.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/level/LevelData.h"
#include "game/level/MaterialResolver.h"
#include "game/level/TriangleGroups.h"
#include "game/scripts/AnimatedTextures.h"
#include "game/viewer/Viewer.h"
#include "game/views/LevelView.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Path.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Qor::Game::Level {
namespace {

using Engine::Render::View;

// 160 x 90 has the 16:9 shape that Camera gives its projection; change them together.
constexpr int Width = 160;
constexpr int Height = 90;
constexpr int TextureSize = 16;
const std::string ArenaName = "ROOMS";

// Built on first use and then shared, so the camera positions and the compiled geometry come from
// one and the same layout.
const Authoring::LevelLayout& Layout() {
    static const Authoring::LevelLayout layout =
        Authoring::LevelLayouts::RoomsOnStoreys(Authoring::LevelLayouts::SmallSized(1));
    return layout;
}

const Formats::Arena& Compiled() {
    // The level is compiled once for all cases. Callers get a const reference, so SetUp copies the
    // arena before changing it.
    static const std::shared_ptr<const Formats::Arena> arena = Authoring::LevelCompiler::Compile(Layout().Description).Arena;
    return *arena;
}

// One arena with the compiled level's materials, each a checker of its own colours, and a sky.
Tests::LevelFixture FolderLevel() {
    // The tiny fixture level supplies what is not replaced below. Its first arena is the template
    // for the single arena of this level.
    Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
    level.Description.Arenas = {{ArenaName, 0.0f, {}}};
    level.Description.StartArena = 0;
    level.Description.WrapWidth = 64;
    level.Description.SkyHeight = 16;
    level.Description.HorizonRow = 8;
    // Each of the 16 sky rows holds 4 bytes more than the wrap width, which makes 68 * 16 = 1088
    // bytes.
    level.Description.Sky.resize(static_cast<std::size_t>((64 + 4) * 16));
    for (std::size_t p = 0; p < level.Description.Sky.size(); ++p)
        level.Description.Sky[p] = static_cast<std::uint8_t>(150 + p % 7);
    Authoring::ArenaFixture arena = level.Arenas[0];
    arena.Name = ArenaName;
    arena.Textures.clear();
    arena.Geometry.Materials = Compiled().Materials;
    for (std::size_t m = 0; m < Compiled().Materials.size(); ++m) {
        Authoring::Bytes pixels(TextureSize * TextureSize);
        // Squares of 4 x 4 pixels alternate between two indices 5 apart, and materials lie 12
        // apart: material 0 uses 20 and 25, material 1 uses 32 and 37. Pixel 4 of the first row is
        // 25, and pixel 68, four rows down and four across, is 20 again. The values fit a byte up
        // to material 19.
        for (std::size_t p = 0; p < pixels.size(); ++p)
            pixels[p] = static_cast<std::uint8_t>(20 + m * 12 + ((p % TextureSize) / 4 + (p / TextureSize) / 4) % 2 * 5);
        // The texture bears the material's own name, which ties the picture to the geometry.
        arena.Textures.push_back({Compiled().Materials[m], 0, 0,
                                  Authoring::PictureRecord(TextureSize, TextureSize, pixels)});
    }
    level.Arenas = {arena};
    level.Scripts.Arenas = {{ArenaName, "", {}}};
    return level;
}

struct CameraCase {
    std::string Name;
    Vector3 Eye;
    // Added to the eye to get the point looked at; it need not have length 1.
    Vector3 Look; // direction
    // True where the chunked frame must draw fewer triangles than the whole meshes; false makes no
    // demand on the difference.
    bool PartOutOfSight;
};

// Each case renders the level twice from one camera, first through DrawWhole and then through the
// level view, with the same renderer, meshes, materials and sky. A difference between the pictures
// therefore comes from the way the draws are split and left out.
class LevelChunkFrameTests : public ::testing::TestWithParam<CameraCase> {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        builder.Level(FolderLevel());
        level = std::make_shared<LevelData>(Formats::QorData(builder.Root()), 3);
        // The compiled geometry in place of the loaded arena's, with its name, palette and textures.
        auto arena = std::make_shared<Formats::Arena>(Compiled());
        arena->Name = level->Arenas[0]->Name;
        arena->PaletteRgb = level->Arenas[0]->PaletteRgb;
        arena->TextureTable = level->Arenas[0]->TextureTable;
        // The swap has to come before the groups, the resolver and the view are made, because they
        // are built from this level.
        level->Arenas[0] = arena;
        // The level keeps the triangle flags in a list of its own, so they must be replaced along
        // with the geometry to match its triangles.
        level->TriangleFlags[0] = arena->TriangleFlags;
        Tests::OpenOffscreen(window, renderer, Width, Height);
        target = std::make_unique<RendererTarget>(*renderer);
        auto groups = std::make_shared<TriangleGroups>(level);
        auto resolver = std::make_shared<MaterialResolver>(*target, level->Dti, Engine::Render::Shading::Original, nullptr);
        resolver->PreloadLevel(*level);
        view = std::make_unique<LevelView>(*target, level, groups, Engine::Render::Shading::Original, resolver);
        renderer->Sky = Viewer::SkyFor(*target, *level->Dti);
        renderer->Background = Engine::Render::BackgroundMode::Sky;
    }
    void TearDown() override {
        // The view was built on the target and the target on the renderer, so they go in that
        // order before the renderer is closed.
        view.reset();
        target.reset();
        Tests::CloseAndCheck(window, renderer);
    }

    static View Camera(const CameraCase& camera) {
        View view;
        view.HasCamera = true;
        view.Eye = camera.Eye;
        view.Look = camera.Look;
        view.Up = {0, 0, 1};
        // The same near distance goes into the projection on the next line; the two must agree.
        view.Near = 0.5f;
        view.Projection = Matrix4x4::CreatePerspectiveFieldOfView(1.0f, 16.0f / 9.0f, 0.5f, 2000);
        // The view matrix stands on the left of the product, so points are transformed by it
        // first. A look direction parallel to the up vector would leave the view without a
        // sideways axis, which is why the downward case is tilted a little.
        view.ViewProjection = Matrix4x4::CreateLookAt(camera.Eye, camera.Eye + camera.Look, view.Up) * view.Projection;
        return view;
    }

    // Every triangle item of every mesh drawn whole.
    void DrawWhole() {
        for (const auto& [name, arena] : view->ArenaViews) {
            for (const auto& [id, mesh] : arena->GroupMeshes) {
                // A group may have no mesh; the empty list then skips it.
                for (const LevelView::MeshItem& item : mesh ? mesh->Items : std::vector<LevelView::MeshItem>{}) {
                    // Line items go through their own call. Either way one draw covers the item's
                    // full range, with no chunks to leave out.
                    if (item.Lines)
                        renderer->DrawLines(mesh->Buffer, item.First, item.Count, item.Material);
                    else
                        renderer->Draw(mesh->Buffer, item.First, item.Count, item.Material, 0);
                }
            }
        }
    }

    Tests::PilImage Render(const CameraCase& camera, const std::string& file) {
        // The frame shows what was queued before the call. The test relies on nothing of the first
        // frame remaining for the second.
        return Tests::RenderAndRead(*renderer, Camera(camera), {0, 0, 0.25f, 1}, Path::Combine(folder.Path(), file));
    }

    Tests::DataFolderBuilder builder;
    Tests::TempFolder folder;
    std::shared_ptr<LevelData> level;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<RendererTarget> target;
    std::unique_ptr<LevelView> view;
    const Scripts::AnimatedTextures animated{[](const std::string&, const std::string&) { return 1; }};
};

TEST_P(LevelChunkFrameTests, TheChunkedFrameIsTheFrameOfTheWholeMeshes) {
    const CameraCase& camera = GetParam();
    DrawWhole();
    const Tests::PilImage whole = Render(camera, "whole.bmp");
    // Kept now, because the chunked frame overwrites the renderer's count.
    const std::int32_t wholeTriangles = renderer->LastTriangles;
    view->Draw({}, animated, ArenaName);
    const Tests::PilImage chunked = Render(camera, "chunked.bmp");
    ASSERT_TRUE(whole.Ok && chunked.Ok);

    // The level shows: a texture checker at the least.
    EXPECT_GE(Tests::ColourCount(whole, 5), 2u);
    // No tolerance: leaving out chunks may not change a single byte of the picture.
    EXPECT_EQ(chunked.Rgb, whole.Rgb);
    if (camera.PartOutOfSight) {
        EXPECT_LT(renderer->LastTriangles, wholeTriangles);
    }
    // Even with parts left out, something must still be drawn.
    EXPECT_GT(renderer->LastTriangles, 0);
}

// At eye height over the first room's first floor spot.
CameraCase InRoom(const std::string& name, Vector3 look) {
    // A camera inside a room has part of the level behind it, so these cases demand fewer
    // triangles.
    return {name, Layout().Spots.front() + Vector3{0, 0, 2.5f}, look, true};
}

// The outside camera stands on the line through the level's two extreme corners and looks back
// along it: for a box from 0 to 10 on each axis, the eye is at 16 and the direction is -10. The
// last argument names each test after its case, so the names must be unique and made of characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cameras, LevelChunkFrameTests,
    ::testing::Values(InRoom("InARoomLookingEast", {1, 0, -0.1f}), InRoom("InARoomLookingNorthUp", {0, 1, 0.3f}),
                      InRoom("InARoomLookingDown", {0.2f, 0.1f, -1}),
                      // From outside, over a corner of the level, the whole of it in sight.
                      CameraCase{"AboveTheLevel", Layout().Max + (Layout().Max - Layout().Min) * 0.6f,
                                 Layout().Min - Layout().Max, false}),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return info.param.Name; });

} // namespace
} // namespace Qor::Game::Level
