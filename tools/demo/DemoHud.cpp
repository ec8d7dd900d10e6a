/*
 * Paints the HUD's pictures on small canvases and packs them as named archive entries. The helpers
 * each paint one shape in palette indices; Picture wraps a canvas as a single picture, Frame wraps
 * it as a sprite frame with a hot spot, and the two scope pictures come back as finished bytes.
 * StatusSprites builds the status display's entries, and HudSprites starts from that list and
 * appends the rest, so a change to a status picture shows in both. No state is kept between calls.
 */
#include "tools/demo/DemoHud.h"

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoPalette.h"

#include <cmath>
#include <numbers>
#include <string>

namespace Qor::Demo {
namespace {

constexpr std::int32_t RingSize = 64;
constexpr std::int32_t DigitWidth = 8;
constexpr std::int32_t DigitHeight = 12;
constexpr std::int32_t IconSize = 24;
constexpr std::int32_t ScreenWidth = 640;
constexpr std::int32_t ScreenHeight = 480;

Bytes Picture(const DemoCanvas& canvas) {
    return PictureRecord(static_cast<std::uint16_t>(canvas.Width()), static_cast<std::uint16_t>(canvas.Height()),
                         canvas.Pixels());
}

// The hot spot is either the canvas's middle or its top left corner. Odd sizes round down, so the
// 15-pixel cross hair has its hot spot at 7, 7.
SpriteFrameRecord Frame(const DemoCanvas& canvas, bool centred) {
    const auto hotX = static_cast<std::int16_t>(centred ? canvas.Width() / 2 : 0);
    const auto hotY = static_cast<std::int16_t>(centred ? canvas.Height() / 2 : 0);
    return CodedFrame(static_cast<std::uint16_t>(canvas.Width()), static_cast<std::uint16_t>(canvas.Height()),
                      canvas.Pixels(), hotX, hotY);
}

// A ring of the ramp, light at the top, between the radii.
DemoCanvas Ring(std::int32_t size, Ramp ramp, float inner) {
    DemoCanvas canvas(size, size);
    const float c = static_cast<float>(size) / 2;
    canvas.Paint([&](std::int32_t x, std::int32_t y) -> std::uint8_t {
        const float dx = static_cast<float>(x) + 0.5f - c;
        const float dy = static_cast<float>(y) + 0.5f - c;
        // The distance is measured from the pixel's middle and divided by the half size, so inner
        // is a fraction: 0.62 on a 64-pixel ring leaves a hole of about 20 pixels' radius.
        const float r = std::hypot(dx, dy) / c;
        if (r > 1 || r < inner) {
            return 0;
        }
        // The shade falls evenly from 1 at the top edge, where dy is -c, to 0.3 at the bottom.
        return ramp.At(0.3f + 0.7f * (1 - (dy / c + 1) / 2));
    });
    return canvas;
}

DemoCanvas Skull() {
    DemoCanvas canvas(16, 16);
    canvas.Disc(8, 7, 6.5f, Colours::Grey.At(0.9f));
    canvas.Rectangle(5, 11, 6, 4, Colours::Grey.At(0.9f));
    canvas.Disc(5.5f, 7, 1.8f, Colours::Grey.At(0));
    canvas.Disc(10.5f, 7, 1.8f, Colours::Grey.At(0));
    return canvas;
}

DemoCanvas Digits(const Bytes& font) {
    DemoCanvas canvas(DigitWidth * 10, DigitHeight);
    for (std::int32_t d = 0; d < 10; ++d) {
        const std::string digit(1, static_cast<char>('0' + d));
        const std::int32_t width = DemoCanvas::TextWidth(font, digit);
        // Each digit is centred in a cell of its own, so a reader can find digit d at d *
        // DigitWidth whatever the font's widths. A 5-pixel wide 7 starts at 56 + 1.
        canvas.Text(font, d * DigitWidth + (DigitWidth - width) / 2, 0, digit);
    }
    return canvas;
}

// Icon k: a shape and a colour of its own on a dark plate.
DemoCanvas PickupIcon(std::int32_t k) {
    static constexpr Ramp Ramps[] = {Colours::Red, Colours::Green, Colours::Blue, Colours::Gold};
    DemoCanvas canvas(IconSize, IconSize);
    canvas.Rectangle(1, 1, IconSize - 2, IconSize - 2, Colours::Grey.At(0.1f));
    canvas.Frame(1, 1, IconSize - 2, IconSize - 2, Colours::Grey.At(0.6f));
    // The remainder picks the colour and the quotient the shape: icon 6 is a blue square. Twelve
    // icons use up the pairs; from 12 on the crossed lines would repeat. k must not be negative,
    // as it indexes the array.
    const Ramp ramp = Ramps[k % 4];
    const float c = IconSize / 2.0f;
    switch (k / 4) {
    case 0:
        canvas.Disc(c, c, 7, ramp.At(0.8f));
        break;
    case 1:
        canvas.Rectangle(6, 6, 12, 12, ramp.At(0.8f));
        break;
    default:
        canvas.Line(5, 19, 19, 5, 4, ramp.At(0.8f));
        canvas.Line(5, 5, 19, 19, 4, ramp.At(0.6f));
        break;
    }
    return canvas;
}

DemoCanvas Cross(std::int32_t size, std::uint8_t index) {
    DemoCanvas canvas(size, size);
    const float c = static_cast<float>(size) / 2;
    // The four arms stop two pixels short of the centre, which keeps the aimed-at point uncovered.
    canvas.Line(c, 0, c, c - 2, 1.5f, index);
    canvas.Line(c, c + 2, c, static_cast<float>(size), 1.5f, index);
    canvas.Line(0, c, c - 2, c, 1.5f, index);
    canvas.Line(c + 2, c, static_cast<float>(size), c, 1.5f, index);
    return canvas;
}

// The scope's frame: a dark screen with a round window of index 0 in the middle.
Bytes ScopeFrame() {
    DemoCanvas canvas(ScreenWidth, ScreenHeight);
    canvas.Paint([](std::int32_t x, std::int32_t y) -> std::uint8_t {
        const float dx = static_cast<float>(x - ScreenWidth / 2);
        const float dy = static_cast<float>(y - ScreenHeight / 2);
        const float r = std::hypot(dx, dy);
        if (r < 200) {
            return 0;
        }
        return r < 206 ? Colours::Grey.At(0.5f) : Colours::Grey.At(0.05f);
    });
    // The bare pixels are the whole entry, 640 * 480 bytes, without the record that Picture would
    // put round them.
    return canvas.Pixels();
}

// Appends the code low byte first, whatever the machine's own byte order.
void PutCode(Bytes& out, std::uint16_t code) {
    out.push_back(static_cast<std::uint8_t>(code & 0xFF));
    out.push_back(static_cast<std::uint8_t>(code >> 8));
}

// The scope window's run codes: a thin cross of the grid colour over the window, everything
// else skipped.
Bytes ScopeWindow() {
    Bytes entry{0, 0, 0, 0};
    const std::uint8_t index = Colours::Grey.At(0.2f);
    const auto skip = [&](std::int32_t count) {
        while (count > 0) {
            // A skip's length has the low twelve bits of its code, so 4095 is the most one code
            // can hold. The 143400 pixels before row 239 become 35 codes of 4095 and one of 75.
            const std::int32_t step = std::min(count, 4095);
            PutCode(entry, static_cast<std::uint16_t>(0x8000 | step));
            count -= step;
        }
    };
    // Row 239 whole, 150 codes of four pixels each.
    skip(239 * 600);
    // The code counts groups of four pixels, so the bytes after it must number exactly four times
    // its value: 150 * 4 = 600.
    PutCode(entry, 150);
    entry.insert(entry.end(), 600, index);
    PutCode(entry, 0xFF00);
    return entry;
}

DemoCanvas Filled(std::int32_t width, std::int32_t height, std::uint8_t index) {
    DemoCanvas canvas(width, height, index);
    canvas.Frame(0, 0, width, height, Colours::Grey.At(0.8f));
    return canvas;
}

} // namespace

std::vector<ArchiveEntry> StatusSprites(const Bytes& digitsFont) {
    std::vector<SpriteFrameRecord> icons;
    for (std::int32_t k = 0; k < PickupIconCount; ++k) {
        icons.push_back(Frame(PickupIcon(k), true));
    }
    return {
        {"SC_STAT", Picture(Ring(RingSize, Colours::Green, 0.62f))},
        {"SKULL", Picture(Skull())},
        {"SNIP_TXT", Picture(Digits(digitsFont))},
        {"PICKUPS", SpriteEntry(icons)},
    };
}

std::vector<ArchiveEntry> HudSprites(const Bytes& digitsFont) {
    std::vector<ArchiveEntry> entries = StatusSprites(digitsFont);
    entries.push_back({"SC_BSTAT", Picture(Ring(RingSize, Colours::Grey, 0.62f))});
    // The aiming marks are centred on their hot spots, while the two SNIPERGA frames, dark and
    // then bright, are placed by their top left corner.
    entries.push_back({"CROSS", SpriteEntry({Frame(Cross(15, Colours::Green.At(1)), true)})});
    entries.push_back({"SNIPERGA", SpriteEntry({Frame(Filled(10, 6, Colours::Red.At(0.6f)), false),
                                                Frame(Filled(10, 6, Colours::Red.At(1)), false)})});
    entries.push_back({"BOMBTARG", SpriteEntry({Frame(Cross(21, Colours::Red.At(1)), true)})});
    // Both scope entries go in as they are; wrapping them in Picture would put a second layout
    // round bytes that are already complete.
    entries.push_back({"SNIPERS1", ScopeFrame()});
    entries.push_back({"SNIPERS2", ScopeWindow()});
    entries.push_back({"SNIP_RNG", Picture(Filled(6, 88, Colours::Green.At(0.5f)))});
    entries.push_back({"SNIP_WEP", Picture(Filled(24, 8, Colours::Blue.At(0.5f)))});
    for (std::int32_t n = 1; n <= 6; ++n) {
        entries.push_back({"SNIP_W" + std::to_string(n), Picture(PickupIcon(n))});
        entries.push_back({"SNIP_L" + std::to_string(n), Picture(Filled(4, 4, Colours::Gold.At(0.2f * n)))});
    }
    return entries;
}

} // namespace Qor::Demo
