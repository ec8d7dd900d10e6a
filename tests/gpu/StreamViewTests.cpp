// The stream view on the real renderer (software Vulkan under a private X server, the validation
// layer on) over the stream fixtures, with a seed-1 ride: the health panel, the floaters, the
// models' frames and meshes, the tube, the background's texture window and the fades, read from
// the renderer's queues without presenting.

#include "GpuTestSupport.h"
#include "QueuedDraws.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/stream/StreamSim.h"
#include "game/stream/StreamTube.h"
#include "game/stream/StreamView.h"
#include "game/stream/WatcomRandom.h"
#include "runtime/core/Exceptions.h"

#include "tools/authoring/geometry/ModelWriter.h"
#include "fixtures/ReplacementImagesDouble.h"
#include "fixtures/StreamFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Stream {
namespace {

using Engine::Render::DrawItem;
using Tests::CanvasQuad;

// One step of simulated time, a thirtieth of a second, passed to each StreamSim::Step here, so 60
// steps make two seconds of flight.
constexpr float Frame = 1.0f / 30.0f;

// Holds a real window and renderer with the fixture archive, palette and textures. SetUp leaves
// the view unmade, so that a test can first add to the archive or replace it; the view comes from
// MakeView, or from MakeRide when there is none yet.
class StreamViewTests : public ::testing::Test {
protected:
    // At 480 x 360 one canvas unit is one pixel.
    static constexpr int Width = 480;
    static constexpr int Height = 360;

    // The result is dropped on purpose: reports left by earlier suites are taken here, so that
    // ExpectNoReports in TearDown counts what these tests cause.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        window = std::make_unique<Engine::Platform::Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        // The offscreen size has to be set before the empty frame below, because that frame is
        // what gives the canvas its aspect ratio.
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        renderer->RenderFrame({}, {0, 0, 0, 1}); // the canvas takes the target's aspect ratio
        archive = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Tests::StreamArchive()));
        palette = Formats::Palette::FromRgb(Tests::StreamPaletteRgb());
        textures = Formats::TextureArchive::Read(Tests::StreamTextureFile(), 4, 16, false, false);
    }
    void TearDown() override {
        // Released in reverse order of creation: the view was built on the renderer and the
        // renderer on the window. The validation check comes last so that it also covers reports
        // raised while these are destroyed.
        view.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // Builds the view from the fixture's current members, so changes to the archive come before
    // this call. If the constructor throws, the assignment doesn't happen and the previous view
    // stays in place.
    void MakeView(Engine::Render::ReplacementImageSource mods = nullptr) {
        view = std::make_unique<StreamView>(*renderer, archive, palette, textures, std::move(mods));
    }

    // Reads the timing through the view, which must therefore exist already.
    AnimationTiming TimingOf(const std::string& name) {
        const auto animation = view->GetAnimation(name);
        return {animation->FrameCount, animation->FramesPerSecond};
    }

    // A seed-1 ride of the variant with the fixtures' timings.
    std::unique_ptr<StreamSim> MakeRide(int pelmar, int health = 100) {
        // A view the test made itself is kept; otherwise one is made now, since TimingOf below
        // needs it.
        if (!view) {
            MakeView();
        }
        // The tube and the simulation share this one generator, so the numbers one of them draws
        // are gone for the other. The seed and the order of construction together fix the ride,
        // and tests that rely on its contents, such as the floaters being lights, depend on both.
        auto random = std::make_shared<WatcomRandom>(1);
        // A nonzero pelmar changes the tube's first argument from 0 to 4 and, below, the chased
        // thing's timing from SWHANM to PELMANIM.
        auto tube = std::make_shared<StreamTube>(pelmar ? 4 : 0, 1, pelmar, random);
        return std::make_unique<StreamSim>(tube, pelmar, 1, random, health, TimingOf("YELTANIM"),
                                           TimingOf("ZIBBOANIM"), TimingOf(pelmar ? "PELMANIM" : "SWHANM"));
    }

    // Draws with the flight animation for Yelt, then the chased thing's model and its animation. A
    // test of the rescue calls Draw itself to pass another animation.
    void DrawFrame(const StreamSim& sim) { view->Draw(sim, "YELTANIM", "SWH150", "SWHANM"); }

    // The draws of one mesh buffer.
    std::vector<DrawItem> DrawsOf(const std::vector<DrawItem>& draws, std::int32_t buffer) const {
        std::vector<DrawItem> picked;
        std::copy_if(draws.begin(), draws.end(), std::back_inserter(picked),
                     [&](const DrawItem& d) { return d.Buffer == buffer; });
        return picked;
    }

    // The frames of a model whose meshes the view has built.
    std::vector<std::int32_t> FramesBuilt(const std::string& model) const {
        // Meshes stay in the view once built, so this list grows over the draws of a test and does
        // not describe the last draw alone. The order is that of the mesh map's keys.
        std::vector<std::int32_t> frames;
        for (const auto& [key, mesh] : view->Meshes()) {
            if (key.Model == model) {
                frames.push_back(key.Frame);
            }
        }
        return frames;
    }

    // Tells the panel from the glyphs by texture handle and keeps the queue's order, which the
    // health test needs to compare digits from left to right.
    std::vector<CanvasQuad> OfTexture(const std::vector<CanvasQuad>& quads, std::int32_t texture) const {
        std::vector<CanvasQuad> picked;
        std::copy_if(quads.begin(), quads.end(), std::back_inserter(picked),
                     [&](const CanvasQuad& q) { return q.Texture == texture; });
        return picked;
    }

    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    // Not const, unlike the palette and textures: tests add models and animations to it or swap it
    // for one with an entry left out.
    std::shared_ptr<Formats::Bni> archive;
    std::shared_ptr<const Formats::Palette> palette;
    std::shared_ptr<const Formats::TextureArchive> textures;
    std::unique_ptr<StreamView> view;
};

