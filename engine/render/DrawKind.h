#pragma once
// The render state and pass order of a draw item.

#include <cstdint>

namespace Qor::Engine::Render {

enum class DrawKind : std::int32_t {
    Solid = 0,
    DoubleSided = 1,
    Mirror = 2,
    Blended = 3,
    OnTop = 4,
    Overlay = 5,
};

} // namespace Qor::Engine::Render
