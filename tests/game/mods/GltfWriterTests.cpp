/*
 * Checks the GLB files that Gltf::Write makes from models built in memory. The results are
 * compared with an independently laid out file, parsed back from their JSON chunk, run through the
 * validator and read again with Gltf::Read. Most tests take the one-triangle model and change one
 * thing in a copy of their own, so a failure points at that change.
 */
#include "game/mods/Gltf.h"

#include "GltfFixtures.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/Bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Qor::Game::Mods {
namespace {

using Gltf::OrderedJson;

// The arrays must stay in step: one texture coordinate for each position, and indices below 3. The
// material is an index into the model's Materials, or -1 for none.
GltfPrimitive TrianglePrimitive(std::int32_t material) {
    GltfPrimitive primitive;
    primitive.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    primitive.TexCoords = {{0, 0}, {1, 0}, {0, 1}};
    primitive.Indices = {0, 1, 2};
    primitive.Material = material;
    return primitive;
}

GltfModel ModelA() {
    GltfModel model;
    model.Meshes.push_back({"A", {TrianglePrimitive(0)}});
    // The primitive's material 0 refers to this entry. 0.1f has no exact binary form, which makes
    // it a test of how numbers are printed.
    model.Materials.push_back({"M", {1.0f, 0.5f, 0.1f, 1.0f}, std::nullopt});
    return model;
}

// The JSON chunk of a written file, parsed.
nlohmann::json JsonOf(const Formats::ByteVector& glb) {
    // The length is at byte 12, after the file header; four bytes of chunk type follow, so the
    // text starts at 20. The length includes the padding spaces, which the parser skips.
    std::uint32_t length = Formats::Bytes::UInt32At(glb, 12);
    return nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + length);
}

// Writes the file into the folder and returns its path, for the validator.
std::string Save(const Tests::TempFolder& folder, const std::string& name, const Formats::ByteVector& bytes) {
    std::string path = folder / (name + ".glb");
    Tests::WriteFile(path, bytes);
    return path;
}

TEST(GltfWriter, OneTriangleModelMatchesTheIndependentLayout) {
    Formats::ByteVector written = Gltf::Write(ModelA());
    // Compares the whole file, so the order of the JSON keys and the padding count too.
    EXPECT_EQ(written, Tests::GlbCase("model_a"));
    EXPECT_EQ(written, Gltf::Write(ModelA())); // the same model gives the same bytes

    nlohmann::json json = JsonOf(written);
    // Three vertices take 3 * 12 = 36 bytes of positions and 3 * 8 = 24 of texture coordinates,
    // and three 4-byte indices take 12, giving offsets 0, 36 and 60. The keys stand in
    // alphabetical order because nlohmann::json sorts them when parsing, whatever order the file
    // has.
    EXPECT_EQ(json["bufferViews"].dump(),
              R"([{"buffer":0,"byteLength":36,"byteOffset":0,"target":34962},)"
              R"({"buffer":0,"byteLength":24,"byteOffset":36,"target":34962},)"
              R"({"buffer":0,"byteLength":12,"byteOffset":60,"target":34963}])");
    EXPECT_EQ(json["buffers"][0]["byteLength"], 72);
    EXPECT_EQ(json["accessors"][0]["min"].dump(), "[0.0,0.0,0.0]");
    // Taken for each axis on its own: (1, 1, 0) is the corner of the box around the triangle and
    // not one of its vertices.
    EXPECT_EQ(json["accessors"][0]["max"].dump(), "[1.0,1.0,0.0]");
    EXPECT_EQ(json["nodes"][0].dump(), R"({"mesh":0,"name":"A"})");
    EXPECT_EQ(json["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"].dump(), "[1.0,0.5,0.1,1.0]");
}

