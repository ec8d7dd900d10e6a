// The sniper view's overlay layers on the real renderer under software Vulkan: a round in flight
// with its camera's box showing the main picture from the round, and the chamber's rounds in a
// layer of their own over the scope's window; compared with a reviewed golden picture, repeated
// exactly, and a pixel check of a chamber round that does not depend on it.

#include "GoldenPicture.h"
#include "FrameShot.h"
#include "GpuTestSupport.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/hud/SniperOverlay.h"
#include "game/views/CameraView.h"
#include "game/views/FrameBlend.h"
#include "game/viewer/SniperView.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Path.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/HudFixtures.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"
#include "tests/game/scripts/runtime/RuntimeRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game {
namespace {

using Engine::Platform::Window;
using Engine::Render::GpuBackend;
using Engine::Render::Renderer;

// At 480 x 360 one canvas unit is one pixel; the scope's window is (15, 45, 450, 270).
constexpr int Width = 480;
constexpr int Height = 360;
constexpr int ChannelTolerance = 2;
const Engine::Render::Colour Background{0, 0, 0.25f, 1};
// The floor's checks use this index and the next one, so RoundIndex has to stay clear of both.
constexpr std::uint8_t FloorIndex = 3;
constexpr std::uint8_t RoundIndex = 5;

// The rounds' model: a square of two triangles across its x and z axes, 2 units wide.
Authoring::ModelFixture RoundModel() {
    Authoring::ModelFixture model;
    model.FlagWord = 0;
    Authoring::TriangleFixture first;
    first.A = 0;
    first.B = 1;
    first.C = 2;
    Authoring::TriangleFixture second;
    second.A = 0;
    second.B = 2;
    second.C = 3;
    // Both triangles share the diagonal from corner 0 to corner 2. The square is flat, so the box
    // has no extent in y: its values are the low and high ends of x, y and z in turn.
    model.Parts.push_back(
        {"BODY", {}, {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {first, second}, {-1, 1, 0, 0, -1, 1}});
    model.Box = {-1, 1, 0, 0, -1, 1};
    return model;
}

// Adds the square under the template name SW_SHOT, so that the rounds have a model to draw.
Tests::LevelFixture RoundsLevel() {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    level.Scripts.Templates.push_back({"SW_SHOT", RoundModel()});
    return level;
}

Formats::ByteVector FixtureRgb() {
    // 256 entries of three bytes. Entries that are not set stay black, which still differs from
    // the dark blue background.
    Formats::ByteVector rgb(768, 0);
    const auto set = [&](std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        rgb[index * 3u] = r;
        rgb[index * 3u + 1] = g;
        rgb[index * 3u + 2] = b;
    };
    set(FloorIndex, 40, 120, 60);
    set(FloorIndex + 1, 60, 150, 80);
    set(RoundIndex, 230, 200, 40);
    return rgb;
}

class SniperViewFrameTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        window = std::make_unique<Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Renderer>(*window, GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        // The offscreen size is set before this first empty frame, so that the frame already has
        // the size the overlay is laid out for.
        renderer->RenderFrame({}, Background);
        target = std::make_unique<Level::RendererTarget>(*renderer);
        rig = std::make_unique<Scripts::RuntimeTests::RuntimeRig>(RoundsLevel());
        rig->WalkTo({5, 5, 0});
        rig->Runtime->CurrentArena = "HALL";

        palette = target->CreatePaletteTexture(Formats::Palette::FromRgb(FixtureRgb())->Colours);
        const Formats::ByteVector checks{FloorIndex, FloorIndex + 1, FloorIndex + 1, FloorIndex};
        floorTexture = target->CreateIndexTexture(2, 2, checks);
        const Formats::ByteVector round{RoundIndex};
        roundTexture = target->CreateIndexTexture(1, 1, round);
        // The texture coordinates run from 0 to 10 over 100 units, one texture width per 10 units,
        // so each of the 2 x 2 texels covers 5 units of floor.
        const std::vector<Engine::Render::Vertex> quad{
            {-50, -50, 0, 0, 0, 255, 255, 255, 255}, {50, -50, 0, 10, 0, 255, 255, 255, 255},
            {50, 50, 0, 10, 10, 255, 255, 255, 255}, {-50, -50, 0, 0, 0, 255, 255, 255, 255},
            {50, 50, 0, 10, 10, 255, 255, 255, 255}, {-50, 50, 0, 0, 10, 255, 255, 255, 255},
        };
        floorMesh = target->CreateMesh(quad);
        // Six vertices are exactly the two triangles of RoundModel; a model with more triangles
        // needs larger buffers.
        for (auto& buffer : objectBuffers) {
            buffer = target->CreateVertexBuffer(6);
        }

        auto archive =
            Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::BniFile(Tests::HudSprites())));
        auto description = std::make_shared<Formats::Dti>();
        description->Palette = Formats::Palette::FromRgb(FixtureRgb());
        overlay = std::make_shared<Hud::SniperOverlay>(*target, *archive, description, palette, nullptr);
        // The callback captures the fixture and reaches its buffers and target, so the view must
        // not outlive them. It drops the palette set, since DrawObject uses the fixture's own
        // palette.
        view = std::make_unique<SniperView>(
            *target,
            [this](const Objects::QorObject& object, const Level::PaletteSet&, const Matrix4x4& world,
                   const Objects::PartMeshes& frame) { DrawObject(object, world, frame); },
            rig->Level, overlay);

