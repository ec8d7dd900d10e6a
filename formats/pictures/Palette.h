#pragma once
// A 256-colour palette: entry i is the colour of index i as red, green, blue, alpha.
// Built once from stored RGB triplets, then only read; shared by pointer.

#include "runtime/io/Bytes.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Qor::Formats {

struct Palette {
    static constexpr std::size_t EntryCount = 256;
    static constexpr std::size_t ByteCount = EntryCount * 4;
    using ColourBytes = std::array<std::uint8_t, ByteCount>;

    // Entries set from data have alpha 255; entries no data reached stay (0, 0, 0, 0).
    ColourBytes Colours{};

    // A whole palette from up to 256 triplets; entry 0 is always black.
    static std::shared_ptr<const Palette> FromRgb(ByteSpan rgb);
    // The base with entries 1 to 63 taken from the triplets at the same index (system colours).
    static std::shared_ptr<const Palette> WithLowColours(const ColourBytes& base, ByteSpan rgb);
    // The base with entries from 64 on taken from the triplets in order (an arena's own colours).
    static std::shared_ptr<const Palette> WithHighColours(const ColourBytes& base, ByteSpan rgb);
};

} // namespace Qor::Formats
