#include "game/scripts/behaviours/StrikeScene.h"

#include "runtime/text/String.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {

namespace {

// NaN gives 0; values beyond the int range saturate.
std::int32_t SaturatingFrame(float time) {
    if (std::isnan(time)) {
        return 0;
    }
    if (time >= 2147483647.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (time <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(time);
}

} // namespace

std::uint32_t CockpitHiddenParts(const Formats::Model& model) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < model.Parts.size(); ++i) {
        const std::string name = String::ToUpperInvariant(model.Parts[i]->Name);
        if (std::find(StrikeScene::CockpitParts.begin(), StrikeScene::CockpitParts.end(), name) ==
            StrikeScene::CockpitParts.end()) {
            mask |= Objects::QorObject::PartBit(static_cast<std::int32_t>(i));
        }
    }
    return mask;
}

void StrikeScene::Start(const IStrikeSceneSource& runtime, Kind kind, Plane plane) {
    const std::string arena = runtime.SceneArena();
    const std::string name = kind != 0 ? "X_STRIKD" : "X_STRIKB";
    const IStrikeSceneSource::ModelPtr model = runtime.SceneModel(arena, name);
    Animation = kind != 0 ? runtime.ArenaAnimation(arena, name) : runtime.ItemAnimation(name);
    if (!model || !Animation || Animation->FrameCount == 0 || model->Points.size() <= 1) {
        if (OnEnd) {
            OnEnd();
        }
        return;
    }
    PlaneObject->TypeName = name;
    PlaneObject->Model = model;
    PlaneObject->Arena = arena;
    PlaneObject->Animation = Animation;
    PlaneObject->HiddenParts = plane == Cockpit ? CockpitHiddenParts(*model) : 0;
    Playing = true;
    PlaneObject->AnimationFrame = SaturatingFrame(Time);
    PlaneObject->Yaw = Heading;
}

} // namespace Qor::Game::Scripts
