// The motion of the level's script objects, built once here.

#include "game/scripts/behaviours/ObjectMotion.h"

#include "game/objects/QorObject.h"

namespace Qor::Game::Scripts {

template class BasicObjectMotion<Objects::QorObject>;

} // namespace Qor::Game::Scripts
