/*
 * Makes the title, end and closing movies and the end movie's cue sounds. RevealMovie compares two
 * finished pictures and writes an FLC whose frames, after the first, hold only changes.
 * ClosingMovie instead hands MveFile two callbacks, one for the faded palette and one for the
 * picture of a frame. Random numbers are drawn in a fixed order from one generator, so moving a
 * draw changes the results of those after it.
 */
#include "tools/demo/DemoMovies.h"

#include "tools/demo/DemoMve.h"
#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoScenery.h"
#include "tools/demo/DemoSounds.h"
#include "tools/demo/Writers.h"

#include <algorithm>
#include <cmath>

namespace Qor::Demo {
namespace {

// A byte run chunk holds a whole picture, while a delta chunk only makes sense on top of the
// picture before it.
constexpr std::uint16_t ColourChunk = 4;
constexpr std::uint16_t ByteRunChunk = 15;
constexpr std::uint16_t ByteDeltaChunk = 12;
// At this pace the 45 title frames last 2.97 seconds and the 75 end frames 4.95.
constexpr std::uint32_t MillisecondsPerFrame = 66;
constexpr std::int32_t TitleFrames = 45;
constexpr std::int32_t EndFrames = 75;

// The closing movie: its size, length and its own colours above the system colours of the text.
constexpr std::int32_t ClosingWidth = 640;
constexpr std::int32_t ClosingHeight = 480;
constexpr std::int32_t ClosingFrames = 75;
constexpr std::int32_t FlightFrames = 60;
// The title appears while the ship is still flying: frames 48 to 59 show both, and from frame 60
// the title stands alone.
constexpr std::int32_t TitleFrame = 48;
constexpr std::int32_t FadeFrames = 8;
constexpr Ramp Space = SceneryRamps::Sky;
using SceneryRamps::Flame;
using SceneryRamps::Hull;
using SceneryRamps::Rim;
using SceneryRamps::Starlight;
using SceneryRamps::Surface;

// Starts from the system palette because the title's fonts are drawn in its gold and grey ramps. A
// scenery ramp that overlapped those would recolour the text.
Bytes ClosingPalette() {
    Bytes rgb = SystemPaletteRgb();
    FillRamp(rgb, Space, {10, 8, 44}, {46, 30, 92});
    FillRamp(rgb, Surface, {8, 22, 30}, {150, 220, 170});
    FillRamp(rgb, Rim, {30, 40, 110}, {170, 220, 255});
    FillRamp(rgb, Flame, {140, 30, 0}, {255, 245, 190});
    FillRamp(rgb, Hull, {50, 54, 64}, {235, 235, 240});
    FillRamp(rgb, Starlight, {120, 120, 150}, {255, 255, 255});
    return rgb;
}

// The palette faded from black over the first frames and back to black over the last.
Bytes FadedPalette(const Bytes& rgb, std::int32_t frame) {
    // Counts frames from the nearer end: frame 0 gives 0 and is black, frame 4 gives level 0.5,
    // frames 8 to 66 have full colour, and frame 74 is black again. MveFile writes no palette for
    // frames 9 to 66, since theirs equals the one before.
    const std::int32_t fromEdge = std::min(frame, ClosingFrames - 1 - frame);
    const float level = std::min(1.0f, static_cast<float>(fromEdge) / FadeFrames);
    Bytes faded(rgb.size());
    std::transform(rgb.begin(), rgb.end(), faded.begin(),
                   [&](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * level)); });
    return faded;
}

// The ship climbs from the planet's edge to the upper right, turning and growing smaller.
Ship ShipAt(std::int32_t frame, DemoRandom& flicker) {
    // Runs from 0 at frame 0 to exactly 1 at frame 59, the last one with a ship.
    const float t = static_cast<float>(frame) / (FlightFrames - 1);
    Ship ship;
    ship.X = 90 + 470 * t;
    // The last term is zero at both ends and 22.5 halfway, so the path from y 400 to y 70 sags
    // below a straight line: y is 257.5 in the middle.
    ship.Y = 400 - 330 * t + 90 * t * (1 - t);
    ship.Scale = 1.3f - 1.0f * t;
    ship.Heading = -0.9f + 0.5f * t;
    ship.Hull = Hull;
    ship.Flame = Flame;
    // Takes a new number on each call, so the flame depends on the frames being drawn once each
    // and in order.
    ship.Flicker = flicker.Unit();
    return ship;
}

// Advances the caller's generator, so a change to what is drawn here also changes the music and
// the roar made after it.
DemoCanvas ClosingBackdrop(DemoRandom& random) {
    DemoCanvas canvas(ClosingWidth, ClosingHeight);
    PaintSky(canvas, Space, 1.0f, Starlight, 180, random);
    PaintPlanet(canvas, {320, 900, 560, Surface, Rim, 10, 6});
    return canvas;
}

