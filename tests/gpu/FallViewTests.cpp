// The fall view on the real renderer (software Vulkan under a private X server, the validation
// layer on) over the tests' fall archive: the backdrop's view rectangle and quads, the speed lines,
// the level picture and its strip, the models and trails near the camera, the radar, and the
// damaged entries that fail the construction.

#include "GpuTestSupport.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "game/fall/FallSim.h"
#include "game/fall/FallView.h"

#include "tools/authoring/io/ByteWriter.h"
#include "fixtures/FallFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Fall {
namespace {

using Engine::Render::DrawItem;
using Engine::Render::DrawKind;

class FallViewTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        window = std::make_unique<Engine::Platform::Window>("QOR", 480, 360, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        Resize(480, 360);
    }
    void TearDown() override {
        view.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // The canvas takes the target's aspect ratio with the first frame at the size.
    void Resize(int width, int height) {
        renderer->OffscreenWidth = width;
        renderer->OffscreenHeight = height;
        renderer->RenderFrame({}, {0, 0, 0, 1});
    }

    std::unique_ptr<FallView> Make(const Tests::FallDataOptions& options = {}, std::int32_t index = 0) {
        auto archive = Formats::Bni::FromBytes(
            std::make_shared<const Formats::ByteVector>(Authoring::BniFile(Tests::FallDataEntries(options))));
        auto textures = Formats::TextureArchive::Read(Tests::FallTextureFile(), 4, 16, false, false);
        auto fonts = Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(Tests::FallFontArchive()));
        return std::make_unique<FallView>(*renderer, archive, textures, index, fonts, nullptr);
    }

    // A simulation past its intro with the camera at the height, nothing moving.
    static FallSim Falling(float cameraZ = 5280) {
        FallSetup setup;
        setup.Fall = {3, 0.5f};
        setup.Hit = {3, 0.5f};
        setup.Zibbo = {3, 0.5f};
        FallSim sim(setup, std::make_shared<Qor::Random>(1));
        sim.IntroTicks = 0;
        sim.FallTime = 5;
        sim.Camera = {0, 0, cameraZ};
        sim.Position = {0, 0, cameraZ - 10};
        return sim;
    }

    std::vector<DrawItem> TakeDraws() {
        std::vector<DrawItem> draws = renderer->Queue.MainList();
        renderer->Queue.Discard();
        return draws;
    }

    std::vector<FallView::BackdropItem> ItemsOfTexture(std::int32_t texture) const {
        std::vector<FallView::BackdropItem> items;
        for (const FallView::BackdropItem& item : view->BackdropItems()) {
            if (item.Material.Texture == texture) {
                items.push_back(item);
            }
        }
        return items;
    }

    std::vector<DrawItem> OfBuffer(const std::vector<DrawItem>& draws, std::int32_t buffer) const {
        std::vector<DrawItem> picked;
        for (const DrawItem& draw : draws) {
            if (draw.Buffer == buffer) {
                picked.push_back(draw);
            }
        }
        return picked;
    }

    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<FallView> view;
};

TEST_F(FallViewTests, TheViewRectangleIsTheCanvasAtFourByThreeAndWiderAndReachesBeyondItOnNarrowerWindows) {
    struct Case {
        int Width, Height;
        bool Beyond;
    };
    for (const Case c : {Case{480, 360, false}, Case{640, 360, false}, Case{1280, 400, false}, Case{360, 360, true},
                         Case{300, 400, true}}) {
        Resize(c.Width, c.Height);
        view = Make();
        const float w = renderer->GetAspectRatio() * 360;
        const Engine::Render::Rect area = view->ViewArea();
        if (c.Beyond) {
            EXPECT_LT(area.Y, -1) << c.Width << "x" << c.Height;
            EXPECT_GT(area.Y + area.Height, 361) << c.Width << "x" << c.Height;
        } else {
            EXPECT_NEAR(area.X, 0, 0.01f) << c.Width << "x" << c.Height;
            EXPECT_NEAR(area.Y, 0, 0.01f);
            EXPECT_NEAR(area.Width, w, 0.01f);
            EXPECT_NEAR(area.Height, 360, 0.01f);
        }
        view.reset();
        renderer->Queue.Discard();
    }
}

