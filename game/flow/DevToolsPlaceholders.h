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

// Stands in for the soak key presser until the developer tools exist: presses nothing.
class PlaceholderSoakKeys final : public ISoakKeys {
public:
    void Update(Engine::Platform::Input&, float) override {}
    void UpdateMenu(Engine::Platform::Input&, float) override {}
};

// Stands in for the developer overlay until the developer tools exist: keeps the status lines,
// and every tap stops typing.
class PlaceholderDevOverlay final : public IDevOverlay {
public:
    std::int32_t HitTestConsole(Vector2) override { return StopTyping; }
    void SetStatusLines(std::vector<std::string> lines) override { StatusLines = std::move(lines); }

    std::vector<std::string> StatusLines;
};

} // namespace Qor::Game::Flow
