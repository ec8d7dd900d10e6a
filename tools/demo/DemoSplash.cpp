/*
 * Paints one indexed picture, back to front: sky and stars, then the planet, then the two lines of
 * text. It is packed with two palettes that fill the same four ramps, so the pixels serve night
 * and dawn alike and only the colours behind their indices differ.
 */
#include "tools/demo/DemoSplash.h"

#include "tools/authoring/pictures/SplashWriter.h"
#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoScenery.h"

#include <string>

namespace Qor::Demo {
namespace {

// The picture's colours above the system colours of the text; both palettes give them.
constexpr Ramp Sky{64, 64};
// The ramps lie end to end, so none overwrites another: 64 + 64 = 128, 128 + 64 = 192, 192 + 32 =
// 224.
constexpr Ramp Surface{128, 64};
constexpr Ramp Rim{192, 32};
constexpr Ramp Starlight{224, 16};

struct Light {
    Rgb SkyTop, Horizon, NightSide, LitSide, RimColour, StarDim, StarBright;
};

constexpr Light Night{{2, 4, 20}, {20, 30, 80}, {4, 8, 20}, {60, 90, 140}, {90, 140, 255}, {90, 90, 120}, {255, 255, 255}};
constexpr Light Dawn{{20, 30, 80}, {250, 140, 80}, {30, 20, 30}, {230, 180, 120}, {255, 230, 160}, {60, 60, 110},
                     {200, 190, 220}};

Bytes SplashPalette(const Light& light) {
    Bytes rgb = SystemPaletteRgb();
    FillRamp(rgb, Sky, light.SkyTop, light.Horizon);
    FillRamp(rgb, Surface, light.NightSide, light.LitSide);
    // The rim starts from the horizon's colour, so its low end matches the sky's.
    FillRamp(rgb, Rim, light.Horizon, light.RimColour);
    FillRamp(rgb, Starlight, light.StarDim, light.StarBright);
    return rgb;
}

} // namespace

Bytes SplashEntry(const DemoFonts& fonts, DemoRandom random) {
    DemoCanvas canvas(SplashWidth, SplashHeight);
    PaintSky(canvas, Sky, 1.0f, Starlight, 160, random);
    PaintPlanet(canvas, {300, 900, 640, Surface, Rim, 16, 5});
    canvas.CentredText(fonts.Title, 70, "QOR");
    canvas.CentredText(fonts.Big, 170, "THE DEMO CAMPAIGN");
    return Authoring::SplashRecord(SplashPalette(Night), SplashPalette(Dawn), canvas.Pixels());
}

} // namespace Qor::Demo
