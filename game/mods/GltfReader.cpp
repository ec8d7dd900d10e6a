/*
 * Turns the bytes of a GLB file into a GltfModel. Load wraps Read, which splits the container,
 * parses the JSON, checks the version, reads the materials, walks the scene graph and then builds
 * one mesh for each visited node that names one. The steps share a GltfContext: its JSON must stay
 * unchanged after parsing, because SceneNode entries point into it, while its totals grow as
 * primitives are read. Counts are tested against the limits for the whole scene and again per
 * primitive, before the accessors concerned are read. The Lenient helpers serve the first test and
 * don't throw.
 */
#include "game/mods/Gltf.h"

#include "runtime/core/Exceptions.h"
#include "runtime/math/Quaternion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Qor::Game::Mods::Gltf {

namespace {

constexpr std::uint32_t GlbMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t JsonChunkType = 0x4E4F534A; // "JSON"
constexpr std::uint32_t BinChunkType = 0x004E4942;  // "BIN\0"
constexpr std::int32_t TrianglesMode = 4;
constexpr std::int32_t FloatComponents = 5126;

[[noreturn]] void Refuse(const std::string& message) { throw InvalidDataException(message); }

std::int64_t Length(ByteSpan bytes) { return static_cast<std::int64_t>(bytes.size()); }

Json ParseJson(const ByteVector& text) {
    // Deep nesting is refused while parsing, so neither the parser nor the document's tear-down
    // walks an unbounded depth.
    auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > MaxJsonDepth) {
            Refuse(fmt::format("glTF JSON: nested deeper than {} levels", MaxJsonDepth));
        }
        return true;
    };
    try {
        // The last two arguments turn exceptions on and comments off. The depth refusal is not a
        // parse_error, so it passes the handler below with its own message.
        return Json::parse(text.begin(), text.end(), limitDepth, true, false);
    } catch (const Json::parse_error& error) {
        Refuse(fmt::format("glTF JSON: {}", error.what()));
    }
}

void CheckVersion(const Json& root) {
    const std::string* version = StringProperty(Property(&root, "asset"), "version");
    // "2.0" and "2.1" pass, while a bare "2", the number 2.0 or a missing asset object is refused.
    if (version == nullptr || !version->starts_with("2.")) {
        Refuse("Not glTF 2.0");
    }
}

// This is also the gate for component types: ReadAccessor calls it before reading, so
// ReadComponent can take its default branch to mean 5126, a 32-bit float.
std::int32_t ComponentSize(std::int32_t componentType) {
    switch (componentType) {
    case 5121: return 1;
    case 5123: return 2;
    case 5125: return 4;
    case 5126: return 4;
    default: Refuse(fmt::format("glTF component type {}", componentType));
    }
}

float ReadComponent(ByteSpan bin, std::int32_t at, std::int32_t componentType, bool normalized) {
    switch (componentType) {
    case 5121: {
        float value = Formats::Bytes::ByteAt(bin, at);
        // Normalized bytes map 0..255 to 0..1, so 255 gives 1.0 and 51 gives 0.2. The flag has no
        // effect on the 32-bit types.
        return normalized ? value / 255.0f : value;
    }
    case 5123: {
        float value = Formats::Bytes::UInt16At(bin, at);
        return normalized ? value / 65535.0f : value;
    }
    // A float holds integers exactly up to 16777216, which is also MaxPositions, so every index
    // that can pass the range check in ReadPrimitive survives this conversion unchanged.
    case 5125: return static_cast<float>(Formats::Bytes::UInt32At(bin, at));
    default: return Formats::Bytes::SingleAt(bin, at);
    }
}

// The element count an accessor declares, for the totals checked before anything is read.
std::int64_t DeclaredCount(const GltfContext& context, std::int32_t index) {
    const Json& accessor = ElementAt(&context.Root, "accessors", index);
    // A negative count adds nothing here, so it can't lower a total; ReadAccessor refuses it
    // afterwards.
    return std::max<std::int64_t>(0, OptionalInt32(Property(&accessor, "count")).value_or(0));
}

