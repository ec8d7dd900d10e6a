/*
 * Converts a model part by part, sharing one MaterialList among all parts so that material indices
 * mean the same in every mesh. MeshOf drops undrawn triangles and hands the corners of the rest to
 * one Building per material, which merges equal corners into shared vertices. Materials are
 * created while the meshes are built, so the finished list can be taken only after the last part.
 */
#include "game/assets/GltfExport.h"

#include "formats/geometry/TextureArchive.h"
#include "game/assets/AssetSources.h"
#include "game/mods/ColorSpace.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Bytes.h"
#include "runtime/text/Dictionary.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

namespace Qor::Game::Mods {

namespace {

using Level::MaterialResolver;

constexpr float ByteToUnit = 0.003921569f; // 1 / 255 in single precision
constexpr std::int32_t CornersPerTriangle = 3;

std::size_t FloatHash(float value) {
    // 0 and -0 are one key, so they hash alike.
    return std::hash<std::uint32_t>{}(std::bit_cast<std::uint32_t>(value == 0.0f ? 0.0f : value));
}

// Negative codes are flat colours: -7 becomes "PEN_7". The negation runs in 64 bits because the
// smallest 32-bit integer has no positive counterpart. Codes from 0 up index the names without a
// range check, so they must be valid there.
std::string MaterialName(std::int32_t index, const std::vector<std::string>& names) {
    return index < 0 ? fmt::format("{}{}", Gltf::PenPrefix, -std::int64_t{index})
                     : names[static_cast<std::size_t>(index)];
}

bool HasPixels(const Formats::Texture& texture) { return texture.Width > 0 && texture.Height > 0; }

// The factors that turn texel coordinates into coordinates of 0 to 1 over the material's
// texture; (0, 0) without one.
Vector2 TextureScale(const std::string& name, const Gltf::TextureArchives& archives) {
    const std::shared_ptr<const Formats::Texture> texture = Gltf::FindTexture(name, archives);
    // Also keeps a texture of zero width or height from causing a division by zero. A 64 by 32
    // texture turns texel (16, 16) into (0.25, 0.5). The zero scale of flat colours moves finite
    // coordinates to (0, 0), so corners on the same vertex merge.
    if (!texture || !HasPixels(*texture)) {
        return {0, 0};
    }
    return {1.0f / static_cast<float>(texture->Width), 1.0f / static_cast<float>(texture->Height)};
}

std::array<float, 4> PaletteColour(std::int32_t index, std::span<const std::uint8_t> palette) {
    // Entries are four bytes apart, so index 7 starts at byte 28. The fourth byte is not read; the
    // colour is made opaque instead. It is converted because glTF takes base colour factors as
    // linear values.
    const std::int64_t at = std::int64_t{index} * 4;
    Formats::Bytes::Check(palette, at, 3);
    const auto channel = [&](std::int64_t i) {
        return static_cast<float>(palette[static_cast<std::size_t>(at + i)]) * ByteToUnit;
    };
    return SrgbToLinear({channel(0), channel(1), channel(2), 1.0f});
}

// The materials of one model in order of first use, each name once.
class MaterialList {
public:
    // Keeps a view of the palette and a reference to the archives, so both must outlive the list.
    MaterialList(std::span<const std::uint8_t> palette, const Gltf::TextureArchives& archives)
        : m_palette(palette), m_archives(archives) {}

