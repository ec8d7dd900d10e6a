/*
 * Checks how a model becomes glTF meshes, primitives and materials, and that the written file
 * passes a validator. Models and texture archives are written to bytes and read back by the game's
 * own readers, so the tests work on loaded data. Gltf::FromModel takes each triangle's material
 * code, resolves it to a texture, a plain colour or nothing, and adds the corners to the primitive
 * of that material. Triangles that resolve to nothing are left out. TestPalette supplies colours
 * that can be worked out by hand.
 */
#include "game/assets/GltfExport.h"

#include "formats/geometry/TextureArchive.h"
#include "game/assets/AssetSources.h"
#include "game/mods/Gltf.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/File.h"

#include "GltfFixtures.h"
#include "tools/authoring/geometry/ModelWriter.h"
#include "tools/authoring/geometry/MtoWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Mods {
namespace {

using Authoring::ModelFixture;
using Authoring::ModelPartFixture;
using Authoring::TextureTableEntry;
using Authoring::TriangleFixture;

// An entry of this kind has no picture, only a number that picks a colour: GLOW with number 9 gets
// palette entry 9.
constexpr std::int32_t AliasKind = -1;
constexpr std::int32_t AnimatedKind = 0x10000;

std::shared_ptr<const Formats::TextureArchive> Archive(const std::vector<TextureTableEntry>& entries) {
    const Authoring::Bytes bytes = Authoring::MtiFile(entries);
    return Formats::TextureArchive::Read(bytes, 4, 16, false, false);
}

TextureTableEntry Picture(const std::string& name, std::uint16_t width, std::uint16_t height) {
    Authoring::Bytes pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i % 7);
    }
    return {name, 0, 0, Authoring::PictureRecord(width, height, pixels)};
}

TextureTableEntry Alias(const std::string& name, std::int32_t number) { return {name, AliasKind, number, {}}; }

// Entry n is (n, 255 - n, n / 2, 0), except entry 7: (255, 0, 128, 0).
Formats::ByteVector TestPalette() {
    // The bytes start at zero and the loop sets three of every four, so the fourth byte of each
    // entry stays 0. Colour materials still have to come out with alpha 1.
    Formats::ByteVector palette(1024);
    for (std::size_t n = 0; n < 256; ++n) {
        palette[4 * n] = static_cast<std::uint8_t>(n);
        palette[4 * n + 1] = static_cast<std::uint8_t>(255 - n);
        palette[4 * n + 2] = static_cast<std::uint8_t>(n / 2);
    }
    palette[28] = 255;
    palette[29] = 0;
    palette[30] = 128;
    return palette;
}

std::shared_ptr<const Formats::Model> ReadModel(ModelFixture fixture, const std::string& name = "THING") {
    fixture.FlagWord = fixture.MultiPart ? 1 : 0;
    const Authoring::Bytes bytes = Authoring::ModelBytes(fixture);
    return Formats::Model::Read(name, bytes, 0);
}

// A single-part model of the vertices and triangles.
ModelFixture SinglePart(std::vector<std::string> materials, std::vector<Vector3> vertices,
                        std::vector<TriangleFixture> triangles) {
    ModelFixture model;
    model.Materials = std::move(materials);
    ModelPartFixture part;
    part.Vertices = std::move(vertices);
    part.Triangles = std::move(triangles);
    model.Parts = {part};
    return model;
}

// The six floats are u and v for corners a, b and c, in texels: on a texture of 64 x 32, {32, 16}
// becomes (0.5, 0.5). A material of 0 or more is an index into the model's names, while a negative
// one stands for the colour of its positive number, so -3 gives PEN_3.
TriangleFixture Triangle(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t material,
                         std::array<float, 6> uv = {}) {
    return {a, b, c, material, uv, 0};
}

std::vector<std::pair<float, float>> Coords(const GltfPrimitive& primitive) {
    std::vector<std::pair<float, float>> coords;
    for (const Vector2& uv : primitive.TexCoords) {
        coords.emplace_back(uv.X, uv.Y);
    }
    return coords;
}

std::vector<std::array<float, 3>> Points(const GltfPrimitive& primitive) {
    std::vector<std::array<float, 3>> points;
    for (const Vector3& p : primitive.Positions) {
        points.push_back({p.X, p.Y, p.Z});
    }
    return points;
}

