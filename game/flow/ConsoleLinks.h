#pragma once
// The frame loop's links to the developer console: the command registry's names, the console
// behind the console and overlay keys, and the command target's request and time scale; the
// command target's services over the menu services, and the console's parts built over them.

#include "game/flow/DevToolsLinks.h"
#include "game/flow/GameServices.h"

#include <functional>
#include <memory>

namespace Qor::Game::DevTools {
class CommandRegistry;
struct CommandServices;
class DevUi;
class GameCommands;
class ILevelTarget;
} // namespace Qor::Game::DevTools
namespace Qor::Game::Menu {
class Ui;
}

namespace Qor::Game::Flow {

class GameState;

class CommandRegistryLink final : public ICommandRegistry {
public:
    explicit CommandRegistryLink(std::shared_ptr<DevTools::CommandRegistry> registry)
        : m_registry(std::move(registry)) {}
    std::vector<std::string> Names() const override;

private:
    std::shared_ptr<DevTools::CommandRegistry> m_registry;
};

class DevUiLink final : public IDevConsole {
public:
    explicit DevUiLink(std::shared_ptr<DevTools::DevUi> devUi) : m_devUi(std::move(devUi)) {}
    void RouteInput(Engine::Platform::Input& input, float step) override;
    void RunPending(const std::optional<std::string>& line) override;
    std::int32_t State() const override;
    void OpenConsole() override;
    void CloseConsole() override;

private:
    std::shared_ptr<DevTools::DevUi> m_devUi;
};

class GameCommandsLink final : public IGameCommands {
public:
    explicit GameCommandsLink(std::shared_ptr<DevTools::GameCommands> commands) : m_commands(std::move(commands)) {}
    std::int32_t TakeRequest() override;
    float TimeScale() const override;

private:
    std::shared_ptr<DevTools::GameCommands> m_commands;
};

// What the console's commands reach of the menu services: their settings with its save, user
// folder, beta demo, developer session and mods catalogue.
DevTools::CommandServices CommandServicesOf(Menu::Ui& ui);

// The console of a run: the registry with the game commands, the command target over the menu
// services and the run state, the console printing through the console writer into the session's
// log, and the developer keys whose overlay key flips the session's overlay.
struct ConsoleParts {
    static ConsoleParts Build(Menu::Ui& ui, GameState& state,
                              std::function<std::shared_ptr<DevTools::ILevelTarget>()> levelProvider);

    std::shared_ptr<DevTools::CommandRegistry> Registry;
    std::shared_ptr<DevTools::GameCommands> Commands;
    std::shared_ptr<DevTools::DevUi> DevUi;
};

} // namespace Qor::Game::Flow
