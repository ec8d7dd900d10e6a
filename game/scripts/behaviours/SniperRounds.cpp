#include "game/scripts/behaviours/SniperRounds.h"

namespace Qor::Game::Scripts {

bool SniperRounds::Fire(std::int32_t, Vector3, float, float, const ObjectPtr&) { return false; }

void SniperRounds::Update(float) {}

void SniperRounds::FollowPath(std::int32_t) {}

// No round is fired yet, so every slot is empty.
Hud::RoundView SniperRounds::BlendedPosition(std::int32_t slot, float) const {
    (void)rounds.at(static_cast<std::size_t>(slot));
    return {};
}

Matrix4x4 SniperRounds::BlendedPose(const Objects::QorObject& round, float t) { return round.BlendedWorldMatrix(t); }

std::vector<std::pair<SniperRounds::ObjectPtr, Vector3>> SniperRounds::Lights() const {
    std::vector<std::pair<ObjectPtr, Vector3>> lights;
    for (const ObjectPtr& object : flying) {
        lights.emplace_back(object, object->Position);
    }
    return lights;
}

} // namespace Qor::Game::Scripts
