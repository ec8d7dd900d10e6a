#include "game/scripts/behaviours/Debris.h"

#include <algorithm>
#include <utility>

namespace Qor::Game::Scripts {

Debris::Debris(std::shared_ptr<Random> random) : random(std::move(random)) {
    for (std::size_t i = 0; i < PoolSize; ++i) {
        pool.push_back(std::make_shared<Piece>());
    }
}

// Spawning and the flight belong to the debris' behaviour, which is not built yet.
void Debris::Spawn(const std::string&, Vector3, std::int32_t, float, std::int32_t, std::int32_t, float, std::int32_t) {}

void Debris::SpawnParts(Objects::QorObject&, const Formats::Model&) {}

void Debris::ShatterGroup(const std::string&, std::int32_t, float, float, float, Vector3, Vector3) {}

void Debris::Update(float) {}

bool Debris::AnyInArena(const std::string& arena) const {
    return std::any_of(pieces.begin(), pieces.end(), [&](const PiecePtr& p) { return p->arena == arena; });
}

} // namespace Qor::Game::Scripts
