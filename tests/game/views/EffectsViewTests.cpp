/*
 * Checks how EffectsView turns debris, sprite effects, box objects and ribbons into triangles in
 * one shared vertex buffer. The Add and DrawDebris methods append to the view's Vertices and
 * Items; Draw runs them all, uploads the vertices once and submits the items to the target. Some
 * tests call the appending methods directly and read those two lists, which lets them preset the
 * fill level, while others go through Draw and read the recording target. An arena name on each
 * thing picks its palette and, compared with the camera's arena, its far flag.
 */
#include "ObjectViewsFixture.h"

#include "game/scripts/behaviours/Twister.h"
#include "game/views/EffectsView.h"

#include "tests/fixtures/ObjectModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Objects {
namespace {

using Engine::Render::DrawItem;
using Engine::Render::Shading;
using Scripts::Debris;

// An effects view over the rig, the camera 50 units south of HALL's floor looking north.
struct EffectsRig : Tests::ViewsRig {
    // The two looks are separate: resolverLook goes to the resolver and look to the view, which
    // puts its own value into effect materials. View uses the base's Target, Resolver and Level,
    // which are built before it.
    explicit EffectsRig(std::int32_t look = 0, Shading resolverLook = Shading::Original)
        : ViewsRig(resolverLook), View(Target, Resolver, *Level, look) {
        // Forward is +y and up is +z, so a quad facing this camera spans x for its width and z for
        // its height.
        Camera = CameraView::Build({5, -50, 5}, {0, 1, 0}, {0, 0, 1}, 60, 4.0f / 3.0f, CameraView::NearPlane,
                                   CameraView::FarPlane);
    }

    // Taking the draws empties the target's queue, so each call returns only its own items.
    std::vector<DrawItem> Draw(const std::string& cameraArena = "HALL") {
        View.Draw(*Runtime, Camera, 1.0f, cameraArena);
        return Target.TakeDraws();
    }

    // Dereferences the lookup unchecked, so SPARK must resolve in HALL.
    const EffectsView::EffectMaterialEntry& Spark() { return *View.EffectMaterial("HALL", "SPARK"); }

