#pragma once
// The lighting of one arena in the Enhanced look: the sun, the sky and ground hemisphere, the
// exposure, whether the sun casts shadows, and the haze. Built once per arena from the level's
// sky panorama and palette and from the arena's geometry.

#include "runtime/math/Vector3.h"

#include <cstdint>

namespace Qor::Formats {
struct Dti;
class Arena;
} // namespace Qor::Formats

namespace Qor::Engine::Render {

struct AreaLight {
    Vector3 SunDirection;  // the direction the light travels
    Vector3 SunColour;     // linear
    Vector3 SkyColour;     // linear, upper hemisphere
    Vector3 GroundColour;  // linear, lower hemisphere
    float Exposure = 0;    // scale of the lit colour
    std::int32_t Shadows = 0; // 1: draw the sun's shadow map
    float ShadowExtent = 0;   // half the side of the shadow map's square, world units
    float Glow = 0;           // glow base amount of the post pass
    Vector3 HazeColour;       // 0..1, not linearised
    float Reserved = 0;
    float HazeDensity = 0;    // per world unit

    friend constexpr bool operator==(const AreaLight&, const AreaLight&) = default;
};

static_assert(sizeof(AreaLight) == 84);

namespace Lighting {

// The sun's direction of every arena: heading 35 degrees, elevation -55 degrees (down and
// toward -x, +y).
const Vector3& SunDirection();

// Mean linear colours of the sky panorama above and below its horizon row.
struct SkyBands {
    Vector3 Upper;
    Vector3 Lower;
};
SkyBands SkyAverages(const Formats::Dti& dti);

// Indoor when the downward-facing area is positive and at least half the upward-facing area.
bool HasCeiling(const Formats::Arena& arena);
// Area-weighted mean of the triangles' normal z, and of their facing toward the light
// (max(n . -direction, 0)); 0 for an arena without area.
float MeanNormalZ(const Formats::Arena& arena);
float SunFacing(const Formats::Arena& arena, Vector3 direction);
// The colour's hue at the given strength around white; white for a colour of no luminance.
Vector3 Tint(Vector3 colour, float strength);

} // namespace Lighting

// The area light of one arena of the level.
AreaLight BuildAreaLight(const Formats::Dti& dti, const Formats::Arena& arena);
// The same with the level's sky averages already taken (they are the same for every arena).
AreaLight BuildAreaLight(const Formats::Dti& dti, const Lighting::SkyBands& sky, const Formats::Arena& arena);

} // namespace Qor::Engine::Render
