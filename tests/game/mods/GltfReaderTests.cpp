/*
 * Feeds named GLB cases to the model reader and checks the GltfModel that comes out, or the
 * exception and its message. The bytes come from GlbCase and go through one of two entries:
 * Gltf::Read lets errors keep their own type, while Gltf::Load hands them on as
 * InvalidDataException, putting "Broken glTF: " before those that began as another type. The
 * container tests also damage a valid file byte by byte or cut it short. The tests share only the
 * generated case files and depend on no order.
 */
#include "game/mods/Gltf.h"

#include "GltfFixtures.h"

#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Qor::Game::Mods {
namespace {

using Tests::GlbCase;

// GlbCase gives empty bytes when the fixture script fails, so the case name is reported here
// first. The check can't be an ASSERT, which needs a function returning void; the read therefore
// goes on even after a failure.
GltfModel ReadCase(const std::string& name) {
    auto bytes = GlbCase(name);
    EXPECT_FALSE(bytes.empty()) << name;
    return Gltf::Read(bytes);
}

// What Load makes of a case: its message, or "" when it reads.
std::string LoadMessage(const std::string& name) {
    // Only InvalidDataException becomes text. Another type leaves the helper and fails the test,
    // so comparing messages also checks what Load throws.
    try {
        Gltf::Load(GlbCase(name));
        return "";
    } catch (const InvalidDataException& error) {
        return error.what();
    }
}

// The caller names the exception type it expects from Read. A wrong type or no exception gives a
// text of its own, which can't equal an expected message and shows up in the failure output.
template <typename Exception>
std::string ReadMessage(const std::string& name) {
    try {
        Gltf::Read(GlbCase(name));
    } catch (const Exception& error) {
        // The expected type has to be caught before std::exception: std::overflow_error, for one,
        // derives from it and would otherwise be reported as wrong.
        return error.what();
    } catch (const std::exception& error) {
        return std::string("wrong exception: ") + error.what();
    }
    return "no exception";
}

// Compared with == on the whole vector, so the order of the vertices and the exact float values
// both count.
const std::vector<Vector3> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(GltfReader, ContainerVariantsReadTheSameTriangle) {
    for (const char* name : {"triangle", "header_length_wrong", "json_unaligned", "bin_first", "two_json", "version_2_1"}) {
        SCOPED_TRACE(name);
        GltfModel model = ReadCase(name);
        // The sizes are asserted, not just expected, because the next lines index into the
        // vectors.
        ASSERT_EQ(model.Meshes.size(), 1u);
        ASSERT_EQ(model.Meshes[0].Primitives.size(), 1u);
        const GltfPrimitive& primitive = model.Meshes[0].Primitives[0];
        EXPECT_EQ(primitive.Positions, Triangle);
        EXPECT_EQ(primitive.Indices, (std::vector<std::int32_t>{0, 1, 2}));
        // TexCoords has one entry for each position, here all zero, so both vectors can be walked
        // with the same index.
        EXPECT_EQ(primitive.TexCoords, std::vector<Vector2>(3, Vector2{0, 0}));
        // -1 stands for no material; the writer leaves the property out for such a primitive.
        EXPECT_EQ(primitive.Material, -1);
        EXPECT_EQ(model.Meshes[0].Name, "mesh0");
    }
}

TEST(GltfReader, RefusalsCarryTheirMessages) {
    struct Case {
        const char* File;
        const char* Message;
    };
    // The two messages with "Broken glTF: " begin as other exception types inside the reader; the
    // rest are its own refusals and carry no prefix.
    const Case cases[] = {
        {"version_3_0", "Not glTF 2.0"},
        {"version_text_2", "Not glTF 2.0"},
        {"version_number", "Not glTF 2.0"},
        {"mesh_float_index", "Broken glTF: One of the identified items was in an invalid format."},
        {"four_positions_no_indices", "glTF indices out of range"},
        {"index_out_of_range", "glTF indices out of range"},
        {"sparse_null", "glTF sparse accessors aren't read"},
        {"component_5122", "glTF component type 5122"},
        {"buffer_1", "glTF data outside the GLB's buffer"},
        {"image_jpeg", "glTF image of image/jpeg, not PNG"},
        {"image_uri", "glTF image not embedded"},
        {"accessor_past_bin", "glTF accessor past the end"},
        {"view_past_bin", "glTF buffer view past the end"},
        {"offset_overflow", "Broken glTF: Arithmetic operation resulted in an overflow."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadMessage(c.File), c.Message) << c.File;
    }
    // The same two files through Read show the types and texts before Load wraps them.
    EXPECT_EQ(ReadMessage<FormatException>("mesh_float_index"), "One of the identified items was in an invalid format.");
    EXPECT_EQ(ReadMessage<std::overflow_error>("offset_overflow"), "Arithmetic operation resulted in an overflow.");
}

TEST(GltfReader, ContainerRefusals) {
    // Takes the bytes by value so that each call can pass a literal or an altered copy. "read"
    // marks input that was accepted.
    auto message = [](std::vector<std::uint8_t> bytes) {
        try {
            Gltf::Load(bytes);
        } catch (const InvalidDataException& error) {
            return std::string(error.what());
        }
        return std::string("read");
    };
    std::vector<std::uint8_t> valid = GlbCase("triangle");
    EXPECT_EQ(message({}), "Not a glTF binary file");
    // These 12 bytes are a bare header: magic, version and total length, both numbers
    // little-endian. Version 1 is refused at once; version 2 with a declared length of 0 gets as
    // far as the search for a JSON chunk.
    EXPECT_EQ(message({'g', 'l', 'T', 'F', 1, 0, 0, 0, 0, 0, 0, 0}), "Not glTF 2.0");
    EXPECT_EQ(message({'g', 'l', 'T', 'F', 2, 0, 0, 0, 0, 0, 0, 0}), "glTF without JSON");
    auto longChunk = valid;
    // Bytes 12 to 15 hold the first chunk's length, low byte first. 0xFF in the two low bytes
    // makes it at least 65535, more than the file holds.
    longChunk[12] = 0xFF;
    longChunk[13] = 0xFF;
    EXPECT_EQ(message(longChunk), "glTF chunk past the end");
    auto notJson = valid;
    // The JSON text starts at byte 20, after the 12-byte header and the 8-byte chunk header, and
    // no JSON value begins with '!'.
    notJson[20] = '!';
    // rfind from position 0 returns 0 only when the message starts with the prefix; what follows
    // it is left open.
    EXPECT_EQ(message(notJson).rfind("glTF JSON: ", 0), 0u);
}

TEST(GltfReader, MaterialsWithoutNodesAndMaterialIndices) {
    GltfModel noNodes = ReadCase("no_nodes");
    // Materials are read on their own, even when no node brings in a mesh.
    EXPECT_TRUE(noNodes.Meshes.empty());
    ASSERT_EQ(noNodes.Materials.size(), 1u);
    EXPECT_EQ(noNodes.Materials[0].Name, "m");
    EXPECT_EQ(noNodes.Materials[0].BaseColor, (std::array<float, 4>{1, 1, 1, 1}));

    GltfModel seven = ReadCase("material_7");
    ASSERT_EQ(seven.Materials.size(), 2u);
    EXPECT_EQ(seven.Materials[1].BaseColor, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
    // The index is passed on as it is although only two materials exist, so code that looks up
    // Materials must check the range first.
    EXPECT_EQ(seven.Meshes[0].Primitives[0].Material, 7);

    GltfModel image = ReadCase("image_embedded");
    ASSERT_TRUE(image.Materials[0].Png.has_value());
    EXPECT_EQ(image.Materials[0].Png->size(), 8u); // the view's bytes, whether PNG or not
}

TEST(GltfReader, MeshNamesAndScenes) {
    GltfModel named = ReadCase("mesh_names");
    ASSERT_EQ(named.Meshes.size(), 3u);
    EXPECT_EQ(named.Meshes[0].Name, "node"); // the node's name wins over the mesh's
    EXPECT_EQ(named.Meshes[1].Name, "mesh-b");
    // The number in a made-up name isn't the place in Meshes: this mesh is at index 2 and is
    // called mesh3.
    EXPECT_EQ(named.Meshes[2].Name, "mesh3");
    // A mesh without primitives keeps its entry on reading, while the writer drops it.
    EXPECT_TRUE(named.Meshes[2].Primitives.empty());

    EXPECT_EQ(ReadCase("scene_5").Meshes.at(0).Name, "one");
    EXPECT_EQ(ReadCase("scene_minus_1").Meshes.at(0).Name, "zero");

    GltfModel rootless = ReadCase("roots_without_scenes");
    std::vector<std::string> names;
    for (const GltfMesh& mesh : rootless.Meshes) {
        names.push_back(mesh.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"n0", "n1", "n2"})); // n1 is reached as n0's child

    GltfModel cycle = ReadCase("child_out_of_range_and_cycle");
    // The walk over the nodes ends despite the cycle and gives each of the two meshes once.
    ASSERT_EQ(cycle.Meshes.size(), 2u);
    EXPECT_EQ(cycle.Meshes[0].Name, "a");
    EXPECT_EQ(cycle.Meshes[1].Name, "b");
}

TEST(GltfReader, NodeTransformsApplyToPositions) {
    GltfModel model = ReadCase("translation_and_scale");
    ASSERT_EQ(model.Meshes.size(), 2u);
    // Node transforms are already worked into the positions, so users of the model have no nodes
    // to apply.
    EXPECT_EQ(model.Meshes[0].Primitives[0].Positions[0], (Vector3{1, 2, 3}));
    EXPECT_EQ(model.Meshes[1].Primitives[0].Positions[1], (Vector3{3, 2, 3}));
    EXPECT_EQ(ReadCase("matrix_15").Meshes[0].Primitives[0].Positions[1], (Vector3{6, 0, 0}));
    EXPECT_EQ(ReadCase("matrix_16").Meshes[0].Primitives[0].Positions[1], (Vector3{5, 5, 6}));
}

TEST(GltfReader, TexCoordsAndZeroAccessors) {
    // This must be a copy: the model is a temporary that dies at the end of the statement, and a
    // reference into its vectors would dangle.
    const GltfPrimitive coords = ReadCase("short_normalized_texcoords").Meshes[0].Primitives[0];
    EXPECT_EQ(coords.TexCoords, (std::vector<Vector2>{{1.0f, 0.0f}, {0.2f, 1.0f}, {0, 0}}));
    const GltfPrimitive zeros = ReadCase("no_buffer_view").Meshes[0].Primitives[0];
    // An accessor without a buffer view stands for zeros, so three positions come out at the
    // origin.
    EXPECT_EQ(zeros.Positions, std::vector<Vector3>(3, Vector3{0, 0, 0}));
}

TEST(GltfReader, HostileFilesAreRefusedWithoutCrashing) {
    // The limit is 2 to the power of 24 positions for the model.
    EXPECT_EQ(LoadMessage("shared_mesh_nodes"), "glTF model over the limit of 16777216 positions");
    EXPECT_EQ(LoadMessage("deep_json"), "glTF JSON: nested deeper than 256 levels");

    // Every cut of a valid file short of its end is refused with the reader's exception.
    std::vector<std::uint8_t> valid = GlbCase("translation_and_scale");
    // Runs from the empty file to one byte short of the whole, so cuts fall inside the header, the
    // chunk headers, the JSON and the binary data. The full length is left out because it would
    // read.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        std::vector<std::uint8_t> cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(Gltf::Load(cut), InvalidDataException) << length;
    }
}

TEST(GltfReader, JsonNumberKinds) {
    using Gltf::Json;
    EXPECT_EQ(Gltf::ToInt32(Json(2147483647u)), 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit an int, so its negative can't be an
    // int literal.
    EXPECT_EQ(Gltf::ToInt32(Json(-2147483648LL)), -2147483647 - 1);
    EXPECT_THROW(Gltf::ToInt32(Json(2147483648u)), FormatException);
    // A number stored as floating point is refused even when it is whole; a value that is no
    // number gives a different exception.
    EXPECT_THROW(Gltf::ToInt32(Json(1.0)), FormatException);
    EXPECT_THROW(Gltf::ToInt32(Json("1")), InvalidOperationException);
    Json node = Json::parse(R"({"mesh": "x", "scale": [1, "2"]})");
    // OptionalInt32 and Elements answer a value of the wrong kind with nothing, whereas Floats
    // throws for the string among its numbers.
    EXPECT_FALSE(Gltf::OptionalInt32(Gltf::Property(&node, "mesh")).has_value());
    EXPECT_THROW(Gltf::Floats(&node, "scale"), InvalidOperationException);
    EXPECT_TRUE(Gltf::Elements(&node, "mesh").empty());
}

} // namespace
} // namespace Qor::Game::Mods