    EffectsView View;
    CameraView Camera;
};

// A piece at rest at the point with the triangles' corners (three each) relative to it.
Debris::PiecePtr Piece(const std::string& arena, Vector3 at, std::vector<Vector3> corners, std::int32_t base = 10,
                       std::int32_t span = 20) {
    auto piece = std::make_shared<Debris::Piece>();
    piece->arena = arena;
    piece->position = at;
    piece->corners = std::move(corners);
    // A flat piece is coloured from the palette entries between base and base + span, chosen by
    // how squarely it faces the camera.
    piece->paletteBase = base;
    piece->paletteSpan = span;
    piece->lifetime = 100;
    return piece;
}

// A triangle facing +y (the camera's view) and one lying flat (edge-on to it).
const std::vector<Vector3> FaceOn = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
// Its normal is along z, so the dot product with a +y forward is 0; for FaceOn it is 1.
const std::vector<Vector3> EdgeOn = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// A piece may hold several triangles in one corner list; four repeats give 12 corners that share
// one facing and so one colour.
std::vector<Vector3> Repeat(const std::vector<Vector3>& triangle, std::size_t times) {
    std::vector<Vector3> corners;
    for (std::size_t k = 0; k < times; ++k) {
        corners.insert(corners.end(), triangle.begin(), triangle.end());
    }
    return corners;
}

// The arena and the sprite name together select the material, so a test can place the same sprite
// in a near or a far arena.
std::shared_ptr<Scripts::Effects::Effect> Effect(const std::string& arena, const std::string& sprite, Vector3 at) {
    auto effect = std::make_shared<Scripts::Effects::Effect>();
    effect->kind = Scripts::Effects::SparkKind;
    effect->arena = arena;
    effect->name = sprite;
    effect->frameCount = 4;
    effect->position = at;
    effect->scale = 256;
    effect->remaining = 10;
    return effect;
}

// Fills points directly instead of through Push, oldest first, one unit apart along x and at z 3.
std::shared_ptr<Scripts::Ribbon> RibbonOf(std::size_t points) {
    auto ribbon = std::make_shared<Scripts::Ribbon>();
    for (std::size_t k = 0; k < points; ++k) {
        ribbon->points.push_back({static_cast<float>(k), 0, 3});
    }
    return ribbon;
}

// The buffer holds 65,536 vertices. Billboards and ribbons go in whole or not at all, while debris
// is cut at a triangle boundary, so no partial triangle is ever stored.
TEST(EffectsViewTests, TheVertexBudgetCutsWholeThings) {
    EffectsRig rig;
    ASSERT_EQ(rig.Target.Buffers.at(static_cast<std::size_t>(rig.View.Buffer)).Capacity, 65536);
    struct Case {
        const char* name;
        std::size_t before;
        std::size_t added;
    };
    // A billboard takes 6 vertices: 65,530 + 6 just fills the buffer, and 65,531 + 6 is one too
    // many.
    const Case billboards[] = {{"billboard at 65,530", 65530, 6}, {"billboard at 65,531", 65531, 0}};
    for (const Case& c : billboards) {
        // Blank vertices stand for earlier things and bring the buffer to the wanted fill without
        // drawing them.
        rig.View.Vertices.assign(c.before, {});
        rig.View.Items.clear();
        rig.View.AddBillboard({}, {1, 0, 0}, {0, 0, 1}, rig.Spark(), 0, false);
        EXPECT_EQ(rig.View.Vertices.size() - c.before, c.added) << c.name;
    }
    // A full ribbon of five points makes a strip of 24.
    const std::shared_ptr<Scripts::Ribbon> ribbon = RibbonOf(Scripts::Ribbon::MaxPoints);
    // Each of the four segments between five points takes two triangles, 4 * 6 = 24.
    ASSERT_EQ(ribbon->Points().size(), 24u);
    // 65,512 + 24 is exactly 65,536; one vertex more and the strip no longer fits.
    const Case ribbons[] = {{"ribbon at 65,512", 65512, 24}, {"ribbon at 65,513", 65513, 0}};
    for (const Case& c : ribbons) {
        rig.View.Vertices.assign(c.before, {});
        rig.View.Items.clear();
        rig.View.AddRibbon(*ribbon, "HALL", false);
        EXPECT_EQ(rig.View.Vertices.size() - c.before, c.added) << c.name;
        // A dropped ribbon must leave no item behind, since that item would point at vertices
        // never written.
        EXPECT_EQ(rig.View.Items.size(), c.added > 0 ? 1u : 0u) << c.name;
    }

    // A 12-vertex bucket meeting 65,530 vertices adds two triangles; the later bucket is dropped.
    Debris debris(std::make_shared<Random>(1));
    // Both pieces face the camera fully, so they get entries 10 + 20 = 30 and 40 + 0 = 40.
    // Different colours mean different buckets, each with its own item.
    debris.pieces = {Piece("HALL", {}, Repeat(FaceOn, 4), 10, 20), Piece("HALL", {}, FaceOn, 40, 0)};
    rig.View.Vertices.assign(65530, {});
    rig.View.Items.clear();
    rig.View.DrawDebris(debris, {0, 1, 0}, 1.0f, "HALL");
    EXPECT_EQ(rig.View.Vertices.size(), 65536u);
    ASSERT_EQ(rig.View.Items.size(), 1u);
    EXPECT_EQ(rig.View.Items[0].First, 65530);
    // The six free vertices hold two of the first bucket's four triangles, which leaves no room
    // for the second bucket.
    EXPECT_EQ(rig.View.Items[0].Count, 6);
}

// An untextured piece takes the palette entry base + facing * span, rounded and capped at 255,
// where facing comes from its normal and the camera's forward. A piece with texture names is
// resolved by name instead and keeps its texel coordinates.
TEST(EffectsViewTests, FlatPiecesAreShadedByTheirFacingAndTornTrianglesKeepTheirTexture) {
    struct Case {
        const char* name;
        std::vector<Vector3> corners;
        Vector3 forward;
        std::int32_t base;
        std::int32_t span;
        std::int32_t entry;
    };
    // The half-length forward gives a facing of 0.5, so a span of 5 adds 2.5. With base 1 the sum
    // is 3.5 and rounds to 4, which shows that the base is added before rounding; rounding first
    // would give 1 + 2 = 3. The capped case would reach 270. The degenerate triangle has no normal
    // and must fall back to its base.
    const Case cases[] = {
        {"edge-on", EdgeOn, {0, 1, 0}, 10, 20, 10},
        {"face-on", FaceOn, {0, 1, 0}, 10, 20, 30},
        {"2.5 rounds to even", EdgeOn, {0, 0, 0.5f}, 0, 5, 2},
        {"3.5 rounds to even", EdgeOn, {0, 0, 0.5f}, 1, 5, 4},
        {"clamped to 255", FaceOn, {0, 1, 0}, 250, 20, 255},
        {"degenerate", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 0}, 7, 20, 7},
    };
    for (const Case& c : cases) {
        EffectsRig rig;
        Debris debris(std::make_shared<Random>(1));
        // The piece is in YARD and the camera in HALL, so the colour must come from YARD's palette
        // and the item must be far.
        debris.pieces = {Piece("YARD", {0, 0, 0}, c.corners, c.base, c.span)};
        rig.View.DrawDebris(debris, c.forward, 1.0f, "HALL");
        ASSERT_EQ(rig.View.Items.size(), 1u) << c.name;
        const Engine::Render::Material& material = rig.View.Items[0].Material;
        EXPECT_EQ(material.Tint, rig.Entry("YARD", c.entry)) << c.name;
        // Texture -1 means a plain tint without a texture.
        EXPECT_EQ(material.Texture, -1) << c.name;
        EXPECT_EQ(material.Shading, 0) << c.name;
        EXPECT_EQ(material.Kind, Engine::Render::DrawKind::DoubleSided) << c.name;
        EXPECT_TRUE(rig.View.Items[0].Far) << c.name;
    }

