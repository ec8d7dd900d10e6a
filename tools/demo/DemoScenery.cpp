/*
 * Paints space scenes as palette indices: a brightness from 0 to 1 goes through a ramp's At, so
 * the colours come from the palette written with the picture. The functions share no state and
 * overwrite what is already there, so a caller paints the sky first, then the planet, then the
 * ship. Only the sky draws random numbers.
 */
#include "tools/demo/DemoScenery.h"

#include <algorithm>
#include <cmath>

namespace Qor::Demo {

void PaintSky(DemoCanvas& canvas, Ramp sky, float depth, Ramp stars, std::int32_t starCount, DemoRandom& random) {
    const float height = static_cast<float>(canvas.Height());
    for (std::int32_t y = 0; y < canvas.Height(); ++y) {
        canvas.Rectangle(0, y, canvas.Width(), 1, sky.At(depth * static_cast<float>(y) / height));
    }
    // Each star takes four numbers from the caller's source whether or not it is drawn big, so the
    // source always moves on by four times starCount.
    for (std::int32_t k = 0; k < starCount; ++k) {
        const std::int32_t x = random.Range(0, canvas.Width() - 1);
        const std::int32_t y = random.Range(0, canvas.Height() * 2 / 3);
        const std::uint8_t light = stars.At(random.Unit());
        canvas.Set(x, y, light);
        if (random.Range(0, 5) == 0) {
            canvas.Rectangle(x, y, 2, 2, light);
        }
    }
}

void PaintPlanet(DemoCanvas& canvas, const Planet& planet) {
    // The light: up, left and towards the viewer.
    const float lx = -0.5f, ly = -0.62f, lz = 0.6f;
    const float outer = planet.Radius + planet.RimWidth;
    // The box around disc and rim is cut to the canvas, so a planet may lie partly outside: Y 820
    // with an outer radius of 512 in a picture 480 high visits rows 308 to 479.
    const auto top = std::max(0, static_cast<std::int32_t>(planet.Y - outer));
    const auto bottom = std::min(canvas.Height() - 1, static_cast<std::int32_t>(planet.Y + outer));
    const auto left = std::max(0, static_cast<std::int32_t>(planet.X - outer));
    const auto right = std::min(canvas.Width() - 1, static_cast<std::int32_t>(planet.X + outer));
    for (std::int32_t y = top; y <= bottom; ++y) {
        for (std::int32_t x = left; x <= right; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - planet.X) / planet.Radius;
            const float dy = (static_cast<float>(y) + 0.5f - planet.Y) / planet.Radius;
            const float d2 = dx * dx + dy * dy;
            if (d2 > 1) {
                const float beyond = (std::sqrt(d2) - 1) * planet.Radius;
                if (beyond < planet.RimWidth) {
                    canvas.Set(x, y, planet.Rim.At(1 - beyond / planet.RimWidth));
                }
                continue;
            }
            const float dz = std::sqrt(1 - d2);
            float light = std::max(0.0f, dx * lx + dy * ly + dz * lz) * 0.85f + 0.1f;
            if (planet.Bands > 0) {
                // dy spans 2 from pole to pole, so the cosine turns Bands times and scales the
                // light between 0.7 and 1; the dx term tilts the bands slightly.
                light *= 0.85f + 0.15f * std::cos(dy * planet.Bands * 3.14159f + dx * 0.7f);
            }
            canvas.Set(x, y, planet.Surface.At(light));
        }
    }
}

void DrawShip(DemoCanvas& canvas, const Ship& ship) {
    const float cx = std::cos(ship.Heading), cy = std::sin(ship.Heading);
    // A point of the ship's own frame: along the hull forwards, across it to the right.
    const auto at = [&](float along, float across, float& x, float& y) {
        x = ship.X + (along * cx - across * cy) * ship.Scale;
        y = ship.Y + (along * cy + across * cx) * ship.Scale;
    };
    float x0, y0, x1, y1;
    const float flame = 10 + 18 * ship.Flicker;
    // From the widest, darkest disc at the back to the small bright core near the hull: radius 9,
    // 6.5, 4 at 0.35, 0.65, 0.95 of the ramp. Reversed, the big disc would cover the core.
    for (std::int32_t ring = 0; ring < 3; ++ring) {
        at(-30 - flame * (1 - 0.3f * static_cast<float>(ring)) / 2, 0, x0, y0);
        canvas.Disc(x0, y0, (9 - 2.5f * static_cast<float>(ring)) * ship.Scale,
                    ship.Flame.At(0.35f + 0.3f * static_cast<float>(ring)));
    }
    // The wings come before the hull, whose thicker line then covers their roots.
    at(-4, -5, x0, y0);
    at(-24, -26, x1, y1);
    canvas.Line(x0, y0, x1, y1, 6 * ship.Scale, ship.Hull.At(0.45f));
    at(-4, 5, x0, y0);
    at(-24, 26, x1, y1);
    canvas.Line(x0, y0, x1, y1, 6 * ship.Scale, ship.Hull.At(0.45f));
    at(-28, 0, x0, y0);
    at(30, 0, x1, y1);
    canvas.Line(x0, y0, x1, y1, 12 * ship.Scale, ship.Hull.At(0.75f));
    at(12, 0, x0, y0);
    canvas.Disc(x0, y0, 4 * ship.Scale, ship.Hull.At(1));
}

} // namespace Qor::Demo
