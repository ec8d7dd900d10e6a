#include "game/scripts/behaviours/EndLevel.h"

#include <fmt/format.h>

#include <cmath>

namespace Qor::Game::Scripts {

void EndLevel::Start(MotionRuntime& owner) { runtime = &owner; }

void EndLevel::Update(float) {}

std::string EndLevel::Describe() const {
    return fmt::format("end of level: torn {}, pieces {}, rise {:.2f}, tilt {:.1f}, flash {:.0f}", torn.size(),
                       pieces.size(), rise, tilt, std::round(flash));
}

} // namespace Qor::Game::Scripts
