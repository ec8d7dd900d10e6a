#pragma once
// The replacement of some parts of one game model by the meshes of a mod's glTF file. Each mesh
// replaces the part of its name (the k-th mesh of a name the k-th part of that name); the part
// keeps its animation through its PartFit, whose matrix of the current frame carries the mesh,
// modelled in the base pose, along with the part. The object view poses a swap before drawing an
// object of its model and then reads Parts, Materials and Transforms.
//
// Pose rewrites Transforms and the fits' scratch: a swap is posed and drawn on one thread.

#include "game/mods/GltfModel.h"
#include "game/mods/PartFit.h"

#include "formats/geometry/Model.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Mods {

class ModelSwap {
public:
    // The replacement geometry of one part, in the game model's space of the base pose.
    struct PartMesh {
        std::vector<Vector3> Positions;
        std::vector<Vector2> TexCoords;              // one per position, as the file gives them
        std::vector<std::int32_t> Indices;           // three per triangle, into Positions
        std::vector<std::int32_t> TriangleMaterials; // one per triangle into Materials, -1 for none
    };

    struct Material {
        std::string Name;
        std::array<float, 4> Colour{1, 1, 1, 1}; // the base colour in sRGB, alpha as given
        std::optional<Formats::Png::Image> Image; // RGBA with premultiplied alpha
    };

    // The swap of the game model, or none when the model has no parts or no mesh finds one;
    // missing receives the name of every mesh that found no part, in mesh order.
    static std::shared_ptr<ModelSwap> Create(const GltfModel& gltf, const Formats::Model& model,
                                             std::vector<std::string>& missing);
    // One mesh's primitives joined, glTF's (x, y, z) turned into the game's (x, -z, y).
    static PartMesh ReadMesh(const GltfMesh& mesh);
    // The PNG decoded and premultiplied; nothing after writing why it failed.
    static std::optional<Formats::Png::Image> DecodeImage(Formats::ByteSpan png);

    ModelSwap(std::vector<std::optional<PartMesh>> parts, std::vector<Material> materials,
              const Formats::Model& model);

    // Refits the swapped parts that the hidden mask (bit i mod 32 for part i) shows to the frame's
    // vertices (one list per part); the others keep their last matrix.
    void Pose(const std::vector<std::vector<Vector3>>& frame, std::uint32_t hiddenParts);

    // Per game part, in part order: the replacement, absent for a part that keeps its geometry.
    const std::vector<std::optional<PartMesh>> Parts;
    const std::vector<Material> Materials;
    // Per game part, swapped or not.
    std::vector<std::shared_ptr<PartFit>> Fits;
    // Per game part: the matrix of the last pose (a point p maps to p x M), identity at first.
    std::vector<Matrix4x4> Transforms;
};

} // namespace Qor::Game::Mods
