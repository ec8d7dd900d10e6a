#pragma once
// The level as the fall sees it from above: a 1024 x 1024 picture whose working copy gains the
// strip (the way to the level) down its middle as the fall goes on, row by row from the bottom,
// narrowest at the newest rows.

#include "formats/pictures/Texture.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <memory>

namespace Qor::Game::Fall {

class LevelPicture {
public:
    static constexpr std::int32_t Size = 1024;
    static constexpr std::int32_t Middle = Size / 2;

    // A level picture that is not 1024 x 1024 throws the out-of-range exception: the strip and
    // the level quad are laid out for that size.
    LevelPicture(const Formats::Texture& level, std::shared_ptr<const Formats::Texture> strip);

    // Reveals the strip up to the row that belongs to the picture row g; true when the working
    // pixels changed. Rows and columns outside the strip picture are left as they are.
    bool RevealStrip(float g);

    const Formats::ByteVector& Pixels() const { return m_pixels; }
    const Formats::ByteVector& Source() const { return m_source; }
    const Formats::Texture& Strip() const { return *m_strip; }
    std::int32_t RevealedRow() const { return m_revealedRow; }

private:
    void CopyStripRow(std::int32_t row, std::int32_t halfWidth);

    Formats::ByteVector m_pixels;
    Formats::ByteVector m_source;
    std::shared_ptr<const Formats::Texture> m_strip;
    std::int32_t m_revealedRow = Size;
};

} // namespace Qor::Game::Fall
