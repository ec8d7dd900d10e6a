#include "game/scripts/behaviours/ObjectBehaviors.h"

namespace Qor::Game::Scripts {

void ObjectBehaviors::SetUpDoor(Objects::QorObject&) {}

void ObjectBehaviors::UpdateDoor(Objects::QorObject&) {}

void ObjectBehaviors::FlipDoor(Objects::QorObject&) {}

void ObjectBehaviors::PlayDoorSound(Objects::QorObject&, const std::string&) {}

void ObjectBehaviors::ShowDoorArenas(Objects::QorObject&) {}

void ObjectBehaviors::CloseDoorNow(Objects::QorObject&) {}

} // namespace Qor::Game::Scripts
