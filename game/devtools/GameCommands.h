#pragma once
// The console's target for the whole game: it changes the settings, the run state and the
// developer switches, hands out the running level, and leaves a screen change as a request that
// the frame loop takes after the current screen's update, so every command stays synchronous.

#include "game/devtools/ICommandTarget.h"

#include <functional>
#include <memory>
#include <string>

namespace Qor::Game::Flow {
class GameState;
class Settings;
} // namespace Qor::Game::Flow
namespace Qor::Game::Mods {
class ModCatalog;
}

namespace Qor::Game::DevTools {

class DevSession;

// What the commands reach of the menu services: their settings with its save, user folder, beta
// demo, developer session and mods catalogue.
struct CommandServices {
    Flow::Settings* Settings = nullptr;
    std::string UserFolder;
    bool HasBetaDemo = false;
    std::shared_ptr<DevSession> Session;
    // Applies the settings to the renderer, window, audio and input, then writes settings.cfg.
    std::function<void()> SaveSettings;
    // Reads the mods folder again: the new catalogue.
    std::function<std::shared_ptr<const Mods::ModCatalog>()> ReloadMods;
};

class GameCommands final : public ICommandTarget {
public:
    // The running level's target, or null.
    using LevelProviderFunction = std::function<std::shared_ptr<ILevelTarget>()>;

    GameCommands(CommandServices services, Flow::GameState& state, LevelProviderFunction levelProvider);

    // The pending request (an event code, 0 for none), cleared.
    std::int32_t TakeRequest();

    std::shared_ptr<ILevelTarget> CurrentLevel() override;
    // A level of the campaign order, or of the beta demo when its data is present.
    bool LoadLevel(std::int32_t level, const std::string& arena) override;
    bool LoadGame(const std::string& slot) override;
    std::int32_t ToggleGod() override;
    std::int32_t ToggleNoclip() override;
    std::int32_t ToggleOneHit() override;
    void SetDifficulty(std::int32_t difficulty) override;
    // Restarts a running level that can be saved from its save state with the new look.
    bool SetLook(std::int32_t look) override;
    void SetAntialiasing(std::int32_t antialiasing) override;
    // The separation kept within 0 to 2, the convergence within 0 to 4000.
    void SetStereo(std::int32_t mode, std::optional<float> separation, std::optional<float> convergence) override;
    void SetTimeScale(float scale) override;
    std::int32_t ToggleOverlay() override;
    void Quit() override;
    // "{name} ({key}) {on|off}, priority {priority}" per mod, in catalogue order.
    std::vector<std::string> ListMods() override;

    CommandServices Services;
    Flow::GameState& State;
    LevelProviderFunction LevelProvider;
    std::int32_t Request = 0;
    float TimeScale = 1.0f;

private:
    // Flips a developer switch and passes it to the running level.
    std::int32_t Toggle(std::int32_t& flag, std::int32_t (ILevelTarget::*apply)(std::int32_t));
};

} // namespace Qor::Game::DevTools
