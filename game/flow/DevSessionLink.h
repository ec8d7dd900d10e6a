#pragma once
// The frame loop's developer-session interface over the menu services' developer session.

#include "game/flow/DevToolsLinks.h"

#include <memory>

namespace Qor::Game::DevTools {
class DevSession;
}

namespace Qor::Game::Flow {

class DevSessionLink final : public IDevSession {
public:
    explicit DevSessionLink(std::shared_ptr<DevTools::DevSession> session) : m_session(std::move(session)) {}

    bool TakeOpenConsole() override;
    void Timed(std::int32_t section, const std::function<void()>& work) override;
    void EndFrame() override;

private:
    std::shared_ptr<DevTools::DevSession> m_session;
};

} // namespace Qor::Game::Flow