TEST(GltfExport, AxesTextureCoordinatesAndSharedCornersPerMaterial) {
    const Level::TextureArchives archives = {Archive({Picture("TEX", 64, 32)})};
    const auto model = ReadModel(SinglePart(
        {"TEX"}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}},
        {
            Triangle(0, 1, 2, 0, {32, 16, 0, 0, 64, 32}),
            Triangle(0, 2, 3, 0, {32, 16, 64, 32, 0, 32}), // corners 0 and 2 as before: shared
            Triangle(0, 1, 3, 0, {0, 0, 0, 0, 0, 32}),     // corner 0 at other coordinates: a new vertex
            Triangle(0, 1, 2, -3, {32, 16, 0, 0, 64, 32}), // the same corners in another material
        }));
    const GltfModel gltf = Gltf::FromModel(*model, TestPalette(), archives);
    ASSERT_EQ(gltf.Meshes.size(), 1u);
    EXPECT_EQ(gltf.Meshes[0].Name, "THING");
    ASSERT_EQ(gltf.Meshes[0].Primitives.size(), 2u);
    const GltfPrimitive& textured = gltf.Meshes[0].Primitives[0];
    EXPECT_EQ(textured.Material, 0);
    // Points turn from (x, y, z) to (x, z, -y), so (1, 2, 3) becomes (1, 3, -2). Negating 0 gives
    // -0, which still equals 0 here.
    EXPECT_EQ(Points(textured),
              (std::vector<std::array<float, 3>>{{1, 3, -2}, {4, 6, -5}, {7, 9, -8}, {0, 0, 0}, {1, 3, -2}}));
    EXPECT_EQ(Coords(textured),
              (std::vector<std::pair<float, float>>{{0.5f, 0.5f}, {0, 0}, {1, 1}, {0, 1}, {0, 0}}));
    // The third triangle meets vertex 0 at (0, 0) where (0.5, 0.5) was stored, so it gets the new
    // index 4. Vertices 1 and 3 have the coordinates they had before and keep indices 1 and 3.
    EXPECT_EQ(textured.Indices, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 4, 1, 3}));
    const GltfPrimitive& flat = gltf.Meshes[0].Primitives[1];
    EXPECT_EQ(flat.Material, 1);
    EXPECT_EQ(Points(flat), (std::vector<std::array<float, 3>>{{1, 3, -2}, {4, 6, -5}, {7, 9, -8}}));
    // The triangle came with coordinates, but a plain colour has no texture to scale them by, so
    // all three are (0, 0).
    EXPECT_EQ(Coords(flat), (std::vector<std::pair<float, float>>(3, {0.0f, 0.0f})));
    EXPECT_EQ(flat.Indices, (std::vector<std::int32_t>{0, 1, 2}));
    ASSERT_EQ(gltf.Materials.size(), 2u);
    EXPECT_EQ(gltf.Materials[0].Name, "TEX");
    EXPECT_EQ(gltf.Materials[1].Name, "PEN_3");
}

TEST(GltfExport, CornersShareAVertexOnlyWhenTheirCoordinatesCompareEqual) {
    Building building;
    const Vector3 point{1, 2, 3};
    const float nan = std::nanf("");
    building.AddCorner(4, point, {0.0f, 0.5f});
    building.AddCorner(4, point, {-0.0f, 0.5f}); // -0 equals 0
    building.AddCorner(4, point, {nan, 0.5f});   // a NaN never matches, not even itself
    building.AddCorner(4, point, {nan, 0.5f});
    building.AddCorner(5, point, {0.0f, 0.5f}); // another vertex index
    // Sharing depends on the vertex index and on == for the coordinates, not on the point: all
    // five corners have the same point and still make four vertices. Comparing bytes instead would
    // split 0 from -0 and join the two NaNs.
    EXPECT_EQ(building.Indices, (std::vector<std::int32_t>{0, 0, 1, 2, 3}));
    EXPECT_EQ(building.Positions.size(), 4u);
}

