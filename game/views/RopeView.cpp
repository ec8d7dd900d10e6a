/*
 * Each frame Draw collects the rope segments of the visible, living objects into one vertex list
 * with one item per object, uploads the list once and then draws the items as lines. RopeSegments
 * turns an object's RopeMask and RopePoints into pairs of points, and RopeColour supplies the tint
 * from a palette cached per arena.
 */
#include "game/views/RopeView.h"

#include "game/level/LevelData.h"
#include "game/level/IRenderTarget.h"

#include <algorithm>

namespace Qor::Game::Objects {

namespace {

constexpr std::uint8_t White = 255;
// Only bits 0 and 1 of a mask are read as fixed ropes, which use up to four points.
constexpr std::size_t FixedRopes = 2;

} // namespace

// Buffer is set in the body because it is declared before m_renderer, which would not be bound yet
// in Buffer's own initialiser.
RopeView::RopeView(Level::IRenderTarget& renderer, Level::LevelData& level) : m_renderer(renderer), m_level(level) {
    Buffer = m_renderer.CreateVertexBuffer(Capacity);
    m_palettes.max_load_factor(1.0f);
}

void RopeView::RopeSegments(const QorObject& object, const FrameBlend& blend, std::vector<Vector3>& points) {
    const Vector3 none{0, 0, 0};
    // Tested first, since 255 also has the bits of both fixed ropes set.
    if (object.RopeMask == PerPointMask) {
        for (std::size_t i = 0; i < object.RopePoints.size(); ++i) {
            // A point at exactly (0, 0, 0) means no rope in that slot. Rope point i hangs from
            // part point i + 1, so RopePoints[2] belongs to part point 3.
            if (object.RopePoints[i] != none) {
                points.push_back(blend.RopeAnchor(object, object.PartPoint(static_cast<std::int32_t>(i + 1))));
                points.push_back(object.RopePoints[i]);
            }
        }
        return;
    }
    // Bit r selects the fixed rope from point 2r (its anchor, raised) to point 2r + 1; a rope
    // whose points are missing is left out.
    for (std::size_t r = 0; r < FixedRopes; ++r) {
        // Rope 1 needs bit value 2 and at least four points; with mask 3 and two points only rope
        // 0 is added.
        if ((object.RopeMask & (1 << r)) == 0 || object.RopePoints.size() < 2 * r + 2) {
            continue;
        }
        points.push_back(blend.RopeAnchor(object, object.RopePoints[2 * r]) + Vector3(0, 0, FixedRopeRise));
        points.push_back(object.RopePoints[2 * r + 1]);
    }
}

std::vector<Vector3> RopeView::RopeVertices(const QorObject& object) const {
    return RopeVertices(object, m_unblended);
}

std::vector<Vector3> RopeView::RopeVertices(const QorObject& object, const FrameBlend& blend) const {
    std::vector<Vector3> points;
    RopeSegments(object, blend, points);
    return points;
}

Engine::Render::Colour RopeView::RopeColour(const std::string& arena, std::int32_t index) {
    auto found = m_palettes.find(arena);
    if (found == m_palettes.end()) {
        const std::shared_ptr<const Formats::Arena> own = m_level.FindArena(arena);
        // The fallback palette is cached under the arena's name too, so an unknown arena is looked
        // up only once.
        found = m_palettes.emplace(arena, own ? m_level.PaletteFor(*own) : m_level.Dti->Palette).first;
    }
    // Four bytes per entry: index 300 is clamped to 255 and read from byte 1020. The fourth byte
    // is not used.
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, 255)) * 4;
    const Formats::Palette::ColourBytes& colours = found->second->Colours;
    return {static_cast<float>(colours[at]) / 255.0f, static_cast<float>(colours[at + 1]) / 255.0f,
            static_cast<float>(colours[at + 2]) / 255.0f, 1.0f};
}

void RopeView::Draw(const std::vector<std::shared_ptr<QorObject>>& objects, const FrameBlend& blend,
                    const std::string& cameraArena) {
    Vertices.clear();
    Items.clear();
    for (const std::shared_ptr<QorObject>& object : objects) {
        if (object->RopeMask == 0 || !object->Visible || object->Dead) {
            continue;
        }
        m_points.clear();
        RopeSegments(*object, blend, m_points);
        // Later objects are still tried: with 4,094 vertices taken, four points are skipped but
        // two still fit.
        if (m_points.empty() || Vertices.size() + m_points.size() > static_cast<std::size_t>(Capacity)) {
            continue;
        }
        Engine::Render::Material material;
        material.Tint = RopeColour(object->Arena, object->RopeColor);
        // Must come before the points are appended, as the list's size is the item's first vertex.
        Items.push_back({static_cast<std::int32_t>(Vertices.size()), static_cast<std::int32_t>(m_points.size()),
                         material, object->Arena != cameraArena});
        for (const Vector3& point : m_points) {
            Vertices.push_back({point.X, point.Y, point.Z, 0, 0, White, White, White, White});
        }
    }
    if (Vertices.empty()) {
        return;
    }
    m_renderer.UpdateVertices(Buffer, Vertices);
    for (const Item& item : Items) {
        m_renderer.SetFarLayer(item.Far);
        m_renderer.DrawLines(Buffer, item.First, item.Count, item.Material);
    }
    // The flag outlives this call, so it is cleared for whatever draws next.
    m_renderer.SetFarLayer(false);
}

} // namespace Qor::Game::Objects