[[noreturn]] void RefuseOverLimit(std::int64_t limit, const char* what) {
    Refuse(fmt::format("glTF model over the limit of {} {}", limit, what));
}

void Reserve(std::int64_t& total, std::int64_t count, std::int64_t limit, const char* what) {
    // Comparing with the room left avoids overflow in the sum and keeps total at or below limit.
    // With a limit of 16777216 and 16777000 used, a count of 216 fits and 217 is refused.
    if (count > limit - total) {
        RefuseOverLimit(limit, what);
    }
    total += count;
}

// Truncation toward zero; NaN gives 0 and values beyond the 32-bit range the nearest bound.
std::int32_t IndexFromFloat(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The bounds are compared as doubles because 2147483647 has no exact float, and casting an
    // out-of-range value to an integer is undefined behaviour.
    double truncated = std::trunc(static_cast<double>(value));
    if (truncated <= std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (truncated >= std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(truncated);
}

std::string MeshName(const Json& node, const Json& mesh, std::int32_t meshIndex) {
    // The node's name wins, so two nodes sharing one mesh can give differently named results. An
    // empty string still counts as a name; only when both are absent does mesh 3 become "mesh3".
    if (const std::string* name = StringProperty(&node, "name")) {
        return *name;
    }
    if (const std::string* name = StringProperty(&mesh, "name")) {
        return *name;
    }
    return fmt::format("mesh{}", meshIndex);
}

// An integer member as it stands (clamped to 2^40), else none; never throws, so that the early
// totals do not change which fault a broken file reports.
std::optional<std::int64_t> LenientInteger(const Json* value) {
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    // The clamp is far above both limits, so an oversized count is still refused, yet small enough
    // that adding one to a checked total can't overflow 64 bits.
    constexpr std::int64_t Clamp = std::int64_t{1} << 40;
    if (value->is_number_unsigned()) {
        return static_cast<std::int64_t>(std::min<std::uint64_t>(value->get<std::uint64_t>(), Clamp));
    }
    return std::clamp<std::int64_t>(value->get<std::int64_t>(), -Clamp, Clamp);
}

// The element of the named array at an index member, when both are valid.
const Json* LenientElement(const Json& root, const char* array, const Json* index) {
    std::span<const Json> elements = Elements(&root, array);
    std::optional<std::int64_t> i = LenientInteger(index);
    return i && *i >= 0 && static_cast<std::size_t>(*i) < elements.size() ? &elements[static_cast<std::size_t>(*i)]
                                                                          : nullptr;
}

std::int64_t LenientCount(const Json& root, const Json* accessorIndex) {
    // A bad index gives a null accessor, which Property accepts, so the count becomes 0 and the
    // fault is left for the real read to report.
    const Json* accessor = LenientElement(root, "accessors", accessorIndex);
    return std::max<std::int64_t>(0, LenientInteger(Property(accessor, "count")).value_or(0));
}

// Refuses a file whose scene asks for more positions or indices than the limits before anything
// is read, so that many nodes sharing one large mesh cost nothing.
void CheckDeclaredTotals(const GltfContext& context, const std::vector<SceneNode>& entries) {
    std::int64_t positions = 0;
    std::int64_t indices = 0;
    for (const SceneNode& entry : entries) {
        // A node without a mesh gives null here, and the loop below then has no elements.
        const Json* mesh = LenientElement(context.Root, "meshes", Property(entry.Node, "mesh"));
        for (const Json& primitive : Elements(mesh, "primitives")) {
            std::int64_t count = LenientCount(context.Root, Property(Property(&primitive, "attributes"), "POSITION"));
            const Json* indexAccessor = Property(&primitive, "indices");
            positions += count;
            // ReadPrimitive makes one index per position when there is no index accessor, so the
            // position count is charged instead. The number test matches OptionalInt32, which
            // treats other kinds as absent.
            indices += indexAccessor != nullptr && indexAccessor->is_number() ? LenientCount(context.Root, indexAccessor) : count;
            // Testing inside the loop stops at the first excess and keeps both sums small, however
            // many nodes share a mesh.
            if (positions > MaxPositions) {
                RefuseOverLimit(MaxPositions, "positions");
            }
            if (indices > MaxIndices) {
                RefuseOverLimit(MaxIndices, "indices");
            }
        }
    }
}

} // namespace

GlbChunks SplitGlb(ByteSpan bytes) {
    const std::int64_t length = Length(bytes);
    if (length < 12 || Formats::Bytes::UInt32At(bytes, 0) != GlbMagic) {
        Refuse("Not a glTF binary file");
    }
    if (Formats::Bytes::UInt32At(bytes, 4) != 2) {
        Refuse("Not glTF 2.0");
    }
    // Twenty bytes are the 12-byte file header plus the 8-byte header of a first chunk.
    if (length < 20) {
        Refuse("glTF without JSON");
    }
    GlbChunks chunks;
    bool hasJson = false;
    // Each chunk is a 4-byte size, a 4-byte type and then its data. Fewer than 8 bytes left at the
    // end can't hold a chunk header and are ignored.
    for (std::int64_t offset = 12; offset + 8 <= length;) {
        auto at = static_cast<std::int32_t>(offset);
        auto size = static_cast<std::int32_t>(Formats::Bytes::UInt32At(bytes, at));
        std::uint32_t type = Formats::Bytes::UInt32At(bytes, at + 4);
        // A size of 0x80000000 or more turns negative in the cast and is refused. Otherwise the
        // data must fit behind its header: in a 40-byte file, a chunk at offset 12 may hold at
        // most 20 bytes.
        if (size < 0 || size > length - 8 - offset) {
            Refuse("glTF chunk past the end");
        }
        ByteSpan data = bytes.subspan(static_cast<std::size_t>(offset + 8), static_cast<std::size_t>(size));
        // Chunks of other types are skipped, and a later chunk of a known type replaces an earlier
        // one.
        if (type == JsonChunkType) {
            chunks.Json.assign(data.begin(), data.end());
            hasJson = true;
        } else if (type == BinChunkType) {
            chunks.Bin.assign(data.begin(), data.end());
        }
        // The header's 8 bytes are added even for an empty chunk, so the loop always moves
        // forward.
        offset += 8 + static_cast<std::int64_t>(size);
    }
    if (!hasJson) {
        Refuse("glTF without JSON");
    }
    return chunks;
}

GltfBufferView ReadBufferView(const GltfContext& context, std::int32_t index) {
    const Json& view = ElementAt(&context.Root, "bufferViews", index);
    std::optional<std::int32_t> buffer = OptionalInt32(Property(&view, "buffer"));
    // An absent buffer member counts as buffer 0, the one held in the BIN chunk.
    if (buffer && *buffer != 0) {
        Refuse("glTF data outside the GLB's buffer");
    }
    GltfBufferView result;
    result.ByteOffset = OptionalInt32(Property(&view, "byteOffset")).value_or(0);
    result.ByteLength = OptionalInt32(Property(&view, "byteLength")).value_or(0);
    // The sum is taken in 64 bits because two large 32-bit values could wrap to a small one.
    // ReadImage relies on this check when it slices the view.
    if (result.ByteOffset < 0 || result.ByteLength < 0 ||
        static_cast<std::int64_t>(result.ByteOffset) + result.ByteLength > Length(context.Bin)) {
        Refuse("glTF buffer view past the end");
    }
    // The stride is returned unchecked; ReadAccessor refuses a negative one.
    result.ByteStride = OptionalInt32(Property(&view, "byteStride")).value_or(0);
    return result;
}

GltfAccessorData ReadAccessor(const GltfContext& context, std::int32_t index, std::int32_t components,
                              std::int64_t maxElements) {
    const Json& accessor = ElementAt(&context.Root, "accessors", index);
    // The mere presence of the member is enough to refuse, even when its value is null.
    if (Property(&accessor, "sparse") != nullptr) {
        Refuse("glTF sparse accessors aren't read");
    }
    const std::int32_t count = OptionalInt32(Property(&accessor, "count")).value_or(0);
    const std::int32_t componentType = OptionalInt32(Property(&accessor, "componentType")).value_or(FloatComponents);
    const Json* normalizedMember = Property(&accessor, "normalized");
    const bool normalized = normalizedMember != nullptr && normalizedMember->is_boolean() && normalizedMember->get<bool>();
    const std::int32_t componentSize = ComponentSize(componentType);

    GltfAccessorData data;
    data.Components = components;
    std::optional<std::int32_t> viewIndex = OptionalInt32(Property(&accessor, "bufferView"));
    // The count drives the extent check and elements the reading: a count of 100 with maxElements
    // 4 needs room for 100 but reads 4.
    std::int64_t elements = maxElements < 0 ? count : std::min<std::int64_t>(count, maxElements);
    if (!viewIndex) {
        // An accessor without a buffer view is all zeros, as glTF defines it.
        if (count < 0) {
            Refuse("glTF accessor past the end");
        }
        // No bytes back this accessor, so the count alone sets the allocation. ReadPrimitive
        // bounds it beforehand, through Reserve for positions and indices and through maxElements
        // for texture coordinates.
        data.Count = static_cast<std::int32_t>(elements);
        data.Values.assign(static_cast<std::size_t>(elements * components), 0.0f);
        return data;
    }
    GltfBufferView view = ReadBufferView(context, *viewIndex);
    std::int64_t offset = static_cast<std::int64_t>(OptionalInt32(Property(&accessor, "byteOffset")).value_or(0)) +
                          view.ByteOffset;
    if (offset > std::numeric_limits<std::int32_t>::max() || offset < std::numeric_limits<std::int32_t>::min()) {
        throw std::overflow_error("Arithmetic operation resulted in an overflow.");
    }
    const std::int64_t elementSize = static_cast<std::int64_t>(componentSize) * components;
    // A stride of 0 means tightly packed elements: three floats advance by 12 bytes.
    const std::int64_t stride = view.ByteStride != 0 ? view.ByteStride : elementSize;
    if (count < 0 || offset < 0 || stride < 0) {
        Refuse("glTF accessor past the end");
    }
    // An empty accessor touches no bytes, so its offset may lie past the end. The extent formula
    // below assumes at least one element.
    if (count == 0) {
        return data;
    }
    // The last element needs its own size, not a whole stride: two 12-byte elements at stride 16
    // from offset 0 end at byte 28.
    if (offset + elementSize + (static_cast<std::int64_t>(count) - 1) * stride > Length(context.Bin)) {
        Refuse("glTF accessor past the end");
    }
    data.Count = static_cast<std::int32_t>(elements);
    data.Values.resize(static_cast<std::size_t>(elements * components));
    float* out = data.Values.data();
    for (std::int64_t i = 0; i < elements; ++i) {
        // SplitGlb keeps the BIN chunk's size within 32 bits and the extent was checked above, so
        // narrowing this position below loses nothing.
        std::int64_t at = offset + i * stride;
        for (std::int32_t j = 0; j < components; ++j) {
            *out++ = ReadComponent(context.Bin, static_cast<std::int32_t>(at + j * componentSize), componentType, normalized);
        }
    }
    return data;
}

ByteVector ReadImage(const GltfContext& context, const Json& image) {
    std::optional<std::int32_t> viewIndex = OptionalInt32(Property(&image, "bufferView"));
    if (!viewIndex) {
        Refuse("glTF image not embedded");
    }
    // A missing mimeType is accepted; the image bytes themselves are not examined here.
    if (const std::string* mime = StringProperty(&image, "mimeType"); mime != nullptr && *mime != "image/png") {
        Refuse(fmt::format("glTF image of {}, not PNG", *mime));
    }
    GltfBufferView view = ReadBufferView(context, *viewIndex);
    return Formats::Bytes::Slice(context.Bin, view.ByteOffset, view.ByteLength);
}

GltfMaterial ReadMaterial(const GltfContext& context, const Json& material) {
    GltfMaterial result;
    if (const std::string* name = StringProperty(&material, "name")) {
        result.Name = *name;
    }
    const Json* pbr = Property(&material, "pbrMetallicRoughness");
    // Any length other than four keeps the default white, but an element that is not a number
    // throws.
    if (std::vector<float> factor = Floats(pbr, "baseColorFactor"); factor.size() == 4) {
        std::copy(factor.begin(), factor.end(), result.BaseColor.begin());
    }
    // The path runs from texture to source to image. An absent step leaves Png empty, while an
    // index that is present but out of range throws.
    std::optional<std::int32_t> texture = OptionalInt32(Property(Property(pbr, "baseColorTexture"), "index"));
    if (texture) {
        const Json& textureJson = ElementAt(&context.Root, "textures", *texture);
        if (std::optional<std::int32_t> source = OptionalInt32(Property(&textureJson, "source"))) {
            result.Png = ReadImage(context, ElementAt(&context.Root, "images", *source));
        }
    }
    return result;
}

std::vector<std::int32_t> RootNodes(const GltfContext& context, std::span<const Json> nodes) {
    std::span<const Json> scenes = Elements(&context.Root, "scenes");
    std::vector<std::int32_t> roots;
    // When scenes exist they alone decide the roots, so a chosen scene without nodes gives an
    // empty model.
    if (!scenes.empty()) {
        std::int64_t scene = OptionalInt32(Property(&context.Root, "scene")).value_or(0);
        // An out-of-range scene number falls to the nearest valid one: 5 with two scenes selects
        // scene 1. The upper bound is valid because scenes is not empty.
        scene = std::clamp<std::int64_t>(scene, 0, static_cast<std::int64_t>(scenes.size()) - 1);
        for (const Json& node : Elements(&scenes[static_cast<std::size_t>(scene)], "nodes")) {
            roots.push_back(ToInt32(node));
        }
        return roots;
    }
    // Without scenes, the roots are the nodes that no other node lists as a child. Nodes forming a
    // closed cycle therefore have no root and are left out.
    std::vector<bool> isChild(nodes.size(), false);
    for (const Json& node : nodes) {
        for (const Json& child : Elements(&node, "children")) {
            std::int32_t index = ToInt32(child);
            if (index >= 0 && static_cast<std::size_t>(index) < nodes.size()) {
                isChild[static_cast<std::size_t>(index)] = true;
            }
        }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!isChild[i]) {
            roots.push_back(static_cast<std::int32_t>(i));
        }
    }
    return roots;
}

