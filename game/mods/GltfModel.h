#pragma once
// The in-memory form of a glTF 2.0 model as the mods code uses it in both directions: named
// triangle meshes with positions, one set of texture coordinates and indices, and materials of a
// base colour and an optional embedded PNG. No node hierarchy: the reader applies every node's
// transform to the positions, the writer gives each mesh a node of its own.

#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Mods {

// One triangle list. TexCoords has one entry per position ((0, 0) when the file gives none), in
// glTF's convention (v downwards); Indices are three per triangle, each below Positions' count.
struct GltfPrimitive {
    std::vector<Vector3> Positions;
    std::vector<Vector2> TexCoords;
    std::vector<std::int32_t> Indices;
    std::int32_t Material = -1; // index into GltfModel::Materials, -1 for none; not range-checked

    bool operator==(const GltfPrimitive&) const = default;
};

struct GltfMesh {
    std::string Name; // UTF-8 as given; may be empty
    std::vector<GltfPrimitive> Primitives;

    bool operator==(const GltfMesh&) const = default;
};

struct GltfMaterial {
    std::string Name;
    std::array<float, 4> BaseColor{1.0f, 1.0f, 1.0f, 1.0f}; // linear R, G, B, A
    std::optional<std::vector<std::uint8_t>> Png;           // a whole PNG file, still encoded

    bool operator==(const GltfMaterial&) const = default;
};

struct GltfModel {
    std::vector<GltfMesh> Meshes;
    std::vector<GltfMaterial> Materials;

    bool operator==(const GltfModel&) const = default;
};

} // namespace Qor::Game::Mods