TEST_F(FallViewTests, SpeedLinesFollowTheWindWithTheAlphaTable) {
    view = Make();
    FallSim sim = Falling();
    const auto speedLines = [&](std::int32_t wind) {
        sim.WindSpeed = wind;
        sim.ZoomFrame = 3;
        view->Draw(sim);
        renderer->Queue.Discard();
        return ItemsOfTexture(view->SpeedLineTextures()[3]);
    };
    EXPECT_TRUE(speedLines(0).empty());
    EXPECT_TRUE(speedLines(255).empty());
    // One step of wind: only the last layer reaches the first entry above 0 (3 / 256).
    const std::vector<FallView::BackdropItem> breeze = speedLines(256);
    ASSERT_EQ(breeze.size(), 1u);
    EXPECT_FLOAT_EQ(breeze[0].Material.Tint.A, 3.0f / 256);
    EXPECT_EQ(breeze[0].Layer, 7);

    const std::vector<FallView::BackdropItem> full = speedLines(3072);
    ASSERT_EQ(full.size(), 8u);
    const float alphas[8] = {24, 48, 72, 96, 120, 144, 168, 192};
    const Engine::Render::Rect area = view->ViewArea();
    for (std::size_t i = 0; i < full.size(); ++i) {
        EXPECT_FLOAT_EQ(full[i].Material.Tint.A, alphas[i] / 256) << i;
        EXPECT_EQ(full[i].Layer, static_cast<std::int32_t>(i));
        EXPECT_EQ(full[i].Material.Kind, DrawKind::Blended);
        EXPECT_EQ(full[i].Material.Frames, 8);
        EXPECT_EQ(full[i].Material.Palette, view->WhitePaletteTexture());
        // Over the whole view rectangle at depth 6990: the top-left corner.
        const Engine::Render::Vertex& corner = view->Backdrop()[static_cast<std::size_t>(full[i].First)];
        EXPECT_NEAR(corner.X, (area.X - 240) * 6990 / 250, 0.05f);
        EXPECT_FLOAT_EQ(corner.Z, 5280 - 6990);
    }
}

TEST_F(FallViewTests, TheLevelPictureIsDrawnFromAboveAndSkippedAtOrBelowTheGround) {
    view = Make();
    for (const float z : {5280.0f, 2000.0f, 0.0f, -50.0f}) {
        FallSim sim = Falling(z);
        view->Draw(sim);
        renderer->Queue.Discard();
        const std::vector<FallView::BackdropItem> level = ItemsOfTexture(view->LevelTexture());
        if (z <= 0) {
            EXPECT_TRUE(level.empty()) << z;
            continue;
        }
        ASSERT_EQ(level.size(), 1u) << z;
        // The level's quad lies 7000 units below the camera, and its texture corners stay inside
        // the picture.
        const Engine::Render::Vertex& corner = view->Backdrop()[static_cast<std::size_t>(level[0].First)];
        EXPECT_FLOAT_EQ(corner.Z, z - 7000);
        for (int v = 0; v < 6; ++v) {
            const Engine::Render::Vertex& vertex = view->Backdrop()[static_cast<std::size_t>(level[0].First + v)];
            EXPECT_GE(vertex.U, 0);
            EXPECT_LE(vertex.U, 1);
            EXPECT_GE(vertex.V, 0);
            EXPECT_LE(vertex.V, 1);
        }
    }
}

TEST_F(FallViewTests, MoreThanSixteenBackdropQuadsAreDroppedSilently) {
    view = Make();
    FallSim sim = Falling();
    sim.WindSpeed = 3072; // the level, a cloud layer and eight speed-line layers: 10 quads
    view->Draw(sim);
    renderer->Queue.Discard();
    ASSERT_EQ(view->BackdropItems().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        view->AddQuad({0, 0, 10, 10}, 100, {});
    }
    EXPECT_EQ(view->BackdropItems().size(), 16u);
    EXPECT_EQ(view->Backdrop().size(), 96u);
}

TEST_F(FallViewTests, TheIntroShowsSpaceMoonAndEarthThroughTheSpacePalette) {
    view = Make();
    FallSim sim = Falling();
    sim.IntroTicks = 75;
    view->Draw(sim);
    renderer->Queue.Discard();
    const std::vector<FallView::BackdropItem>& items = view->BackdropItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Material.Texture, view->Space().Texture);
    EXPECT_EQ(items[1].Material.Texture, view->Moon().Texture);
    EXPECT_EQ(items[2].Material.Texture, view->Earth().Texture);
    for (const FallView::BackdropItem& item : items) {
        EXPECT_EQ(item.Material.Palette, view->SpacePaletteTexture());
    }
    // Space covers the 600-unit stage in the middle of the 480-unit canvas: x from -60 at depth
    // 7000 is (-60 - 240) x 28 world units left of the camera.
    EXPECT_FLOAT_EQ(view->Backdrop()[0].X, (-60 - 240) * 28.0f);
    EXPECT_FLOAT_EQ(view->Backdrop()[0].Y, 180 * 28.0f);
}

