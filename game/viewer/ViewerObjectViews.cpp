/*
 * Makes the views one by one and forwards each draw call to the view that handles it. Every view
 * draws into the one target given to the constructor, which must not be null, since the Make
 * methods dereference it. Each forwarding method first checks its view's pointer, so the level
 * screen can call it at any stage of construction. The effects and rope views also share m_level,
 * which their Make methods set.
 */
#include "game/viewer/ViewerObjectViews.h"

#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "game/audio/SoundBank.h"
#include "game/hud/SniperOverlay.h"
#include "game/level/LevelData.h"
#include "game/level/MaterialResolver.h"
#include "game/player/YeltSprite.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/viewer/SniperView.h"
#include "game/views/EffectsView.h"
#include "game/level/IRenderTarget.h"
#include "game/views/ObjectView.h"
#include "game/views/RopeView.h"

#include <utility>

namespace Qor::Game {

ViewerObjectViews::ViewerObjectViews(std::shared_ptr<Level::IRenderTarget> target) : m_target(std::move(target)) {}

void ViewerObjectViews::MakePlayerSprite(std::shared_ptr<Formats::Bni> sprites,
                                         std::shared_ptr<const Formats::Dti> description, std::int32_t look,
                                         std::shared_ptr<const Mods::ModImages> modImages,
                                         const Audio::SoundBank& sounds) {
    m_sprite = std::make_shared<Yelt::YeltSprite>(*m_target, std::move(sprites), std::move(description), look,
                                                  std::move(modImages));
    // The ride animations come from the sound bank, not from the sprite archive, so they are added
    // as soon as the sprite exists and before anything can ask for their frame counts.
    for (const std::string& name : Yelt::YeltSprite::RideAnimations())
        m_sprite->AddAnimation(sounds.GetSpriteAnimation(name));
}

void ViewerObjectViews::MakeObjectView(std::shared_ptr<Level::MaterialResolver> resolver,
                                       std::shared_ptr<const Mods::ModModels> modModels) {
    m_objects = std::make_shared<Objects::ObjectView>(*m_target, std::move(resolver));
    m_objects->ModModels = std::move(modModels);
}

void ViewerObjectViews::MakeEffectsView(std::shared_ptr<Level::MaterialResolver> resolver,
                                        std::shared_ptr<Level::LevelData> level, std::int32_t look) {
    // The pointer is stored before the view is made because the view takes *m_level; the parameter
    // is empty after the move. The level must not be null.
    m_level = std::move(level);
    m_effects = std::make_shared<Objects::EffectsView>(*m_target, std::move(resolver), *m_level, look);
}

void ViewerObjectViews::MakeRopeView(std::shared_ptr<Level::LevelData> level) {
    // This replaces the pointer that MakeEffectsView stored. Both must be given the same level, or
    // the one that the effects view refers to could be released under it.
    m_level = std::move(level);
    m_ropes = std::make_shared<Objects::RopeView>(*m_target, *m_level);
}

void ViewerObjectViews::MakeSniperView(std::shared_ptr<Level::LevelData> level,
                                       std::shared_ptr<Hud::SniperOverlay> overlay) {
    // m_objects is passed as it is now, so MakeObjectView has to run first or a null pointer goes
    // in. The level goes straight to the view and leaves m_level alone.
    m_sniper = std::make_shared<Game::SniperView>(*m_target, m_objects, std::move(level), std::move(overlay));
}

std::int32_t ViewerObjectViews::FrameCount(Yelt::Yelt::State state) const {
    // Callers must accept a count of 0, for example before taking a remainder by it.
    return m_sprite ? m_sprite->FrameCount(state) : 0;
}

void ViewerObjectViews::DrawPlayer(const Yelt::Yelt& player, Vector3 position, Vector3 eye, Vector3 forward,
                                   Vector3 up, float fieldOfView, Collision::ArenaSpace& space) {
    if (m_sprite)
        m_sprite->Draw(player, position, eye, forward, up, fieldOfView, space);
}

void ViewerObjectViews::PrepareBatch(const Formats::Model& model, const Level::PaletteSet& palettes) {
    if (m_objects)
        m_objects->LayoutFor(model, palettes);
}

void ViewerObjectViews::DrawObject(const Objects::QorObject& object, const Level::PaletteSet& palettes,
                                   const Matrix4x4& world, const Objects::PartMeshes& parts) {
    if (m_objects)
        m_objects->Draw(object, palettes, world, parts);
}

void ViewerObjectViews::DrawRopes(const Scripts::ScriptRuntime& runtime, const FrameBlend& blend,
                                  const std::string& cameraArena) {
    if (m_ropes)
        m_ropes->Draw(runtime.Objects, blend, cameraArena);
}

void ViewerObjectViews::DrawSniperView(const Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, FrameBlend& blend,
                                       float dt) {
    if (m_sniper)
        m_sniper->Draw(player, runtime, blend, dt);
}

std::optional<CameraView> ViewerObjectViews::StrikeCamera(Scripts::ScriptRuntime& runtime, bool escape, float dt) {
    // An empty result means that there is no strike camera to use in this frame, which is also the
    // answer before MakeSniperView.
    return m_sniper ? m_sniper->StrikeCamera(runtime, escape, dt) : std::nullopt;
}

void ViewerObjectViews::DrawEffects(Scripts::ScriptRuntime& runtime, const CameraView& view, float fraction,
                                    const std::string& cameraArena) {
    if (m_effects)
        m_effects->Draw(runtime, view, fraction, cameraArena);
}

} // namespace Qor::Game