    // A shattered group triangle with the arena's names; turned and moved by its pose.
    EffectsRig rig(0, Shading::Enhanced);
    Debris debris(std::make_shared<Random>(1));
    Debris::PiecePtr torn = Piece("HALL", {100, 0, 0}, EdgeOn);
    torn->textureNames = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"STONE"});
    torn->textureIndices = {0};
    // Texels are divided by the texture's size: 4 across becomes U 1 and 2 down becomes V 1.
    torn->texelCoordinates = {{0, 0}, {4, 0}, {0, 2}};
    Debris::PiecePtr unknown = Piece("HALL", {}, EdgeOn);
    unknown->textureNames = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"NOWHERE"});
    unknown->textureIndices = {0};
    // The piece whose texture name does not resolve is left out, so only one item results.
    debris.pieces = {torn, unknown};
    rig.View.DrawDebris(debris, {0, 1, 0}, 1.0f, "HALL");
    ASSERT_EQ(rig.View.Items.size(), 1u);
    const auto stone = rig.Resolver->ResolveByName("STONE", *rig.Set("HALL").Palette, rig.Set("HALL").Archives,
                                                   Engine::Render::DrawKind::DoubleSided);
    EXPECT_EQ(rig.View.Items[0].Material, stone->Material);
    // This shading comes from the Enhanced resolver, not from the view's look of 0.
    EXPECT_EQ(rig.View.Items[0].Material.Shading, 1);
    EXPECT_FALSE(rig.View.Items[0].Far);
    // The second corner, 1 along x, is moved by the piece's position of 100.
    EXPECT_EQ(rig.View.Vertices[1].X, 101.0f);
    EXPECT_EQ(rig.View.Vertices[1].U, 1.0f);
    EXPECT_EQ(rig.View.Vertices[2].V, 1.0f);
}

