#pragma once
// Binary glTF 2.0 (GLB) files: the reader of mods' replacement models and the writer of exported
// models. The reader takes a strict subset (embedded buffers and PNG images, triangle lists,
// POSITION and TEXCOORD_0, the scene graph flattened into the positions) and refuses the rest with
// an InvalidDataException; the writer lays every byte out the same way for the same model.

#include "game/mods/GltfJson.h"
#include "game/mods/GltfModel.h"

#include "runtime/io/Bytes.h"
#include "runtime/math/Matrix4x4.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Qor::Game::Mods::Gltf {

using Formats::ByteSpan;
using Formats::ByteVector;

// ----- Reading -----

// Positions and indices one file may ask for in all (a mesh read by two nodes counts twice): a
// small file whose accessors overlap, or whose nodes share one large mesh, stays bounded.
inline constexpr std::int64_t MaxPositions = 16'777'216;
inline constexpr std::int64_t MaxIndices = 50'331'648;
// Deepest nesting of arrays and objects the JSON chunk may have.
inline constexpr std::int32_t MaxJsonDepth = 256;

struct GlbChunks {
    ByteVector Json;
    ByteVector Bin; // empty when the file has no BIN chunk
};

struct GltfBufferView {
    std::int32_t ByteOffset = 0;
    std::int32_t ByteLength = 0;
    std::int32_t ByteStride = 0; // 0 when the view gives none
};

// One accessor's elements, flat: element i's component j is Values[i * Components + j].
struct GltfAccessorData {
    std::int32_t Count = 0;
    std::int32_t Components = 0;
    std::vector<float> Values;
};

// What every reading step gets: the parsed document, the BIN bytes and the running totals of
// what the file has asked for so far.
struct GltfContext {
    Json Root;
    ByteVector Bin;
    std::int64_t PositionsRead = 0;
    std::int64_t IndicesRead = 0;
};

struct SceneNode {
    const Json* Node = nullptr;
    Matrix4x4 World;
};

// Read, with every failure of a broken file (index, number-kind, byte-read, overflow and JSON
// library errors) turned into InvalidDataException "Broken glTF: {}".
GltfModel Load(ByteSpan bytes);
GltfModel Read(ByteSpan bytes);
GlbChunks SplitGlb(ByteSpan bytes);

GltfBufferView ReadBufferView(const GltfContext& context, std::int32_t index);
// Reads at most maxElements elements (all when negative); the accessor's whole extent is checked
// against the BIN chunk all the same.
GltfAccessorData ReadAccessor(const GltfContext& context, std::int32_t index, std::int32_t components,
                              std::int64_t maxElements = -1);
ByteVector ReadImage(const GltfContext& context, const Json& image);
GltfMaterial ReadMaterial(const GltfContext& context, const Json& material);
std::vector<std::int32_t> RootNodes(const GltfContext& context, std::span<const Json> nodes);
Matrix4x4 LocalMatrix(const Json& node);
std::vector<SceneNode> SceneNodes(const GltfContext& context);
GltfPrimitive ReadPrimitive(GltfContext& context, const Json& primitive, const Matrix4x4& world);

// ----- Writing -----

using OrderedJson = nlohmann::ordered_json;

struct ViewRecord {
    std::int32_t ByteOffset = 0;
    std::int32_t ByteLength = 0;
    std::optional<std::int32_t> Target; // 34962 vertex data, 34963 index data, none for images
};

// The growing BIN chunk with its buffer views and accessors.
struct GlbBuffer {
    ByteVector Bytes;
    std::vector<ViewRecord> Views;
    OrderedJson Accessors = OrderedJson::array();
};

inline constexpr std::int32_t VertexTarget = 34962;
inline constexpr std::int32_t IndexTarget = 34963;

// Non-finite numbers and names that are not UTF-8 throw (ArgumentException, the JSON library's
// type error); nothing is returned then.
ByteVector Write(const GltfModel& model);

std::int32_t AddBufferView(GlbBuffer& buffer, ByteSpan data, std::optional<std::int32_t> target);
std::int32_t AddAccessor(GlbBuffer& buffer, ByteSpan data, std::int32_t count, std::int32_t componentType,
                         const char* typeName, std::optional<std::int32_t> target,
                         const std::optional<Vector3>& min = std::nullopt, const std::optional<Vector3>& max = std::nullopt);
// The float as the double of its shortest text, so 0.1f is written 0.1; non-finite throws.
double JsonNumber(float value);
OrderedJson JsonVector3(Vector3 value);
ByteVector JoinGlb(const std::string& json, ByteSpan buffer);
constexpr std::int64_t Pad4(std::int64_t length) { return (length + 3) / 4 * 4; }

} // namespace Qor::Game::Mods::Gltf
