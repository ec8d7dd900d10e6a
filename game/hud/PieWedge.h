#pragma once
// Copies a pie wedge of one 8-bit indexed image onto another of the same size, row by row from
// the centre, with the wedge's two edges stepped in 16.16 fixed point. Angles are radians: 0
// points from the centre to the right, and they grow counterclockwise as seen on screen (pi / 2
// points up, toward row 0). Index 0 of the source is transparent and never copied. The status
// ring of the HUD empties this way as the level's countdown runs.

#include "formats/pictures/Texture.h"

#include <cstdint>
#include <span>

namespace Qor::Game::Hud {

inline constexpr float TwoPi = 6.2831855f;
inline constexpr float Pi = 3.1415927f;

// Copies the wedge from -> to of the source into the destination, both wrapped into 0 ... 2 pi
// first; nothing when to is not above from, when an angle is not finite, or when the destination
// does not hold exactly the source's width x height pixels (the same for FillHalfArc).
void FillArc(std::span<std::uint8_t> destination, const Formats::Texture& source, float from, float to);

// The wedge start -> end when it lies within one half, above or below the centre row.
void FillHalfArc(std::span<std::uint8_t> destination, const Formats::Texture& source, float end, float start);

// The angle brought into 0 ... 2 pi by whole turns (angles already in that range are kept as they
// are); a non-finite angle stays as it is.
float WrapAngle(float angle);

// The horizontal move of an edge at that angle per row, in 16.16 fixed point: 0 for a vertical
// edge, plus or minus the width for an edge along the row, else 65536 / tan(angle); NaN gives 0,
// and everything saturates to the int32 range.
std::int32_t EdgeStep(float angle, std::int32_t width);

} // namespace Qor::Game::Hud