Matrix4x4 LocalMatrix(const Json& node) {
    // A full matrix takes precedence over the separate parts. glTF lists it by columns for column
    // vectors, the same sequence as rows for row vectors, so the values are passed without a
    // transpose.
    if (std::vector<float> m = Floats(&node, "matrix"); m.size() == 16) {
        return {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]};
    }
    Matrix4x4 scale = Matrix4x4::Identity();
    Matrix4x4 rotation = Matrix4x4::Identity();
    Matrix4x4 translation = Matrix4x4::Identity();
    if (std::vector<float> s = Floats(&node, "scale"); s.size() == 3) {
        scale = Matrix4x4::CreateScale(s[0], s[1], s[2]);
    }
    if (std::vector<float> r = Floats(&node, "rotation"); r.size() == 4) {
        rotation = Matrix4x4::CreateFromQuaternion(Quaternion(r[0], r[1], r[2], r[3]));
    }
    if (std::vector<float> t = Floats(&node, "translation"); t.size() == 3) {
        translation = Matrix4x4::CreateTranslation({t[0], t[1], t[2]});
    }
    // Scale applies first and translation last, so the offset is not scaled: x = 1 with scale 2
    // and translation 5 goes to 7, not 12.
    return Matrix4x4::Multiply(Matrix4x4::Multiply(scale, rotation), translation);
}

