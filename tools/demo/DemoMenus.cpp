#include "tools/demo/DemoMenus.h"

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoFonts.h"
#include "tools/demo/DemoMovies.h"
#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoSounds.h"
#include "tools/demo/DemoSplash.h"
#include "tools/demo/Writers.h"

#include <fmt/format.h>

#include <cmath>

namespace Qor::Demo {
namespace {

constexpr std::int32_t ScreenWidth = 640;
constexpr std::int32_t ScreenHeight = 480;
// The loading picture, between the canvas's x 200 and 400 and above the message at y 260.
constexpr std::int32_t LoadingWidth = 200;
constexpr std::int32_t LoadingHeight = 230;
// The backdrop ramp of the system palette's upper entries.
constexpr Ramp Backdrop{64, 192};

} // namespace

// Lighter towards the bottom, with stars.
DemoCanvas MenuBackdrop(DemoRandom& random) {
    DemoCanvas canvas(ScreenWidth, ScreenHeight);
    canvas.Paint([](std::int32_t x, std::int32_t y) {
        const float glow = std::exp(-std::pow((static_cast<float>(x) - 320) / 420, 2.0f));
        return Backdrop.At((static_cast<float>(y) / ScreenHeight) * 0.6f * glow + 0.05f);
    });
    for (std::int32_t k = 0; k < 120; ++k) {
        canvas.Set(random.Range(0, ScreenWidth - 1), random.Range(0, ScreenHeight / 2),
                   Colours::Grey.At(0.5f + 0.5f * random.Unit()));
    }
    return canvas;
}

namespace {

// The options screen's picture, which the title movie ends on.
DemoCanvas TitlePicture(const DemoCanvas& sky, const DemoFonts& fonts) {
    DemoCanvas canvas = sky;
    // In the top right corner, clear of the main menu's rows on the left and of the options'
    // nine rows down the middle.
    constexpr std::int32_t Edge = 24;
    canvas.Text(fonts.Title, canvas.Width() - 2 * Edge - DemoCanvas::TextWidth(fonts.Title, "QOR"), Edge, "QOR");
    canvas.CentredText(fonts.Small, 400, "Demo campaign - made by the QOR engine project");
    return canvas;
}

// The arrow cursor: a white arrow with a dark rim, its point at the frame's origin.
Bytes ArrowCursor() {
    constexpr std::int32_t Size = 20;
    DemoCanvas canvas(14, Size);
    for (std::int32_t y = 0; y < Size; ++y) {
        const std::int32_t width = y < 14 ? y * 2 / 3 + 1 : (y - 12);
        for (std::int32_t x = 0; x < width && x < 14; ++x) {
            const bool rim = x == 0 || x == width - 1 || y == 13;
            canvas.Set(y < 14 ? x : x + (y - 14) / 2 + 3, y, rim ? Colours::Grey.At(0) : Colours::Grey.At(1));
        }
    }
    return SpriteEntry({CodedFrame(14, Size, canvas.Pixels())});
}

std::vector<ArchiveEntry> FontArchive(const DemoFonts& fonts, const std::vector<ArchiveEntry>& extra, DemoRandom& random) {
    const std::string fallText = "FREE FALL";
    const std::string loadingText = "LOADING";
    std::vector<ArchiveEntry> entries = {
        {"SYS_PAL", SystemPaletteRgb()},
        {"FONTBIG", fonts.Big},
        {"FONTSML", fonts.Small},
        {"SND_PUSH", SynthesiseSound(SoundKind::Push, random.Next())},
        {"ARROW", ArrowCursor()},
        {"FALL_T1", Bytes(fallText.begin(), fallText.end())},
        {"LOAD_MSG", Bytes(loadingText.begin(), loadingText.end())},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

} // namespace

DemoFonts MakeFonts(const std::string& fontFolder) {
    return {
        RasteriseFont(fontFolder, {"DejaVuSans-Bold.ttf", 18, Colours::Gold}),
        RasteriseFont(fontFolder, {"DejaVuSans.ttf", 11, Colours::Grey}),
        RasteriseFont(fontFolder, {"DejaVuSerif-Bold.ttf", 72, Colours::Gold}),
    };
}

void WriteMenus(DemoFolder& folder, const DemoFonts& fonts, const std::vector<ArchiveEntry>& extraFontEntries,
                DemoRandom random) {
    folder.Write("MISC/QORFONT.FTI", FtiFile(FontArchive(fonts, extraFontEntries, random)));
    const DemoCanvas sky = MenuBackdrop(random);
    const DemoCanvas title = TitlePicture(sky, fonts);
    WriteTitleMovie(folder, sky, title);
    WriteEndMovie(folder, fonts, random.Fork(1));
    folder.Write("MISC/OPTIONS.BNI", BniFile({
                                         {"QOROPT", LbbFile(SystemPaletteRgb(), ScreenWidth, ScreenHeight, title.Pixels())},
                                         {"MAINSONG", SynthesiseMusic(random.Next(), 16)},
                                         {"INTRO1A", SplashEntry(fonts, random.Fork(3))},
                                     }));
    folder.Write("MISC/QORSOUND.SNI", BuildSni({
                                          {"OPTSONG", 1, 100, SynthesiseMusic(random.Next(), 12)},
                                          {"OPTBUTT", 0, 100, SynthesiseSound(SoundKind::Push, random.Next())},
                                      }));
}

void WriteLoadingPicture(DemoFolder& folder, const DemoFonts& fonts, std::int32_t level, const std::string& name) {
    DemoRandom random(static_cast<std::uint64_t>(level) * 7919);
    const DemoCanvas sky = MenuBackdrop(random);
    // The loading screen shows the picture at its own size over the middle of the menu canvas,
    // above its message and its bar: a window onto the sky with the level's number and name.
    DemoCanvas canvas(LoadingWidth, LoadingHeight);
    canvas.Paint([&](std::int32_t x, std::int32_t y) { return sky.At(x + (ScreenWidth - LoadingWidth) / 2, y + 120); });
    canvas.Frame(0, 0, LoadingWidth, LoadingHeight, Colours::Gold.At(0.6f));
    canvas.CentredText(fonts.Title, 40, fmt::format("{}", level));
    canvas.CentredText(fonts.Big, 170, name);
    folder.Write(fmt::format("MISC/LOAD_{}.LBB", level),
                 LbbFile(SystemPaletteRgb(), LoadingWidth, LoadingHeight, canvas.Pixels()));
}

} // namespace Qor::Demo
