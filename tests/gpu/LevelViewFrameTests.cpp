// The tiny fixture level drawn by the level view on software Vulkan, in both looks, read back
// from the frame's screenshot and compared with a reviewed golden picture.

#include "FramePixel.h"
#include "GoldenPicture.h"
#include "FrameShot.h"
#include "GpuTestSupport.h"
#include "OffscreenRenderer.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/hdtextures/HdGenerator.h"
#include "game/level/LevelData.h"
#include "game/level/MaterialResolver.h"
#include "game/level/TriangleGroups.h"
#include "game/assets/AssetSources.h"
#include "game/mods/ContentKey.h"
#include "game/mods/ModImages.h"
#include "game/mods/ZipFiles.h"
#include "game/scripts/AnimatedTextures.h"
#include "game/views/LevelView.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ExternalTool.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"
#include "../engine/upscale/StandInTool.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace Qor::Game::Level {
namespace {

using Engine::Platform::Window;
using Engine::Render::GpuBackend;
using Engine::Render::Renderer;
using Engine::Render::Shading;
using Engine::Render::View;

constexpr int Width = 64;
constexpr int Height = 48;
// Pixels whose channels all lie within this of the golden picture's count as equal; at most
// MaxDifferentPixels may differ (rasterisation at edges may move by a pixel).
constexpr int ChannelTolerance = 4;
constexpr int MaxDifferentPixels = Width * Height / 100;
constexpr int EnhancedHighlightRollOff = 20;

// The tiny level with its arenas side by side instead of on top of each other, and a triangle of
// palette colour 5 in HALL where its left-out second floor triangle would be.
Tests::LevelFixture FrameLevel() {
    Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
    // FLOOR in four distinct colours, spread over the whole of triangle 0.
    level.Arenas[0].Textures = {{"FLOOR", 0, 0, Authoring::PictureRecord(2, 2, {1, 30, 70, 200})}};
    auto& hall = level.Arenas[0].Geometry;
    hall.Triangles[0].Uv = {0, 0, 2, 0, 2, 2};
    hall.Vertices.insert(hall.Vertices.end(), {{1, 3, 0}, {7, 9, 0}, {1, 9, 0}});
    Authoring::TriangleFixture colour;
    colour.A = 4;
    colour.B = 5;
    colour.C = 6;
    colour.Material = -5;
    colour.Trailer = 0x03000000;
    hall.Triangles.push_back(colour);
    hall.Nodes[0].FirstCount = 3;
    level.Arenas[1].Geometry.Vertices = {{-6, 0, 0}, {-2, 0, 0}, {-6, 4, 0}}; // YARD left of HALL
    level.Arenas[2].Geometry.Vertices = {{12, 0, 0}, {16, 0, 0}, {12, 4, 0}}; // CAVE right of it
    return level;
}

class LevelViewFrameTests : public ::testing::TestWithParam<Shading> {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        Tests::OpenOffscreen(window, renderer, Width, Height);
        renderer->EnhancedLook = GetParam() == Shading::Enhanced;
        target = std::make_unique<RendererTarget>(*renderer);
        builder.Level(FrameLevel());
        level = std::make_shared<LevelData>(Formats::QorData(builder.Root()), 3);
    }
    void TearDown() override {
        view.reset();
        target.reset();
        Tests::CloseAndCheck(window, renderer);
    }

    static View Camera() {
        View camera;
        camera.HasCamera = true;
        // Below the floors, looking up: the fixture's floors face downwards (their front faces
        // wind clockwise as seen from below).
        camera.Eye = {5, 5, -12};
        camera.Look = {5, 5, 0};
        camera.Up = {0, 1, 0};
        camera.Near = 0.1f;
        camera.Projection = Matrix4x4::CreatePerspectiveFieldOfView(1.0f, 4.0f / 3.0f, 0.1f, 100);
        camera.ViewProjection = Matrix4x4::CreateLookAt(camera.Eye, camera.Look, camera.Up) * camera.Projection;
        return camera;
    }

    // The pixel that shows a point of the world.
    static std::pair<int, int> PixelOf(Vector3 point) {
        return Tests::PixelOf(Camera().ViewProjection, point, Width, Height);
    }