std::vector<SceneNode> SceneNodes(const GltfContext& context) {
    std::span<const Json> nodes = Elements(&context.Root, "nodes");
    std::vector<std::int32_t> roots = RootNodes(context, nodes);
    struct Pending {
        std::int32_t Index;
        Matrix4x4 Parent;
    };
    // An explicit stack is used because children are indices, so a long chain of nodes is not
    // limited by the JSON nesting depth and would deepen recursion.
    std::vector<Pending> stack;
    // Pushing in reverse makes the first root come off first; children are pushed likewise, so
    // results follow file order with parents before their children.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        stack.push_back({*root, Matrix4x4::Identity()});
    }
    std::vector<bool> visited(nodes.size(), false);
    std::vector<SceneNode> result;
    while (!stack.empty()) {
        Pending entry = stack.back();
        stack.pop_back();
        // Only the first visit to a node counts. This ends cycles and gives a node with two
        // parents the transform of the parent reached first.
        if (entry.Index < 0 || static_cast<std::size_t>(entry.Index) >= nodes.size() ||
            visited[static_cast<std::size_t>(entry.Index)]) {
            continue;
        }
        visited[static_cast<std::size_t>(entry.Index)] = true;
        const Json& node = nodes[static_cast<std::size_t>(entry.Index)];
        // The parent's world matrix is complete before its children are pushed, so one
        // multiplication per node suffices.
        Matrix4x4 world = Matrix4x4::Multiply(LocalMatrix(node), entry.Parent);
        result.push_back({&node, world});
        std::span<const Json> children = Elements(&node, "children");
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            stack.push_back({ToInt32(*child), world});
        }
    }
    return result;
}

