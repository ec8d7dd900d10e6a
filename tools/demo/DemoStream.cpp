/*
 * Builds the ride's archive in memory as a list of named entries, then writes it and a small
 * texture file to the folder. Pictures are painted as palette indices, so the tunnel tile shows
 * properly only with the palette stored beside it, which fills the same ramp. One random source
 * feeds first the tile and then the sounds' seed, so another draw in the tile would change the
 * sounds too.
 */
#include "tools/demo/DemoStream.h"

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoHud.h"
#include "tools/demo/DemoModels.h"
#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoSounds.h"
#include "tools/demo/Writers.h"

#include <cmath>
#include <string>

namespace Qor::Demo {
namespace {

constexpr std::int32_t TileWidth = 240;
constexpr std::int32_t TileHeight = 144;
// The riders are a few units tall, as the ride's camera sees them.
constexpr float RiderScale = 0.12f;
// The tunnel's ramp in the palette's upper entries.
constexpr Ramp Tunnel{64, 64};

// The record takes 16-bit sizes, so a canvas side above 65535 would be cut short by the casts; the
// longest here is 240.
Bytes Picture(const DemoCanvas& canvas) {
    return PictureRecord(static_cast<std::uint16_t>(canvas.Width()), static_cast<std::uint16_t>(canvas.Height()),
                         canvas.Pixels());
}

Bytes StreamPalette() {
    Bytes rgb = SystemPaletteRgb();
    FillRamp(rgb, Tunnel, {10, 0, 40}, {120, 220, 255});
    return rgb;
}

// Waves of light across the tile, wrapping at its edges.
Bytes TunnelTile(DemoRandom& random) {
    const float phase = random.Unit() * 6.28f;
    DemoCanvas canvas(TileWidth, TileHeight);
    canvas.Paint([&](std::int32_t x, std::int32_t y) {
        // Both angles make one full turn across the tile and are used below only in whole
        // multiples, so x = 240 would repeat x = 0. A factor such as 1.5 would leave a seam.
        const float u = static_cast<float>(x) / TileWidth * 6.2831853f;
        const float v = static_cast<float>(y) / TileHeight * 6.2831853f;
        const float wave = std::sin(u * 2 + std::sin(v) * 2 + phase) * std::cos(v * 3 - u);
        // The product of sine and cosine stays within -1 and 1, so the ramp is read from 0.05 to
        // 0.65.
        return Tunnel.At(0.35f + 0.3f * wave);
    });
    return Picture(canvas);
}

// The disc touches the edges: size 8 gives centre 4 and radius 4, and the corners keep the
// canvas's starting colour.
Bytes Light(std::int32_t size, std::uint8_t index) {
    DemoCanvas canvas(size, size);
    canvas.Disc(static_cast<float>(size) / 2, static_cast<float>(size) / 2, static_cast<float>(size) / 2, index);
    return Picture(canvas);
}

Bytes Model(const ModelFixture& model) { return ModelBytes(model); }

SniEntry Sound(const char* name, SoundKind kind, std::uint64_t seed) { return {name, 0, 100, SynthesiseSound(kind, seed)}; }

} // namespace

void WriteStream(DemoFolder& folder, const Bytes& digitsFont, DemoRandom random) {
    std::vector<ArchiveEntry> entries = {
        {"BG", TunnelTile(random)},
        {"LIGHT", Light(8, Colours::Gold.At(1))},
        {"PLANET", Light(24, Colours::Blue.At(0.7f))},
        {"PAL", StreamPalette()},
        {"YELT", Model(FigureModel(Colours::Red.At(0.5f), RiderScale))},
        {"ZIBBO", Model(FigureModel(Colours::Green.At(0.5f), RiderScale))},
        {"SWH150", Model(BoxModel({{"BODY", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, static_cast<std::int16_t>(-Colours::Gold.At(0.6f))}}, {}, true))},
        {"PELMA", Model(FigureModel(Colours::Blue.At(0.5f), RiderScale))},
        {"YELTANIM", FigureAnimation(4, RiderScale)},
        {"ZIBBOANIM", FigureAnimation(4, RiderScale)},
        {"SWHANM", FigureAnimation(2, RiderScale)},
        {"PELMANIM", FigureAnimation(2, RiderScale)},
    };
    for (ArchiveEntry& entry : StatusSprites(digitsFont)) {
        if (entry.Name == "SC_STAT" || entry.Name == "SNIP_TXT") {
            entries.push_back(std::move(entry));
        }
    }
    std::uint64_t seed = random.Next();
    // Braces evaluate left to right, so the seeds are fixed by position: WIND takes seed, RESCUE
    // seed + 3, and HURT1 to HURT7 below seed + 4 to seed + 10. A sound inserted earlier shifts
    // those after it.
    std::vector<SniEntry> sounds = {Sound("WIND", SoundKind::Wind, seed++), Sound("HITSIDE", SoundKind::Hit, seed++),
                                    Sound("APPLE", SoundKind::Pickup, seed++), Sound("RESCUE", SoundKind::Pickup, seed++)};
    for (std::int32_t i = 1; i <= 7; ++i) {
        const std::string name = "HURT" + std::to_string(i);
        sounds.push_back({name, 0, 100, SynthesiseSound(SoundKind::Hit, seed++)});
    }
    for (const SniEntry& sound : sounds) {
        // Only the name and the wave go into the archive; the entry's two numbers are left behind.
        entries.push_back({sound.Name, sound.Data});
    }
    folder.Write("STREAM/STREAM.BNI", BniFile(entries));
    DemoCanvas skin(8, 8, Colours::Skin.At(0.6f));
    folder.Write("STREAM/STREAM.MTI", MtiFile({{"SKIN", 1, 0, Picture(skin)}, {"PELSKIN", 1, 0, Picture(skin)}}));
}

} // namespace Qor::Demo
