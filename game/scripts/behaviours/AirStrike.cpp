#include "game/scripts/behaviours/AirStrike.h"

namespace Qor::Game::Scripts {

void AirStrike::Update(float) {}

bool AirStrike::Call(Vector3, Vector3) { return false; }

std::optional<Vector3> AirStrike::FindTarget(Vector3, Vector3) const { return std::nullopt; }

std::optional<std::vector<Vector3>> AirStrike::FindPath(Vector3, Vector3) const { return std::nullopt; }

} // namespace Qor::Game::Scripts