GltfPrimitive ReadPrimitive(GltfContext& context, const Json& primitive, const Matrix4x4& world) {
    // A missing mode passes, since triangles are glTF's default.
    if (std::optional<std::int32_t> mode = OptionalInt32(Property(&primitive, "mode")); mode && *mode != TrianglesMode) {
        Refuse("glTF primitive not of triangles");
    }
    const Json* attributes = Property(&primitive, "attributes");
    std::optional<std::int32_t> positionAccessor = OptionalInt32(Property(attributes, "POSITION"));
    if (!positionAccessor) {
        Refuse("glTF primitive without POSITION");
    }
    // The count is charged before ReadAccessor allocates anything, so an oversized request fails
    // early.
    Reserve(context.PositionsRead, DeclaredCount(context, *positionAccessor), MaxPositions, "positions");
    GltfPrimitive result;
    GltfAccessorData positions = ReadAccessor(context, *positionAccessor, 3);
    const std::size_t n = static_cast<std::size_t>(positions.Count);
    result.Positions.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float* p = &positions.Values[i * 3];
        result.Positions[i] = Vector3::Transform({p[0], p[1], p[2]}, world);
    }

    // Filling with zeros first keeps one entry per position: with 4 positions and 3 coordinates
    // the last stays (0, 0), and surplus coordinates are never read.
    result.TexCoords.assign(n, Vector2{0.0f, 0.0f});
    if (std::optional<std::int32_t> texAccessor = OptionalInt32(Property(attributes, "TEXCOORD_0"))) {
        GltfAccessorData coords = ReadAccessor(context, *texAccessor, 2, static_cast<std::int64_t>(n));
        for (std::size_t i = 0; i < static_cast<std::size_t>(coords.Count); ++i) {
            result.TexCoords[i] = {coords.Values[i * 2], coords.Values[i * 2 + 1]};
        }
    }

    if (std::optional<std::int32_t> indexAccessor = OptionalInt32(Property(&primitive, "indices"))) {
        Reserve(context.IndicesRead, DeclaredCount(context, *indexAccessor), MaxIndices, "indices");
        // Indices pass through floats like other accessor data and are turned back into integers
        // below.
        GltfAccessorData indices = ReadAccessor(context, *indexAccessor, 1);
        result.Indices.resize(indices.Values.size());
        std::transform(indices.Values.begin(), indices.Values.end(), result.Indices.begin(), IndexFromFloat);
    } else {
        // Without an index accessor the vertices are used in order as 0, 1, 2 and so on, so their
        // count must also be divisible by three.
        Reserve(context.IndicesRead, static_cast<std::int64_t>(n), MaxIndices, "indices");
        result.Indices.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            result.Indices[i] = static_cast<std::int32_t>(i);
        }
    }
    // Consumers may index Positions directly once this holds. An empty index list passes, as 0 is
    // divisible by three and there is no element to fail.
    bool inRange = result.Indices.size() % 3 == 0 &&
                   std::all_of(result.Indices.begin(), result.Indices.end(),
                               [n](std::int32_t index) { return index >= 0 && static_cast<std::size_t>(index) < n; });
    if (!inRange) {
        Refuse("glTF indices out of range");
    }
    result.Material = OptionalInt32(Property(&primitive, "material")).value_or(-1);
    return result;
}

