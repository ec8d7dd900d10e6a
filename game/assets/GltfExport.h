#pragma once
// Game models as glTF models for the asset export: one mesh per model part, one primitive per
// material a part uses (in the order the part's triangles first use them), positions in glTF's
// axes ((x, y, z) written as (x, z, -y)) and texture coordinates divided by the texture's size.
// Texture materials carry their texture's first frame as an embedded PNG through the palette;
// colour materials ("PEN_" and a palette index, or an alias) carry the palette colour made
// linear; every other colour is grey. Triangles the game does not draw, and triangles the model
// reader marked, are left out.

#include "formats/geometry/Model.h"
#include "formats/pictures/Texture.h"
#include "game/level/MaterialResolver.h"
#include "game/mods/GltfModel.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Game::Mods {

// One primitive under construction. Corners that name the same vertex with equal texture
// coordinates share one output vertex (0 and -0 are equal; a NaN never matches).
struct Building {
    struct Key {
        std::int32_t Vertex = 0;
        float U = 0;
        float V = 0;
        bool operator==(const Key& other) const { return Vertex == other.Vertex && U == other.U && V == other.V; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    std::vector<Vector3> Positions;
    std::vector<Vector2> TexCoords;
    std::vector<std::int32_t> Indices;
    std::unordered_map<Key, std::int32_t, KeyHash> Vertices;

    // Appends the corner's index, adding the vertex (in glTF's axes) when its key is new.
    void AddCorner(std::int32_t vertex, const Vector3& position, Vector2 texCoord);
};

namespace Gltf {

using Level::TextureArchives;

// The material prefix of flat palette colours ("PEN_7" for index 7).
inline constexpr const char* PenPrefix = Level::MaterialResolver::PenPrefix;
// The base colour of materials that are neither a texture nor a palette colour.
inline constexpr std::array<float, 4> Grey = {0.5f, 0.5f, 0.5f, 1.0f};

// The model drawn with the palette (256 R, G, B, A entries) and the texture archives.
GltfModel FromModel(const Formats::Model& model, std::span<const std::uint8_t> palette,
                    const TextureArchives& archives);
// The material of a name: its texture (first frame, as PNG) under a white base colour, else the
// palette colour of its alias or "PEN_" number when that is 0 to 255, else grey.
GltfMaterial MaterialFor(const std::string& name, std::span<const std::uint8_t> palette,
                         const TextureArchives& archives);
// The texture of the first archive that has an entry of that name; empty when none has one or
// that entry is an alias.
std::shared_ptr<const Formats::Texture> FindTexture(const std::string& name, const TextureArchives& archives);

} // namespace Gltf

} // namespace Qor::Game::Mods
