/*
 * Builds the developer console for a run and passes the frame loop's calls on to it.
 * ConsoleParts::Build joins a registry, a command target and a console over the menu services and
 * the run state, and the link classes forward to those shared parts. The history, the log and the
 * overlay flag belong to the menu services' developer session, so the console and the menus work
 * on the same ones.
 */
#include "game/flow/ConsoleLinks.h"

#include "game/devtools/CommandRegistry.h"
#include "game/devtools/ConsoleCommands.h"
#include "game/devtools/DevConsole.h"
#include "game/devtools/DevSession.h"
#include "game/devtools/DevUi.h"
#include "game/devtools/GameCommands.h"
#include "game/menu/Ui.h"
#include "game/mods/ModCatalog.h"
#include "runtime/core/Console.h"

namespace Qor::Game::Flow {

std::vector<std::string> CommandRegistryLink::Names() const {
    std::vector<std::string> names;
    for (const DevTools::CommandRegistry::CommandPtr& command : m_registry->Commands) {
        names.push_back(command->Name);
    }
    return names;
}

void DevUiLink::RouteInput(Engine::Platform::Input& input, float step) { m_devUi->RouteInput(input, step); }

void DevUiLink::RunPending(const std::optional<std::string>& line) { m_devUi->RunPending(line); }

std::int32_t DevUiLink::State() const { return m_devUi->Console->IsOpen == 1 ? Open : Closed; }

// Sets the flag instead of toggling it, so a call while the console is open leaves it open.
void DevUiLink::OpenConsole() { m_devUi->Console->IsOpen = 1; }

// Closing goes through the console's own key handling, as a Close action, and not through the
// flag.
void DevUiLink::CloseConsole() { m_devUi->Console->HandleKey(DevTools::ConsoleAction::Close); }

std::int32_t GameCommandsLink::TakeRequest() { return m_commands->TakeRequest(); }

float GameCommandsLink::TimeScale() const { return m_commands->TimeScale; }

// The result keeps the address of the settings and callbacks that refer to ui, so ui must outlive
// it and whatever it is handed to.
DevTools::CommandServices CommandServicesOf(Menu::Ui& ui) {
    DevTools::CommandServices services;
    services.Settings = &ui.GetSettings();
    services.UserFolder = ui.UserFolder;
    services.HasBetaDemo = ui.BetaDemo != nullptr;
    services.Session = ui.Dev;
    services.SaveSettings = [&ui] { ui.SaveSettings(); };
    services.ReloadMods = [&ui]() -> std::shared_ptr<const Mods::ModCatalog> {
        ui.ReloadMods();
        // Read after the reload, so the caller gets the catalogue that the reload left in place.
        return ui.Mods;
    };
    return services;
}

ConsoleParts ConsoleParts::Build(Menu::Ui& ui, GameState& state,
                                 std::function<std::shared_ptr<DevTools::ILevelTarget>()> levelProvider) {
    ConsoleParts parts;
    parts.Registry = std::make_shared<DevTools::CommandRegistry>();
    parts.Commands = std::make_shared<DevTools::GameCommands>(CommandServicesOf(ui), state, std::move(levelProvider));
    DevTools::ConsoleCommands::Register(*parts.Registry, *parts.Commands);
    // The session must exist, as its history and log are read just below.
    const std::shared_ptr<DevTools::DevSession> session = ui.Dev;
    auto console = std::make_shared<DevTools::DevConsole>(parts.Registry, session->History, session->Log,
                                                          [](const std::string& line) { Qor::Console::WriteLine(line); });
    // The callback shares ownership of the session, so the overlay flag it flips stays valid as
    // long as the callback does.
    parts.DevUi = std::make_shared<DevTools::DevUi>(std::move(console), [session] {
        session->Overlay = session->Overlay == 1 ? 0 : 1;
    });
    return parts;
}

} // namespace Qor::Game::Flow
