#pragma once
// The look a level is drawn in: the game's own paletted look, or the lit and filtered one.

#include <cstdint>

namespace Qor::Engine::Render {

enum class Shading : std::int32_t {
    Original = 0,
    Enhanced = 1,
};

}  // namespace Qor::Engine::Render
