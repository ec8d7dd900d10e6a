#pragma once
// The frame loop's performance log of a --perf run: the developer tools' log, fed with the
// developer session's section timings of the frame just closed.

#include "game/devtools/PerfLog.h"
#include "game/flow/DevToolsLinks.h"

#include <memory>

namespace Qor::Game::DevTools {
class DevSession;
}

namespace Qor::Game::Flow {

class PerfLogLink final : public IPerfLog {
public:
    PerfLogLink(float warmUpSeconds, std::shared_ptr<DevTools::DevSession> session);

    void SetLoadTime(std::int64_t ticks) override;
    void Record(float t, const Engine::Render::FrameStats& stats) override;
    std::vector<std::string> Report() override;

private:
    DevTools::PerfLog m_log;
    std::shared_ptr<DevTools::DevSession> m_session;
};

} // namespace Qor::Game::Flow
