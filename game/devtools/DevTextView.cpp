/*
 * Draws and measures text by first converting it to one byte per glyph, then passing it to the
 * renderer or the font. Both paths share one conversion buffer and one scale, so a measured width
 * matches what is drawn. The converted view points into that buffer and is used up within the call
 * that made it.
 */
#include "game/devtools/DevTextView.h"

#include "game/level/IRenderTarget.h"

#include <cstdint>

namespace Qor::Game::DevTools {

namespace {

// The length of the sequence a byte leads (1 for a byte that leads none).
std::size_t SequenceLength(std::uint8_t lead) {
    if (lead < 0xC0) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    return lead < 0xF0 ? 3 : 4;
}

// The payload bits of a lead byte of a sequence of that length.
std::uint32_t LeadBits(std::uint8_t lead, std::size_t length) {
    static constexpr std::uint8_t Masks[] = {0, 0, 0x1F, 0x0F, 0x07};
    return lead & Masks[length];
}

} // namespace

DevTextView::DevTextView(Level::IRenderTarget& renderer, std::shared_ptr<const Hud::FontView> font)
    : Renderer(renderer), m_font(std::move(font)) {}

float DevTextView::DrawText(std::string_view text, float x, float y) {
    return Renderer.DrawText(*m_font, ToLatin1(text), x, y, Scale, 1.0f);
}

float DevTextView::MeasureText(std::string_view text) {
    return static_cast<float>(m_font->MeasureText(ToLatin1(text))) * Scale;
}

void DevTextView::FillRect(const Engine::Render::Rect& rect, const Engine::Render::Colour& colour) {
    Renderer.FillRect(rect, colour);
}

std::string_view DevTextView::ToLatin1(std::string_view text) {
    // The text's own size is always enough, since every byte written uses up at least one byte
    // read.
    if (m_buffer.size() < text.size()) {
        m_buffer.resize(text.size());
    }
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[at]);
        const std::size_t length = SequenceLength(lead);
        // The length test keeps the loop below from reading past the end of a cut-off sequence.
        if (length == 1 || at + length > text.size()) {
            m_buffer[written++] = static_cast<char>(lead);
            ++at;
            continue;
        }
        std::uint32_t code = LeadBits(lead, length);
        for (std::size_t k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<std::uint8_t>(text[at + k]) & 0x3F);
        }
        // A character of several bytes shrinks to one: C3 A9 gives 0xE9, while E2 82 AC gives
        // 0x20AC, which is above 255 and becomes '?'.
        m_buffer[written++] = code < 256 ? static_cast<char>(code) : '?';
        at += length;
    }
    return {m_buffer.data(), written};
}

} // namespace Qor::Game::DevTools