TEST_F(StreamViewTests, ThePanelAndTheBlinkingHealth) {
    MakeView();
    // The panel sits 16 units in from the right edge and 10 up from the bottom edge.
    const float x0 = Width - (Tests::StreamPanelWidth + 16);
    const float y0 = Height - (Tests::StreamPanelHeight + 10);
    struct Case {
        std::int32_t Health;
        std::int32_t RingTick;
        std::vector<float> GlyphSources; // the glyphs' source x, in order
    };
    // A glyph's source x is 8 times its character's distance from "0". For 150 that gives 8, 40
    // and 0; for -5 the minus is three codes below "0", which gives -24, and the 5 gives 40.
    const std::vector<Case> cases = {
        {20, 16, {}},              // 20 and below: hidden in ticks 16 to 31
        {20, 31, {}},
        {20, 15, {16, 0}},         // shown in ticks 0 to 15
        {21, 16, {16, 8}},         // 21 always shows
        {150, 31, {8, 40, 0}},     // three glyphs
        {0, 3, {0}},
        {-5, 0, {-24, 40}},        // "-" is the cell before "0"
    };
    // Taking the quads empties the canvas queue, so each case sees its own draw alone.
    for (const Case& c : cases) {
        view->DrawHud(c.Health, c.RingTick);
        const std::vector<CanvasQuad> quads = Tests::TakeCanvasQuads(*renderer);
        const std::vector<CanvasQuad> panel = OfTexture(quads, view->Panel().Texture);
        // The panel is expected in each case, also in the ticks where the digits are hidden: the
        // blink affects the number and not its frame.
        ASSERT_EQ(panel.size(), 1u) << c.Health;
        EXPECT_EQ(panel[0].X, x0);
        EXPECT_EQ(panel[0].Y, y0);
        EXPECT_EQ(panel[0].Width, Tests::StreamPanelWidth);
        const std::vector<CanvasQuad> glyphs = OfTexture(quads, view->Digits().Texture);
        ASSERT_EQ(glyphs.size(), c.GlyphSources.size()) << c.Health << " at tick " << c.RingTick;
        // The number is centred on the panel. With glyphs 8 wide, n of them span 8n, so the first
        // starts 4n left of the middle: 8 for two glyphs, 12 for three.
        const float first = x0 + Tests::StreamPanelWidth / 2 - 4 * static_cast<float>(glyphs.size());
        for (std::size_t g = 0; g < glyphs.size(); ++g) {
            // U0 is a fraction of the glyph sheet's width, so multiplying by that width gives back
            // the source x in texels.
            EXPECT_FLOAT_EQ(glyphs[g].U0 * Tests::StreamGlyphsWidth, c.GlyphSources[g]) << c.Health;
            EXPECT_EQ(glyphs[g].X, first + 8 * static_cast<float>(g));
            EXPECT_EQ(glyphs[g].Y, y0 + (Tests::StreamPanelHeight - Tests::StreamGlyphsHeight) / 2);
            EXPECT_EQ(glyphs[g].Width, 8);
        }
    }
    // Health 150: x0 + width / 2 - 12.
    view->DrawHud(150, 0);
    EXPECT_EQ(OfTexture(Tests::TakeCanvasQuads(*renderer), view->Digits().Texture).at(0).X,
              x0 + Tests::StreamPanelWidth / 2 - 12);
}

