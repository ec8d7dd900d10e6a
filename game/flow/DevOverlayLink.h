#pragma once
// The frame loop's links to the developer views: the console panel's tap test and the display
// status lines of the overlay, and the renderer's overlay callback that draws the touch controls
// and then the developer tools.

#include "game/flow/DevToolsLinks.h"
#include "game/flow/GameServices.h"

#include <memory>

namespace Qor::Engine::Platform {
class Window;
}
namespace Qor::Game::DevTools {
class DevSession;
class DevUi;
class DevUiView;
} // namespace Qor::Game::DevTools
namespace Qor::Game::Hud {
class TouchView;
}

namespace Qor::Game::Flow {

class DevOverlayLink final : public IDevOverlay {
public:
    DevOverlayLink(std::shared_ptr<DevTools::DevUiView> view, std::shared_ptr<DevTools::DevUi> devUi)
        : m_view(std::move(view)), m_devUi(std::move(devUi)) {}
    std::int32_t HitTestConsole(Vector2 position) override;
    void SetStatusLines(std::vector<std::string> lines) override;
    DevTools::DevUiView& View() const { return *m_view; }

private:
    std::shared_ptr<DevTools::DevUiView> m_view;
    std::shared_ptr<DevTools::DevUi> m_devUi;
};

class OverlayViewsLink final : public IOverlayViews {
public:
    OverlayViewsLink(Engine::Platform::Window& window, std::shared_ptr<Hud::TouchView> touch,
                     std::shared_ptr<DevTools::DevUiView> view, std::shared_ptr<DevTools::DevUi> devUi,
                     std::shared_ptr<DevTools::DevSession> session)
        : m_window(window), m_touch(std::move(touch)), m_view(std::move(view)), m_devUi(std::move(devUi)),
          m_session(std::move(session)) {}
    void DrawTouchControls() override;
    void DrawDeveloperOverlays(const DescribeFunction& describe) override;

private:
    Engine::Platform::Window& m_window;
    std::shared_ptr<Hud::TouchView> m_touch;
    std::shared_ptr<DevTools::DevUiView> m_view;
    std::shared_ptr<DevTools::DevUi> m_devUi;
    std::shared_ptr<DevTools::DevSession> m_session;
};

} // namespace Qor::Game::Flow