TEST_F(FallViewTests, MissilesAndTrailSegmentsAboveTheCameraClearanceAreNotDrawn) {
    view = Make();
    FallSim sim = Falling(1000);
    auto below = std::make_shared<FallMissile>(1, *sim.RandomSource);
    below->Position = {5, 0, 900};
    below->Velocity = {0, 0, 250};
    for (float z : {880.0f, 890.0f, 900.0f}) {
        below->PositionTrail.push_back({5, 0, z});
        below->VelocityTrail.push_back({0, 0, 250});
    }
    auto rising = std::make_shared<FallMissile>(1, *sim.RandomSource);
    rising->Position = {-5, 0, 996};
    rising->Velocity = {0, 0, 250};
    // Points at 990, 994, 996 (above 995), 998: only the segment 990 - 994 is drawn.
    for (float z : {990.0f, 994.0f, 996.0f, 998.0f}) {
        rising->PositionTrail.push_back({-5, 0, z});
        rising->VelocityTrail.push_back({0, 0, 250});
    }
    sim.Missiles = {below, rising};
    view->Draw(sim);
    const std::vector<DrawItem> draws = TakeDraws();

    const PosedMesh& missile = view->Models()->Meshes().at({"MISSILE", "", 0});
    ASSERT_TRUE(missile.Present);
    const std::vector<DrawItem> missiles = OfBuffer(draws, missile.Buffer);
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_FLOAT_EQ(missiles[0].Model.M43, 900);

    // Two segments of the lower missile and one of the rising one.
    EXPECT_EQ(view->Trails().size(), 3u * 6);
    const std::vector<DrawItem> trails = OfBuffer(draws, view->TrailBuffer());
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_EQ(trails[0].Count, 18);
    EXPECT_EQ(trails[0].Material.Kind, DrawKind::Blended);
    // The trail runs along the missile's axis, from its tail to its nose (x -4 to 6), widest at
    // the newest point; the vertical flight turns the missile's x into world x.
    const Engine::Render::Vertex& tail = view->Trails()[6];
    EXPECT_NEAR(tail.X, 5 + 1 + 1.25f * (-4 - 1), 1e-4f);
    for (const Engine::Render::Vertex& vertex : view->Trails()) {
        EXPECT_LE(vertex.Z, 995);
    }
    // Older puffs are whiter and more transparent: the newest of three points has u = 7.
    EXPECT_EQ(view->Trails()[6].B, 255 - 32 * 7);
    EXPECT_EQ(view->Trails()[6].A, 215 + 35);
    EXPECT_EQ(view->Trails()[0].B, 255 - 32 * 6);
}

TEST_F(FallViewTests, TheRadarIsOneUploadOf138VerticesInFiveBlendedDraws) {
    view = Make();
    FallSim sim = Falling(1000);
    sim.RadarActive = true;
    sim.RadarTip = {10, 20};
    sim.RadarLength = 800;
    sim.RadarGlow = 30;
    view->Draw(sim);
    const std::vector<DrawItem> radar = OfBuffer(TakeDraws(), view->RadarBuffer());
    EXPECT_EQ(view->Radar().size(), 138u);
    ASSERT_EQ(radar.size(), 5u);
    const std::int32_t firsts[5] = {0, 18, 54, 90, 126};
    const std::int32_t counts[5] = {18, 36, 36, 36, 12};
    const float alphas[5] = {0.1875f, 0.25f, 0.3125f, 0.375f, 0.5f};
    for (std::size_t i = 0; i < radar.size(); ++i) {
        EXPECT_EQ(radar[i].First, firsts[i]);
        EXPECT_EQ(radar[i].Count, counts[i]);
        EXPECT_EQ(radar[i].Material.Kind, DrawKind::Blended);
        EXPECT_EQ(radar[i].Material.Texture, -1);
        EXPECT_FLOAT_EQ(radar[i].Material.Tint.A, alphas[i]);
        EXPECT_FLOAT_EQ(radar[i].Material.Tint.G, 1);
    }
    // The fan starts at the foot below the camera and the top ring is the tip at full length.
    EXPECT_FLOAT_EQ(view->Radar()[0].X, -4 * 0.0f);
    EXPECT_FLOAT_EQ(view->Radar()[0].Z, 0);
    EXPECT_FLOAT_EQ(view->Radar()[137].Z, 800);

    sim.RadarActive = false;
    view->Draw(sim);
    EXPECT_TRUE(OfBuffer(TakeDraws(), view->RadarBuffer()).empty());
}

