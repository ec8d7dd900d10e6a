#include "game/mods/ModelSwap.h"

#include "ModFixtures.h"
#include "ModModelFixtures.h"

#include "formats/geometry/ModelAnimation.h"
#include "runtime/io/File.h"

#include "fixtures/TwoFrameModel.h"

#include "../flow/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Mods {
namespace {

using Tests::GameModel;
using Tests::TriangleMesh;
using Names = std::vector<std::string>;

struct Made {
    std::shared_ptr<ModelSwap> Swap;
    Names Missing;
};

Made Swap(const GltfModel& gltf, const Formats::Model& model) {
    Made made;
    made.Swap = ModelSwap::Create(gltf, model, made.Missing);
    return made;
}

// The first corner's x of the part's replacement (the mesh's own x), or NaN when not replaced.
float FirstX(const ModelSwap& swap, std::size_t part) {
    const auto& mesh = swap.Parts.at(part);
    return mesh && !mesh->Positions.empty() ? mesh->Positions[0].X : std::nanf("");
}

TEST(ModelSwapTests, MeshesReplaceThePartsOfTheirNamesInOrder) {
    // An unnamed part of a single-part model goes by the model's name.
    const auto single = GameModel("GUARD", {""});
    Made made = Swap({{TriangleMesh("guard", 7)}, {}}, *single);
    ASSERT_TRUE(made.Swap);
    EXPECT_EQ(FirstX(*made.Swap, 0), 7.0f);
    EXPECT_TRUE(made.Missing.empty());

    // Two parts ARM and three meshes ARM (one spelt arm): the first two replace them in order,
    // the third is reported; a mesh of no part's name too.
    const auto arms = GameModel("BODY", {"ARM", "HEAD", "ARM"});
    made = Swap({{TriangleMesh("arm", 1), TriangleMesh("ARM", 2), TriangleMesh("ARM", 3), TriangleMesh("TAIL")}, {}},
                *arms);
    ASSERT_TRUE(made.Swap);
    ASSERT_EQ(made.Swap->Parts.size(), 3u);
    EXPECT_EQ(FirstX(*made.Swap, 0), 1.0f);
    EXPECT_FALSE(made.Swap->Parts[1]);
    EXPECT_EQ(FirstX(*made.Swap, 2), 2.0f);
    EXPECT_EQ(made.Missing, (Names{"ARM", "TAIL"}));
    // Every part has its fit and an identity transform at first, swapped or not.
    ASSERT_EQ(made.Swap->Fits.size(), 3u);
    EXPECT_EQ(made.Swap->Transforms, std::vector<Matrix4x4>(3, Matrix4x4::Identity()));

    // A mesh without primitives still replaces its part, which then draws nothing.
    made = Swap({{GltfMesh{"HEAD", {}}}, {}}, *arms);
    ASSERT_TRUE(made.Swap);
    ASSERT_TRUE(made.Swap->Parts[1]);
    EXPECT_TRUE(made.Swap->Parts[1]->Indices.empty());
}

TEST(ModelSwapTests, NoSwapWithoutAMatchedPart) {
    const auto arms = GameModel("BODY", {"ARM", "HEAD"});
    Made made = Swap({{TriangleMesh("LEG"), TriangleMesh("")}, {}}, *arms);
    EXPECT_FALSE(made.Swap);
    EXPECT_EQ(made.Missing, (Names{"LEG", ""}));
    made = Swap({}, *arms);
    EXPECT_FALSE(made.Swap);
    EXPECT_TRUE(made.Missing.empty());
    auto empty = std::make_shared<Formats::Model>();
    empty->Name = "EMPTY";
    made = Swap({{TriangleMesh("EMPTY")}, {}}, *empty);
    EXPECT_FALSE(made.Swap);
    EXPECT_EQ(made.Missing, Names{"EMPTY"});
}

TEST(ModelSwapTests, MeshesTurnIntoTheGamesAxesWithOneMaterialPerTriangle) {
    GltfPrimitive first;
    first.Positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 1}};
    first.TexCoords = {{0.25f, 0.5f}, {1, 0}, {0, 1}, {2, 2}};
    first.Indices = {0, 1, 2, 2, 1, 3};
    GltfPrimitive second = first;
    second.Indices = {3, 2, 1};
    second.Material = 4;
    const ModelSwap::PartMesh mesh = ModelSwap::ReadMesh({"ARM", {first, second}});
    ASSERT_EQ(mesh.Positions.size(), 8u);
    EXPECT_EQ(mesh.Positions[0], (Vector3{1, -3, 2}));
    EXPECT_EQ(mesh.Positions[7], (Vector3{0, -1, 0}));
    EXPECT_EQ(mesh.TexCoords[0], (Vector2{0.25f, 0.5f}));
    EXPECT_EQ(mesh.TexCoords[7], (Vector2{2, 2}));
    EXPECT_EQ(mesh.Indices, (std::vector<std::int32_t>{0, 1, 2, 2, 1, 3, 7, 6, 5}));
    EXPECT_EQ(mesh.TriangleMaterials, (std::vector<std::int32_t>{-1, -1, 4}));
}