// One thing of each kind, some in YARD, shows the fixed order of the items and that the far flag
// is set for each item separately.
TEST(EffectsViewTests, ItemsComeAsDebrisEffectsBoxObjectsAndRibbonsWithTheirFarFlags) {
    EffectsRig rig;
    Scripts::ScriptRuntime& runtime = *rig.Runtime;
    runtime.Debris->pieces = {Piece("HALL", {5, 0, 0}, FaceOn)};
    runtime.Effects->effects = {Effect("YARD", "SPARK", {5, 0, 5}), Effect("HALL", "PEN_9", {5, 0, 5}),
                                Effect("HALL", "SPARK", {6, 0, 5})};
    auto box = std::make_shared<QorObject>();
    box->Arena = "HALL";
    auto model = Tests::BoxModel({0, 0, 0}, {40, 10, 32});
    // The box object's model name is looked up like a sprite name, so it draws as a SPARK
    // billboard.
    model->Name = "SPARK";
    box->Model = model;
    box->Position = {5, 0, 16};
    runtime.BoxObjects = {box};
    runtime.TickCount = 10;
    auto twister = std::make_shared<Scripts::Twister>(runtime.Services(), "YARD", Vector3{}, 0.0f);
    // A full ribbon is put in directly, so the strip has its 24 vertices without the twister
    // having to move.
    twister->ribbon = RibbonOf(5);
    runtime.Items->twisters = {twister};

    const std::vector<DrawItem> items = rig.Draw();
    ASSERT_EQ(items.size(), 5u);
    // The PEN_9 effect has no texture and yields no item, which leaves five: debris, two effects,
    // the box object and the ribbon.
    const std::vector<std::int32_t> counts = {3, 6, 6, 6, 24};
    const std::vector<bool> far = {false, true, false, false, true};
    for (std::size_t k = 0; k < items.size(); ++k) {
        EXPECT_EQ(items[k].Count, counts[k]) << k;
        EXPECT_EQ(items[k].Far, far[k]) << k;
        EXPECT_EQ(items[k].Buffer, rig.View.Buffer) << k;
        EXPECT_EQ(items[k].Model, Matrix4x4::Identity()) << k;
    }
    EXPECT_FALSE(rig.Target.Far) << "the far flag is clear after the view";
    ASSERT_EQ(rig.Target.VertexUpdates.size(), 1u);
    // All items share one upload of 3 + 6 + 6 + 6 + 24 = 45 vertices.
    EXPECT_EQ(rig.Target.VertexUpdates[0].Vertices.size(), 45u);
    EXPECT_EQ(items[1].Frame, Scripts::Effects::FrameIndex(*runtime.Effects->effects[0]));
    // The frame wraps with the tick count: 10 modulo 4 is 2.
    EXPECT_EQ(items[3].Frame, 2) << "tick 10 of four frames";

    // The box object's quad spans its box: 40 wide along the camera's right, 32 high.
    const auto& quad = rig.Target.VertexUpdates[0].Vertices;
    // The box object's quad starts at vertex 3 + 6 + 6 = 15. Vertex 16 is across from it and
    // vertex 17 below it.
    EXPECT_NEAR(quad[16].X - quad[15].X, 40.0f, 1e-4f);
    EXPECT_NEAR(quad[15].Z - quad[17].Z, 32.0f, 1e-4f);
    EXPECT_NEAR(quad[15].X, 5.0f - 20.0f, 1e-4f);
    // The ribbon's texel coordinates over WMIBTEX (16 x 48).
    EXPECT_FLOAT_EQ(quad[21].U, 0.5f / 16.0f);
    // Vertex 21 is the ribbon's first, after the quad's six; the half texel keeps sampling off the
    // texture's edge.
    EXPECT_FLOAT_EQ(quad[21].V, 0.5f / 48.0f);

    // Nothing to draw: no upload.
    runtime.Debris->pieces.clear();
    runtime.Effects->effects.clear();
    runtime.BoxObjects.clear();
    runtime.Items->twisters.clear();
    EXPECT_TRUE(rig.Draw().empty());
    // The count is still the 1 from the first draw.
    EXPECT_EQ(rig.Target.VertexUpdates.size(), 1u);
}

