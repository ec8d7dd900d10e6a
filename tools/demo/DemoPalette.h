#pragma once
// The demo's colours. The system palette's entries 1 to 63 are also every level's low colours:
// grey, gold, red, green, blue and skin ramps for the fonts, the HUD, the cursor and the player.
// A level's arena colours (entries 64 to 175) hold the materials' ramps, its description's
// palette the sky's and the lights' (176 to 255).

#include <array>
#include <cstdint>
#include <vector>

namespace Qor::Demo {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t R = 0, G = 0, B = 0;
};

// A ramp of colours in the palette: index First is the darkest, First + Count - 1 the lightest.
struct Ramp {
    std::uint8_t First = 0;
    std::uint8_t Count = 0;
    // The entry at t in [0, 1], clamped.
    std::uint8_t At(float t) const;
};

namespace Colours {
inline constexpr Ramp Grey{1, 15};
inline constexpr Ramp Gold{16, 16};
inline constexpr Ramp Red{32, 8};
inline constexpr Ramp Green{40, 8};
inline constexpr Ramp Blue{48, 8};
inline constexpr Ramp Skin{56, 8};
// The materials' ramps in the arena colours, 16 entries each.
inline constexpr Ramp Brick{64, 16};
inline constexpr Ramp Tile{80, 16};
inline constexpr Ramp Metal{96, 16};
inline constexpr Ramp Wood{112, 16};
inline constexpr Ramp Grass{128, 16};
inline constexpr Ramp Water{144, 16};
inline constexpr Ramp Crate{160, 16};
// The description palette's sky.
inline constexpr Ramp Sky{176, 32};
inline constexpr Ramp Cloud{208, 16};
} // namespace Colours

// Writes count colours from dark to light into triplets (768 bytes) at the ramp's entries.
void FillRamp(Bytes& rgb, Ramp ramp, Rgb dark, Rgb light);

// 256 RGB triplets.
Bytes SystemPaletteRgb();
// The 112 arena colours of the materials, tinted a little per arena.
Bytes ArenaColoursRgb(std::int32_t tint);
// A level description's 256 triplets: the sky's and the clouds' ramps (the low and the arena
// entries are replaced when the level loads).
Bytes LevelPaletteRgb(Rgb zenith, Rgb horizon);

} // namespace Qor::Demo