TEST_F(StreamViewTests, FloatersArePlanetsThenAdditiveLightsWithinTheBuffer) {
    std::unique_ptr<StreamSim> sim = MakeRide(0);
    const auto floaterDraws = [&] {
        view->DrawFloaters(*sim);
        return DrawsOf(Tests::TakeDrawItems(*renderer), view->FloaterBuffer());
    };
    // The seed-1 ride's floaters are lights only: one LIGHT draw from vertex 0.
    ASSERT_FALSE(sim->Floaters.empty());
    std::vector<DrawItem> draws = floaterDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Material.Texture, view->Light().Texture);
    EXPECT_EQ(draws[0].Material.Blend, 1);
    EXPECT_EQ(draws[0].Material.Kind, Engine::Render::DrawKind::Blended);
    EXPECT_EQ(draws[0].First, 0);
    // Each floater is a quad of two triangles, six vertices.
    EXPECT_EQ(draws[0].Count, 6 * static_cast<std::int32_t>(sim->Floaters.size()));

    // 100 planets and 200 lights: the planets first, then lights until 256 quads.
    const Floater light = sim->Floaters.front();
    // The planet is a copy of a light with another kind, so both have the same place and size and
    // the draws differ by kind alone.
    Floater planet = light;
    planet.Record.Kind = 1;
    sim->Floaters.assign(100, planet);
    sim->Floaters.insert(sim->Floaters.end(), 200, light);
    draws = floaterDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].Material.Texture, view->Planet().Texture);
    EXPECT_EQ(draws[0].Material.Kind, Engine::Render::DrawKind::DoubleSided);
    EXPECT_EQ(draws[0].Material.Blend, 0);
    EXPECT_EQ(draws[0].Count, 600);
    EXPECT_EQ(draws[1].First, 600);
    // The buffer holds 256 quads, 1536 vertices. The 100 planets take 600, which leaves 936, or
    // 156 of the 200 lights; the other 44 are dropped.
    EXPECT_EQ(draws[1].Count, 1536 - 600);

    // 300 planets leave no room for a light.
    sim->Floaters.assign(300, planet);
    sim->Floaters.push_back(light);
    draws = floaterDraws();
    ASSERT_EQ(draws.size(), 1u);
    // The planets themselves are cut from 300 to 256, and no empty draw is queued for the light.
    EXPECT_EQ(draws[0].Count, 1536);

    // A planet's quad is half its size across, facing the camera.
    sim->Floaters.assign(1, planet);
    view->DrawFloaters(*sim);
    // The queued draw isn't needed: the check reads the corner positions from the staging
    // vertices, which hold the latest geometry written and so must be read before another draw.
    renderer->Queue.Discard();
    const std::vector<Engine::Render::Vertex>& quad = view->Staging();
    ASSERT_EQ(quad.size(), 6u);
    const Vector3 a{quad[0].X, quad[0].Y, quad[0].Z};
    const Vector3 b{quad[1].X, quad[1].Y, quad[1].Z};
    // The first two vertices are the ends of one side of the quad. That side is half of Size long,
    // and its zero dot product with the look direction shows that it lies across the view.
    EXPECT_NEAR(Vector3::Distance(a, b), planet.Record.Size * 0.5f, 1e-4f);
    EXPECT_NEAR(Vector3::Dot(b - a, sim->Look), 0, 1e-4f);
}

