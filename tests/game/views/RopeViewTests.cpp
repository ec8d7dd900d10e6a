/*
 * Checks how an object's rope mask and points become line segments, and how RopeView colours,
 * batches and uploads them. RopeVertices is tested directly for the geometry; the other tests go
 * through RopeRig::Draw, which draws a list of objects as seen from HALL and takes the queued
 * items. The vertices of all ropes in one draw share a single buffer of 4,096, filled in object
 * order.
 */
#include "ObjectViewsFixture.h"

#include "game/views/RopeView.h"

#include "tests/fixtures/ObjectModels.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Qor::Game::Objects {
namespace {

using Engine::Render::DrawItem;
using Engine::Render::Primitive;

struct RopeRig : Tests::ViewsRig {
    // The target and level belong to the base class, so they exist before the view is built over
    // them.
    RopeRig() : View(Target, *Level) {}

    std::vector<DrawItem> Draw(const std::vector<std::shared_ptr<QorObject>>& objects) {
        View.Draw(objects, Blend, "HALL");
        return Target.TakeDraws();
    }

    RopeView View;
    FrameBlend Blend{false};
};

// An object in the arena with a rope mask and points; a box model with five model points.
std::shared_ptr<QorObject> RopeObject(std::int32_t mask, std::vector<Vector3> points, const std::string& arena = "HALL") {
    auto object = std::make_shared<QorObject>();
    auto model = Tests::BoxModel({0, 0, 0}, {1, 1, 1});
    // Model point k sits at x = k and the object at x = 50, so part point k is expected at x = 50
    // + k.
    model->Points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    object->Model = model;
    object->Arena = arena;
    object->Position = {50, 0, 0};
    object->RopeMask = mask;
    // Points that are not given keep their default value. The list must not be longer than the
    // object's RopePoints.
    for (std::size_t k = 0; k < points.size(); ++k) {
        object->RopePoints[k] = points[k];
    }
    return object;
}

const std::vector<Vector3> FourPoints = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};

TEST(RopeViewTests, MasksChooseTheSegments) {
    RopeRig rig;
    struct Case {
        std::int32_t mask;
        std::vector<Vector3> expected;
    };
    // Bit 0 joins points 0 and 1, bit 1 joins points 2 and 3, and mask 4 sets neither bit. The
    // first end of each segment is raised by 5 in z: (1, 1, 1) becomes (1, 1, 6), while the second
    // end is unchanged.
    const Case cases[] = {
        {3, {{1, 1, 6}, {2, 2, 2}, {3, 3, 8}, {4, 4, 4}}},
        {1, {{1, 1, 6}, {2, 2, 2}}},
        {2, {{3, 3, 8}, {4, 4, 4}}},
        {4, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rig.View.RopeVertices(*RopeObject(c.mask, FourPoints)), c.expected) << c.mask;
    }
    // Mask 255 takes another path: ropes run from the model's part points to the rope points, and
    // zero points give no rope. Only (10, 0, 0) remains, tied to part point 2 at x = 50 + 2 = 52,
    // with no raise in z.
    const std::shared_ptr<QorObject> object = RopeObject(255, {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(rig.View.RopeVertices(*object), (std::vector<Vector3>{object->PartPoint(2), {10, 0, 0}}));
    EXPECT_EQ(object->PartPoint(2).X, 52.0f);
    EXPECT_TRUE(rig.View.RopeVertices(*RopeObject(255, {})).empty());
}

TEST(RopeViewTests, RopesAreUntexturedPaletteLinesInTheirArenasColour) {
    RopeRig rig;
    struct Case {
        std::int32_t colour;
        std::int32_t entry;
        const char* arena;
    };
    // Colours are clamped to the palette's range: 300 becomes 255 and -4 becomes 0. ELSEWHERE is
    // no arena of the level, so its rope falls back to the palette of the level's Dti, where entry
    // 70 starts at byte 70 * 4 = 280.
    const Case cases[] = {{300, 255, "HALL"}, {-4, 0, "HALL"}, {70, 70, "YARD"}, {70, 70, "ELSEWHERE"}};
    for (const Case& c : cases) {
        const std::shared_ptr<QorObject> object = RopeObject(1, FourPoints, c.arena);
        object->RopeColor = c.colour;
        const std::vector<DrawItem> items = rig.Draw({object});
        ASSERT_EQ(items.size(), 1u);
        const Engine::Render::Colour expected =
            std::string(c.arena) == "ELSEWHERE"
                ? Engine::Render::Colour{rig.Level->Dti->Palette->Colours[280] / 255.0f,
                                         rig.Level->Dti->Palette->Colours[281] / 255.0f,
                                         rig.Level->Dti->Palette->Colours[282] / 255.0f, 1}
                : rig.Entry(c.arena, c.entry);
        EXPECT_EQ(items[0].Material.Tint, expected) << c.colour << " " << c.arena;
        EXPECT_EQ(items[0].Material.Texture, -1);
        EXPECT_EQ(items[0].Material.Shading, 0) << "ropes take the palette pipeline in both looks";
        EXPECT_EQ(items[0].Material.Kind, Engine::Render::DrawKind::Solid);
        EXPECT_EQ(items[0].Primitive, Primitive::LineList);
        // Draw is given HALL, so ropes in any other arena go to the far layer.
        EXPECT_EQ(items[0].Far, std::string(c.arena) != "HALL");
        EXPECT_FALSE(rig.Target.Far);
    }
}

TEST(RopeViewTests, RopesBeyondTheBudgetAreLeftOutWhole) {
    RopeRig rig;
    std::vector<std::shared_ptr<QorObject>> objects;
    // Mask 3 gives two segments, or four vertices, per object: 1,023 * 4 = 4,092.
    for (std::int32_t k = 0; k < 1023; ++k) {
        objects.push_back(RopeObject(3, FourPoints));
    }
    objects.push_back(RopeObject(1, FourPoints)); // 4,094 vertices in all
    objects.push_back(RopeObject(3, FourPoints)); // 4 more do not fit
    objects.push_back(RopeObject(1, FourPoints)); // 2 more still do
    auto hidden = RopeObject(1, FourPoints);
    hidden->Visible = false;
    auto dead = RopeObject(1, FourPoints);
    dead->Dead = true;
    objects.push_back(hidden);
    objects.push_back(dead);
    const std::vector<DrawItem> items = rig.Draw(objects);
    // One item per object that fits: 1,023 + 1 + 1. The object needing four vertices at 4,094
    // would reach 4,098 and is skipped whole, yet the loop goes on, so the next one fills 4,094
    // and 4,095.
    ASSERT_EQ(items.size(), 1025u);
    EXPECT_EQ(items[1023].Count, 2);
    EXPECT_EQ(items[1024].First, 4094);
    EXPECT_EQ(items[1024].Count, 2);
    // All ropes of a draw go up in one vertex update, not one per object.
    ASSERT_EQ(rig.Target.VertexUpdates.size(), 1u);
    EXPECT_EQ(rig.Target.VertexUpdates[0].Vertices.size(), 4096u);
    EXPECT_EQ(rig.Target.VertexUpdates[0].Id, rig.View.Buffer);
    EXPECT_EQ(rig.Target.Buffers.at(static_cast<std::size_t>(rig.View.Buffer)).Capacity, 4096);

    // No rope: no upload.
    EXPECT_TRUE(rig.Draw({RopeObject(0, FourPoints)}).empty());
    // The target's list of updates keeps growing across draws, so a count still at 1 shows that
    // the empty draw sent nothing.
    EXPECT_EQ(rig.Target.VertexUpdates.size(), 1u);
}

} // namespace
} // namespace Qor::Game::Objects
