#include "game/fall/LevelPicture.h"

#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Fall {
namespace {

constexpr float StripLead = 33.75f;       // picture rows between g and the newest strip row
constexpr std::int32_t RecopiedRows = 24; // rows below the old top copied again at their new width
constexpr std::int32_t FullHalfWidth = 32;
constexpr std::int32_t NarrowRows = 23; // the rows below the top that are narrower than the rest
constexpr float NarrowestHalfWidth = 16;

std::int32_t HalfWidth(std::int32_t i) {
    if (i > NarrowRows) {
        return FullHalfWidth;
    }
    return static_cast<std::int32_t>(std::nearbyint(NarrowestHalfWidth + static_cast<float>(i) * 2.0f / 3.0f));
}

} // namespace

LevelPicture::LevelPicture(const Formats::Texture& level, std::shared_ptr<const Formats::Texture> strip)
    : m_strip(std::move(strip)) {
    constexpr auto pixels = static_cast<std::size_t>(Size) * Size;
    if (level.Width != Size || level.Height != Size || level.Pixels.size() < pixels) {
        ThrowOutOfRange();
    }
    m_source.assign(level.Pixels.begin(), level.Pixels.begin() + pixels);
    m_pixels = m_source;
}

bool LevelPicture::RevealStrip(float g) {
    const float top = std::nearbyint(g - StripLead);
    // NaN and far-off values end up at an edge, like the clamp of an ordinary value.
    const std::int32_t b = top >= 0 ? static_cast<std::int32_t>(std::min(top, static_cast<float>(Size))) : 0;
    if (b >= m_revealedRow) {
        return false;
    }
    const std::int32_t end = std::min(m_revealedRow + RecopiedRows, Size);
    for (std::int32_t row = b; row < end; ++row) {
        CopyStripRow(row, HalfWidth(row - b));
    }
    m_revealedRow = b;
    return true;
}

void LevelPicture::CopyStripRow(std::int32_t row, std::int32_t halfWidth) {
    const Formats::Texture& strip = *m_strip;
    if (row >= strip.Height) {
        return;
    }
    const std::int64_t rowStart = static_cast<std::int64_t>(row) * strip.Width;
    const std::int32_t from = strip.Width / 2 - halfWidth;
    for (std::int32_t x = 0; x < 2 * halfWidth; ++x) {
        const std::int32_t column = from + x;
        const std::int64_t at = rowStart + column;
        if (column < 0 || column >= strip.Width || at >= static_cast<std::int64_t>(strip.Pixels.size())) {
            continue;
        }
        m_pixels[static_cast<std::size_t>(row) * Size + static_cast<std::size_t>(Middle - halfWidth + x)] =
            strip.Pixels[static_cast<std::size_t>(at)];
    }
}

} // namespace Qor::Game::Fall