TEST_F(StreamViewTests, ModelFramesFollowTheirAnimations) {
    std::unique_ptr<StreamSim> sim = MakeRide(0);
    // Zibbo's animation has three frames: far past its end both he and Yelt show frame 2.
    sim->Rescuer = std::make_shared<Thing>(*sim->Player);
    // Both times lie far beyond three frames, so the frame has to be held at the last index, 2,
    // and not wrapped.
    sim->Rescuer->AnimTime = 75.5f;
    sim->Player->AnimTime = 60.0f;
    // The chased animation's frames wrap: 5.7 is frame 1 of 2.
    sim->Chased->AnimTime = 5.7f;
    view->Draw(*sim, "ZIBBOANIM", "SWH150", "SWHANM");
    renderer->Queue.Discard();
    // The chased thing wraps where these two hold: 5.7 is cut to 5, and 5 modulo 2 is frame 1.
    EXPECT_EQ(FramesBuilt("ZIBBO"), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(FramesBuilt("YELT"), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(FramesBuilt("SWH150"), (std::vector<std::int32_t>{1}));

    // Without the rescue Yelt's own frame is drawn, and NaN is frame 0.
    sim->Rescuer.reset();
    // Converting NaN to an integer is undefined in C++, so the view has to settle on a frame
    // before any such conversion.
    sim->Player->AnimTime = std::numeric_limits<float>::quiet_NaN();
    DrawFrame(*sim);
    renderer->Queue.Discard();
    // Frame 0 comes from this draw; frame 2 is the mesh kept from the rescue above.
    EXPECT_EQ(FramesBuilt("YELT"), (std::vector<std::int32_t>{0, 2}));
}

TEST_F(StreamViewTests, AChasedAnimationWithoutFramesDrawsFrameZero) {
    // Added before MakeRide, which makes the view and reads the timing from it. The assertion on
    // FrameCount below confirms that the empty animation is the one in use.
    archive->Add("SWHANM", Tests::StreamAnimation(0));
    std::unique_ptr<StreamSim> sim = MakeRide(0);
    ASSERT_EQ(sim->ChasedTiming.FrameCount, 0);
    // With zero frames there is nothing to wrap by, and an integer modulo by zero is undefined, so
    // each of these times must lead to frame 0.
    for (const float time : {0.0f, 3.9f, 17.2f}) {
        sim->Chased->AnimTime = time;
        DrawFrame(*sim);
        renderer->Queue.Discard();
    }
    EXPECT_EQ(FramesBuilt("SWH150"), (std::vector<std::int32_t>{0}));
    // Drawn unposed, with its own corners.
    const StreamView::ModelMesh& mesh = view->Meshes().at({"SWH150", "SWHANM", 0});
    EXPECT_TRUE(mesh.Valid);
}

TEST_F(StreamViewTests, MeshesJoinRepeatedMaterialsAndSkipUnresolvedOnes) {
    // Four triangles: SKIN, SKIN, colour 30, SKIN, and one of a name nothing resolves.
    Authoring::ModelFixture model;
    model.MultiPart = true;
    // A triangle's material is an index into this list, 0 for SKIN and 1 for NOWHERE, while a
    // negative value is a palette colour: -30 means colour 30.
    model.Materials = {"SKIN", "NOWHERE"};
    const std::vector<Vector3> corners = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    const Authoring::TriangleFixture skin{0, 1, 2, 0, {0, 0, 4, 0, 4, 4}};
    Authoring::TriangleFixture colour = skin;
    colour.Material = -30;
    Authoring::TriangleFixture nowhere = skin;
    nowhere.Material = 1;
    // The order matters: the two leading SKIN triangles can join, the colour separates them from
    // the last one, and the unresolved triangle sits just before that last one to show that it
    // leaves no gap.
    model.Parts = {{"BODY", {}, corners, {skin, skin, colour, nowhere, skin}, {}}};
    archive->Add("MIXED", Authoring::ModelBytes(model));
    model.Parts[0].Triangles = {nowhere, nowhere};
    archive->Add("NOTHING", Authoring::ModelBytes(model));
    MakeView();

    view->DrawModel("MIXED", "YELTANIM", 0, Matrix4x4::Identity());
    const StreamView::ModelMesh& mesh = view->Meshes().at({"MIXED", "YELTANIM", 0});
    ASSERT_TRUE(mesh.Valid);
    // Four resolved triangles give 12 vertices in three ranges: 0 to 5 SKIN, 6 to 8 the colour, 9
    // to 11 SKIN again. Only neighbours join, so the last range stays apart although its material
    // equals the first. Had the unresolved triangle taken up vertices, the last range would start
    // at 12.
    ASSERT_EQ(mesh.Ranges.size(), 3u);
    EXPECT_EQ(mesh.Ranges[0].First, 0);
    EXPECT_EQ(mesh.Ranges[0].Count, 6);
    EXPECT_EQ(mesh.Ranges[1].Count, 3);
    // A plain colour has no texture, which is written as -1.
    EXPECT_EQ(mesh.Ranges[1].Material.Texture, -1);
    EXPECT_EQ(mesh.Ranges[2].First, 9);
    EXPECT_EQ(mesh.Ranges[2].Count, 3);
    EXPECT_EQ(mesh.Ranges[2].Material, mesh.Ranges[0].Material);
    EXPECT_EQ(mesh.Ranges[0].Material.Kind, Engine::Render::DrawKind::DoubleSided);
    const std::vector<DrawItem> draws = Tests::TakeDrawItems(*renderer);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[2].First, 9);

    // Without a resolved triangle: no buffer, nothing drawn.
    const std::size_t buffers = renderer->VertexBuffers.size();
    view->DrawModel("NOTHING", "YELTANIM", 0, Matrix4x4::Identity());
    // The model still gets an entry in the map, marked as not valid, so looking it up with at()
    // does not throw.
    EXPECT_FALSE(view->Meshes().at({"NOTHING", "YELTANIM", 0}).Valid);
    EXPECT_TRUE(Tests::TakeDrawItems(*renderer).empty());
    EXPECT_EQ(renderer->VertexBuffers.size(), buffers);

    // A model or animation not in the archive throws when first drawn.
    try {
        // Caught by hand because the message is checked as well as the type.
        view->DrawModel("GHOST", "YELTANIM", 0, Matrix4x4::Identity());
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), Messages::KeyNotFound);
    }
    // YELT is in the archive, so here it is the animation's name that fails.
    EXPECT_THROW(view->DrawModel("YELT", "GHOSTANIM", 0, Matrix4x4::Identity()), std::out_of_range);
}

