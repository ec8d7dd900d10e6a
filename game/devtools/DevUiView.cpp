/*
 * Draws the overlay from cached lines and then the console, both through one shared text view.
 * Draw checks the cache's age and calls RebuildOverlay when it is too old, which gathers the
 * timings, renderer figures, memory use and screen description into new lines.
 */
#include "game/devtools/DevUiView.h"

#include "engine/diagnostics/WorkingSet.h"
#include "game/devtools/DevSession.h"
#include "game/devtools/DevUi.h"
#include "game/level/IRenderTarget.h"

namespace Qor::Game::DevTools {

// Text is declared before Overlay and Console, and so is ready when they are given it; that member
// order must stay.
DevUiView::DevUiView(Level::IRenderTarget& renderer, std::shared_ptr<const Hud::FontView> font, TimestampClock clock)
    : Text(std::make_shared<DevTextView>(renderer, std::move(font))), Overlay(std::make_shared<OverlayView>(Text)),
      Console(std::make_shared<ConsoleView>(Text)), m_renderer(renderer), m_clock(clock) {}

void DevUiView::Draw(const DevUi& ui, const DevSession& session, const DescribeFunction& describe) {
    const DevConsole& console = *ui.Console;
    if (session.Overlay == 1) {
        const std::int64_t now = m_clock();
        // The empty test forces the first build, whatever the clock reads. At 60 frames a second
        // about one frame in fifteen then rebuilds.
        if (OverlayLines.empty() || now - LastRebuild >= RebuildNanoseconds) {
            RebuildOverlay(session, describe, now);
        }
        Overlay->Draw(OverlayLines, console.PanelBottom());
    }
    Console->Draw(console, session.Log);
}

void DevUiView::RebuildOverlay(const DevSession& session, const DescribeFunction& describe, std::int64_t now) {
    const Engine::Render::FrameStats stats = m_renderer.LastFrame();
    OverlayInfo info{session.Timings, stats.DrawCalls, stats.Triangles, stats.GpuWaitMs,
                     MemoryInfo{0, Engine::Diagnostics::WorkingSet(), {}}, describe(), StatusLines};
    OverlayLines = OverlayView::Lines(info);
    LastRebuild = now;
}

} // namespace Qor::Game::DevTools
