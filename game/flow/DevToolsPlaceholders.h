#pragma once
// Stand-ins for the developer tools and diagnostics that the frame loop calls, until those tools
// exist: each does the least that keeps a run going and says what it stands in for.

#include "game/flow/DevToolsLinks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Game::Flow {

// Stands in for the developer session until the developer tools exist: takes its console
// request and runs timed work untimed.
class PlaceholderDevSession final : public IDevSession {
public:
    bool TakeOpenConsole() override { return std::exchange(OpenConsole, false); }
    void Timed(std::int32_t, const std::function<void()>& work) override { work(); }
    void EndFrame() override {}

    bool OpenConsole = false;
};

} // namespace Qor::Game::Flow
