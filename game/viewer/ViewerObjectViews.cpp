#include "game/viewer/ViewerObjectViews.h"

#include "game/level/LevelData.h"
#include "game/level/MaterialResolver.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/views/EffectsView.h"
#include "game/views/IRenderTarget.h"
#include "game/views/ObjectView.h"
#include "game/views/RopeView.h"

#include <utility>

namespace Qor::Game {

ViewerObjectViews::ViewerObjectViews(std::shared_ptr<Level::IRenderTarget> target) : m_target(std::move(target)) {}

void ViewerObjectViews::MakeObjectView(std::shared_ptr<Level::MaterialResolver> resolver,
                                       Objects::ModModels modModels) {
    m_objects = std::make_shared<Objects::ObjectView>(*m_target, std::move(resolver));
    m_objects->ModModels = std::move(modModels);
}

void ViewerObjectViews::MakeEffectsView(std::shared_ptr<Level::MaterialResolver> resolver,
                                        std::shared_ptr<Level::LevelData> level, std::int32_t look) {
    m_level = std::move(level);
    m_effects = std::make_shared<Objects::EffectsView>(*m_target, std::move(resolver), *m_level, look);
}

void ViewerObjectViews::MakeRopeView(std::shared_ptr<Level::LevelData> level) {
    m_level = std::move(level);
    m_ropes = std::make_shared<Objects::RopeView>(*m_target, *m_level);
}

std::int32_t ViewerObjectViews::FrameCount(Yelt::Yelt::State) const { return 0; }

void ViewerObjectViews::DrawPlayer(const Yelt::Yelt&, Vector3, Vector3, Vector3, Vector3, float,
                                   Collision::ArenaSpace&) {}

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

void ViewerObjectViews::DrawSniperView(const Yelt::Yelt&, Scripts::ScriptRuntime&, FrameBlend&, float) {}

std::optional<CameraView> ViewerObjectViews::StrikeCamera(Scripts::ScriptRuntime&, bool, float) {
    return std::nullopt;
}

void ViewerObjectViews::DrawEffects(Scripts::ScriptRuntime& runtime, const CameraView& view, float fraction,
                                    const std::string& cameraArena) {
    if (m_effects)
        m_effects->Draw(runtime, view, fraction, cameraArena);
}

} // namespace Qor::Game