GltfModel Read(ByteSpan bytes) {
    GlbChunks chunks = SplitGlb(bytes);
    GltfContext context;
    context.Root = ParseJson(chunks.Json);
    context.Bin = std::move(chunks.Bin);
    CheckVersion(context.Root);

    GltfModel model;
    for (const Json& material : Elements(&context.Root, "materials")) {
        model.Materials.push_back(ReadMaterial(context, material));
    }
    std::vector<SceneNode> entries = SceneNodes(context);
    // This needs the visited nodes, because a mesh counts once per node using it, and it must
    // precede the first ReadPrimitive to avoid partial work.
    CheckDeclaredTotals(context, entries);
    for (const SceneNode& entry : entries) {
        std::optional<std::int32_t> meshIndex = OptionalInt32(Property(entry.Node, "mesh"));
        // A node without a mesh has already done its part by passing its transform to its
        // children.
        if (!meshIndex) {
            continue;
        }
        const Json& meshJson = ElementAt(&context.Root, "meshes", *meshIndex);
        GltfMesh mesh;
        mesh.Name = MeshName(*entry.Node, meshJson, *meshIndex);
        for (const Json& primitive : Elements(&meshJson, "primitives")) {
            // Each node reads the mesh anew with its own world matrix, so a mesh used by two nodes
            // appears twice in the model.
            mesh.Primitives.push_back(ReadPrimitive(context, primitive, entry.World));
        }
        model.Meshes.push_back(std::move(mesh));
    }
    return model;
}

GltfModel Load(ByteSpan bytes) {
    auto broken = [](const std::exception& error) {
        return InvalidDataException(fmt::format("Broken glTF: {}", error.what()));
    };
    try {
        return Read(bytes);
    } catch (const InvalidDataException&) {
        // A refusal already has its final type and message, so it passes on without the added
        // prefix.
        throw;
    } catch (const FormatException& error) {
        throw broken(error);
    } catch (const std::logic_error& error) {
        throw broken(error); // argument, operation and byte-read errors
    } catch (const std::overflow_error& error) {
        // This is a std::runtime_error, which the logic_error handler above doesn't catch;
        // ReadAccessor throws it for an offset beyond 32 bits.
        throw broken(error);
    } catch (const nlohmann::json::exception& error) {
        // The JSON library's exceptions derive directly from std::exception and so need their own
        // handler. Types not listed, such as std::bad_alloc, reach the caller unchanged.
        throw broken(error);
    }
}

} // namespace Qor::Game::Mods::Gltf
