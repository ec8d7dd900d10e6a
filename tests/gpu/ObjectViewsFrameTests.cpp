// The object, rope and effects views drawing a small scene of the views' fixture level on
// software Vulkan, in both looks, read back from the frame's screenshot and compared with
// reviewed golden pictures.

#include "FramePixel.h"
#include "GoldenPicture.h"
#include "FrameShot.h"
#include "GpuTestSupport.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "game/mods/Gltf.h"
#include "game/mods/ModFiles.h"
#include "game/mods/ModModels.h"
#include "game/scripts/behaviours/Twister.h"
#include "game/views/CameraView.h"
#include "game/views/FrameBlend.h"
#include "game/views/EffectsView.h"
#include "game/views/ObjectView.h"
#include "game/views/RendererTarget.h"
#include "game/views/RopeView.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"
#include "tests/game/mods/GltfFixtures.h"
#include "tests/game/views/ObjectViewsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace Qor::Game::Objects {
namespace {

using Engine::Platform::Window;
using Engine::Render::GpuBackend;
using Engine::Render::Renderer;
using Engine::Render::Shading;

// Draws one fixed scene through the object, rope and effects views, under the Original and then
// the Enhanced look. SetUp opens the devices, makes the views over one shared render target and
// fills the scene; DrawFrame then lets each view add its draws, renders the frame off-screen and
// reads the saved picture back. Nothing advances the scene's time, so its pictures are repeatable.
// The tests check chosen pixels, found by projecting world points with the same camera, before
// comparing the whole picture with a golden one.
constexpr int Width = 128;
// 128 x 96 is 4:3, the aspect ratio Camera() is built with; the two have to change together, and
// the golden pictures with them.
constexpr int Height = 96;
// The largest difference allowed in a colour channel, in steps of 0 to 255.
constexpr int ChannelTolerance = 2;
// The flat piece: entry 20 + 10 of the palette, face-on.
constexpr std::int32_t PieceBase = 20;
constexpr std::int32_t PieceSpan = 10;

// The test parameter is the look, so each test body runs once for each and branches on GetParam()
// where the results differ.
class ObjectViewsFrameTests : public ::testing::TestWithParam<Shading> {
protected:
    // Drops reports left by suites that ran earlier, which would otherwise fail the first test
    // here.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        window = std::make_unique<Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Renderer>(*window, GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        // The look is handed over separately to the renderer, the material resolver and the
        // effects view; all three have to agree.
        renderer->EnhancedLook = GetParam() == Shading::Enhanced;
        target = std::make_unique<Level::RendererTarget>(*renderer);
        rig = std::make_unique<Scripts::RuntimeTests::RuntimeRig>(Tests::ViewsLevel());
        resolver = std::make_shared<Level::MaterialResolver>(*target, rig->Level->Dti, GetParam(), nullptr);
        // The object and effects views share one resolver, while the rope view works without it.
        objects = std::make_unique<ObjectView>(*target, resolver);
        ropes = std::make_unique<RopeView>(*target, *rig->Level);
        effects = std::make_unique<EffectsView>(*target, resolver, *rig->Level,
                                                GetParam() == Shading::Enhanced ? 2 : 0);
        // Comes last because it puts the scene's objects into the rig's runtime.
        BuildScene();
    }
    void TearDown() override {
        // Closes in the reverse order of SetUp: the views were made over the target, the target
        // over the renderer and the renderer over the window. The reports are checked at the end
        // so that those raised while closing count too.
        effects.reset();
        ropes.reset();
        objects.reset();
        resolver.reset();
        target.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    static CameraView Camera() {
        // Stands 40 units in front of the origin, looking along +y with z up, so shapes lying in
        // the xz plane are seen face-on.
        return CameraView::Build({0, -40, 8}, {0, 1, 0}, {0, 0, 1}, 60, 4.0f / 3.0f, CameraView::NearPlane,
                                 CameraView::FarPlane);
    }

    // The pixel that shows a point of the world.
    static std::pair<int, int> PixelOf(Vector3 point) {
        return Tests::PixelOf(Camera().ViewProjection, point, Width, Height);
    }

    // A model object left of centre, a large flat piece right of it facing the camera, a spark,
    // a ribbon and a rope.
    void BuildScene() {
        Scripts::ScriptRuntime& runtime = *rig->Runtime;
        object = std::make_shared<QorObject>();
        object->Model = Tests::PartsModel({{Tests::Stone, -9}, {Tests::Stone}});
        // Everything in the scene is placed in HALL, the arena that DrawFrame names to the views.
        object->Arena = "HALL";
        object->Visible = true;

        auto piece = std::make_shared<Scripts::Debris::Piece>();
        piece->arena = "HALL";
        piece->position = {6, 0, 0};
        // Offsets from the piece's position, all with y 0, so the triangle squarely faces the
        // camera. In the world its base runs from x = 0 to 12 at z = -6 and its tip is at (6, 0,
        // 10).
        piece->corners = {{-6, 0, -6}, {0, 0, 10}, {6, 0, -6}};
        piece->paletteBase = PieceBase;
        piece->paletteSpan = PieceSpan;
        piece->lifetime = 100;
        // Assigning the whole list, here and for the effects and twisters below, leaves just this
        // scene's items in the runtime.
        runtime.Debris->pieces = {piece};

        auto spark = std::make_shared<Scripts::Effects::Effect>();
        spark->kind = Scripts::Effects::SparkKind;
        spark->arena = "HALL";
        spark->name = "SPARK";
        spark->frameCount = 4;
        spark->position = {-4, 0, 16};
        spark->scale = 128;
        spark->remaining = 10;
        runtime.Effects->effects = {spark};

        auto twister = std::make_shared<Scripts::Twister>(runtime.Services(), "HALL", Vector3{-12, -2, -6}, 0.0f);
        // No update runs to make the ribbon grow, so its points are pushed by hand: x = -12, -8,
        // -4, 0 and 4.
        for (int k = 0; k < 5; ++k) {
            twister->ribbon->Push({-12.0f + 4.0f * static_cast<float>(k), -2, -6});
        }
        runtime.Items->twisters = {twister};

        auto rope = std::make_shared<QorObject>();
        rope->Arena = "HALL";
        rope->RopeMask = 1;
        rope->RopePoints = {Vector3{-14, 0, 12}, Vector3{-2, 0, -8}, Vector3{}, Vector3{}};
        rope->RopeColor = 200;
        // The rope view is given its objects as a list, so the rope is kept apart from the model
        // object.
        ropeObjects = {rope};
    }

    Tests::PilImage DrawFrame(const std::string& name) {
        const CameraView camera = Camera();
        // The model's triangles lie in its xy plane: turned upright to face the camera.
        const Matrix4x4 world = Matrix4x4::CreateScale(6, 6, 6) * Matrix4x4::CreateRotationX(1.5707964f) *
                                Matrix4x4::CreateTranslation({-18, 0, -4});
        // Only the model needs a world matrix; the rope and the effects hold world positions
        // already.
        objects->Draw(*object, Level::PaletteSet::For(*rig->Level, "HALL"), world, object->Model->GetPartVertices());
        ropes->Draw(ropeObjects, blend, "HALL");
        effects->Draw(*rig->Runtime, camera, 1.0f, "HALL");

        const std::string path = Path::Combine(folder.Path(), name);
        // Renders what the three views have drawn, so it has to follow them. Each call in a test
        // passes its own file name and leaves the earlier picture in place.
        return Tests::RenderAndRead(*renderer, camera.ToRenderView(), {0, 0, 0.25f, 1}, path);
    }

    static std::string GoldenName() {
        return std::string("object_views_") + (GetParam() == Shading::Enhanced ? "enhanced" : "original");
    }

    Tests::TempFolder folder;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Level::RendererTarget> target;
    // Not reset in TearDown: the rope and effects views are made over its level, and they are gone
    // by the time the fixture's members are destroyed.
    std::unique_ptr<Scripts::RuntimeTests::RuntimeRig> rig;
    std::shared_ptr<Level::MaterialResolver> resolver;
    std::unique_ptr<ObjectView> objects;
    std::unique_ptr<RopeView> ropes;
    std::unique_ptr<EffectsView> effects;
    std::shared_ptr<QorObject> object;
    std::vector<std::shared_ptr<QorObject>> ropeObjects;
    FrameBlend blend{false};
};

TEST_P(ObjectViewsFrameTests, TheSceneMatchesItsGoldenPictureAndAFacingPieceShowsItsPaletteEntry) {
    const Tests::PilImage image = DrawFrame("first.bmp");
    ASSERT_TRUE(image.Ok);
    ASSERT_EQ(image.Width, Width);
    ASSERT_EQ(image.Height, Height);
    // Drawing again with the same views and renderer would reveal anything the first frame left
    // behind that alters the next.
    const Tests::PilImage again = DrawFrame("second.bmp");
    EXPECT_EQ(image.Rgb, again.Rgb) << "two runs draw the same picture";
    // At least one draw call for each of the five shapes: model, piece, spark, ribbon and rope.
    EXPECT_GE(renderer->LastDrawCalls, 5);

    // The piece faces the camera: entry base + span, on the palette path in both looks.
    const auto& colours = rig->Level->PaletteFor(*rig->Level->FindArena("HALL"))->Colours;
    // Palette entries take four bytes each, so entry 30 starts at byte 120 and its red, green and
    // blue are bytes 120 to 122.
    const auto entry = static_cast<std::size_t>(PieceBase + PieceSpan) * 4;
    const std::vector<std::uint8_t> expected{colours[entry], colours[entry + 1], colours[entry + 2]};
    // One unit below the piece's position, well inside the triangle: at that height it still
    // reaches 6 x 11 / 16, about 4 units, to either side.
    const auto [x, y] = PixelOf({6, 0, -1});
    const std::vector<std::uint8_t> shown = image.At(x, y);
    for (std::size_t c = 0; c < 3; ++c) {
        // The Original look must give the palette colour exactly; the Enhanced look may be off by
        // the tolerance.
        EXPECT_NEAR(shown[c], expected[c], GetParam() == Shading::Original ? 0 : ChannelTolerance)
            << x << ", " << y << " channel " << c;
    }

    Tests::ExpectGoldenPicture(image, GoldenName(), ChannelTolerance);
}

TEST_P(ObjectViewsFrameTests, AModModelShowsItsShapeAndColourUnderTheEnhancedLookOnly) {
    // A folder mod replaces part P0 of the object's model by a 2 x 2 square in one green; the
    // game's P0 covers only the lower half of that square.
    Game::Mods::GltfModel gltf;
    Game::Mods::GltfPrimitive square;
    // A game point (x, y, z) is written as (x, z, -y), so the square's far corner (2, 2, 0)
    // becomes (2, 0, -2).
    square.Positions = {{0, 0, 0}, {2, 0, 0}, {2, 0, -2}, {0, 0, -2}}; // glTF's y is the game's z
    square.TexCoords.assign(4, {0, 0});
    square.Indices = {0, 1, 2, 0, 2, 3};
    square.Material = 0;
    // The mesh carries the name of the part it replaces, just as the file below carries the
    // model's name, PARTS.
    gltf.Meshes.push_back({"P0", {square}});
    gltf.Materials.push_back({"GREEN", {0, 1, 0, 1}, std::nullopt});
    const std::string mod = Path::Combine(folder.Path(), "mods/green");
    Directory::CreateDirectory(Path::Combine(mod, "models"));
    const std::string file = Path::Combine(mod, "models/PARTS.glb");
    File::WriteAllBytes(file, Game::Mods::Gltf::Write(gltf));
    // Checks the written file by itself first, so that a malformed model is not mistaken for a
    // drawing error.
    const Tests::ToolRun valid = Tests::ValidateGlb({file});
    ASSERT_EQ(valid.ExitCode, 0) << valid.Output;
    // The level screen makes mod models only under the Enhanced look.
    if (GetParam() == Shading::Enhanced) {
        const auto models = Game::Mods::ModModels::Load({Game::Mods::FolderFiles::Make(mod)}, 3, {object->Model});
        ASSERT_EQ(models->Names, std::vector<std::string>{"PARTS"});
        // Has to be set before DrawFrame. Under the Original look it stays unset, although the
        // mod's folder exists there too.
        objects->ModModels = models;
    }
    const Tests::PilImage image = DrawFrame("mod.bmp");
    ASSERT_TRUE(image.Ok);
    // The square's upper corner (1.5, 1.5) in model space, turned upright like the model.
    const auto [x, y] = PixelOf({-18 + 9, 0, -4 + 9});
    // Scaling by 6 takes (1.5, 1.5) to (9, 9), the rotation turns y into z, and the move by (-18,
    // 0, -4) gives (-9, 0, 5). The game's own P0 does not reach this point, so green here comes
    // from the mod.
    const std::vector<std::uint8_t> shown = image.At(x, y);
    if (GetParam() == Shading::Enhanced) {
        // Tests the hue and not an exact colour: green clearly present, red and blue each below
        // half of it.
        EXPECT_GT(shown[1], 100) << x << ", " << y;
        EXPECT_LT(shown[0], shown[1] / 2);
        EXPECT_LT(shown[2], shown[1] / 2);
        Tests::ExpectGoldenPicture(image, "object_views_mod_enhanced", ChannelTolerance);
    } else {
        // The same golden picture as the scene without a mod, so the mod must change nothing under
        // this look.
        Tests::ExpectGoldenPicture(image, "object_views_original", ChannelTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(BothLooks, ObjectViewsFrameTests, ::testing::Values(Shading::Original, Shading::Enhanced),
                         [](const ::testing::TestParamInfo<Shading>& info) {
                             // Names each run after its look, so that a failure shows which one it
                             // was.
                             return info.param == Shading::Enhanced ? std::string("Enhanced")
                                                                    : std::string("Original");
                         });

} // namespace
} // namespace Qor::Game::Objects
