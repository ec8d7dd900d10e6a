#include "game/scripts/behaviours/Rides.h"

namespace Qor::Game::Scripts {

void Rides::Update() {}

void Rides::Sync() {}

void Rides::Mount(Objects::QorObject&) {}

void Rides::MountBoard(Objects::QorObject&) {}

void Rides::MountBomber(Objects::QorObject&) {}

void Rides::Crash(Objects::QorObject&) {}

bool Rides::IsInBomberView(const Objects::QorObject&) const { return false; }

} // namespace Qor::Game::Scripts
