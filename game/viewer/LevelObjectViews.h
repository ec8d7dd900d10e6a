#pragma once
// What the level screen draws besides the arenas and the HUD: the player's model, the script
// objects, the ropes, the effects, debris, box objects and ribbons, and the sniper view with its
// strike camera. Those views stand behind this interface; the level screen's own are
// ViewerObjectViews. PendingObjectViews draws nothing, knows no player animation (frame count 0)
// and has no strike camera.

#include "game/level/PaletteSet.h"
#include "game/objects/QorObject.h"
#include "game/player/Yelt.h"
#include "game/views/CameraView.h"
#include "runtime/math/Matrix4x4.h"

#include <optional>

namespace Qor::Game::Scripts {
class ScriptRuntime;
}
namespace Qor::Game::Collision {
class ArenaSpace;
}

namespace Qor::Game {

class FrameBlend;

class ILevelObjectViews {
public:
    virtual ~ILevelObjectViews() = default;

    // The player's model: the frame count of a state's animation, 0 when the model lacks it.
    virtual std::int32_t FrameCount(Yelt::Yelt::State state) const = 0;
    virtual void DrawPlayer(const Yelt::Yelt& player, Vector3 position, Vector3 eye, Vector3 forward, Vector3 up,
                            float fieldOfView, Collision::ArenaSpace& space) = 0;
    // The object view: the batch of a model under an arena's palette set, and one object.
    virtual void PrepareBatch(const Formats::Model& model, const Level::PaletteSet& palettes) = 0;
    virtual void DrawObject(const Objects::QorObject& object, const Level::PaletteSet& palettes,
                            const Matrix4x4& world, const Objects::PartMeshes& parts) = 0;
    virtual void DrawRopes(const Scripts::ScriptRuntime& runtime, const FrameBlend& blend,
                           const std::string& cameraArena) = 0;
    virtual void DrawSniperView(const Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, FrameBlend& blend,
                                float dt) = 0;
    // The camera of a strike scene while one is shown.
    virtual std::optional<CameraView> StrikeCamera(Scripts::ScriptRuntime& runtime, bool escape, float dt) = 0;
    virtual void DrawEffects(Scripts::ScriptRuntime& runtime, const CameraView& view, float fraction,
                             const std::string& cameraArena) = 0;
};

class PendingObjectViews final : public ILevelObjectViews {
public:
    std::int32_t FrameCount(Yelt::Yelt::State) const override { return 0; }
    void DrawPlayer(const Yelt::Yelt&, Vector3, Vector3, Vector3, Vector3, float, Collision::ArenaSpace&) override {}
    void PrepareBatch(const Formats::Model&, const Level::PaletteSet&) override {}
    void DrawObject(const Objects::QorObject&, const Level::PaletteSet&, const Matrix4x4&,
                    const Objects::PartMeshes&) override {}
    void DrawRopes(const Scripts::ScriptRuntime&, const FrameBlend&, const std::string&) override {}
    void DrawSniperView(const Yelt::Yelt&, Scripts::ScriptRuntime&, FrameBlend&, float) override {}
    std::optional<CameraView> StrikeCamera(Scripts::ScriptRuntime&, bool, float) override { return std::nullopt; }
    void DrawEffects(Scripts::ScriptRuntime&, const CameraView&, float, const std::string&) override {}
};

} // namespace Qor::Game
