/*
 * Pairs the meshes of a parsed glTF file with the parts of a game model and keeps the matrices
 * that move them. Create matches by name, joins each mesh's primitives through ReadMesh and
 * converts the materials, then the constructor builds one PartFit per game part. Parts, Fits and
 * Transforms all share the game model's part index. Pose must run for a frame before its
 * Transforms are read.
 */
#include "game/mods/ModelSwap.h"

#include "game/mods/ColorSpace.h"
#include "game/mods/FileFamily.h"
#include "game/mods/ModImages.h"
#include "game/mods/NameOrder.h"

#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <deque>
#include <map>
#include <span>
#include <utility>

namespace Qor::Game::Mods {
namespace {

constexpr const char* ImageFailed = "Mod model image: {}";

// Part indices by name (the model's name for an unnamed part), first in first out.
using PartIndex = std::map<std::string, std::deque<std::size_t>, IgnoreCaseLess>;

// Queues hold part indices in ascending order. For a model "Tank" with parts "", "Gun" and "", the
// result is Tank: 0, 2 and Gun: 1.
PartIndex IndexParts(const Formats::Model& model) {
    PartIndex index;
    for (std::size_t i = 0; i < model.Parts.size(); ++i) {
        const std::string& name = model.Parts[i]->Name;
        index[name.empty() ? model.Name : name].push_back(i);
    }
    return index;
}

} // namespace

std::shared_ptr<ModelSwap> ModelSwap::Create(const GltfModel& gltf, const Formats::Model& model,
                                             std::vector<std::string>& missing) {
    PartIndex index = IndexParts(model);
    std::vector<std::optional<PartMesh>> parts(model.Parts.size());
    bool any = false;
    for (const GltfMesh& mesh : gltf.Meshes) {
        const auto found = index.find(mesh.Name);
        // A queue shrinks as meshes claim its parts, so a third mesh named "Wheel" on a model with
        // two such parts counts as missing, just like an unknown name.
        if (found == index.end() || found->second.empty()) {
            missing.push_back(mesh.Name);
            continue;
        }
        parts[found->second.front()] = ReadMesh(mesh);
        found->second.pop_front();
        any = true;
    }
    // Leaving here, before the materials, avoids decoding images for a swap that will not exist.
    if (!any) {
        return nullptr;
    }
    std::vector<Material> materials;
    for (const GltfMaterial& source : gltf.Materials) {
        Material material;
        material.Name = source.Name;
        material.Colour = LinearToSrgb(source.BaseColor);
        if (source.Png) {
            material.Image = DecodeImage(*source.Png);
        }
        // Added even if its image failed to decode, because the triangles refer to materials by
        // position and a gap would shift all later ones.
        materials.push_back(std::move(material));
    }
    return std::make_shared<ModelSwap>(std::move(parts), std::move(materials), model);
}

ModelSwap::PartMesh ModelSwap::ReadMesh(const GltfMesh& mesh) {
    PartMesh part;
    for (const GltfPrimitive& primitive : mesh.Primitives) {
        const auto base = static_cast<std::int32_t>(part.Positions.size());
        for (const Vector3& p : primitive.Positions) {
            // This is a pure rotation, so triangle winding is kept; glTF's up (0, 1, 0) becomes
            // (0, 0, 1).
            part.Positions.push_back({p.X, -p.Z, p.Y});
        }
        part.TexCoords.insert(part.TexCoords.end(), primitive.TexCoords.begin(), primitive.TexCoords.end());
        for (const std::int32_t index : primitive.Indices) {
            // Each primitive counts its indices from 0, so they are moved past the positions
            // already joined: after a primitive of 4 positions, the next one's index 2 becomes 6.
            part.Indices.push_back(index + base);
        }
        part.TriangleMaterials.insert(part.TriangleMaterials.end(), primitive.Indices.size() / 3, primitive.Material);
    }
    return part;
}

std::optional<Formats::Png::Image> ModelSwap::DecodeImage(Formats::ByteSpan png) {
    try {
        Formats::Png::Image image = Formats::Png::Decode(png);
        ModImages::Premultiply(image.Pixels);
        return image;
    } catch (...) {
        Console::Error().WriteLine(fmt::format(ImageFailed, FileFamilyMessage(std::current_exception())));
        return std::nullopt;
    }
}

ModelSwap::ModelSwap(std::vector<std::optional<PartMesh>> parts, std::vector<Material> materials,
                     const Formats::Model& model)
    : Parts(std::move(parts)), Materials(std::move(materials)), Transforms(model.Parts.size(), Matrix4x4::Identity()) {
    Fits.reserve(model.Parts.size());
    // Every part gets a fit from its own vertices and triangles, swapped or not, so that Pose can
    // use one index for all the lists.
    for (const auto& part : model.Parts) {
        Fits.push_back(std::make_shared<PartFit>(part->Vertices, part->Indices));
    }
}

void ModelSwap::Pose(const std::vector<std::vector<Vector3>>& frame, std::uint32_t hiddenParts) {
    for (std::size_t i = 0; i < Parts.size(); ++i) {
        // The modulo keeps the shift below 32, where a wider one would be undefined; part 33
        // therefore shares bit 1 with part 1.
        if (!Parts[i] || (hiddenParts & (1u << (i % 32))) != 0) {
            continue;
        }
        // A part the frame lacks has a vertex list of the wrong length.
        const auto vertices = i < frame.size() ? std::span<const Vector3>(frame[i]) : std::span<const Vector3>();
        Transforms[i] = Fits[i]->Fit(vertices);
    }
}

} // namespace Qor::Game::Mods
