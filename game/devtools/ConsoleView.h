#pragma once
// The developer console's drop-down panel: 180 canvas units high, sliding down from above the top
// edge with the console, holding the input line, the program's title and the newest log lines,
// and on a window with touch controls a close box. The prompt is remade only when the console's
// line changes and the log lines go into a list kept from frame to frame, so that a frame of the
// panel allocates nothing once the storage has grown.

#include "game/devtools/DevTextView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Engine::Diagnostics {
class LogRing;
}

namespace Qor::Game::DevTools {

class DevConsole;

class ConsoleView {
public:
    // HitTest's results.
    static constexpr std::int32_t OnPanel = 0;
    static constexpr std::int32_t OnInputLine = 1;
    static constexpr std::int32_t OnCloseBox = 2;
    static constexpr std::int32_t BelowPanel = 3;
    // The log lines shown at most.
    static constexpr std::int32_t VisibleLines = 18;
    static constexpr float LineHeight = 9;
    // The input line's band above the panel's lower edge.
    static constexpr float InputBand = 22;

    explicit ConsoleView(std::shared_ptr<DevTextView> text) : m_text(std::move(text)) {}

    // Nothing while the console is closed; else the panel, its edge, the prompt, the close box, the
    // title at the right and the log lines above the prompt, newest at the bottom, Scroll of the
    // newest hidden.
    void Draw(const DevConsole& console, const Engine::Diagnostics::LogRing& ring);
    // The close box in the top-right corner of the panel's part inside the safe canvas, with its
    // cross; nothing unless ShowCloseBox.
    void DrawCloseBox(float bottom);
    // What a point in canvas units falls on: below the panel, the close box's place (whether the
    // box is drawn or not), the input line's band, or elsewhere on the panel.
    std::int32_t HitTest(const DevConsole& console, float x, float y) const;

    // Set once, from whether the window has touch controls.
    std::int32_t ShowCloseBox = 0;

private:
    // The top of the panel's part inside the safe canvas and that canvas.
    struct PanelTop {
        float Top = 0;
        Engine::Render::Rect Canvas;
    };
    PanelTop TopOf(float bottom) const;
    void DrawLogLines(const DevConsole& console, const Engine::Diagnostics::LogRing& ring, float bottom);

    std::shared_ptr<DevTextView> m_text;
    std::vector<std::string> m_lines;
    std::optional<std::string> m_cachedInput;
    std::string m_prompt;
};

} // namespace Qor::Game::DevTools
