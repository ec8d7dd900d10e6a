#pragma once
// What the object view needs of a mod's replacement model: per model part, either nothing (the
// part keeps its own triangles) or the replacing mesh with its per-triangle materials and the
// matrix that fits it to the current animation frame; the mod's materials; and the posing step
// that refits the visible replaced parts to a frame. The mod models of a level are found by the
// model they replace.

#include "engine/render/Colour.h"
#include "engine/render/ReplacementImages.h"
#include "game/objects/QorObject.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Objects {

struct SwapPart {
    std::vector<Vector3> Positions;
    std::vector<Vector2> TexCoords;     // one per position, normalised
    std::vector<std::int32_t> Indices;  // three per triangle
    std::vector<std::int32_t> Materials; // one per triangle, an index into the swap's materials
    Matrix4x4 Fit = Matrix4x4::Identity(); // mesh space to the model space of the current frame
};

struct SwapMaterial {
    std::string Name;
    Engine::Render::Colour BaseColour;
    std::optional<Engine::Render::ReplacementImage> Image;
};

struct ModelSwap {
    // One entry per model part; empty for a part that is not replaced.
    std::vector<std::optional<SwapPart>> Parts;
    std::vector<SwapMaterial> Materials;
    // Refits every replaced part that the mask does not hide to the frame (may be empty).
    std::function<void(ModelSwap& swap, const PartMeshes& frame, std::uint32_t hiddenParts)> Pose;
};

// The replacement of a model, or none.
using ModModels = std::function<std::shared_ptr<ModelSwap>(const Formats::Model& model)>;

} // namespace Qor::Game::Objects