// The view's look replaces the shading a resolved material would carry: an Enhanced resolver gives
// 1, yet look 2 must come out as 2.
TEST(EffectsViewTests, EffectMaterialsNeedATextureAndCarryTheViewsShading) {
    for (const std::int32_t look : {0, 2}) {
        EffectsRig rig(look, look == 0 ? Shading::Original : Shading::Enhanced);
        ASSERT_TRUE(rig.View.EffectMaterial("HALL", "SPARK"));
        EXPECT_EQ(rig.Spark().Material.Shading, look);
        EXPECT_EQ(rig.Spark().Material.Frames, 4);
        EXPECT_EQ(rig.Spark().Width, 16.0f);
        EXPECT_EQ(rig.View.EffectMaterial("YARD", "WMIBTEX")->Material.Shading, look);
        // Held by reference, so the later size check sees layers reserved in between.
        const auto& reserved = rig.Target.ReservedLayers;
        EXPECT_NE(std::find(reserved.begin(), reserved.end(), rig.Spark().Material), reserved.end());
        // A colour-only name and an unknown one are cached as absent.
        const std::size_t before = reserved.size();
        EXPECT_FALSE(rig.View.EffectMaterial("HALL", "PEN_9"));
        EXPECT_FALSE(rig.View.EffectMaterial("HALL", "NOWHERE"));
        // The repeated lookup must get the cached absence and, like the others, reserve no layers.
        EXPECT_FALSE(rig.View.EffectMaterial("HALL", "PEN_9"));
        EXPECT_EQ(reserved.size(), before);
        rig.Runtime->Effects->effects = {Effect("HALL", "PEN_9", {})};
        EXPECT_TRUE(rig.Draw().empty());
    }
    // An arena the level lacks takes the level's palette.
    EffectsRig rig;
    EXPECT_EQ(rig.View.PaletteSetFor("ELSEWHERE").Palette, rig.Level->Dti->Palette);
    EXPECT_EQ(rig.View.PaletteSetFor("HALL").Palette, rig.Set("HALL").Palette);
}

// A ribbon of n points gives (n - 1) * 6 strip vertices, and a single point gives none. Along runs
// in texels, from half a texel in to at most half a texel short of the texture's 48.
TEST(EffectsViewTests, RibbonStripsFollowTheirPoints) {
    struct Case {
        std::size_t points;
        std::size_t strip;
        float firstAlong;
        float lastAlong;
    };
    for (const Case c : {Case{1, 0, 0, 0}, Case{2, 6, 0.5f, 16}, Case{3, 12, 0.5f, 47.5f}, Case{5, 24, 0.5f, 47.5f}}) {
        const std::vector<Scripts::Ribbon::StripVertex> strip = RibbonOf(c.points)->Points();
        ASSERT_EQ(strip.size(), c.strip) << c.points;
        if (c.strip > 0) {
            EXPECT_EQ(strip.front().Along, c.firstAlong) << c.points;
            EXPECT_EQ(strip.back().Along, c.lastAlong) << c.points;
            EXPECT_EQ(strip.back().Position.Z, 4.0f) << "the newest point stands a unit high";
        }
    }
    // Older points collapse; a sixth push drops the oldest.
    Scripts::Ribbon ribbon = *RibbonOf(5);
    // The oldest end has no height left: its second vertex stays at the point's own z of 3 instead
    // of rising to 4.
    EXPECT_EQ(ribbon.Points()[1].Position.Z, 3.0f);
    // With five points held, Push removes the one at x 0, so the point at x 1 becomes the oldest.
    ribbon.Push({9, 9, 9});
    EXPECT_EQ(ribbon.points.size(), 5u);
    EXPECT_EQ(ribbon.points.front().X, 1.0f);
}

} // namespace
} // namespace Qor::Game::Objects