TEST(GltfExport, PrimitivesFollowTheFirstUseOfEachMaterialAndEqualNamesShareOneMaterial) {
    const Level::TextureArchives archives = {Archive({Picture("A", 2, 2), Picture("B", 4, 2)})};
    ModelFixture fixture;
    fixture.MultiPart = true;
    fixture.Materials = {"A", "B"};
    const std::vector<Vector3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    fixture.Parts = {
        {"FIRST", {}, corners, {Triangle(0, 1, 2, 1), Triangle(0, 1, 2, 0), Triangle(2, 1, 0, 1)}, {}},
        {"SECOND", {}, corners, {Triangle(0, 1, 2, 0)}, {}},
    };
    const GltfModel gltf = Gltf::FromModel(*ReadModel(fixture), TestPalette(), archives);
    ASSERT_EQ(gltf.Meshes.size(), 2u);
    EXPECT_EQ(gltf.Meshes[0].Name, "FIRST");
    EXPECT_EQ(gltf.Meshes[1].Name, "SECOND");
    ASSERT_EQ(gltf.Meshes[0].Primitives.size(), 2u);
    // The first triangle of FIRST uses name 1, so B becomes material 0 and A material 1, whatever
    // their order in the model. The third triangle uses B again and joins the first primitive.
    EXPECT_EQ(gltf.Meshes[0].Primitives[0].Material, 0);
    EXPECT_EQ(gltf.Meshes[0].Primitives[0].Indices, (std::vector<std::int32_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(gltf.Meshes[0].Primitives[1].Material, 1);
    ASSERT_EQ(gltf.Meshes[1].Primitives.size(), 1u);
    // SECOND reuses the A that FIRST added, since the material list belongs to the whole model. A
    // list for each mesh would give 0 here.
    EXPECT_EQ(gltf.Meshes[1].Primitives[0].Material, 1);
    ASSERT_EQ(gltf.Materials.size(), 2u);
    EXPECT_EQ(gltf.Materials[0].Name, "B");
    EXPECT_EQ(gltf.Materials[1].Name, "A");
}

TEST(GltfExport, ColourMaterialsAndTheTrianglesTheGameDoesNotDraw) {
    const Level::TextureArchives archives = {
        Archive({Picture("TEX", 2, 2), Alias("GLOW", 9), Alias("HUGE", 5000), Alias("SHADE", 1000)})};
    const Formats::ByteVector palette = TestPalette();
    const std::array<float, 4> grey = {0.5f, 0.5f, 0.5f, 1.0f};
    // Bytes are scaled to 0 to 1 and raised to 2.2, as glTF expects linear base colours. Entry 9
    // is (9, 246, 4), because 9 / 2 rounds down to 4.
    const auto linear = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const auto channel = [](std::uint8_t v) { return std::pow(static_cast<float>(v) * 0.003921569f, 2.2f); };
        return std::array<float, 4>{channel(r), channel(g), channel(b), 1.0f};
    };
    struct Row {
        std::int16_t Code;
        std::string Name; // the material name of index 0; "" when the code is negative
        std::optional<std::string> Material;
        std::array<float, 4> Colour;
    };
    // In these rows 7 and 9 give a palette colour, 1000, 1005 and 1025 give grey, and 300 and 5000
    // give no material, which leaves the triangle undrawn. The route to the number does not
    // matter: -9, PEN_9 and the alias GLOW all reach entry 9.
    const std::vector<Row> rows = {
        {-7, "", "PEN_7", {1.0f, 0.0f, 0.21951975f, 1.0f}},
        {-9, "", "PEN_9", linear(9, 246, 4)},
        {-1000, "", "PEN_1000", grey},
        {-1025, "", "PEN_1025", grey},
        {-300, "", std::nullopt, {}},
        {0, "PEN_9", "PEN_9", linear(9, 246, 4)},
        {0, "PEN_300", std::nullopt, {}},
        {0, "PEN_1005", "PEN_1005", grey},
        {0, "PEN_x", std::nullopt, {}},
        {0, "GLOW", "GLOW", linear(9, 246, 4)},
        {0, "SHADE", "SHADE", grey},
        {0, "HUGE", std::nullopt, {}},
        {0, "NOWHERE", std::nullopt, {}},
        {3, "TEX", std::nullopt, {}}, // past the model's names
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.Code) + " " + row.Name);
        const std::vector<std::string> names = row.Name.empty() ? std::vector<std::string>{} : std::vector{row.Name};
        const auto model = ReadModel(SinglePart(names, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Triangle(0, 1, 2, row.Code)}));
        const GltfModel gltf = Gltf::FromModel(*model, palette, archives);
        ASSERT_EQ(gltf.Meshes.size(), 1u);
        if (!row.Material) {
            EXPECT_TRUE(gltf.Meshes[0].Primitives.empty());
            EXPECT_TRUE(gltf.Materials.empty());
            continue;
        }
        ASSERT_EQ(gltf.Meshes[0].Primitives.size(), 1u);
        EXPECT_EQ(gltf.Meshes[0].Primitives[0].Indices.size(), 3u);
        ASSERT_EQ(gltf.Materials.size(), 1u);
        EXPECT_EQ(gltf.Materials[0].Name, *row.Material);
        EXPECT_FALSE(gltf.Materials[0].Png.has_value());
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(gltf.Materials[0].BaseColor[c], row.Colour[c], 1e-6) << c;
        }
    }
    EXPECT_EQ(Gltf::MaterialFor("PEN_7", palette, archives).BaseColor[0], 1.0f);
    // Entry 0 is (0, 255, 0) and comes out opaque green. Index 0 is transparent as a pixel of a
    // texture, but not as a colour material.
    EXPECT_EQ(Gltf::MaterialFor("PEN_0", palette, archives).BaseColor, (std::array<float, 4>{0, 1, 0, 1}));
}

