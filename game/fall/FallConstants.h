#pragma once
// The fall's fixed numbers: its area, speeds and tick rate, in the fall's own units.

namespace Qor::Game::Fall {

inline constexpr float TicksPerSecond = 30.0f;
inline constexpr float TwoPi = 6.2831855f;
inline constexpr float HalfWidth = 1000.0f / 17.0f;  // the steering rectangle, x
inline constexpr float HalfHeight = 600.0f / 17.0f;  // and y
inline constexpr float PlayerFallSpeed = -200.0f / 3.0f;

} // namespace Qor::Game::Fall