        // Three rounds in the chamber with the reload half done give the state for which the
        // chamber test expects the middle round at slot 1.5; change the numbers here and there
        // together.
        Yelt::Yelt& player = *rig->Player;
        player.sniper_mode = true;
        player.scope->chamber = 3;
        blend.Reload = 0.5f;
        // The round stays where it was fired, since the fixture draws without stepping the
        // runtime. Without it the round's own layer would be missing from the picture.
        ASSERT_TRUE(rig->Runtime->SniperRounds->Fire(0, {-20, 0, 30}, 0, 40, nullptr));
    }

    void TearDown() override {
        // Users go before what they use: the view before the overlay and the rig, the target
        // before the renderer, the renderer before the window. The validation reports are checked
        // last so that those made during destruction count too.
        view.reset();
        overlay.reset();
        rig.reset();
        target.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // The stand-in of the object view: the model's triangles placed on the CPU, one buffer each.
    void DrawObject(const Objects::QorObject& object, const Matrix4x4& world, const Objects::PartMeshes& frame) {
        // Every object of a frame takes its own buffer, because the draws are queued and rendered
        // later; sharing one would overwrite the vertices of an earlier object. A ninth object in
        // a frame fails here and is not drawn.
        ASSERT_LT(used, objectBuffers.size());
        const Formats::Model::Part& part = *object.Model->Parts[0];
        std::vector<Engine::Render::Vertex> vertices;
        for (const std::int32_t index : part.Indices) {
            // The world matrix is applied here, so the vertices are already in world space when
            // they are queued.
            const Vector3 p = Vector3::Transform(frame[0][static_cast<std::size_t>(index)], world);
            vertices.push_back({p.X, p.Y, p.Z, 0, 0, 255, 255, 255, 255});
        }
        target->UpdateVertices(objectBuffers[used], vertices);
        Engine::Render::Material material;
        material.Texture = roundTexture;
        material.Palette = palette;
        // Drawn from both sides, so the flat square shows whichever way a camera sees it.
        material.Kind = Engine::Render::DrawKind::DoubleSided;
        target->Draw(objectBuffers[used], 0, static_cast<std::int32_t>(vertices.size()), material, 0);
        ++used;
    }

    static CameraView MainCamera() {
        return CameraView::Build({0, -30, 12}, Vector3::Normalize({0, 1, -0.3f}), {0, 0, 1}, 71.5f, 4.0f / 3.0f,
                                 CameraView::NearPlane, CameraView::FarPlane);
    }

    Tests::PilImage Frame() {
        // Starts again at the first buffer; without this the frames of one test would together run
        // out of the eight buffers.
        used = 0;
        Engine::Render::Material floor;
        floor.Texture = floorTexture;
        floor.Palette = palette;
        floor.Kind = Engine::Render::DrawKind::DoubleSided;
        target->Draw(floorMesh, 0, 6, floor, 0);
        view->Draw(*rig->Player, *rig->Runtime, blend, 1.0f / 60.0f);
        const CameraView camera = MainCamera();
        const Engine::Render::View main = camera.ToRenderView();
        // The counter gives each frame its own file, so the second picture of a test cannot be a
        // rereading of the first.
        const std::string path = Path::Combine(folder.Path(), "sniper" + std::to_string(++shots) + ".bmp");
        return Tests::RenderAndRead(*renderer, main, Background, path);
    }

    Tests::TempFolder folder;
    int shots = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Level::RendererTarget> target;
    std::unique_ptr<Scripts::RuntimeTests::RuntimeRig> rig;
    std::shared_ptr<Hud::SniperOverlay> overlay;
    std::unique_ptr<SniperView> view;
    FrameBlend blend{false};
    std::int32_t palette = -1;
    std::int32_t floorTexture = -1;
    std::int32_t roundTexture = -1;
    std::int32_t floorMesh = -1;
    std::array<std::int32_t, 8> objectBuffers{};
    std::size_t used = 0;
};