TEST_F(FallViewTests, DamagedEntriesFailTheConstructionWithTheOutOfRangeException) {
    // A row whose three counts add up to more than its 600 bytes.
    Authoring::ByteWriter wide;
    wide.Zeros(4).I32(100).Zeros(400).I32(60).I32(0);
    // A negative gap.
    Authoring::ByteWriter negative;
    negative.Zeros(4).I32(0).I32(-2).I32(1).Zeros(4);
    // Codes that promise more rows than the entry holds.
    Authoring::ByteWriter shortMask;
    shortMask.Zeros(4).I32(1).Zeros(4).I32(0).I32(0);
    struct Case {
        const char* Name;
        Tests::FallDataOptions Options;
    };
    Tests::FallDataOptions small;
    small.LevelSize = 512;
    std::vector<Case> cases = {{"row past 600 bytes", {}}, {"negative count", {}}, {"short mask", {}},
                               {"512 x 512 level", small}};
    cases[0].Options.FirstSpeedLines = wide.Data();
    cases[1].Options.FirstSpeedLines = negative.Data();
    cases[2].Options.FirstSpeedLines = shortMask.Data();
    for (const Case& c : cases) {
        EXPECT_THROW(Make(c.Options), std::out_of_range) << c.Name;
    }
}

TEST_F(FallViewTests, AMissingRequiredEntryFailsTheConstructionWithTheKeyNotFoundMessage) {
    // The view reads fall 2's palette, level and strip, which the archive does not have.
    try {
        Make({}, 1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "The given key was not present in the dictionary.");
    }
}

TEST_F(FallViewTests, TheStripIsRevealedUpwardsNarrowestAtItsNewestRows) {
    view = Make();
    const auto pixel = [&](int x, int y) { return view->Level().Pixels()[static_cast<std::size_t>(y) * 1024 + x]; };
    FallSim sim = Falling();
    sim.FallTime = 0;
    view->Draw(sim);
    renderer->Queue.Discard();
    // g = 824: rows 790 to 1023, 16 to each side of the middle in the newest row, 32 from 24 rows on.
    EXPECT_EQ(view->Level().RevealedRow(), 790);
    EXPECT_EQ(pixel(512 - 16, 790), Tests::FallStripColour);
    EXPECT_EQ(pixel(512 + 15, 790), Tests::FallStripColour);
    EXPECT_NE(pixel(512 - 17, 790), Tests::FallStripColour);
    EXPECT_NE(pixel(512 + 16, 790), Tests::FallStripColour);
    EXPECT_EQ(pixel(512 - 32, 814), Tests::FallStripColour);
    EXPECT_NE(pixel(512 - 33, 814), Tests::FallStripColour);
    EXPECT_NE(pixel(512, 789), Tests::FallStripColour);
    // One second on (b = 771), the old top row is 19 rows below the new one and copied again wider.
    sim.FallTime = 1;
    view->Draw(sim);
    renderer->Queue.Discard();
    EXPECT_EQ(view->Level().RevealedRow(), 771);
    EXPECT_EQ(pixel(512 - 29, 790), Tests::FallStripColour);
    // The revealed row only moves upwards.
    sim.FallTime = 0.5f;
    view->Draw(sim);
    renderer->Queue.Discard();
    EXPECT_EQ(view->Level().RevealedRow(), 771);
}

TEST_F(FallViewTests, AStripPictureOfFewRowsRevealsOnlyWhereItHasRows) {
    Tests::FallDataOptions options;
    options.StripRows = 32;
    view = Make(options);
    FallSim sim = Falling();
    for (float t = 0; t <= 33; t += 0.5f) {
        sim.FallTime = t;
        view->Draw(sim);
        renderer->Queue.Discard();
    }
    // The whole fall reveals rows 166 and below, none of which the 32-row strip has.
    EXPECT_EQ(view->Level().RevealedRow(), 166);
    EXPECT_EQ(view->Level().Pixels(), view->Level().Source());
}

} // namespace
} // namespace Qor::Game::Fall