TEST(GltfWriter, ImagesMaterialsAndPadding) {
    GltfModel model = ModelA();
    model.Meshes[0].Primitives[0].Material = -1;
    // The image bytes are filler, because the writer stores them without asking for a PNG. Lengths
    // 5 and 8 give one image that needs padding and one that doesn't.
    model.Materials = {{"five", {1, 1, 1, 1}, Formats::ByteVector(5, 1)}, {"eight", {1, 1, 1, 1}, Formats::ByteVector(8, 2)}};
    Formats::ByteVector written = Gltf::Write(model);
    nlohmann::json json = JsonOf(written);
    EXPECT_FALSE(json["meshes"][0]["primitives"][0].contains("material"));
    // Images follow the 72 bytes of geometry. The first ends at 77, so the second starts at the
    // next multiple of four, 80, and the buffer ends at 88. The view's length stays 5, without the
    // padding.
    EXPECT_EQ(json["bufferViews"][3]["byteOffset"], 72);
    EXPECT_EQ(json["bufferViews"][3]["byteLength"], 5);
    EXPECT_EQ(json["bufferViews"][4]["byteOffset"], 80);
    EXPECT_FALSE(json["bufferViews"][4].contains("target"));
    EXPECT_EQ(json["textures"].dump(), R"([{"source":0},{"source":1}])");
    EXPECT_EQ(json["images"][1].dump(), R"({"bufferView":4,"mimeType":"image/png"})");
    EXPECT_EQ(json["buffers"][0]["byteLength"], 88);
    EXPECT_EQ(written.size() % 4, 0u);
}

TEST(GltfWriter, JsonNumbersAndChunkPadding) {
    // Whole floats keep their decimal point, and 0.1f is printed in its short form, not as the
    // longer value of the nearest double.
    EXPECT_EQ(OrderedJson(Gltf::JsonNumber(1.0f)).dump(), "1.0");
    EXPECT_EQ(OrderedJson(Gltf::JsonNumber(0.1f)).dump(), "0.1");
    EXPECT_EQ(OrderedJson(Gltf::JsonNumber(1e-5f)).dump(), "1e-05");
    EXPECT_EQ(Gltf::Pad4(1001), 1004);

    // JoinGlb takes the text as it is, so it needn't be JSON here. 1001 characters need three
    // bytes of padding to reach 1004.
    std::string text(1001, 'x');
    Formats::ByteVector glb = Gltf::JoinGlb(text, {});
    ASSERT_EQ(glb.size(), 12u + 8u + 1004u); // no BIN chunk for an empty buffer
    // The total at byte 8 counts the header as well, 12 + 8 + 1004 = 1024, while the chunk length
    // at byte 12 is the padded 1004.
    EXPECT_EQ(Formats::Bytes::UInt32At(glb, 8), glb.size());
    EXPECT_EQ(Formats::Bytes::UInt32At(glb, 12), 1004u);
    EXPECT_EQ(std::string(glb.end() - 3, glb.end()), "   ");
}

TEST(GltfWriter, RefusesWhatJsonCannotHold) {
    const std::string nonFinite = ".NET number values such as positive and negative infinity cannot be written as valid JSON.";
    GltfModel nanColour = ModelA();
    nanColour.Materials[0].BaseColor[2] = std::numeric_limits<float>::quiet_NaN();
    GltfModel infinitePosition = ModelA();
    // Positions are stored as binary, but their minimum and maximum go into the JSON, and that is
    // where an infinite one is refused.
    infinitePosition.Meshes[0].Primitives[0].Positions[1].X = std::numeric_limits<float>::infinity();
    for (const GltfModel& model : {nanColour, infinitePosition}) {
        try {
            Gltf::Write(model);
            // Reached only when Write accepts the model; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "written";
        } catch (const ArgumentException& error) {
            EXPECT_EQ(error.what(), nonFinite);
        }
    }
    GltfModel badName = ModelA();
    // The byte 0xFF can't occur in UTF-8, so the JSON library refuses the string with its own
    // exception type, which Write lets through.
    badName.Meshes[0].Name = "\xff";
    EXPECT_THROW(Gltf::Write(badName), nlohmann::json::type_error);
}

