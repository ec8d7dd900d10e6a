#pragma once
// Draws the ropes, cables and chains that script objects hang from or drag: straight segments
// from points on the object to points the scripts set, all of a frame as line items in one
// dynamic buffer of 4,096 vertices. An object's ropes that do not fit are left out whole.

#include "engine/render/Colour.h"
#include "engine/render/Material.h"
#include "engine/render/Vertex.h"
#include "formats/pictures/Palette.h"
#include "game/objects/QorObject.h"
#include "game/views/FrameBlend.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Game::Level {
class IRenderTarget;
class LevelData;
} // namespace Qor::Game::Level

namespace Qor::Game::Objects {

class RopeView {
public:
    static constexpr std::int32_t Capacity = 4096;
    // RopeMask value for one rope per rope point.
    static constexpr std::int32_t PerPointMask = 255;
    // How far the fixed ropes' anchors are raised.
    static constexpr float FixedRopeRise = 5.0f;

    struct Item {
        std::int32_t First = 0;
        std::int32_t Count = 0;
        Engine::Render::Material Material;
        bool Far = false;
    };

    RopeView(Level::IRenderTarget& renderer, Level::LevelData& level);

    void Draw(const std::vector<std::shared_ptr<QorObject>>& objects, const FrameBlend& blend,
              const std::string& cameraArena);
    // The object's segment end points, two per segment, with every anchor at its current pose,
    // or at the drawn pose of the blend.
    std::vector<Vector3> RopeVertices(const QorObject& object) const;
    std::vector<Vector3> RopeVertices(const QorObject& object, const FrameBlend& blend) const;
    static void RopeSegments(const QorObject& object, const FrameBlend& blend, std::vector<Vector3>& points);
    // The colour of palette entry index (clamped to 0..255) of the arena's palette.
    Engine::Render::Colour RopeColour(const std::string& arena, std::int32_t index);

    std::int32_t Buffer = -1;
    std::vector<Engine::Render::Vertex> Vertices;
    std::vector<Item> Items;

private:
    Level::IRenderTarget& m_renderer;
    Level::LevelData& m_level;
    std::unordered_map<std::string, std::shared_ptr<const Formats::Palette>> m_palettes;
    std::vector<Vector3> m_points;
    FrameBlend m_unblended{false};
};

} // namespace Qor::Game::Objects
