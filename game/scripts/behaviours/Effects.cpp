#include "game/scripts/behaviours/Effects.h"

#include <algorithm>

namespace Qor::Game::Scripts {

// Spawning and the update belong to the effects' behaviour, which is not built yet.
Effects::EffectPtr Effects::Spawn(const std::string&, const std::string&, std::int32_t, Vector3, float, float) {
    return nullptr;
}

void Effects::AttachTo(Objects::QorObject&, std::int32_t, std::int32_t) {}

void Effects::Detach(Objects::QorObject&, std::int32_t) {}

void Effects::Remove(const EffectPtr&) {}

void Effects::SpawnSpark(const std::string&, Vector3, Vector3, float) {}

void Effects::SpawnTrail(const std::string&, Vector3) {}

void Effects::SpawnBubbles(const std::string&, Vector3) {}

void Effects::Update(float) {}

bool Effects::AnyInArena(const std::string& arena) const {
    return std::any_of(effects.begin(), effects.end(), [&](const EffectPtr& e) { return e->arena == arena; });
}

Vector3 Effects::BlendPosition(const Effect& effect, float t) {
    if (!effect.hasPrevious) {
        return effect.position;
    }
    return effect.previousPosition + (effect.position - effect.previousPosition) * t;
}

std::int32_t Effects::FrameIndex(const Effect&) { return 0; }

} // namespace Qor::Game::Scripts
