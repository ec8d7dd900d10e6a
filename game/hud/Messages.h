#pragma once
// The on-screen message queue: short texts shown one at a time in the upper middle of the
// canvas. A message pops up at full size or zooms in, stays for its duration (half as long while
// others wait) and zooms out again; urgent messages wait at the front of the queue. Texts are byte
// strings of font glyph codes; a line break is the two characters backslash and "n".

#include "formats/pictures/Fti.h"
#include "game/hud/FontView.h"
#include "game/scripts/IHudMessages.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Hud {

struct Message {
    // Kind bits.
    static constexpr std::int32_t Zooms = 1;
    static constexpr std::int32_t Urgent = 2;

    std::vector<std::string> Lines; // one or two, each at most 35 bytes
    std::int32_t Kind = 0;
    float Duration = 0; // seconds at full size
};

class Messages final : public Scripts::IHudMessages {
public:
    static constexpr std::size_t MaxLineBytes = 35;
    static constexpr std::size_t MaxLines = 2;
    static constexpr std::size_t MaxWaiting = 4;
    static constexpr float ZoomTime = 0.5f;
    // Lines wider than this in the big font are drawn with the small one at full size.
    static constexpr std::int32_t WidestBigLine = 599;
    static constexpr float Baseline = 120;
    static constexpr float LineSpread = 15;

    Messages(Level::IRenderTarget& target, std::shared_ptr<const Formats::Fti> texts,
             std::shared_ptr<const FontView> bigFont, std::shared_ptr<const FontView> smallFont);

    // The named text of the archive (cut at its first zero byte; empty when absent), as AddText.
    bool Add(std::string_view name, std::int32_t kind, float duration) override;
    // Queues the text as a message; false, and nothing queued, for an empty text.
    bool AddText(std::string_view text, std::int32_t kind, float duration);
    void Update(float dt);
    // Draws the current message on a canvas W units wide.
    void Draw(float canvasWidth) const;

    // The text split into at most two lines of at most 35 bytes.
    static std::vector<std::string> SplitLines(std::string_view text);

    const std::deque<Message>& Queue() const { return m_queue; }
    const std::optional<Message>& Current() const { return m_current; }
    float Remaining() const { return m_remaining; }
    float Zoom() const { return m_zoom; }

private:
    Level::IRenderTarget& m_target;
    std::shared_ptr<const Formats::Fti> m_texts;
    std::shared_ptr<const FontView> m_bigFont;
    std::shared_ptr<const FontView> m_smallFont;
    std::deque<Message> m_queue;
    std::optional<Message> m_current;
    float m_remaining = 0;
    float m_zoom = 0;
};

} // namespace Qor::Game::Hud
