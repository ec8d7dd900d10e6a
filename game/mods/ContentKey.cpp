/*
 * Derives a short text key for a texture by hashing its dimensions, frame count, pixels and the
 * palette colours those pixels use. Changing a palette entry that no pixel uses leaves the key the
 * same.
 */
#include "game/mods/ContentKey.h"

#include "runtime/hashing/Sha256.h"
#include "runtime/text/String.h"

#include <array>

namespace Qor::Game::Mods {
namespace {

constexpr std::size_t PaletteEntries = 256;
constexpr std::size_t EntryBytes = 4;
constexpr std::size_t KeyBytes = 8;

// Low byte first whatever the machine: 320 gives 64, 1, 0, 0.
void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

// A short or empty palette reads as zeros.
std::uint8_t PaletteByte(std::span<const std::uint8_t> palette, std::size_t offset) {
    return offset < palette.size() ? palette[offset] : 0;
}

} // namespace

std::string ContentKey(const Formats::Texture& image, std::span<const std::uint8_t> palette) {
    std::array<bool, PaletteEntries> used{};
    for (const std::uint8_t index : image.Pixels) {
        used[index] = true;
    }
    // Index 0 never adds its colour to the key, though its pixels still count.
    used[0] = false;
    std::vector<std::uint8_t> header;
    AppendLittleEndian(header, image.Width);
    AppendLittleEndian(header, image.Height);
    AppendLittleEndian(header, image.FrameCount);
    std::vector<std::uint8_t> colours;
    for (std::size_t i = 1; i < PaletteEntries; ++i) {
        if (used[i]) {
            // The index goes before its three colour bytes; the entry's fourth byte is left out.
            colours.push_back(static_cast<std::uint8_t>(i));
            for (std::size_t channel = 0; channel < 3; ++channel) {
                colours.push_back(PaletteByte(palette, i * EntryBytes + channel));
            }
        }
    }
    Security::Sha256 hasher;
    hasher.Update(header);
    hasher.Update(image.Pixels);
    hasher.Update(colours);
    const std::vector<std::uint8_t> digest = hasher.Finish();
    // Eight bytes give 16 hex digits.
    return Convert::ToHexString(std::span(digest).first(KeyBytes));
}

} // namespace Qor::Game::Mods
