/*
 * Paints the level's textures and its sky from formulas and random noise. Each painter takes the
 * shared generator by reference, builds its Noise grids first, then works out a shade for every
 * texel and looks up the palette index in a colour ramp. LevelMaterials calls the painters in a
 * fixed order and returns their records as a texture table; SkyPanorama stands apart and returns
 * bare pixels. Since the painters share one generator, an extra draw in one changes the textures
 * painted after it.
 */
#include "tools/demo/DemoMaterials.h"

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoPalette.h"

#include <cmath>
#include <numbers>

namespace Qor::Demo {
namespace {

constexpr std::int32_t S = MaterialSize;
constexpr std::int32_t WaterFrames = 8;

// Smooth value noise over a grid of cells wrapping at the texture's side.
class Noise {
public:
    // Draws cells * cells values at once, row by row, so building a grid moves the caller's
    // generator on. cells must be above zero, as Value takes remainders by it.
    Noise(DemoRandom& random, std::int32_t cells) : m_cells(cells), m_values(static_cast<std::size_t>(cells * cells)) {
        for (float& v : m_values) {
            v = random.Unit();
        }
    }
    float At(float x, float y) const {
        // Scales texels to cells, so the texture's side spans the whole grid. With 16 cells over
        // 64 texels, x = 5 gives 1.25: cell 1, a quarter of the way in, which Smooth turns into a
        // weight of about 0.16 for the next value.
        const float fx = x * m_cells / S;
        const float fy = y * m_cells / S;
        const auto x0 = static_cast<std::int32_t>(std::floor(fx));
        const auto y0 = static_cast<std::int32_t>(std::floor(fy));
        const float tx = Smooth(fx - x0);
        const float ty = Smooth(fy - y0);
        const float a = Value(x0, y0) + (Value(x0 + 1, y0) - Value(x0, y0)) * tx;
        const float b = Value(x0, y0 + 1) + (Value(x0 + 1, y0 + 1) - Value(x0, y0 + 1)) * tx;
        return a + (b - a) * ty;
    }

private:
    // The curve is flat at 0 and 1, so neighbouring cells meet without a visible crease.
    static float Smooth(float t) { return t * t * (3 - 2 * t); }
    float Value(std::int32_t x, std::int32_t y) const {
        // The second remainder brings negative cells into range: with 8 cells, -1 becomes 7 and 8
        // becomes 0. This is what makes the noise wrap.
        const std::int32_t cx = ((x % m_cells) + m_cells) % m_cells;
        const std::int32_t cy = ((y % m_cells) + m_cells) % m_cells;
        return m_values[static_cast<std::size_t>(cy * m_cells + cx)];
    }
    std::int32_t m_cells;
    std::vector<float> m_values;
};

Bytes Bricks(DemoRandom& random) {
    const Noise grain(random, 16);
    std::vector<float> shade(64);
    for (float& s : shade) {
        s = 0.35f + 0.4f * random.Unit();
    }
    DemoCanvas canvas(S, S);
    canvas.Paint([&](std::int32_t x, std::int32_t y) {
        const std::int32_t row = y / 8;
        // Odd rows are moved by half a brick to give the usual bond.
        const std::int32_t shifted = x + (row % 2) * 8;
        const bool mortar = y % 8 == 7 || shifted % 16 == 15;
        if (mortar) {
            return Colours::Tile.At(0.55f + 0.1f * grain.At(static_cast<float>(x), static_cast<float>(y)));
        }
        // One shade per brick, four bricks to a row: x = 10, y = 9 is row 1, shifted 18, so shade
        // 5. The remainder by 4 gives the brick cut by the right edge the shade of its other half
        // at the left edge.
        const float base = shade[static_cast<std::size_t>((row * 4 + (shifted / 16) % 4) % 64)];
        return Colours::Brick.At(base + 0.25f * grain.At(static_cast<float>(x), static_cast<float>(y)) - 0.1f);
    });
    return PictureRecord(S, S, canvas.Pixels());
}

Bytes Tiles(DemoRandom& random) {
    const Noise grain(random, 8);
    DemoCanvas canvas(S, S);
    canvas.Paint([&](std::int32_t x, std::int32_t y) {
        if (x % 16 == 0 || y % 16 == 0) {
            return Colours::Tile.At(0.2f);
        }
        const bool checker = (x / 16 + y / 16) % 2 == 0;
        return Colours::Tile.At((checker ? 0.75f : 0.55f) + 0.15f * grain.At(static_cast<float>(x), static_cast<float>(y)));
    });
    return PictureRecord(S, S, canvas.Pixels());
}

Bytes MetalPlates(DemoRandom& random) {
    const Noise grain(random, 32);
    DemoCanvas canvas(S, S);
    canvas.Paint([&](std::int32_t x, std::int32_t y) {
        const std::int32_t px = x % 32;
        const std::int32_t py = y % 32;
        if (px == 0 || py == 0) {
            return Colours::Metal.At(0.1f);
        }
        if ((px == 3 || px == 28) && (py == 3 || py == 28)) {
            return Colours::Metal.At(1.0f); // rivets
        }
        // Scaling x down and y up draws the noise out into long streaks along x, with little
        // likeness between one row and the next, like brushed metal.
        const float brushed = 0.5f + 0.2f * grain.At(static_cast<float>(x) * 0.1f, static_cast<float>(y) * 4);
        return Colours::Metal.At(brushed + 0.15f * (1 - static_cast<float>(py) / 32));
    });
    return PictureRecord(S, S, canvas.Pixels());
}

Bytes Planks(DemoRandom& random) {
    const Noise grain(random, 8);
    DemoCanvas canvas(S, S);
    canvas.Paint([&](std::int32_t x, std::int32_t y) {
        if (y % 16 == 0) {
            return Colours::Wood.At(0.05f);
        }
        const float ring = std::sin(static_cast<float>(x) * 0.35f + 6 * grain.At(static_cast<float>(x), static_cast<float>(y * 3)));
        return Colours::Wood.At(0.45f + 0.2f * ring + 0.1f * static_cast<float>((y / 16) % 2));
    });
    return PictureRecord(S, S, canvas.Pixels());
}

Bytes Lawn(DemoRandom& random) {
    const Noise patches(random, 4);
    DemoCanvas canvas(S, S);
    canvas.Paint([&](std::int32_t x, std::int32_t y) {
        // Draws once per texel during painting, so the blades depend on the order in which Paint
        // visits the texels.
        return Colours::Grass.At(0.25f + 0.45f * patches.At(static_cast<float>(x), static_cast<float>(y)) +
                                 0.3f * random.Unit());
    });
    return PictureRecord(S, S, canvas.Pixels());
}

Bytes Crates(DemoRandom& random) {
    const Noise grain(random, 8);
    DemoCanvas canvas(S, S);
    canvas.Paint([&](std::int32_t x, std::int32_t y) {
        const bool rim = x < 5 || y < 5 || x >= S - 5 || y >= S - 5;
        // The braces are the two diagonals, each texel less than 4 off the line, in the same shade
        // as the rim so that they join it.
        const bool brace = std::abs(x - y) < 4 || std::abs(x + y - S) < 4;
        const float g = 0.15f * grain.At(static_cast<float>(x), static_cast<float>(y));
        return rim || brace ? Colours::Crate.At(0.75f + g) : Colours::Crate.At(0.4f + g);
    });
    return PictureRecord(S, S, canvas.Pixels());
}

Bytes Stones(DemoRandom& random) {
    const Noise big(random, 4);
    const Noise small(random, 16);
    DemoCanvas canvas(S, S);
    canvas.Paint([&](std::int32_t x, std::int32_t y) {
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        return Colours::Tile.At(0.2f + 0.4f * big.At(fx, fy) + 0.3f * small.At(fx, fy));
    });
    return PictureRecord(S, S, canvas.Pixels());
}

// Ripples moving across the frames.
Bytes Water(DemoRandom& random) {
    const Noise swell(random, 4);
    Bytes frames;
    for (std::int32_t f = 0; f < WaterFrames; ++f) {
        // The phase covers one full turn in eight steps, from 0 to 7/8. A ninth frame would equal
        // the first, so the animation loops without a jump; each sine must keep a whole multiple
        // of phase for that.
        const float phase = 2 * std::numbers::pi_v<float> * static_cast<float>(f) / WaterFrames;
        for (std::int32_t y = 0; y < S; ++y) {
            for (std::int32_t x = 0; x < S; ++x) {
                const float fx = static_cast<float>(x);
                const float fy = static_cast<float>(y);
                const float wave = std::sin(fx * 0.2f + phase + 3 * swell.At(fx, fy)) * std::sin(fy * 0.15f - phase);
                frames.push_back(Colours::Water.At(0.5f + 0.35f * wave));
            }
        }
    }
    return AnimatedRecord(WaterFrames, S, S, frames);
}

} // namespace

std::vector<TextureTableEntry> LevelMaterials(DemoRandom random) {
    constexpr std::int32_t AnimatedKind = 0x10000;
    // A braced list is evaluated from left to right, so each painter goes on where the one before
    // left the generator. Moving an entry changes the textures for the same seed. Water alone has
    // the animated kind, to match its record of several frames.
    return {
        {Materials::Brick, 0, 0, Bricks(random)},  {Materials::Tile, 0, 0, Tiles(random)},
        {Materials::Metal, 0, 0, MetalPlates(random)}, {Materials::Wood, 0, 0, Planks(random)},
        {Materials::Grass, 0, 0, Lawn(random)},     {Materials::Water, AnimatedKind, 0, Water(random)},
        {Materials::Crate, 0, 0, Crates(random)},   {Materials::Stone, 0, 0, Stones(random)},
    };
}

Bytes SkyPanorama(std::int32_t width, std::int32_t height, DemoRandom random) {
    const Noise clouds(random, 8);
    // The four extra columns repeat the first four, since the noise takes x % width and the sky's
    // shade depends on y alone. Across the width the grid of 8 cells repeats four times, every 256
    // pixels of a 1024-pixel sky.
    DemoCanvas canvas(width + 4, height);
    canvas.Paint([&](std::int32_t x, std::int32_t y) -> std::uint8_t {
        const float t = static_cast<float>(y) / static_cast<float>(height);
        // The noise is over 64 texels: stretched across the panorama's width, so it wraps.
        const float c = clouds.At(static_cast<float>(x % width) * S / static_cast<float>(width) * 4,
                                  static_cast<float>(y) * S / static_cast<float>(height));
        // Only noise above 0.62 becomes cloud, starting from the ramp's low end at the edge: 0.8
        // gives 0.54. The limits on t keep the zenith and the horizon clear; in a sky 128 rows
        // high, clouds lie in rows 33 to 108.
        if (c > 0.62f && t > 0.25f && t < 0.85f) {
            return Colours::Cloud.At((c - 0.62f) * 3);
        }
        return Colours::Sky.At(t);
    });
    return canvas.Pixels();
}

} // namespace Qor::Demo
