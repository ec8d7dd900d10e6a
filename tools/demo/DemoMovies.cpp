#include "tools/demo/DemoMovies.h"

#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoSounds.h"
#include "tools/demo/Writers.h"

namespace Qor::Demo {
namespace {

constexpr std::uint16_t ColourChunk = 4;
constexpr std::uint16_t ByteRunChunk = 15;
constexpr std::uint16_t ByteDeltaChunk = 12;
constexpr std::uint32_t MillisecondsPerFrame = 66;
constexpr std::int32_t TitleFrames = 45;
constexpr std::int32_t EndFrames = 75;

void CentredText(DemoCanvas& canvas, const Bytes& font, std::int32_t y, const std::string& text) {
    canvas.Text(font, (canvas.Width() - DemoCanvas::TextWidth(font, text)) / 2, y, text);
}

} // namespace

Bytes RevealMovie(const DemoCanvas& before, const DemoCanvas& after, const Bytes& rgb, std::int32_t frames) {
    const std::int32_t width = after.Width(), height = after.Height();
    FlcWriter movie(static_cast<std::uint16_t>(frames), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), MillisecondsPerFrame);
    Bytes previous;
    for (std::int32_t f = 0; f < frames; ++f) {
        const std::int32_t edge = width * (f + 1) / frames;
        Bytes frame = before.Pixels();
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < edge; ++x) {
                frame[static_cast<std::size_t>(y * width + x)] = after.At(x, y);
            }
        }
        if (f == 0) {
            movie.Frame({{ColourChunk, FlcColours({{0, rgb}})}, {ByteRunChunk, FlcByteRuns(frame, width, height)}});
        } else {
            movie.Frame({{ByteDeltaChunk, FlcByteDelta(previous, frame, width, height)}});
        }
        previous = std::move(frame);
    }
    return movie.Take();
}

void WriteTitleMovie(DemoFolder& folder, const DemoCanvas& sky, const DemoCanvas& title) {
    folder.Write("MISC/FLIC/QOR12.FLC", RevealMovie(sky, title, SystemPaletteRgb(), TitleFrames));
}

void WriteEndMovie(DemoFolder& folder, const DemoFonts& fonts, DemoRandom random) {
    const DemoCanvas sky = MenuBackdrop(random);
    DemoCanvas end = sky;
    CentredText(end, fonts.Title, 150, "THE END");
    CentredText(end, fonts.Big, 280, "Thank you for playing the demo campaign");
    CentredText(end, fonts.Small, 320, "Made by the QOR engine project from code and a seed");
    folder.Write("MISC/FLIC/QOREND.FLC", RevealMovie(sky, end, SystemPaletteRgb(), EndFrames));
    std::uint64_t seed = random.Next();
    const auto cue = [&](const char* name, SoundKind kind) { return ArchiveEntry{name, SynthesiseSound(kind, seed++)}; };
    folder.Write("MISC/FINISH.BNI", BniFile({cue("DOGSHIP", SoundKind::Wind), cue("DROP", SoundKind::Door),
                                             cue("FLYBY", SoundKind::Wind), cue("EXPLODE1", SoundKind::Blast),
                                             cue("ENDEXP", SoundKind::Blast)}));
}

} // namespace Qor::Demo
