#pragma once
// The developer views' text and rectangles: one small bitmap font drawn at half size, with texts
// converted from UTF-8 to the font's one glyph per byte in a buffer that is reused from call to
// call, so that drawing text every frame allocates nothing once the buffer is large enough.

#include "engine/render/Colour.h"
#include "engine/render/Rect.h"
#include "game/hud/FontView.h"

#include <memory>
#include <string>
#include <string_view>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::DevTools {

class DevTextView {
public:
    static constexpr float Scale = 0.5f;

    DevTextView(Level::IRenderTarget& renderer, std::shared_ptr<const Hud::FontView> font);

    // The UTF-8 text with its baseline at y, opaque; returns the x after the text.
    float DrawText(std::string_view text, float x, float y);
    // The width the text takes when drawn, in canvas units.
    float MeasureText(std::string_view text);
    void FillRect(const Engine::Render::Rect& rect, const Engine::Render::Colour& colour);
    // The text as one byte per character: characters below 256 as themselves, others as '?'. A
    // byte that is not the lead of a whole sequence (a continuation byte on its own, or a lead
    // byte whose sequence the text cuts short) is kept as it is. The view stays valid until the
    // next conversion.
    std::string_view ToLatin1(std::string_view text);

    Level::IRenderTarget& Renderer;

private:
    std::shared_ptr<const Hud::FontView> m_font;
    // Only grows.
    std::string m_buffer;
};

} // namespace Qor::Game::DevTools