    // The material's index, made on its first use.
    std::int32_t IndexOf(const std::string& name) {
        const auto found = m_indices.find(name);
        if (found != m_indices.end()) {
            return found->second;
        }
        // The materials and the scales grow together, so one index serves both. Remembering the
        // index also means that a texture is encoded as PNG once per model and not once per
        // triangle.
        const auto index = static_cast<std::int32_t>(m_materials.size());
        m_materials.push_back(Gltf::MaterialFor(name, m_palette, m_archives));
        m_scales.push_back(TextureScale(name, m_archives));
        m_indices.emplace(name, index);
        return index;
    }
    Vector2 ScaleOf(std::int32_t index) const { return m_scales[static_cast<std::size_t>(index)]; }
    // Empties the materials but leaves the indices and scales, so IndexOf must not be called
    // afterwards.
    std::vector<GltfMaterial> Take() { return std::move(m_materials); }

private:
    std::span<const std::uint8_t> m_palette;
    const Gltf::TextureArchives& m_archives;
    std::vector<GltfMaterial> m_materials;
    std::vector<Vector2> m_scales;
    std::unordered_map<std::string, std::int32_t> m_indices;
};

GltfMesh MeshOf(const Formats::Model& model, const Formats::Model::Part& part, MaterialList& materials,
                const Gltf::TextureArchives& archives) {
    // Keyed by material index; walking this table below sets the order of the mesh's primitives.
    Dictionary<std::int32_t, std::shared_ptr<Building>> buildings;
    for (std::int32_t t = 0; t < part.TriangleCount(); ++t) {
        const std::int32_t code = part.TriangleMaterials[static_cast<std::size_t>(t)];
        // Tested before IndexOf, so a material that only skipped triangles use does not enter the
        // model's list.
        if (part.IsTriangleMarked(t) ||
            !MaterialResolver::CanResolve(code, model.Materials, archives, MaterialResolver::SpecialColourCount)) {
            continue;
        }
        const std::int32_t material = materials.IndexOf(MaterialName(code, model.Materials));
        std::shared_ptr<Building>& building = buildings.GetOrAdd(material);
        if (!building) {
            building = std::make_shared<Building>();
        }
        const Vector2 scale = materials.ScaleOf(material);
        for (std::int32_t c = 0; c < CornersPerTriangle; ++c) {
            // Indices and TexCoords are stored per corner, positions per vertex: triangle 2 reads
            // entries 6, 7 and 8, and the index found there selects the position.
            const auto corner = static_cast<std::size_t>(t * CornersPerTriangle + c);
            const std::int32_t vertex = part.Indices[corner];
            const Formats::TexCoord& uv = part.TexCoords[corner];
            building->AddCorner(vertex, part.Vertices[static_cast<std::size_t>(vertex)],
                                {uv.U * scale.X, uv.V * scale.Y});
        }
    }
    // A part whose triangles were all skipped still yields a mesh, without primitives, so meshes
    // and parts keep the same positions.
    GltfMesh mesh;
    mesh.Name = part.Name.empty() ? model.Name : part.Name;
    for (const auto& [material, building] : buildings) {
        // The const binding covers the pointer and not the Building behind it, so the buffers are
        // really moved.
        mesh.Primitives.push_back(
            {std::move(building->Positions), std::move(building->TexCoords), std::move(building->Indices), material});
    }
    return mesh;
}

} // namespace

std::size_t Building::KeyHash::operator()(const Key& key) const {
    std::size_t hash = std::hash<std::int32_t>{}(key.Vertex);
    for (const float value : {key.U, key.V}) {
        hash = hash * 31 + FloatHash(value);
    }
    return hash;
}

void Building::AddCorner(std::int32_t vertex, const Vector3& position, Vector2 texCoord) {
    // The key holds the source vertex number and not its position, so two source vertices at the
    // same place stay separate.
    const Key key{vertex, texCoord.X, texCoord.Y};
    // A NaN coordinate never equals another, so such a corner always gets a vertex of its own.
    const bool comparable = !std::isnan(key.U) && !std::isnan(key.V);
    if (comparable) {
        const auto found = Vertices.find(key);
        if (found != Vertices.end()) {
            Indices.push_back(found->second);
            return;
        }
    }
    const auto index = static_cast<std::int32_t>(Positions.size());
    if (comparable) {
        Vertices.emplace(key, index);
    }
    // Turns (1, 2, 3) into (1, 3, -2). This is a rotation without mirroring, so the corner order,
    // and with it the facing of the triangles, stays valid.
    Positions.push_back({position.X, position.Z, -position.Y});
    TexCoords.push_back(texCoord);
    Indices.push_back(index);
}

namespace Gltf {

GltfModel FromModel(const Formats::Model& model, std::span<const std::uint8_t> palette,
                    const TextureArchives& archives) {
    MaterialList materials(palette, archives);
    GltfModel result;
    result.Meshes.reserve(model.Parts.size());
    for (const auto& part : model.Parts) {
        result.Meshes.push_back(MeshOf(model, *part, materials, archives));
    }
    result.Materials = materials.Take();
    return result;
}

GltfMaterial MaterialFor(const std::string& name, std::span<const std::uint8_t> palette,
                         const TextureArchives& archives) {
    GltfMaterial material;
    material.Name = name;
    // A texture takes precedence over a colour reading of the same name, and the function returns
    // here even when the texture has no pixels.
    if (const std::shared_ptr<const Formats::Texture> texture = FindTexture(name, archives)) {
        // A texture without pixels has no PNG form; its material stays plain white.
        if (HasPixels(*texture)) {
            material.Png = Formats::Png::Encode(static_cast<std::uint32_t>(texture->Width), texture->Height,
                                                AssetSources::TextureFrameRgba(*texture, palette, 0), true);
        }
        return material;
    }
    const std::optional<std::int32_t> code = MaterialResolver::NameCode(name, archives);
    // The bounds keep PaletteColour inside the 256 entries; a code of 300 falls through to grey,
    // as does a name without a code.
    if (code && *code >= 0 && *code <= MaterialResolver::LastPaletteColour) {
        material.BaseColor = PaletteColour(*code, palette);
    } else {
        material.BaseColor = Grey;
    }
    return material;
}

std::shared_ptr<const Formats::Texture> FindTexture(const std::string& name, const TextureArchives& archives) {
    return AssetSources::FindTexture(name, archives);
}

} // namespace Gltf

} // namespace Qor::Game::Mods