TEST_F(SniperViewFrameTests, AChamberRoundShowsWhereTheChambersCameraSeesIt) {
    const Tests::PilImage image = Frame();
    ASSERT_TRUE(image.Ok);
    // The middle round lies at slot 1.5; its centre seen by the chamber's camera, in the window.
    const SniperView::Pose pose = SniperView::ChamberPose(1.5f);
    // This camera has to agree with the one the view uses for the chamber: at the origin, looking
    // along -y with -z up, at the window's aspect ratio of 450 to 270.
    const CameraView chamber =
        CameraView::Build({0, 0, 0}, {0, -1, 0}, {0, 0, -1}, 71.50777f, 450.0f / 270.0f, 1, 1000);
    const Matrix4x4& m = chamber.ViewProjection;
    const Vector3 p = pose.Position;
    // The point is multiplied as a row vector, so each sum runs down a column of the matrix;
    // dividing by w brings x and y into -1 to 1 across the window.
    const float w = p.X * m.M14 + p.Y * m.M24 + p.Z * m.M34 + m.M44;
    const float x = (p.X * m.M11 + p.Y * m.M21 + p.Z * m.M31 + m.M41) / w;
    const float y = (p.X * m.M12 + p.Y * m.M22 + p.Z * m.M32 + m.M42) / w;
    // Maps -1 to 1 onto the window, with y turned over because pixel rows count downwards: x = 0
    // gives 15 + 225 = 240 and y = 0 gives 45 + 135 = 180.
    const int px = static_cast<int>(15 + (x + 1) / 2 * 450);
    const int py = static_cast<int>(45 + (1 - y) / 2 * 270);
    // A point outside the window would make the colour check read a pixel that the chamber's layer
    // does not draw.
    ASSERT_GT(px, 15);
    ASSERT_LT(px, 465);
    ASSERT_GT(py, 45);
    ASSERT_LT(py, 315);
    // The colour of RoundIndex in FixtureRgb, compared without tolerance.
    EXPECT_EQ(image.At(px, py), (std::vector<std::uint8_t>{230, 200, 40}));
}

TEST_F(SniperViewFrameTests, MatchesItsGoldenPictureAndRepeatsExactly) {
    const Tests::PilImage first = Frame();
    const Tests::PilImage again = Frame();
    ASSERT_TRUE(first.Ok);
    // Both frames draw the same game state, so a difference would come from state kept between
    // draws, such as reused buffers or the time passed to the view.
    EXPECT_EQ(first.Rgb, again.Rgb);
    Tests::ExpectGoldenPicture(first, "sniper_view", ChannelTolerance);
}

} // namespace
} // namespace Qor::Game
