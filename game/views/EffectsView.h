#pragma once
// Draws what is neither level geometry, nor an object model, nor a rope: the flying debris, the
// scripts' sprite effects, the objects with a box shape instead of a model, and the twisters'
// ribbons. Everything is rebuilt each frame into one list of at most 65,536 vertices, uploaded
// into the view's dynamic buffer and queued as untransformed triangle items, in the order
// debris, effects, box objects, ribbons. Debris triangles are grouped by material so that many
// pieces cost few items.

#include "engine/render/Material.h"
#include "engine/render/Vertex.h"
#include "game/level/MaterialResolver.h"
#include "game/scripts/behaviours/Debris.h"
#include "game/scripts/behaviours/Ribbon.h"
#include "game/views/CameraView.h"
#include "game/level/PaletteSet.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor::Game::Level {
class IRenderTarget;
class LevelData;
} // namespace Qor::Game::Level

namespace Qor::Game::Scripts {
class ScriptRuntime;
}

namespace Qor::Game::Objects {

class EffectsView {
public:
    static constexpr std::int32_t Capacity = 65536;
    static constexpr std::int32_t QuadVertices = 6;
    // The texture of the twisters' ribbons.
    static constexpr const char* RibbonTexture = "WMIBTEX";

    struct Item {
        std::int32_t First = 0;
        std::int32_t Count = 0;
        Engine::Render::Material Material;
        std::int32_t Frame = 0;
        bool Far = false;
    };

    // A sprite's material and the size of its texture (one frame).
    struct EffectMaterialEntry {
        Engine::Render::Material Material;
        float Width = 1;
        float Height = 1;
    };

    // shading is the value the effect materials carry in Material::Shading.
    EffectsView(Level::IRenderTarget& renderer, std::shared_ptr<Level::MaterialResolver> resolver,
                Level::LevelData& level, std::int32_t shading);

    // The blend is the frame blend's fraction when blending is on, else 1.
    void Draw(const Scripts::ScriptRuntime& runtime, const CameraView& camera, float blend,
              const std::string& cameraArena);

    // The steps of Draw. forward is the viewing direction.
    void DrawDebris(const Scripts::Debris& debris, Vector3 forward, float blend, const std::string& cameraArena);
    void AddBillboard(Vector3 centre, Vector3 across, Vector3 up, const EffectMaterialEntry& material,
                      std::int32_t frame, bool far);
    void AddRibbon(Scripts::Ribbon& ribbon, const std::string& arena, bool far);
    // The sprite's texture material in the arena, cached; none for a name without a texture.
    const std::optional<EffectMaterialEntry>& EffectMaterial(const std::string& arena, const std::string& sprite);
    const Level::PaletteSet& PaletteSetFor(const std::string& arena);

    std::int32_t Shading = 0;
    std::int32_t Buffer = -1;
    std::vector<Engine::Render::Vertex> Vertices;
    std::vector<Item> Items;

private:
    struct DebrisKey {
        Engine::Render::Material Material;
        bool Far = false;
        friend bool operator==(const DebrisKey&, const DebrisKey&) = default;
    };
    struct DebrisKeyHash {
        std::size_t operator()(const DebrisKey& key) const;
    };

    // The material of triangle i of a textured piece, with the scale of its texel coordinates.
    std::optional<std::pair<Engine::Render::Material, Vector2>> PieceMaterial(const Scripts::Debris::Piece& piece,
                                                                           const Level::PaletteSet& set,
                                                                           std::size_t i);
    // The number of the key's bucket; a key met for the first time gets the next one.
    std::size_t BucketIndex(const DebrisKey& key);
    std::vector<Engine::Render::Vertex>& Bucket(const DebrisKey& key);
    // The bucket of a flat piece's triangle shaded with entry index of the palette.
    std::vector<Engine::Render::Vertex>& FlatBucket(const Formats::Palette& palette, std::int32_t index, bool far);
    void FlushDebris();

    Level::IRenderTarget& m_renderer;
    std::shared_ptr<Level::MaterialResolver> m_resolver;
    Level::LevelData& m_level;
    std::unordered_map<std::string, Level::PaletteSet> m_paletteSets;
    std::vector<DebrisKey> m_debrisKeys;
    std::unordered_map<DebrisKey, std::size_t, DebrisKeyHash> m_debrisBuckets;
    std::vector<std::vector<Engine::Render::Vertex>> m_bucketVertices;
    const Formats::Palette* m_flatPalette = nullptr;
    std::array<std::int32_t, 2 * Formats::Palette::EntryCount> m_flatBuckets{};
    std::map<std::pair<std::string, std::string>, std::optional<EffectMaterialEntry>> m_effectMaterials;
    std::vector<std::string> m_names;
    std::vector<Scripts::Ribbon::StripVertex> m_strip;
};

} // namespace Qor::Game::Objects