TEST(ModelSwapTests, MaterialsTakeTheirColourInSrgbAndTheirImagePremultiplied) {
    Tests::TempFolder folder;
    Tests::MakePngs({folder / "pixel.png=2x1:c8643280"});
    const std::vector<std::uint8_t> png = File::ReadAllBytes(folder / "pixel.png");
    const auto model = GameModel("GUARD", {""});
    GltfModel gltf{{TriangleMesh("GUARD", 0, 0)}, {}};
    gltf.Materials.push_back({"GREY", {0.5f, 0.5f, 0.5f, 0.5f}, std::nullopt});
    gltf.Materials.push_back({"PICTURE", {1, 0, 0.25f, 1}, png});
    gltf.Materials.push_back({"BROKEN", {0, 1, 0, 1}, std::vector<std::uint8_t>{1, 2, 3}});

    Tests::ScopedConsoleCapture console;
    const Made made = Swap(gltf, *model);
    ASSERT_TRUE(made.Swap);
    const auto& materials = made.Swap->Materials;
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_EQ(materials[0].Name, "GREY");
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(materials[0].Colour[c], 0.72974f, 1e-5f);
    }
    EXPECT_EQ(materials[0].Colour[3], 0.5f);
    EXPECT_FALSE(materials[0].Image);
    ASSERT_TRUE(materials[1].Image);
    EXPECT_EQ(materials[1].Image->Width, 2);
    EXPECT_EQ(materials[1].Image->Height, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(materials[1].Image->Pixels.begin(), materials[1].Image->Pixels.begin() + 4),
              (std::vector<std::uint8_t>{100, 50, 25, 128}));
    // An image that does not decode: one line, and the material keeps its name and colour.
    EXPECT_FALSE(materials[2].Image);
    EXPECT_EQ(materials[2].Name, "BROKEN");
    EXPECT_EQ(materials[2].Colour, (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(console.Error().rfind("Mod model image: ", 0), 0u) << console.Error();
    EXPECT_EQ(std::count(console.Error().begin(), console.Error().end(), '\n'), 1);
}

TEST(ModelSwapTests, PoseRefitsTheShownSwappedPartsAndLeavesTheOthers) {
    // 36 parts P0..P35; parts 3, 4 and 35 are swapped. Bit 3 of the mask hides parts 3 and 35.
    Names names;
    for (int i = 0; i < 36; ++i) {
        names.push_back("P" + std::to_string(i));
    }
    const auto model = GameModel("BIG", names);
    const Made made = Swap({{TriangleMesh("P3"), TriangleMesh("P4"), TriangleMesh("P35")}, {}}, *model);
    ASSERT_TRUE(made.Swap);
    ModelSwap& swap = *made.Swap;
    const auto moved = [&](float dz) {
        std::vector<std::vector<Vector3>> frame = model->GetPartVertices();
        for (auto& part : frame) {
            for (Vector3& v : part) {
                v.Z += dz;
            }
        }
        return frame;
    };
    const std::uint32_t bit3 = 1u << 3;
    swap.Pose(moved(2), bit3);
    EXPECT_EQ(swap.Transforms[3], Matrix4x4::Identity());
    EXPECT_EQ(swap.Transforms[35], Matrix4x4::Identity());
    EXPECT_NEAR(swap.Transforms[4].M43, 2.0f, 1e-4f);
    EXPECT_EQ(swap.Transforms[5], Matrix4x4::Identity()); // not swapped: never posed

    swap.Pose(moved(1), 0);
    EXPECT_NEAR(swap.Transforms[3].M43, 1.0f, 1e-4f);
    EXPECT_NEAR(swap.Transforms[35].M43, 1.0f, 1e-4f);
    swap.Pose(moved(5), bit3);
    EXPECT_NEAR(swap.Transforms[3].M43, 1.0f, 1e-4f) << "hidden: the last matrix stays";
    EXPECT_NEAR(swap.Transforms[35].M43, 1.0f, 1e-4f);
    EXPECT_NEAR(swap.Transforms[4].M43, 5.0f, 1e-4f);
    // Back in the base pose the fit is the identity again.
    swap.Pose(moved(0), 0);
    EXPECT_EQ(swap.Transforms[4], Matrix4x4::Identity());
}

TEST(ModelSwapTests, EachFrameOfAnAnimationCarriesTheBaseCentroidOntoTheFramesSampleCentroid) {
    // P0 rises by 2 in frame 1; P1 stays. The replacement of P0 follows it. (The fixture's
    // vertices lie on one line, so its triangles add their centres and P0 moves by translation.)
    const Tests::TwoFrameModel model = Tests::TwoFrameModel::Build(2, 6, 1);
    const Made made = Swap({{TriangleMesh("P0", 5)}, {}}, *model.Model);
    ASSERT_TRUE(made.Swap);
    const Formats::ModelAnimation::PoseFrames frames = model.Animation->Pose(*model.Model);
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<std::int32_t>& triangles = model.Model->Parts[0]->Indices;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        made.Swap->Pose(frames[f], 0);
        // The frame's samples: the vertices, then each triangle's centre moved along its normal
        // by the square root of twice its area.
        const std::vector<Vector3>& vertices = frames[f][0];
        std::vector<Vector3> samples = vertices;
        for (std::size_t t = 0; t + 3 <= triangles.size(); t += 3) {
            const Vector3 a = vertices[static_cast<std::size_t>(triangles[t])];
            const Vector3 b = vertices[static_cast<std::size_t>(triangles[t + 1])];
            const Vector3 c = vertices[static_cast<std::size_t>(triangles[t + 2])];
            const Vector3 n = Vector3::Cross(b - a, c - a);
            const float length = n.Length();
            samples.push_back((a + b + c) / 3.0f + (length > 0 ? n / std::sqrt(length) : Vector3{0, 0, 0}));
        }
        Vector3 centroid{0, 0, 0};
        for (const Vector3& sample : samples) {
            centroid += sample / static_cast<float>(samples.size());
        }
        const Vector3 moved = Vector3::Transform(made.Swap->Fits[0]->BaseCentroid, made.Swap->Transforms[0]);
        EXPECT_NEAR(moved.X, centroid.X, 1e-4f) << "frame " << f;
        EXPECT_NEAR(moved.Y, centroid.Y, 1e-4f) << "frame " << f;
        EXPECT_NEAR(moved.Z, centroid.Z, 1e-4f) << "frame " << f;
    }
    EXPECT_NEAR(made.Swap->Transforms[0].M43, Tests::TwoFrameModel::Rise, 1e-4f);
    EXPECT_EQ(made.Swap->Transforms[1], Matrix4x4::Identity());
}

} // namespace
} // namespace Qor::Game::Mods
