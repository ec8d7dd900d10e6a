#pragma once
// The render state and pass order of a draw.

#include <cstdint>
#include <string>

namespace Qor::Engine::Render {

enum class DrawKind : std::int32_t { Solid = 0, DoubleSided = 1, Mirror = 2, Blended = 3, OnTop = 4, Overlay = 5 };

// "Solid", "DoubleSided", ...; the number itself for values outside the enumeration.
std::string DrawKindName(DrawKind kind);

} // namespace Qor::Engine::Render