TEST(GltfExport, TexturesComeFromTheFirstArchiveThatHasTheNameEvenAsAnAlias) {
    Authoring::Bytes frames(2 * 2 * 2);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i] = static_cast<std::uint8_t>(i);
    }
    const Level::TextureArchives archives = {
        Archive({{"TWO", AnimatedKind, 0, Authoring::AnimatedRecord(2, 2, 2, frames)}, {"EMPTY", 0, 0,
                                                                                      Authoring::PictureRecord(0, 4, {})}}),
        Archive({Alias("GLOW", 9)}),
        Archive({Picture("GLOW", 8, 8), Picture("TWO", 4, 4)}),
    };
    const Formats::ByteVector palette = TestPalette();
    // The search ends at the alias in the second archive. Going on to the 8 x 8 picture in the
    // third would give a texture here and coordinates other than 0 below.
    EXPECT_EQ(Gltf::FindTexture("GLOW", archives), nullptr);
    EXPECT_EQ(Gltf::FindTexture("TWO", archives)->Width, 2);
    EXPECT_EQ(Gltf::FindTexture("NONE", archives), nullptr);

    const GltfMaterial two = Gltf::MaterialFor("TWO", palette, archives);
    // glTF multiplies the picture by the base colour, so white leaves it unchanged.
    EXPECT_EQ(two.BaseColor, (std::array<float, 4>{1, 1, 1, 1}));
    ASSERT_TRUE(two.Png.has_value());
    const Formats::Png::Image decoded = Formats::Png::Decode(*two.Png);
    EXPECT_EQ(decoded.Width, 2);
    EXPECT_EQ(decoded.Height, 2);
    // Of an animated texture only frame 0 goes into the picture.
    EXPECT_EQ(decoded.Pixels, AssetSources::TextureFrameRgba(*Gltf::FindTexture("TWO", archives), palette, 0));

    const auto model = ReadModel(SinglePart({"GLOW", "TWO", "EMPTY"}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                            {Triangle(0, 1, 2, 0, {8, 8, 4, 4, 0, 0}),
                                             Triangle(0, 1, 2, 1, {2, 2, 1, 1, 0, 0}),
                                             Triangle(0, 1, 2, 2, {8, 8, 4, 4, 0, 0})}));
    const GltfModel gltf = Gltf::FromModel(*model, palette, archives);
    ASSERT_EQ(gltf.Materials.size(), 3u);
    // The alias decides: no picture, palette colour 9, texture coordinates (0, 0).
    EXPECT_FALSE(gltf.Materials[0].Png.has_value());
    EXPECT_NEAR(gltf.Materials[0].BaseColor[0], std::pow(9 * 0.003921569f, 2.2f), 1e-7);
    EXPECT_EQ(Coords(gltf.Meshes[0].Primitives[0]), (std::vector<std::pair<float, float>>(3, {0.0f, 0.0f})));
    // The first corner is 2 / 2 = 1 on the 2 x 2 texture; the 4 x 4 one in the third archive would
    // have given 0.5.
    EXPECT_EQ(Coords(gltf.Meshes[0].Primitives[1]),
              (std::vector<std::pair<float, float>>{{1, 1}, {0.5f, 0.5f}, {0, 0}}));
    // A texture without pixels has no picture and no coordinates either.
    EXPECT_FALSE(gltf.Materials[2].Png.has_value());
    EXPECT_EQ(gltf.Materials[2].BaseColor, (std::array<float, 4>{1, 1, 1, 1}));
    // Dividing 8 by a width of 0 would give infinity, so a texture without pixels needs its own
    // case.
    EXPECT_EQ(Coords(gltf.Meshes[0].Primitives[2]), (std::vector<std::pair<float, float>>(3, {0.0f, 0.0f})));
}

