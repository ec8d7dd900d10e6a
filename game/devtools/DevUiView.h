#pragma once
// The developer tools drawn over every screen, in the 2D layer after the screen and the touch
// controls: the overlay while the session's overlay switch is on, moved down with the console's
// panel, and the panel itself. The overlay's text is rebuilt at most every quarter second, so the
// frames in between only draw what was built.

#include "game/devtools/ConsoleView.h"
#include "game/devtools/DevTextView.h"
#include "game/devtools/FrameTimings.h"
#include "game/devtools/OverlayView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::DevTools {

class DevSession;
class DevUi;

class DevUiView {
public:
    // The current screen's description lines ("loading" between screens).
    using DescribeFunction = std::function<std::vector<std::string>()>;
    static constexpr std::int64_t RebuildNanoseconds = 250'000'000;

    // The three views over the renderer and the small menu font; the clock times the rebuilds.
    DevUiView(Level::IRenderTarget& renderer, std::shared_ptr<const Hud::FontView> font,
              TimestampClock clock = &Qor::Stopwatch::GetTimestamp);

    // One frame of the developer tools.
    void Draw(const DevUi& ui, const DevSession& session, const DescribeFunction& describe);

    // The display status lines; replaced whole whenever the display status changes.
    std::vector<std::string> StatusLines;
    std::shared_ptr<DevTextView> Text;
    std::shared_ptr<OverlayView> Overlay;
    std::shared_ptr<ConsoleView> Console;
    // The overlay's text as last built, and when.
    std::vector<std::string> OverlayLines;
    std::int64_t LastRebuild = 0;

private:
    void RebuildOverlay(const DevSession& session, const DescribeFunction& describe, std::int64_t now);

    Level::IRenderTarget& m_renderer;
    TimestampClock m_clock;
};

} // namespace Qor::Game::DevTools
