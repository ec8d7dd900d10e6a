#pragma once
// The levels' materials, drawn procedurally in the arena colours' ramps: bricks, tiles, metal
// plates, wood, grass, water (animated), crates; and the sky panorama.

#include "tools/demo/DemoRandom.h"
#include "tools/demo/Writers.h"

#include <string>
#include <vector>

namespace Qor::Demo {

namespace Materials {
inline constexpr const char* Brick = "BRICK";
inline constexpr const char* Tile = "TILE";
inline constexpr const char* Metal = "METAL";
inline constexpr const char* Wood = "WOOD";
inline constexpr const char* Grass = "GRASS";
inline constexpr const char* Water = "WATER";
inline constexpr const char* Crate = "CRATE";
inline constexpr const char* Stone = "STONE";
} // namespace Materials

// The side of every material's square texture, in texels.
inline constexpr std::int32_t MaterialSize = 64;

// Every material of the level's texture archive.
std::vector<TextureTableEntry> LevelMaterials(DemoRandom random);

// The sky panorama's (width + 4) x height indices: a gradient of the sky ramp with clouds.
Bytes SkyPanorama(std::int32_t width, std::int32_t height, DemoRandom random);

} // namespace Qor::Demo