    Tests::PilImage DrawLevel(const std::shared_ptr<Mods::ModImages>& mods = nullptr) {
        auto groups = std::make_shared<TriangleGroups>(level);
        auto resolver = std::make_shared<MaterialResolver>(*target, level->Dti, GetParam(), mods);
        resolver->PreloadLevel(*level);
        view = std::make_unique<LevelView>(*target, level, groups, GetParam(), resolver);
        const Scripts::AnimatedTextures animated([](const std::string&, const std::string&) { return 2; });
        view->Draw({}, animated, "HALL");
        const std::string path = Path::Combine(folder.Path(), "level.bmp");
        return Tests::RenderAndRead(*renderer, Camera(), {0, 0, 0.25f, 1}, path);
    }

    static std::string GoldenName() {
        return std::string("level_view_") + (GetParam() == Shading::Enhanced ? "enhanced" : "original");
    }

    Tests::DataFolderBuilder builder;
    Tests::TempFolder folder;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RendererTarget> target;
    std::shared_ptr<LevelData> level;
    std::unique_ptr<LevelView> view;
};

TEST_P(LevelViewFrameTests, TheTinyLevelShowsPaletteColourFiveAndMatchesItsGoldenPicture) {
    const Tests::PilImage image = DrawLevel();
    ASSERT_TRUE(image.Ok);
    ASSERT_EQ(image.Width, Width);
    ASSERT_EQ(image.Height, Height);

    // The colour triangle shows entry 5 of HALL's palette at its centroid (3, 7, 0).
    const auto& colours = level->PaletteFor(*level->FindArena("HALL"))->Colours;
    const std::vector<std::uint8_t> five{colours[20], colours[21], colours[22]};
    const auto [x, y] = PixelOf({3, 7, 0});
    if (GetParam() == Shading::Original) {
        EXPECT_EQ(image.At(x, y), five) << x << ", " << y;
    } else {
        // Without level lighting the Enhanced pass keeps the albedo, but rolls off channels
        // above its knee (the green of 250 shows about 235) and dithers by a step.
        const std::vector<std::uint8_t> shown = image.At(x, y);
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(shown[c], five[c], c == 1 ? EnhancedHighlightRollOff : 2) << x << ", " << y << " channel " << c;
        }
    }
    EXPECT_GT(renderer->LastDrawCalls, 1);
    // The level's meshes are white and its materials untinted: in the Original look the opaque
    // floor is drawn by the program that reads neither, and the picture is still the golden one.
    bool white = false;
    for (const auto& [key, pipeline] : renderer->Pipelines)
        white = white || key.Shader == Engine::Render::Programs::PaletteWhite;
    EXPECT_EQ(white, GetParam() == Shading::Original);

    Tests::ExpectGoldenPicture(image, GoldenName(), ChannelTolerance, MaxDifferentPixels);
}

