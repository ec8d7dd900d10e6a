/*
 * Forwards the frame loop's overlay calls to the developer and touch views. The developer view is
 * handed the console, or the whole developer UI with its session, on each call that needs their
 * current state.
 */
#include "game/flow/DevOverlayLink.h"

#include "game/devtools/DevUi.h"
#include "game/devtools/DevUiView.h"
#include "game/hud/TouchView.h"

namespace Qor::Game::Flow {

std::int32_t DevOverlayLink::HitTestConsole(Vector2 position) {
    return m_view->Console->HitTest(*m_devUi->Console, position.X, position.Y);
}

void DevOverlayLink::SetStatusLines(std::vector<std::string> lines) { m_view->StatusLines = std::move(lines); }

void OverlayViewsLink::DrawTouchControls() { m_touch->Draw(m_window); }

void OverlayViewsLink::DrawDeveloperOverlays(const DescribeFunction& describe) {
    m_view->Draw(*m_devUi, *m_session, describe);
}

} // namespace Qor::Game::Flow