TEST_F(StreamViewTests, SteadyFlightUploadsNoModelGeometry) {
    std::unique_ptr<StreamSim> sim = MakeRide(0);
    // Two seconds draw every frame of the flight animation and of the chased thing's.
    for (int frame = 0; frame < 60; ++frame) {
        sim->Step(Frame, 0, 0);
        DrawFrame(*sim);
        // Discarding drops the queued draws but not the vertex buffers that drawing has built, and
        // those are what this test counts.
        renderer->Queue.Discard();
    }
    EXPECT_EQ(FramesBuilt("YELT").size(), static_cast<std::size_t>(Tests::StreamYeltFrames));
    EXPECT_EQ(FramesBuilt("SWH150").size(), static_cast<std::size_t>(Tests::StreamChasedFrames));
    EXPECT_EQ(view->PoseCount(), 2);
    // The baseline is taken after the first two seconds, when each frame of both animations has
    // its mesh. Two more seconds of the same flight must then add no buffer and no pose.
    const std::size_t meshes = renderer->VertexBuffers.size();
    for (int frame = 0; frame < 60; ++frame) {
        sim->Step(Frame, 0, 0);
        DrawFrame(*sim);
        renderer->Queue.Discard();
    }
    EXPECT_EQ(renderer->VertexBuffers.size(), meshes);
    EXPECT_EQ(view->PoseCount(), 2);
}

