#pragma once
// The level screen's object views: the player's sprite, the script objects through the object
// view, the ropes through the rope view, the effects, debris, box objects and ribbons through the
// effects view, and the sniper view with the strike camera. The level screen makes each view at
// its own point of the level's construction (the sprite before the player, the object view
// before the models are prepared, the others after), so until a view is made its calls draw
// nothing (and the player's animations have no frames).

#include "game/viewer/LevelObjectViews.h"

#include <cstdint>
#include <memory>

namespace Qor::Game::Level {
class IRenderTarget;
class LevelData;
class MaterialResolver;
} // namespace Qor::Game::Level

namespace Qor::Formats {
class Bni;
struct Dti;
} // namespace Qor::Formats
namespace Qor::Game::Audio {
class SoundBank;
}
namespace Qor::Game::Hud {
class SniperOverlay;
}
namespace Qor::Game::Mods {
class ModImages;
class ModModels;
} // namespace Qor::Game::Mods
namespace Qor::Game::Yelt {
class YeltSprite;
}

namespace Qor::Game::Objects {
class ObjectView;
class EffectsView;
class RopeView;
} // namespace Qor::Game::Objects

namespace Qor::Game {

class SniperView;

class ViewerObjectViews final : public ILevelObjectViews {
public:
    // The look value of the effects view and the player's sprite: the unlit Enhanced path for
    // billboards, box objects and ribbons under the Enhanced look, the palette path otherwise.
    static constexpr std::int32_t OriginalLook = 0;
    static constexpr std::int32_t EnhancedLook = 2;
    static constexpr std::int32_t LookFor(bool enhanced) { return enhanced ? EnhancedLook : OriginalLook; }

    explicit ViewerObjectViews(std::shared_ptr<Level::IRenderTarget> target);
    ViewerObjectViews(const ViewerObjectViews&) = delete;
    ViewerObjectViews& operator=(const ViewerObjectViews&) = delete;

    // The views, in the order the level screen makes them. The player's sprite gets the sound
    // bank's riding animations.
    void MakePlayerSprite(std::shared_ptr<Formats::Bni> sprites, std::shared_ptr<const Formats::Dti> description,
                          std::int32_t look, std::shared_ptr<const Mods::ModImages> modImages,
                          const Audio::SoundBank& sounds);
    void MakeObjectView(std::shared_ptr<Level::MaterialResolver> resolver,
                        std::shared_ptr<const Mods::ModModels> modModels);
    void MakeEffectsView(std::shared_ptr<Level::MaterialResolver> resolver, std::shared_ptr<Level::LevelData> level,
                         std::int32_t look);
    void MakeRopeView(std::shared_ptr<Level::LevelData> level);
    void MakeSniperView(std::shared_ptr<Level::LevelData> level, std::shared_ptr<Hud::SniperOverlay> overlay);

    const std::shared_ptr<Yelt::YeltSprite>& PlayerSprite() const { return m_sprite; }
    const std::shared_ptr<Objects::ObjectView>& ObjectView() const { return m_objects; }
    const std::shared_ptr<Objects::EffectsView>& EffectsView() const { return m_effects; }
    const std::shared_ptr<Objects::RopeView>& RopeView() const { return m_ropes; }
    const std::shared_ptr<Game::SniperView>& SniperView() const { return m_sniper; }

    std::int32_t FrameCount(Yelt::Yelt::State state) const override;
    void DrawPlayer(const Yelt::Yelt& player, Vector3 position, Vector3 eye, Vector3 forward, Vector3 up,
                    float fieldOfView, Collision::ArenaSpace& space) override;
    void PrepareBatch(const Formats::Model& model, const Level::PaletteSet& palettes) override;
    void DrawObject(const Objects::QorObject& object, const Level::PaletteSet& palettes, const Matrix4x4& world,
                    const Objects::PartMeshes& parts) override;
    void DrawRopes(const Scripts::ScriptRuntime& runtime, const FrameBlend& blend,
                   const std::string& cameraArena) override;
    void DrawSniperView(const Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, FrameBlend& blend,
                        float dt) override;
    std::optional<CameraView> StrikeCamera(Scripts::ScriptRuntime& runtime, bool escape, float dt) override;
    void DrawEffects(Scripts::ScriptRuntime& runtime, const CameraView& view, float fraction,
                     const std::string& cameraArena) override;

private:
    // The views keep plain references to the target and the level; these keep both alive for
    // as long as the views are (declared first, so they go last).
    std::shared_ptr<Level::IRenderTarget> m_target;
    std::shared_ptr<Level::LevelData> m_level;
    std::shared_ptr<Yelt::YeltSprite> m_sprite;
    std::shared_ptr<Objects::ObjectView> m_objects;
    std::shared_ptr<Objects::EffectsView> m_effects;
    std::shared_ptr<Objects::RopeView> m_ropes;
    std::shared_ptr<Game::SniperView> m_sniper;
};

} // namespace Qor::Game
