/*
 * Paints each slide into an indexed canvas and writes it as a GIF with a palette of its own. A
 * table row gives the colours, planet and caption; the palette and the picture are made from it
 * separately and meet only in the shared ramp positions. One random source runs through all slides
 * in order, so a change in what one slide draws also alters the later ones.
 */
#include "tools/demo/DemoSlides.h"

#include "tools/authoring/media/GifWriter.h"
#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoScenery.h"

#include <fmt/format.h>

#include <array>
#include <string>

namespace Qor::Demo {
namespace {

constexpr std::int32_t SlideWidth = 640;
constexpr std::int32_t SlideHeight = 480;
// The caption stays inside the 600 x 360 canvas the slide is centred in.
constexpr std::int32_t CaptionTop = 390;
using SceneryRamps::Flame;
using SceneryRamps::Hull;
using SceneryRamps::Rim;
using SceneryRamps::Sky;
using SceneryRamps::Starlight;
using SceneryRamps::Surface;

// The colour pairs are the first and last entries of their ramps, so sky and surface run from the
// first colour to the second.
struct Slide {
    Rgb SkyTop, SkyBottom;
    Rgb NightSide, LitSide;
    Rgb RimColour;
    Planet World;
    bool WithShip;
    const char* Caption;
};

const std::array<Slide, SlideCount>& Slides() {
    // The array's size is SlideCount: raising that without adding a row leaves a slide with a null
    // caption and a planet of radius 0.
    static const std::array<Slide, SlideCount> slides = {{
        {{6, 10, 40}, {40, 20, 70}, {30, 10, 20}, {240, 170, 110}, {250, 160, 90},
         {430, 300, 210, Surface, Rim, 14, 9}, false, "Six levels in one house"},
        {{4, 14, 30}, {20, 60, 90}, {10, 20, 40}, {120, 180, 250}, {160, 220, 255},
         {320, 820, 500, Surface, Rim, 12, 4}, true, "A free fall into each of them"},
        {{30, 8, 20}, {120, 50, 40}, {20, 30, 10}, {190, 210, 120}, {255, 220, 150},
         {170, 360, 150, Surface, Rim, 8, 0}, true, "And a ride down the stream after"},
    }};
    return slides;
}

Bytes SlidePalette(const Slide& slide) {
    // The scenery ramps begin at 64, so the system's low entries survive for the caption's font.
    Bytes rgb = SystemPaletteRgb();
    FillRamp(rgb, Sky, slide.SkyTop, slide.SkyBottom);
    FillRamp(rgb, Surface, slide.NightSide, slide.LitSide);
    // The rim starts from the sky's lower colour, so the glow fades into the sky without a hard
    // edge.
    FillRamp(rgb, Rim, slide.SkyBottom, slide.RimColour);
    FillRamp(rgb, Flame, {140, 30, 0}, {255, 245, 190});
    FillRamp(rgb, Hull, {50, 54, 64}, {235, 235, 240});
    FillRamp(rgb, Starlight, {110, 110, 140}, {255, 255, 255});
    return rgb;
}

DemoCanvas SlidePicture(const Slide& slide, const DemoFonts& fonts, DemoRandom& random) {
    DemoCanvas canvas(SlideWidth, SlideHeight);
    // Back to front: the planet hides the stars behind it, and the caption stays on top.
    PaintSky(canvas, Sky, 1.0f, Starlight, 220, random);
    PaintPlanet(canvas, slide.World);
    if (slide.WithShip) {
        // Braces evaluate from left to right, so the draws have a fixed order: x, y, then the
        // flame. With y pointing down, a heading of -0.4 raises the nose.
        DrawShip(canvas, {static_cast<float>(random.Range(380, 520)), static_cast<float>(random.Range(90, 200)),
                          0.8f, -0.4f, Hull, Flame, random.Unit()});
    }
    canvas.CentredText(fonts.Big, CaptionTop, slide.Caption);
    return canvas;
}

} // namespace

// Takes the source by value, so the caller's own sequence isn't advanced.
void WriteSlides(DemoFolder& folder, const DemoFonts& fonts, DemoRandom random) {
    for (std::int32_t n = 1; n <= SlideCount; ++n) {
        const Slide& slide = Slides()[static_cast<std::size_t>(n - 1)];
        const DemoCanvas picture = SlidePicture(slide, fonts, random);
        Authoring::GifImage image;
        image.Width = SlideWidth;
        image.Height = SlideHeight;
        image.Indices = picture.Pixels();
        folder.Write(fmt::format("MISC/QORS_{:03}.GIF", n),
                     Authoring::GifWriter(SlideWidth, SlideHeight, SlidePalette(slide)).Image(image).Trailer().Take());
    }
}

} // namespace Qor::Demo
