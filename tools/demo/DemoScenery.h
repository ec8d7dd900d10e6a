#pragma once
// Space scenery for the movies, the slides and the splash: a sky of stars over a colour ramp, a
// lit planet with its glowing rim, and a small ship with its flame.

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoRandom.h"

namespace Qor::Demo {

// Where the scenery's ramps sit in the palettes of the pictures that show it (the first 64
// entries stay the system's).
namespace SceneryRamps {
inline constexpr Ramp Sky{64, 32};
inline constexpr Ramp Surface{96, 64};
inline constexpr Ramp Rim{160, 32};
inline constexpr Ramp Flame{192, 32};
inline constexpr Ramp Hull{224, 16};
inline constexpr Ramp Starlight{240, 16};
} // namespace SceneryRamps

// The ramp from the top (t 0) to the bottom (t = depth) of the picture, with stars in the given
// ramp scattered over the upper part.
void PaintSky(DemoCanvas& canvas, Ramp sky, float depth, Ramp stars, std::int32_t starCount, DemoRandom& random);

struct Planet {
    float X = 0, Y = 0, Radius = 0;
    Ramp Surface;   // from the night side to the lit side
    Ramp Rim;       // the atmosphere's glow around it, from outside in
    float RimWidth = 8;
    float Bands = 0; // the number of light and dark bands across it, 0 for none
};
// Lit from the upper left, towards the viewer.
void PaintPlanet(DemoCanvas& canvas, const Planet& planet);

struct Ship {
    float X = 0, Y = 0;
    float Scale = 1;   // about 60 pixels long at 1
    float Heading = 0; // radians from the +x axis, y pointing down the picture
    Ramp Hull;
    Ramp Flame;
    float Flicker = 0; // 0 to 1: the flame's length
};
void DrawShip(DemoCanvas& canvas, const Ship& ship);

} // namespace Qor::Demo
