#pragma once
// What belongs to the sniper besides the scope camera: the special rounds in flight (always), and
// in sniper mode the three small views from the rounds in flight, the rounds sliding into the
// scope's chamber and the scope snapshot that the sniper overlay shows. It also plays the strike
// cutscene frame by frame and gives the camera from which that cutscene is seen.

#include "engine/render/Rect.h"
#include "engine/render/View.h"
#include "game/hud/SniperOverlay.h"
#include "game/level/PaletteSet.h"
#include "game/objects/QorObject.h"
#include "game/views/CameraView.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Qor::Game::Level {
class IRenderTarget;
class LevelData;
} // namespace Qor::Game::Level

namespace Qor::Game::Objects {
class ObjectView;
}

namespace Qor::Game::Scripts {
class ScriptRuntime;
}

namespace Qor::Game::Yelt {
class Yelt;
}

namespace Qor::Game {

class FrameBlend;

class SniperView {
public:
    // Draws one script object into the renderer's current layer with a palette set, its world
    // matrix and its frame's vertices per part: the object view's drawing.
    using ObjectDrawer = std::function<void(const Objects::QorObject& object, const Level::PaletteSet& palettes,
                                            const Matrix4x4& world, const Objects::PartMeshes& frame)>;

    struct Pose {
        Matrix4x4 Rotation;
        Vector3 Position;
        float Scale = 1;
    };

    static constexpr std::int32_t ChamberSlots = 3;
    // Round models by the selected ammunition, 0 to 5.
    static constexpr std::array<std::string_view, 6> RoundModels = {"SW_SHOT",  "SW_HOME",  "SW_SGREN",
                                                                    "SW_HGREN", "SW_LGREN", "SW_ZIBBO"};
    // The air-strike round's slot.
    static constexpr std::int32_t StrikeAmmo = 5;

    // Draws the objects with the object view.
    SniperView(Level::IRenderTarget& renderer, std::shared_ptr<Objects::ObjectView> objectView,
               std::shared_ptr<Level::LevelData> level, std::shared_ptr<Hud::SniperOverlay> overlay);
    // Draws the objects with any drawer of the object view's kind.
    SniperView(Level::IRenderTarget& renderer, ObjectDrawer drawObject, std::shared_ptr<Level::LevelData> level,
               std::shared_ptr<Hud::SniperOverlay> overlay);

    void Draw(const Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, const FrameBlend& blend, float dt);
    // The view while a strike scene plays; skip is the Escape action pressed this frame.
    std::optional<CameraView> StrikeCamera(Scripts::ScriptRuntime& runtime, bool skip, float dt);

    // A round in flight's view into a canvas rectangle: a layer of the main picture seen from it.
    void DrawRoundCamera(const Hud::RoundView& view, const Engine::Render::Rect& rectangle);
    // The loaded rounds at the reload timer's slot values, in a layer of their own.
    void DrawChamber(const Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, float reload,
                     const Engine::Render::Rect& rectangle);
    // A chamber round's pose at a slot value 0 ... 3, between the keys of the whole slots.
    static Pose ChamberPose(float slot);
    // The arena's palette with the texture archives of its materials, cached by name; a name the
    // level has no arena of gets the level's palette and texture archive.
    const Level::PaletteSet& PaletteSetFor(const std::string& arena);

    // The round views of the last sniper-mode frame.
    const std::vector<Hud::RoundView>& RoundViews() const { return m_roundViews; }
    const std::array<std::shared_ptr<Objects::QorObject>, ChamberSlots>& ChamberRounds() const {
        return m_chamberRounds;
    }

    // The strike answer for the overlay: 0 not ready (another round, or reloading), 1 no target
    // in reach, 2 a target.
    static std::int32_t StrikeAnswer(const Yelt::Yelt& player, Scripts::ScriptRuntime& runtime);

private:

    Level::IRenderTarget& m_renderer;
    void DrawObject(const Objects::QorObject& object, const std::string& arena, const Matrix4x4& world);

    ObjectDrawer m_drawObject;
    std::shared_ptr<Level::LevelData> m_level;
    std::shared_ptr<Hud::SniperOverlay> m_overlay;
    std::unordered_map<std::string, Level::PaletteSet> m_paletteSets;
    std::array<std::shared_ptr<Objects::QorObject>, ChamberSlots> m_chamberRounds;
    std::vector<Hud::RoundView> m_roundViews;
};

} // namespace Qor::Game