TEST(GltfExport, MarkedTrianglesAreLeftOutAndAPartWithoutTrianglesStaysAnEmptyMesh) {
    const Level::TextureArchives archives;
    ModelFixture fixture;
    fixture.MultiPart = true;
    fixture.Materials = {"PEN_1"};
    // Vertex 9 does not exist in a part of three vertices, so KEPT loses its first triangle and
    // keeps one. Code -400 has no colour, so GONE loses its only one.
    fixture.Parts = {
        {"KEPT", {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Triangle(0, 1, 9, 0), Triangle(0, 1, 2, 0)}, {}},
        {"GONE", {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Triangle(0, 1, 2, -400)}, {}},
    };
    const GltfModel gltf = Gltf::FromModel(*ReadModel(fixture), TestPalette(), archives);
    ASSERT_EQ(gltf.Meshes.size(), 2u);
    ASSERT_EQ(gltf.Meshes[0].Primitives.size(), 1u);
    EXPECT_EQ(gltf.Meshes[0].Primitives[0].Indices.size(), 3u);
    EXPECT_EQ(gltf.Meshes[1].Name, "GONE");
    // Meshes match the model's parts one for one, even where nothing is drawn.
    EXPECT_TRUE(gltf.Meshes[1].Primitives.empty());
}

TEST(GltfExport, WrittenModelsPassTheValidator) {
    const Level::TextureArchives archives = {Archive({Picture("TEX", 64, 32), Picture("A", 3, 5), Alias("GLOW", 9)})};
    ModelFixture multi;
    multi.MultiPart = true;
    multi.Materials = {"TEX", "A", "GLOW", "NOWHERE"};
    // BODY mixes two textures, an alias and a palette colour, while NOTHING has only a triangle
    // whose material no archive holds. glTF demands at least one primitive in a mesh, so the
    // writer must not put out the empty mesh as it stands.
    multi.Parts = {
        {"BODY", {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}},
         {Triangle(0, 1, 2, 0, {0, 0, 64, 0, 0, 32}), Triangle(1, 3, 2, 1, {0, 0, 3, 5, 0, 5}),
          Triangle(0, 3, 1, 2), Triangle(0, 2, 3, -12)},
         {}},
        {"NOTHING", {}, {{0, 0, 0}}, {Triangle(0, 0, 0, 3)}, {}},
    };
    const ModelFixture single =
        SinglePart({"TEX"}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {Triangle(0, 1, 2, 0, {32, 16, 0, 0, 64, 32})});
    Tests::TempFolder folder;
    std::vector<std::string> files;
    for (const auto& [name, fixture] : {std::pair{"multi", multi}, std::pair{"single", single}}) {
        const std::string path = folder / (std::string(name) + ".glb");
        File::WriteAllBytes(path, Gltf::Write(Gltf::FromModel(*ReadModel(fixture), TestPalette(), archives)));
        files.push_back(path);
    }
    const Tests::ToolRun run = Tests::ValidateGlb(files);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
}

} // namespace
} // namespace Qor::Game::Mods