TEST(GltfWriter, EveryWrittenFilePassesTheValidator) {
    // Must outlive the validator run below, which opens the files by path.
    Tests::TempFolder folder;
    GltfModel empty;
    GltfModel noPrimitives = ModelA();
    // Put in front on purpose: when the empty mesh is dropped, mesh A has to move from index 1 to
    // 0, and its node with it.
    noPrimitives.Meshes.insert(noPrimitives.Meshes.begin(), GltfMesh{"nothing", {}});
    GltfModel noMaterials = ModelA();
    noMaterials.Materials.clear();
    noMaterials.Meshes[0].Primitives[0].Material = -1;
    GltfModel noIndices = ModelA();
    noIndices.Meshes[0].Primitives.push_back(TrianglePrimitive(0));
    noIndices.Meshes[0].Primitives.back().Indices.clear();
    GltfModel images = ModelA();
    images.Materials.push_back({"", {0.1f, 0.2f, 0.3f, 0.4f}, Formats::ByteVector(5, 1)});

    std::vector<std::string> files = {
        Save(folder, "a", Gltf::Write(ModelA())),        Save(folder, "empty", Gltf::Write(empty)),
        Save(folder, "noPrimitives", Gltf::Write(noPrimitives)), Save(folder, "noMaterials", Gltf::Write(noMaterials)),
        Save(folder, "noIndices", Gltf::Write(noIndices)), Save(folder, "images", Gltf::Write(images)),
    };
    // One run checks all the files, and its output is shown on failure to tell which one had
    // errors.
    Tests::ToolRun run = Tests::ValidateGlb(files);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;

    // The mended layouts: empty arrays and meshes without primitives are left out, the rest
    // numbered on.
    EXPECT_EQ(JsonOf(Gltf::Write(empty)).dump(),
              R"({"asset":{"generator":"qor-sdl","version":"2.0"},"scene":0,"scenes":[{}]})");
    nlohmann::json mended = JsonOf(Gltf::Write(noPrimitives));
    EXPECT_EQ(mended["nodes"].dump(), R"([{"mesh":0,"name":"A"}])");
    EXPECT_EQ(mended["meshes"].size(), 1u);
    // Of the two primitives given, the one without indices is left out.
    EXPECT_EQ(JsonOf(Gltf::Write(noIndices))["meshes"][0]["primitives"].size(), 1u);
    EXPECT_FALSE(JsonOf(Gltf::Write(noMaterials)).contains("materials"));
}

TEST(GltfWriter, ReadingWhatWasWrittenGivesTheModelBack) {
    GltfModel model;
    GltfPrimitive second = TrianglePrimitive(2);
    // Four vertices and six indices form two triangles that share vertices 0 and 2. Many of the
    // values have no exact decimal form and must still come back bit for bit.
    second.Positions = {{-1.5f, 2.25f, 1e-7f}, {3.1f, -0.3f, 7}, {0.1f, 0.2f, 0.3f}, {9, 8, 7}};
    second.TexCoords = {{0.25f, 0.75f}, {1, 1}, {0.3f, 0.6f}, {0, 0.5f}};
    second.Indices = {0, 1, 2, 2, 3, 0};
    // Covers a plain material, a textured one and none, over meshes with one and two primitives.
    model.Meshes = {{"first", {TrianglePrimitive(0)}}, {"second", {second, TrianglePrimitive(-1)}}};
    model.Materials = {{"plain", {0.1f, 0.2f, 0.3f, 1}, std::nullopt},
                       {"", {1, 0.5f, 0.25f, 0.125f}, std::nullopt},
                       {"textured", {1, 1, 1, 1}, Formats::ByteVector{137, 'P', 'N', 'G', 1, 2, 3}}};
    // Equality can hold because each mesh has primitives and each primitive has indices; Write
    // drops the others, so they wouldn't come back.
    EXPECT_EQ(Gltf::Read(Gltf::Write(model)), model);
}

} // namespace
} // namespace Qor::Game::Mods
