// The fall's models on the real renderer: how materials resolve against the fall's texture
// archive and palette, and how (model, animation, frame) meshes are built once, uploaded once and
// drawn with the palette's current colours.

#include "FallGpuFixture.h"

#include "tools/authoring/geometry/ModelWriter.h"

#include <limits>
#include <optional>
#include <stdexcept>

namespace Qor::Game::Fall {
namespace {

using Engine::Render::Colour;
using Engine::Render::DrawKind;

using FallModelsTests = FallGpuTest;

TEST_F(FallModelsTests, MaterialsResolveAsTexturesAliasesPensAndPaletteColours) {
    // The cases below refer to these names by position, so a new name belongs at the end, and the
    // case for index 9 must then move past it.
    const std::vector<std::string> names = {"PEN_300", "PEN_x", "PEN_12", "PACKCOL", "FLAME",
                                            "SKIN",    "NOTHING", "EMPTY", "PEN_"};
    struct Case {
        const char* What;
        std::int32_t Index;
        std::optional<std::int32_t> PaletteIndex; // a colour material of this entry
        std::int32_t Frames;                       // a texture material of this many frames
    };
    // An index from 0 up picks a name, and a negative one picks the palette entry of its
    // magnitude: -33 is entry 33. The most negative int32 has no positive counterpart, so it must
    // be turned away without being negated. A case with neither a palette index nor frames expects
    // no material.
    const std::vector<Case> cases = {
        {"PEN_ past the palette", 0, std::nullopt, 0},
        {"PEN_ without a number", 1, std::nullopt, 0},
        {"PEN_12", 2, 12, 0},
        {"an alias", 3, Tests::FallAliasColour, 0},
        {"the two-frame texture", 4, std::nullopt, 2},
        {"a texture", 5, std::nullopt, 1},
        {"a name in neither table", 6, std::nullopt, 0},
        {"a texture without texels", 7, std::nullopt, 0},
        {"PEN_ alone", 8, std::nullopt, 0},
        {"an index past the names", 9, std::nullopt, 0},
        {"a negative index", -33, 33, 0},
        {"a negative index past the palette", -256, std::nullopt, 0},
        {"the most negative index", std::numeric_limits<std::int32_t>::min(), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<FallMaterial> material = models->ResolveMaterial(c.Index, names);
        const bool expected = c.PaletteIndex || c.Frames > 0;
        ASSERT_EQ(material.has_value(), expected) << c.What;
        if (!material) {
            continue;
        }
        // This is the kind a material resolves with; DrawModel puts the caller's kind in its place
        // when it queues the batch.
        EXPECT_EQ(material->Material.Kind, DrawKind::DoubleSided) << c.What;
        if (c.PaletteIndex) {
            EXPECT_EQ(material->PaletteIndex, *c.PaletteIndex) << c.What;
            EXPECT_EQ(material->Material.Texture, -1) << c.What;
            // A colour material has no texture to look up, so its tint carries the palette's
            // current colour.
            EXPECT_EQ(material->Material.Tint, palette->ColourOf(*c.PaletteIndex)) << c.What;
        } else {
            // The two fields exclude each other: a colour material has texture -1 and a texture
            // material has palette index -1.
            EXPECT_EQ(material->PaletteIndex, -1) << c.What;
            EXPECT_GE(material->Material.Texture, 0) << c.What;
            EXPECT_EQ(material->Material.Palette, paletteTexture) << c.What;
            EXPECT_EQ(material->Material.Frames, c.Frames) << c.What;
            EXPECT_EQ(material->Material.Tint, (Colour{1, 1, 1, 1})) << c.What;
        }
    }
}

TEST_F(FallModelsTests, ATextureIsUploadedOnceHoweverOftenItIsUsed) {
    const std::size_t before = TextureCount();
    const std::vector<std::string> names = {"FLAME"};
    const std::int32_t first = models->ResolveMaterial(0, names)->Material.Texture;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(models->ResolveMaterial(0, names)->Material.Texture, first);
    }
    // FLAME has two frames but adds a single texture.
    EXPECT_EQ(TextureCount(), before + 1);
    // Index 0 again, but in another list of names. It must give SKIN and a second upload, so a
    // texture can't be remembered by its index alone.
    EXPECT_EQ(models->ResolveMaterial(0, {"SKIN"})->TextureSize, (Vector2{4, 4}));
    EXPECT_EQ(TextureCount(), before + 2);
}

TEST_F(FallModelsTests, AModelFrameIsBuiltOnceAndDrawnAsItsBatches) {
    const Matrix4x4 transform = Matrix4x4::CreateTranslation({1, 2, 3});
    const std::size_t meshes = MeshCount();
    const std::size_t texturesBefore = TextureCount();
    // The second round repeats the draw exactly, and the mesh count must stay where the first
    // round left it.
    for (int round = 0; round < 2; ++round) {
        // The 1 is the frame of the animation and picks the mesh; the 3 is passed on to the draw
        // items as their Frame. Different values keep a mix-up of the two from passing.
        models->DrawModel("YELT", transform, "YELTANIM", 1, 3, DrawKind::OnTop);
        const std::vector<Engine::Render::DrawItem> draws = TakeDraws();
        ASSERT_EQ(draws.size(), 2u) << round;
        // The body's textured batch first, as its material came first; two triangles each.
        EXPECT_GE(draws[0].Material.Texture, 0);
        EXPECT_EQ(draws[0].Material.Palette, paletteTexture);
        EXPECT_EQ(draws[1].Material.Texture, -1);
        EXPECT_EQ(draws[1].Material.Tint, palette->ColourOf(Tests::FallPackColour));
        for (const auto& draw : draws) {
            // Both batches share one vertex buffer and differ only in their range: vertices 0 to 5
            // for the body, 6 to 11 for the pack.
            EXPECT_EQ(draw.Buffer, draws[0].Buffer);
            EXPECT_EQ(draw.Count, 6);
            EXPECT_EQ(draw.Material.Kind, DrawKind::OnTop);
            EXPECT_EQ(draw.Frame, 3);
            EXPECT_EQ(draw.Model, transform);
        }
        EXPECT_EQ(draws[0].First, 0);
        EXPECT_EQ(draws[1].First, 6);
        EXPECT_EQ(MeshCount(), meshes + 1) << round;
    }
    // Only the body has a texture, so the two batches add one upload.
    EXPECT_EQ(TextureCount(), texturesBefore + 1);
}

TEST_F(FallModelsTests, EveryFrameOfAnAnimationIsPosedOnceAndBecomesItsOwnMesh) {
    const std::size_t meshes = MeshCount();
    const std::size_t texturesBefore = TextureCount();
    for (int round = 0; round < 3; ++round) {
        for (std::int32_t frame = 0; frame < Tests::FallAnimationFrames; ++frame) {
            models->DrawModel("YELT", Matrix4x4::Identity(), "YELTANIM", frame, 0, DrawKind::DoubleSided);
        }
    }
    // Three rounds of three frames with two batches each. The queue is not emptied in between, so
    // the draws add up to 18.
    EXPECT_EQ(TakeDraws().size(), 18u);
    // One pose pass covers the whole animation; a pass for each frame would count 3 here.
    EXPECT_EQ(models->PoseCount(), 1);
    EXPECT_EQ(MeshCount(), meshes + 3);
    EXPECT_EQ(models->Meshes().size(), 3u);
    // The skin serves every frame from one upload.
    EXPECT_EQ(TextureCount(), texturesBefore + 1);
    // Without an animation the frame number is only part of the key.
    models->DrawModel("YELT", Matrix4x4::Identity(), "", 0, 0, DrawKind::DoubleSided);
    // The second call finds the mesh of the first, so the two calls queue four draws but add a
    // single mesh. With no animation there is nothing to pose, and the pose count stays at 1.
    models->DrawModel("YELT", Matrix4x4::Identity(), "", 0, 0, DrawKind::DoubleSided);
    EXPECT_EQ(TakeDraws().size(), 4u);
    EXPECT_EQ(MeshCount(), meshes + 4);
    EXPECT_EQ(models->PoseCount(), 1);
}

TEST_F(FallModelsTests, AColourOnlyPartFollowsTheWashWithoutANewMesh) {
    models->DrawModel("YELT", Matrix4x4::Identity(), "YELTANIM", 0, 0, DrawKind::DoubleSided);
    // Item 1 is the pack's colour batch; item 0 is the textured body.
    const Colour unwashed = TakeDraws().at(1).Material.Tint;
    EXPECT_EQ(unwashed, palette->ColourOf(Tests::FallPackColour));
    const std::size_t meshes = MeshCount();
    // The wash has to come before the draw, because the tint is copied into the draw item when it
    // is queued. Half a wash moves a channel halfway to 255 and drops the fraction: 200 becomes
    // 227 from 227.5, 55 becomes 155 and 146 becomes 200 from 200.5.
    Wash(0.5f, 0);
    models->DrawModel("YELT", Matrix4x4::Identity(), "YELTANIM", 0, 0, DrawKind::DoubleSided);
    const std::vector<Engine::Render::DrawItem> draws = TakeDraws();
    // Colour 200 (200, 55, 146) half washed: (227, 155, 200).
    EXPECT_EQ(draws.at(1).Material.Tint, (Colour{227 / 255.0f, 155 / 255.0f, 200 / 255.0f, 1}));
    // The texture batch keeps its white tint: the palette texture does the washing.
    EXPECT_EQ(draws.at(0).Material.Tint, (Colour{1, 1, 1, 1}));
    // The tint is taken from the palette at each draw and is not baked into the vertices, so a
    // wash costs no new upload.
    EXPECT_EQ(MeshCount(), meshes);
}

TEST_F(FallModelsTests, ForcedMultiPartModelsAreReadByName) {
    // "CHUTE" is stored without a layout word; only its name makes it multi-part.
    models->DrawModel("CHUTE", Matrix4x4::Identity(), "", 0, 0, DrawKind::DoubleSided);
    const std::vector<Engine::Render::DrawItem> draws = TakeDraws();
    // The model has a single part in one colour, palette entry 5, so a wrong reading of its layout
    // would show in the batch count or the tint.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Material.Tint, palette->ColourOf(5));
    EXPECT_EQ(models->Model("CHUTE")->Parts.size(), 1u);
    EXPECT_TRUE(FallModels::MultiPartNames().contains("SW_INTER"));
    // The size is pinned, so adding or removing a forced name needs a change here too.
    EXPECT_EQ(FallModels::MultiPartNames().size(), 9u);
}

TEST_F(FallModelsTests, WhatCannotBeDrawnDrawsNothingOnce) {
    const std::size_t meshes = MeshCount();
    struct Case {
        const char* What;
        std::string Model;
        std::string Animation;
        std::int32_t Frame;
    };
    // The animation's frames run from 0 to its count less one, so the count itself is the first
    // frame past the end.
    const std::vector<Case> cases = {
        {"a missing model", "NOPE", "", 0},
        {"an animation without frames", "YELT", "NOFRAMES", 0},
        {"a frame past the animation's frames", "YELT", "YELTANIM", Tests::FallAnimationFrames},
        {"a negative frame", "YELT", "YELTANIM", -1},
    };
    for (const Case& c : cases) {
        // The first round records the failure and the second has to meet that record and still
        // draw nothing.
        for (int round = 0; round < 2; ++round) {
            models->DrawModel(c.Model, Matrix4x4::Identity(), c.Animation, c.Frame, 0, DrawKind::DoubleSided);
            EXPECT_TRUE(TakeDraws().empty()) << c.What;
        }
        // A failure is kept under the same key of model, animation and frame as a real mesh, with
        // Present false. An entry in this map therefore doesn't mean there is something to draw.
        const auto built = models->Meshes().find({c.Model, c.Animation, c.Frame});
        ASSERT_NE(built, models->Meshes().end()) << c.What;
        EXPECT_FALSE(built->second.Present) << c.What;
    }
    // The failed entries took no vertex buffer.
    EXPECT_EQ(MeshCount(), meshes);
    EXPECT_EQ(models->Model("NOPE"), nullptr);
    // A model added to the archive afterwards is not read: the missing one was remembered.
    archive->Add("NOPE", archive->GetBytes("CHUTE"));
    // Frame 1 makes a new key, as frame 0 of this model is already recorded as absent. The draw
    // therefore gets past the mesh record and shows that the missing model itself is remembered.
    models->DrawModel("NOPE", Matrix4x4::Identity(), "", 1, 0, DrawKind::DoubleSided);
    EXPECT_TRUE(TakeDraws().empty());
    EXPECT_EQ(models->Model("NOPE"), nullptr);
}

TEST_F(FallModelsTests, AMissingAnimationThrowsTheKeyNotFoundMessage) {
    // Only out_of_range is caught; any other exception leaves the lambda and fails the test.
    const auto expectMissing = [](const auto& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "The given key was not present in the dictionary.");
        }
    };
    // Asked for directly and then through a draw. A missing model is skipped quietly, but a
    // missing animation throws out of DrawModel to the caller.
    expectMissing([&] { (void)models->Animation("ZIBBOANM"); });
    expectMissing([&] { models->DrawModel("YELT", Matrix4x4::Identity(), "ZIBBOANM", 0, 0, DrawKind::DoubleSided); });
    EXPECT_EQ(models->Animation("YELTANIM")->FrameCount, Tests::FallAnimationFrames);
    // Equal pointers show that the second request returns the animation already held.
    EXPECT_EQ(models->Animation("YELTANIM"), models->Animation("YELTANIM"));
}

} // namespace
} // namespace Qor::Game::Fall
