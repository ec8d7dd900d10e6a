/*
 * Builds the free fall's archives in memory from drawn pictures, simple models and synthesised
 * sounds, then hands them to the folder. FallEntries gathers the main archive, with palettes,
 * ground, clouds and pickups named by fall number, while the texture archive is the same for every
 * fall. The pictures hold palette indices, so the numbers in the painters must stay inside the
 * ramps that FallPalette lays down from 64 upwards. One random stream runs through the backdrop,
 * the ground, the clouds and lastly the sound seed, so a draw added early changes all that
 * follows.
 */
#include "tools/demo/DemoFall.h"

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoHud.h"
#include "tools/demo/DemoModels.h"
#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoSounds.h"
#include "tools/demo/Writers.h"

#include <fmt/format.h>

#include <cmath>
#include <set>

namespace Qor::Demo {
namespace {

constexpr std::int32_t GroundSize = 1024;
constexpr std::int32_t StripRows = 1024;
// The pickups the falls hand out.
const std::vector<std::string> FallPickups = {"SW_H25", "SW_DUMMY", "SW_HBOMB"};
// The models the fall reads as multi-part by name; every other one carries its flag word.
const std::set<std::string> MultiPartNames = {"YELT",    "MISSILE",  "CHUTE",    "ZIBBO",   "SW_DUMMY",
                                              "SW_H150", "SW_THUMP", "SW_TWIST", "SW_INTER"};

Bytes Picture(const DemoCanvas& canvas) {
    return PictureRecord(static_cast<std::uint16_t>(canvas.Width()), static_cast<std::uint16_t>(canvas.Height()),
                         canvas.Pixels());
}

// The fall palette n: the system colours, then fields, woods and roofs of the ground below.
Bytes FallPalette(std::int32_t n) {
    Bytes rgb = SystemPaletteRgb();
    // Both sums must stay within a byte: at n = 5 the green ramp's red ends at 170 and the blue
    // ramp's blue at 250, but n = 6 would wrap that blue from 260 to 4. The five ramps follow each
    // other without a gap from 64 to 255.
    const auto shift = static_cast<std::uint8_t>(n * 12);
    FillRamp(rgb, {64, 32}, {20, 50, 10}, {static_cast<std::uint8_t>(110 + shift), 170, 60});
    FillRamp(rgb, {96, 32}, {40, 30, 20}, {200, 170, 120});
    FillRamp(rgb, {128, 32}, {10, 20, 60}, {80, 140, static_cast<std::uint8_t>(200 + n * 10)});
    FillRamp(rgb, {160, 32}, {60, 60, 70}, {230, 230, 240});
    FillRamp(rgb, {192, 64}, {0, 0, 8}, {255, 250, 230});
    return rgb;
}

// Fields and a river seen from far above.
Bytes Ground(DemoRandom& random) {
    DemoCanvas canvas(GroundSize, GroundSize);
    std::vector<std::uint8_t> shades(64 * 64);
    // One shade per field of 64 by 64 pixels, kept below 32 so that 64 + shade stays in the green
    // ramp. Pixel (130, 70) lies in column 2 of row 1 and reads shades[66].
    for (std::uint8_t& s : shades) {
        s = static_cast<std::uint8_t>(random.Range(0, 31));
    }
    const float bend = 0.004f + 0.004f * random.Unit();
    canvas.Paint([&](std::int32_t x, std::int32_t y) -> std::uint8_t {
        // The distance from the river's middle, which swings up to 180 pixels either side of x =
        // 512. It is tested before the roads, so the water runs unbroken across them.
        const float river = static_cast<float>(x) - 512 - 180 * std::sin(static_cast<float>(y) * bend);
        if (std::abs(river) < 14) {
            return static_cast<std::uint8_t>(128 + 16 + (x + y) % 8);
        }
        if (x % 64 < 3 || y % 64 < 3) {
            return static_cast<std::uint8_t>(96 + 20); // the roads between the fields
        }
        const std::uint8_t shade = shades[static_cast<std::size_t>((y / 64) * 64 + x / 64) % shades.size()];
        return static_cast<std::uint8_t>(64 + shade);
    });
    return Picture(canvas);
}

Bytes Clouds(DemoRandom& random) {
    DemoCanvas canvas(64, 64);
    for (std::int32_t k = 0; k < 10; ++k) {
        // Indices 176 to 185 are the middle of the grey ramp that starts at 160; later discs are
        // lighter and cover earlier ones.
        canvas.Disc(random.Unit() * 64, random.Unit() * 64, 4 + random.Unit() * 8, static_cast<std::uint8_t>(176 + k));
    }
    return Picture(canvas);
}

Bytes SpaceBackdrop(DemoRandom& random) {
    // The sky is index 192, the dark end of the last ramp, and the stars take the bright end of
    // the same ramp. Stars may fall on each other, so 40 is the most that show.
    DemoCanvas canvas(60, 36, 192);
    for (std::int32_t k = 0; k < 40; ++k) {
        canvas.Set(random.Range(0, 59), random.Range(0, 35), static_cast<std::uint8_t>(random.Range(230, 255)));
    }
    return Picture(canvas);
}

// A disc shaded from its middle to its rim, with index 0 around it. The shorter side sets the
// radius: at 64 by 32 it is 16, leaving 16 empty columns on either side. The shade adds at most 30
// to the first index, which keeps it inside a ramp of 32.
Bytes Globe(std::int32_t width, std::int32_t height, std::uint8_t first) {
    DemoCanvas canvas(width, height);
    const float r = static_cast<float>(std::min(width, height)) / 2;
    canvas.Paint([&](std::int32_t x, std::int32_t y) -> std::uint8_t {
        const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(width) / 2;
        const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(height) / 2;
        const float d = std::hypot(dx, dy) / r;
        return d > 1 ? 0 : static_cast<std::uint8_t>(first + std::lround((1 - d) * 30));
    });
    return Picture(canvas);
}

// The speed lines' mask: per row of 600 pixels, 200 pixels of lines, a gap of 200 and 200 more.
Bytes SpeedLines(std::int32_t phase) {
    // The runs are counted in units of four pixels, so 50 stands for 200 mask bytes. The count
    // written before a run must match the bytes that follow it, or the rest of the mask is read
    // out of step.
    constexpr std::int32_t Units = 50;
    ByteWriter w;
    w.Zeros(4);
    for (std::int32_t y = 0; y < 180; ++y) {
        // Runs from 1 to 8 and so never equals the 0 that marks a pixel without a line.
        const auto layer = static_cast<std::uint8_t>((y + phase) % 8 + 1);
        w.I32(Units);
        for (std::int32_t x = 0; x < Units * 4; ++x) {
            w.U8((x + y * 3 + phase) % 37 < 2 ? layer : 0);
        }
        w.I32(Units).I32(Units);
        for (std::int32_t x = 0; x < Units * 4; ++x) {
            w.U8((x * 7 + y + phase) % 41 < 2 ? layer : 0);
        }
    }
    return w.Take();
}

// A plate model of one part in a palette colour, as the fall's pickups, missile and blast are.
Bytes Plate(const std::string& name, float x0, float y0, float x1, float y1, std::uint8_t colour) {
    // The palette index goes in negated, which is how a box tells a plain colour.
    ModelFixture model = BoxModel({{"PLATE", {x0, y0, -1}, {x1, y1, 1}, static_cast<std::int16_t>(-colour)}}, {}, true);
    // The flag word is set just for names outside the set: EXPLODE gets it, MISSILE does not. A
    // new plate's name has to be on the right side of this test.
    if (!MultiPartNames.contains(name)) {
        model.FlagWord = 1;
    }
    return ModelBytes(model);
}

std::vector<ArchiveEntry> FallEntries(const Bytes& digitsFont, DemoRandom& random) {
    std::vector<ArchiveEntry> entries = {
        {"YELT", ModelBytes(FigureModel(Colours::Red.At(0.5f)))},
        {"YELTANIM", FigureAnimation(8)},
        {"YELT_HIT", FigureAnimation(4)},
        {"ZIBBO", ModelBytes(FigureModel(Colours::Green.At(0.5f)))},
        {"ZIBBOANM", FigureAnimation(8)},
        {"CHUTE", ModelBytes(ChuteModel())},
        {"MISSILE", Plate("MISSILE", -4, -1, 6, 1, Colours::Grey.At(0.8f))},
        {"EXPLODE", Plate("EXPLODE", -3, -3, 3, 3, Colours::Gold.At(0.9f))},
        {"SPACEPAL", FallPalette(0)},
        {"SPACE", SpaceBackdrop(random)},
        {"MOON", Globe(32, 32, 160)},
        {"EARTH", Globe(64, 32, 128)},
    };
    for (ArchiveEntry& entry : StatusSprites(digitsFont)) {
        entries.push_back(std::move(entry));
    }
    // Each name fills 12 bytes and 12 zero bytes close the list, 48 bytes for the three pickups.
    // The same list serves every fall.
    ByteWriter pickupNames;
    for (std::size_t i = 0; i < FallPickups.size(); ++i) {
        entries.push_back({FallPickups[i], Plate(FallPickups[i], -2, -2, 2, 2, Colours::Gold.At(0.3f * static_cast<float>(i + 1)))});
        pickupNames.Name(FallPickups[i], 12);
    }
    pickupNames.Zeros(12);
    // Drawn once and shared by the falls, which differ in palette and clouds; a draw per fall
    // would also move the random stream.
    const Bytes ground = Ground(random);
    DemoCanvas strip(64, StripRows);
    strip.Paint([](std::int32_t x, std::int32_t y) {
        // Checks of 8 by 32 pixels that alternate between 168 and 180, both in the grey ramp.
        return static_cast<std::uint8_t>(160 + (x / 8 + y / 32) % 2 * 12 + 8);
    });
    const Bytes stripPicture = Picture(strip);
    for (std::int32_t n = 1; n <= FallCount; ++n) {
        entries.push_back({fmt::format("FALLPU_{}", n), pickupNames.Data()});
        entries.push_back({fmt::format("FALLP{}", n), FallPalette(n)});
        entries.push_back({fmt::format("LEVEL{}", n), ground});
        entries.push_back({fmt::format("POD{}", n), stripPicture});
        entries.push_back({fmt::format("L{}_C{:04}", n, 1), Clouds(random)});
    }
    for (std::int32_t i = 0; i < 16; ++i) {
        entries.push_back({fmt::format("ZOOM{:04}", i), SpeedLines(i)});
    }
    return entries;
}

std::vector<TextureTableEntry> FallTextures() {
    DemoCanvas skin(8, 8, Colours::Skin.At(0.6f));
    skin.Rectangle(0, 0, 8, 3, Colours::Gold.At(0.3f));
    return {{"SKIN", 1, 0, Picture(skin)}};
}

std::vector<SniEntry> FallSounds(std::uint64_t seed) {
    std::vector<SniEntry> entries = {{"WINDLOOP", 1, 100, SynthesiseSound(SoundKind::Wind, seed)},
                                     {"C_GRIND", 1, 100, SynthesiseSound(SoundKind::Door, seed + 1)}};
    // Offsets 0 and 1 are taken above. Counting on gives the twelve pickup sounds 2 to 13, the
    // blasts 14 and 15 and the hits 16 to 22, so sounds of one kind still differ. A name put in
    // the middle shifts the seeds of those after it.
    std::uint64_t k = 2;
    for (const char* name : {"K_FINISH", "ZIBBO", "R_START", "R_MOVE", "K_SEEN", "M_LNCH", "M_PASS", "P_FALL",
                             "P_CHUTE", "P_COLL", "K_COLL1", "K_COLL2"}) {
        entries.push_back({name, 0, 100, SynthesiseSound(SoundKind::Pickup, seed + k++)});
    }
    for (const char* name : {"EXPLODE1", "EXPLODE2"}) {
        entries.push_back({name, 0, 100, SynthesiseSound(SoundKind::Blast, seed + k++)});
    }
    for (std::int32_t hit = 1; hit <= 7; ++hit) {
        entries.push_back({fmt::format("K_HIT{}", hit), 0, 100, SynthesiseSound(SoundKind::Hit, seed + k++)});
    }
    return entries;
}

} // namespace

// The generator comes by value, so the caller's own stream does not move. The archive has to be
// built before Next() is called for the sounds, because its pictures draw from the same copy.
void WriteFall(DemoFolder& folder, const Bytes& digitsFont, DemoRandom random) {
    folder.Write("FALL3D/FALL3D.BNI", BniFile(FallEntries(digitsFont, random)));
    const Bytes textures = MtiFile(FallTextures());
    for (std::int32_t n = 1; n <= FallCount; ++n) {
        folder.Write(fmt::format("FALL3D/FALL3D_{}.MTI", n), textures);
    }
    folder.Write("FALL3D/FALL3D.SNI", BuildSni(FallSounds(random.Next())));
}

} // namespace Qor::Demo
