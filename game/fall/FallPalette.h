#pragma once
// The fall's 256-colour palette and its faded copy: the whole picture is washed towards white
// and reddened by rewriting the working colours from the source colours, and untextured geometry
// is given the same treatment through Tint.

#include "engine/render/Colour.h"
#include "formats/pictures/Palette.h"
#include "runtime/io/Bytes.h"

#include <cstdint>

namespace Qor::Game::Fall {

class FallPalette {
public:
    static constexpr std::int32_t FullBrightness = 256; // the brightness step that leaves colours as read
    static constexpr std::int32_t FullRed = 255;

    // Working and source colours both a copy of the first 1,024 bytes (256 entries of red,
    // green, blue, alpha); fewer bytes throw the out-of-range exception.
    explicit FallPalette(Formats::ByteSpan colours);

    // Rewrites the working colours for a brightness (0 white, 1 as read) and a red level (0 to 1)
    // added to entries 1 to 254 before the wash; colour 0 is left as read on request. Alpha is
    // never touched. True when the colours were rewritten (the caller re-uploads them); false,
    // and nothing done, when the rounded parameters equal the last ones.
    bool Update(float brightness, float red, bool keepColourZero);

    // A colour given the last update's red and wash, for geometry drawn without the palette.
    Engine::Render::Colour Tint(const Engine::Render::Colour& colour) const;

    // The working colour of an entry as 0 to 1, alpha 1.
    Engine::Render::Colour ColourOf(std::int32_t entry) const;

    const Formats::Palette::ColourBytes& Working() const { return m_working; }
    const Formats::Palette::ColourBytes& Source() const { return m_source; }
    std::int32_t Brightness() const { return m_brightness; }
    std::int32_t Red() const { return m_red; }
    bool KeepColourZero() const { return m_keepColourZero; }

private:
    Formats::Palette::ColourBytes m_working{};
    Formats::Palette::ColourBytes m_source{};
    std::int32_t m_brightness = FullBrightness;
    std::int32_t m_red = 0;
    bool m_keepColourZero = false;
};

} // namespace Qor::Game::Fall