// Music with the engine's roar at the start.
std::vector<std::int16_t> ClosingSound(DemoRandom& random) {
    std::vector<std::int16_t> sound = WaveSamples(SynthesiseMusic(random.Next(), 5.0f));
    const std::vector<std::int16_t> roar = WaveSamples(SynthesiseSound(SoundKind::Blast, random.Next()));
    // Halving both keeps the sum within 16 bits, as two peaks of 32767 give 32766. After the roar
    // ends the music goes on at full strength; a roar longer than the music is cut.
    for (std::size_t i = 0; i < std::min(sound.size(), roar.size()); ++i) {
        sound[i] = static_cast<std::int16_t>(std::clamp(sound[i] / 2 + roar[i] / 2, -32768, 32767));
    }
    return sound;
}

} // namespace

// Both pictures must have the same size, since after's width and height are used to index before's
// pixels. There must be at least one frame.
Bytes RevealMovie(const DemoCanvas& before, const DemoCanvas& after, const Bytes& rgb, std::int32_t frames) {
    const std::int32_t width = after.Width(), height = after.Height();
    FlcWriter movie(static_cast<std::uint16_t>(frames), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), MillisecondsPerFrame);
    Bytes previous;
    for (std::int32_t f = 0; f < frames; ++f) {
        // Using f + 1 makes the last frame equal the after picture exactly. With 640 pixels and 45
        // frames the edge is at 14 in the first frame, 327 in frame 22 and 640 in the last.
        const std::int32_t edge = width * (f + 1) / frames;
        Bytes frame = before.Pixels();
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < edge; ++x) {
                frame[static_cast<std::size_t>(y * width + x)] = after.At(x, y);
            }
        }
        // The first frame has nothing to differ from, so it carries the colours and the complete
        // picture.
        if (f == 0) {
            movie.Frame({{ColourChunk, FlcColours({{0, rgb}})}, {ByteRunChunk, FlcByteRuns(frame, width, height)}});
        } else {
            movie.Frame({{ByteDeltaChunk, FlcByteDelta(previous, frame, width, height)}});
        }
        previous = std::move(frame);
    }
    return movie.Take();
}

// Uses the system palette, as the options archive does for the same title picture, so the colours
// match when the movie gives way to that screen.
void WriteTitleMovie(DemoFolder& folder, const DemoCanvas& sky, const DemoCanvas& title) {
    folder.Write("MISC/FLIC/QOR12.FLC", RevealMovie(sky, title, SystemPaletteRgb(), TitleFrames));
}

Bytes ClosingMovie(const DemoFonts& fonts, DemoRandom random) {
    const DemoCanvas backdrop = ClosingBackdrop(random);
    DemoCanvas titled = backdrop;
    titled.CentredText(fonts.Title, 120, "QOR");
    titled.CentredText(fonts.Small, 220, "The demo campaign is over - until the next one");
    MveMovie movie;
    movie.Width = ClosingWidth;
    movie.Height = ClosingHeight;
    movie.Sound = ClosingSound(random);
    const Bytes rgb = ClosingPalette();
    DemoRandom flicker = random.Fork(1);
    // The callbacks hold references to locals of this function, which works because MveFile calls
    // them before it returns.
    return MveFile(
        movie, ClosingFrames, [&](std::int32_t f) { return FadedPalette(rgb, f); },
        [&](std::int32_t f) {
            // A fresh copy for each frame, so the ship leaves no trail on the backdrop.
            DemoCanvas canvas = f >= TitleFrame ? titled : backdrop;
            if (f < FlightFrames) {
                DrawShip(canvas, ShipAt(f, flicker));
            }
            return canvas;
        });
}

void WriteEndMovie(DemoFolder& folder, const DemoFonts& fonts, DemoRandom random) {
    const DemoCanvas sky = MenuBackdrop(random);
    DemoCanvas end = sky;
    end.CentredText(fonts.Title, 150, "THE END");
    end.CentredText(fonts.Big, 280, "Thank you for playing the demo campaign");
    end.CentredText(fonts.Small, 320, "Made by the QOR engine project from code and a seed");
    folder.Write("MISC/FLIC/QOREND.FLC", RevealMovie(sky, end, SystemPaletteRgb(), EndFrames));
    std::uint64_t seed = random.Next();
    // Each cue takes the next seed, in list order, so the two wind sounds differ. Only one number
    // is drawn from the generator however many cues there are.
    const auto cue = [&](const char* name, SoundKind kind) { return ArchiveEntry{name, SynthesiseSound(kind, seed++)}; };
    folder.Write("MISC/FINISH.BNI", BniFile({cue("DOGSHIP", SoundKind::Wind), cue("DROP", SoundKind::Door),
                                             cue("FLYBY", SoundKind::Wind), cue("EXPLODE1", SoundKind::Blast),
                                             cue("ENDEXP", SoundKind::Blast)}));
    folder.Write("MISC/FLIC/QORBZK.MVE", ClosingMovie(fonts, random.Fork(2)));
}

} // namespace Qor::Demo
