/*
 * Builds palettes from RGB triplets, either whole or laid over a copy of a base. Leftover bytes
 * that make no full triplet are ignored, and short input simply changes fewer entries.
 */
#include "formats/pictures/Palette.h"

#include <algorithm>

namespace Qor::Formats {
namespace {

constexpr std::size_t LowColourCount = 64;

// Leaves alpha alone: FromRgb sets it itself, and the overlays keep the base's.
void SetRgb(Palette::ColourBytes& colours, std::size_t entry, ByteSpan rgb, std::size_t triplet) {
    colours[entry * 4 + 0] = rgb[triplet * 3 + 0];
    colours[entry * 4 + 1] = rgb[triplet * 3 + 1];
    colours[entry * 4 + 2] = rgb[triplet * 3 + 2];
}

} // namespace

std::shared_ptr<const Palette> Palette::FromRgb(ByteSpan rgb) {
    auto palette = std::make_shared<Palette>();
    std::size_t count = std::min(rgb.size() / 3, EntryCount);
    for (std::size_t i = 0; i < count; ++i) {
        SetRgb(palette->Colours, i, rgb, i);
        palette->Colours[i * 4 + 3] = 255;
    }
    // Runs after the loop to override the first triplet; alpha keeps its value.
    palette->Colours[0] = palette->Colours[1] = palette->Colours[2] = 0;
    return palette;
}

std::shared_ptr<const Palette> Palette::WithLowColours(const ColourBytes& base, ByteSpan rgb) {
    auto palette = std::make_shared<Palette>();
    palette->Colours = base;
    std::size_t count = std::min(rgb.size() / 3, LowColourCount);
    // Starts at 1 so that the base's entry 0 survives.
    for (std::size_t i = 1; i < count; ++i) {
        SetRgb(palette->Colours, i, rgb, i);
    }
    return palette;
}

std::shared_ptr<const Palette> Palette::WithHighColours(const ColourBytes& base, ByteSpan rgb) {
    auto palette = std::make_shared<Palette>();
    palette->Colours = base;
    // At most 256 - 64 = 192 triplets fit; triplet 0 lands in entry 64.
    std::size_t count = std::min(rgb.size() / 3, EntryCount - LowColourCount);
    for (std::size_t k = 0; k < count; ++k) {
        SetRgb(palette->Colours, LowColourCount + k, rgb, k);
    }
    return palette;
}

} // namespace Qor::Formats
