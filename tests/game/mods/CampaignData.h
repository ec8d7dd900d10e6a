#pragma once
// The campaign fixture written into a data folder for the asset lists' and the export's tests,
// with the colours its palettes give, worked out from the fixture's own formulas.

#include "formats/data/QorData.h"

#include "fixtures/Campaign.h"
#include "fixtures/DataFolderBuilder.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Qor::Tests {

// The campaign as it is, written once per test program.
inline const DataFolderBuilder& CampaignFolder() {
    static DataFolderBuilder folder;
    static const bool written = [] {
        folder.Campaign(Campaign());
        return true;
    }();
    static_cast<void>(written);
    return folder;
}

inline std::shared_ptr<const Formats::QorData> CampaignData(const DataFolderBuilder& folder = CampaignFolder()) {
    return std::make_shared<const Formats::QorData>(folder.Root());
}

using Rgb = std::array<std::uint8_t, 3>;

// Entry i of a level palette: the system colours (GradientRgb) below 64, LevelPaletteRgb above.
inline Rgb LevelColour(std::int32_t i) {
    if (i < 64) {
        return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i ^ 0x5A)};
    }
    return {static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i), 128};
}

// Entry i of the palette of an arena whose colours are ArenaColours(seed): its 112 colours from 64 on.
inline Rgb ArenaColour(std::uint8_t seed, std::int32_t i) {
    if (i < 64 || i >= 64 + 112) {
        return LevelColour(i);
    }
    const std::int32_t k = i - 64;
    return {static_cast<std::uint8_t>(k + seed), static_cast<std::uint8_t>(2 * k + seed),
            static_cast<std::uint8_t>(255 - k + seed)};
}

} // namespace Qor::Tests