TEST_F(StreamViewTests, TheTubeIsOneBlendedDrawOfAtMost2880Vertices) {
    std::unique_ptr<StreamSim> sim = MakeRide(0);
    std::int32_t most = 0;
    for (int frame = 0; frame < 300; ++frame) {
        // The first steering value flips every 45 steps and the second switches every 30, so their
        // combinations repeat after 180 steps and the 300 steps cover the whole cycle. The tube is
        // thus measured while bending in different directions.
        sim->Step(Frame, frame % 90 < 45 ? 1 : -1, frame % 60 < 30 ? 1 : 0);
        view->DrawTube(*sim);
        const std::vector<DrawItem> draws = Tests::TakeDrawItems(*renderer);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].Buffer, view->TubeBuffer());
        EXPECT_EQ(draws[0].First, 0);
        EXPECT_EQ(draws[0].Material.Kind, Engine::Render::DrawKind::Blended);
        EXPECT_EQ(draws[0].Material.Texture, -1);
        // The vertices form separate triangles, so a count that isn't a multiple of three would
        // mean a cut one.
        EXPECT_EQ(draws[0].Count % 3, 0);
        most = std::max(most, draws[0].Count);
    }
    EXPECT_LE(most, StreamView::TubeVertexLimit);
    // The lower bound keeps the limit check meaningful: an almost empty tube would pass that check
    // too.
    EXPECT_GT(most, 1000);
}

TEST_F(StreamViewTests, TheBackgroundWindowIs360aBy360TexelsAtTheScroll) {
    std::unique_ptr<StreamSim> sim = MakeRide(0);
    for (int frame = 0; frame < 40; ++frame) {
        // Steering on both axes moves the background away from its start. With a scroll of zero
        // the checks on the first corner would pass even if the offset were ignored.
        sim->Step(Frame, 1, 1);
    }
    const Vector2 scroll = sim->BackgroundScroll;
    ASSERT_NE(scroll, (Vector2{0, 0}));
    view->DrawBackground(*sim);
    const std::vector<DrawItem> draws = Tests::TakeDrawItems(*renderer);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Buffer, view->QuadBuffer());
    EXPECT_EQ(draws[0].Count, 6);
    EXPECT_EQ(draws[0].Material.Texture, view->Background().Texture);
    EXPECT_EQ(draws[0].Material.Kind, Engine::Render::DrawKind::DoubleSided);
    // The staging vertices still hold the background's quad, as nothing else has been drawn since.
    const std::vector<Engine::Render::Vertex>& quad = view->Staging();
    ASSERT_EQ(quad.size(), 6u);
    const float w = Tests::StreamBackgroundWidth;
    const float h = Tests::StreamBackgroundHeight;
    const float a = renderer->GetAspectRatio();
    EXPECT_FLOAT_EQ(quad[0].U * w, scroll.X);
    EXPECT_FLOAT_EQ(quad[0].V * h, scroll.Y);
    // Vertices 0 and 2 are opposite corners, so their difference spans the whole window. At the
    // 4:3 of 480 x 360 that is 480 by 360 texels.
    EXPECT_NEAR((quad[2].U - quad[0].U) * w, 360 * a, 1e-3f);
    EXPECT_NEAR((quad[2].V - quad[0].V) * h, 360, 1e-3f);
    // 900 ahead of the eye, 648 high on each side of the centre.
    const Vector3 corner1{quad[0].X, quad[0].Y, quad[0].Z};
    const Vector3 corner3{quad[2].X, quad[2].Y, quad[2].Z};
    // The midpoint of two opposite corners is the centre of the quad.
    const Vector3 centre = (corner1 + corner3) * 0.5f;
    EXPECT_NEAR(Vector3::Distance(centre, sim->Eye), 900, 0.05f);
    // The diagonal is split along the ride's own axes, so the check holds however the ride has
    // turned: 1296 along Up and, at 4:3, 1728 along Right.
    EXPECT_NEAR(Vector3::Dot(corner3 - corner1, sim->Up), 2 * 648, 0.05f);
    EXPECT_NEAR(Vector3::Dot(corner3 - corner1, sim->Right), 2 * 648 * a, 0.05f);
}