// A mod's PNG of one flat colour in place of FLOOR: by its name in the level's folder of a folder
// mod, and by the texture's content key in any folder of a zip mod. Only the Enhanced look shows it.
TEST_P(LevelViewFrameTests, AModsFlatColourReplacesTheFloorUnderTheEnhancedLookOnly) {
    const std::vector<std::uint8_t> modColour{40, 120, 80};
    const std::string png = folder / "mods/castle/textures/LEVEL3/FLOOR.png";
    Tests::ToolRun run = Tests::RunTool({Tests::Python, Tests::FixturePath("png/pil_flat.py"), png + "=4x4:287850ff"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const Formats::Arena& hall = *level->FindArena("HALL");
    std::shared_ptr<const Formats::Texture> floor;
    for (const auto& archive : level->TextureArchivesFor(hall)) {
        if (archive && !floor && archive->Textures.ContainsKey("FLOOR")) {
            floor = archive->Textures.At("FLOOR");
        }
    }
    ASSERT_TRUE(floor);
    const std::string key = Mods::ContentKey(*floor, level->PaletteFor(hall)->Colours);
    run = Tests::RunTool({Tests::Python, Tests::FixturePath("zip/mod_zip.py"), folder / "mods/keyed.zip",
                          fmt::format("textures/any/where/floor@{}.png=@{}", key, png)});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const Tests::PilImage plain = DrawLevel();
    const auto [x, y] = PixelOf({7, 2, 0}); // on FLOOR, away from the colour triangle
    ASSERT_NE(plain.At(x, y), modColour);
    for (const Mods::ModFilesPtr& source : {Mods::FolderFiles::Make(folder / "mods/castle"),
                                             Mods::ModFilesPtr(Mods::ZipFiles::Open(folder / "mods/keyed.zip"))}) {
        ASSERT_TRUE(source);
        const auto mods = Mods::ModImages::Load({source}, 3);
        const Tests::PilImage image = DrawLevel(mods);
        ASSERT_TRUE(image.Ok);
        if (GetParam() == Shading::Original) {
            EXPECT_EQ(image.At(x, y), plain.At(x, y)) << source->Key;
            EXPECT_TRUE(mods->Replaced().empty());
        } else {
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_NEAR(image.At(x, y)[c], modColour[c], 2) << source->Key << " channel " << c;
            }
            EXPECT_EQ(mods->Replaced(), std::vector<std::string>{"FLOOR"}) << source->Key;
        }
    }
}

// The HD textures mod made from FLOOR by the stand-in upscaler, which inverts every colour so that
// the made picture shows where it is used: the Enhanced look draws it at FLOOR's pixel.
TEST_P(LevelViewFrameTests, TheMadeHdPictureOfTheFloorShowsUnderTheEnhancedLook) {
    const Formats::Arena& hall = *level->FindArena("HALL");
    const std::shared_ptr<const Formats::Texture> floor =
        Mods::AssetSources::FindTexture("FLOOR", level->TextureArchivesFor(hall));
    ASSERT_TRUE(floor);
    const auto palette = level->PaletteFor(hall);
    const HdTextures::HdSource source{3, "FLOOR", Mods::ContentKey(*floor, palette->Colours), floor, palette, 0, false};
    const std::string tools = folder / "tools";
    Directory::CreateDirectory(tools);
    const Engine::Upscale::RealEsrgan esrgan(Engine::Upscale::Tests::PlaceStandIn(tools));
    Engine::Upscale::Tests::WriteMode(tools, "invert=1");
    const std::string mod = folder / "mods/hd-textures";
    HdTextures::HdManifest manifest;
    HdTextures::HdProgress progress;
    HdTextures::HdOptions options;
    HdTextures::HdGenerator::Make(esrgan, {source}, mod + "/work", mod, manifest, options, progress, {});
    ASSERT_TRUE(File::Exists(Path::Combine(mod, HdTextures::HdGenerator::MadePath(3, "FLOOR", source.key, false))));

    const Tests::PilImage plain = DrawLevel();
    const auto [x, y] = PixelOf({7, 2, 0}); // on FLOOR, away from the colour triangle
    // The texel shown there: the floor colour nearest to the plain picture's pixel.
    std::vector<std::uint8_t> texel;
    int nearest = 1 << 30;
    for (const std::uint8_t index : floor->Pixels) {
        int distance = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int d = palette->Colours[index * 4u + c] - plain.At(x, y)[c];
            distance += d * d;
        }
        if (distance < nearest) {
            nearest = distance;
            texel = {palette->Colours[index * 4u], palette->Colours[index * 4u + 1], palette->Colours[index * 4u + 2]};
        }
    }
    const auto mods = Mods::ModImages::Load({Mods::FolderFiles::Make(mod)}, 3);
    const Tests::PilImage image = DrawLevel(mods);
    ASSERT_TRUE(image.Ok);
    if (GetParam() == Shading::Original) {
        EXPECT_EQ(image.At(x, y), plain.At(x, y));
        EXPECT_TRUE(mods->Replaced().empty());
    } else {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(image.At(x, y)[c], 255 - texel[c], EnhancedHighlightRollOff) << "channel " << c;
        }
        EXPECT_EQ(mods->Replaced(), std::vector<std::string>{"FLOOR"});
    }
}

INSTANTIATE_TEST_SUITE_P(BothLooks, LevelViewFrameTests, ::testing::Values(Shading::Original, Shading::Enhanced),
                         [](const ::testing::TestParamInfo<Shading>& info) {
                             return info.param == Shading::Enhanced ? std::string("Enhanced")
                                                                    : std::string("Original");
                         });

} // namespace
} // namespace Qor::Game::Level