TEST_F(StreamViewTests, TheRedOverlayIsAdditiveAndBeforeWhiteAndBlack) {
    MakeView();
    view->DrawFades({0.25f, 0.5f, 0.75f});
    const std::vector<CanvasQuad> quads = Tests::TakeCanvasQuads(*renderer);
    ASSERT_EQ(quads.size(), 3u);
    // White and black are given as how far they have faded out, so their alpha is one minus the
    // value: 0.25 gives white 0.75 and 0.5 gives black 0.5. Red is given as its strength, and 0.75
    // is used as it is.
    const Engine::Render::Colour expected[3] = {{1, 0, 0, 0.75f}, {1, 1, 1, 0.75f}, {0, 0, 0, 0.5f}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(quads[i].Tint, expected[i]) << i;
        EXPECT_EQ(quads[i].Blend, i == 0 ? 1 : 0) << i;
        EXPECT_EQ(quads[i].Width, Width);
        EXPECT_EQ(quads[i].Height, Height);
    }
    // Nothing at rest: no red, white and black fully faded out.
    view->DrawFades({1, 1, 0});
    EXPECT_TRUE(Tests::TakeCanvasQuads(*renderer).empty());
}

TEST_F(StreamViewTests, PicturesAreOfferedToTheModImagesAndMissingOnesFail) {
    auto mods = std::make_shared<Tests::ReplacementImagesDouble>();
    // The test keeps its own pointer to the double, so the requests made while the view is
    // constructed can be read afterwards.
    MakeView(mods);
    std::vector<std::string> asked;
    for (const auto& request : mods->Requests) {
        EXPECT_EQ(request.Kind, Engine::Render::OverlayImageKind);
        asked.push_back(request.Name);
    }
    // The order is compared too, so loading the pictures in another order fails here.
    EXPECT_EQ(asked, (std::vector<std::string>{"BG", "LIGHT", "PLANET", "SC_STAT", "SNIP_TXT"}));
    EXPECT_EQ(view->Background().Width, Tests::StreamBackgroundWidth);

    for (const std::string name : {"BG", "SNIP_TXT"}) {
        std::vector<Authoring::ArchiveEntry> entries = Tests::StreamArchiveEntries();
        std::erase_if(entries, [&](const Authoring::ArchiveEntry& e) { return e.Name == name; });
        // A fresh archive without the one entry replaces the fixture's, and MakeView below picks
        // it up.
        archive = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::BniFile(entries)));
        try {
            // Pictures are fetched in the view's constructor, so a missing one fails here, whereas
            // a missing model or animation fails when it is first drawn.
            MakeView();
            ADD_FAILURE() << name;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), Messages::KeyNotFound) << name;
        }
    }
}

} // namespace
} // namespace Qor::Game::Stream
