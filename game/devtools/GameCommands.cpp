/*
 * Carries out the console's game commands by changing the session, the settings and the game
 * state. Nothing here switches screens: a command that needs it prepares State and leaves an event
 * code in Request, which the caller collects with TakeRequest. Settings are changed in place and
 * then saved, and a running level, when there is one, is told of cheats and difficulty directly.
 */
#include "game/devtools/GameCommands.h"

#include "game/devtools/DevSession.h"
#include "game/run/Event.h"
#include "game/run/GameState.h"
#include "game/run/LevelOrder.h"
#include "game/run/SaveGames.h"
#include "game/run/Settings.h"
#include "game/level/LevelData.h"
#include "game/mods/ModCatalog.h"
#include "runtime/core/Exceptions.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::DevTools {

namespace {

constexpr float MaximumSeparation = 2.0f;
constexpr float MaximumConvergence = 4000.0f;

constexpr std::int32_t EventCode(Flow::Event event) { return static_cast<std::int32_t>(event); }

} // namespace

GameCommands::GameCommands(CommandServices services, Flow::GameState& state, LevelProviderFunction levelProvider)
    : Services(std::move(services)), State(state), LevelProvider(std::move(levelProvider)) {}

// Reading also resets the request to 0, so each one is acted on once. A second request made before
// that replaces the first.
std::int32_t GameCommands::TakeRequest() { return std::exchange(Request, 0); }

// Gives null without a provider, and the provider's own result may be null too, so callers test it
// before use.
std::shared_ptr<ILevelTarget> GameCommands::CurrentLevel() { return LevelProvider ? LevelProvider() : nullptr; }

bool GameCommands::LoadLevel(std::int32_t level, const std::string& arena) {
    const bool campaign = Flow::LevelOrder::IndexOf(level) >= 0;
    const bool beta = level > Level::LevelData::FirstBetaLevel && Services.HasBetaDemo;
    // Refused before State is touched, so a wrong level number leaves the current game as it was.
    if (!campaign && !beta) {
        return false;
    }
    State.Level = level;
    // An empty arena name is stored as no arena at all, not as an empty string.
    State.StartArena = arena.empty() ? std::nullopt : std::optional<std::string>(arena);
    // Leftovers of the earlier game are dropped, or the new level could start from the old
    // snapshot or fall result.
    State.FallResult.reset();
    State.Snapshot.reset();
    Request = EventCode(Flow::Event::Play);
    return true;
}

bool GameCommands::LoadGame(const std::string& slot) {
    std::optional<Flow::SaveGame> save;
    try {
        save = Flow::SaveGames(Services.UserFolder).Read(slot);
    } catch (const Qor::IOException&) {
        // An unreadable file is no saved game to load.
        return false;
    }
    // A slot without a save is told apart from a read error, but both return false with State
    // unchanged. Other exception types pass through to the caller.
    if (!save) {
        return false;
    }
    State.Restore(*save);
    // A save made at a briefing goes back to the briefing; any other type goes straight into play.
    Request = EventCode(save->Type == Flow::SaveGame::AtBriefing ? Flow::Event::Briefing : Flow::Event::Play);
    return true;
}

// The flag lives in the session and flips even when no level is running; apply is the level's
// matching setter, called with the new value. Any value other than 1 counts as off and becomes 1.
std::int32_t GameCommands::Toggle(std::int32_t& flag, std::int32_t (ILevelTarget::*apply)(std::int32_t)) {
    flag = flag == 1 ? 0 : 1;
    if (const std::shared_ptr<ILevelTarget> level = CurrentLevel()) {
        ((*level).*apply)(flag);
    }
    return flag;
}

std::int32_t GameCommands::ToggleGod() { return Toggle(Services.Session->God, &ILevelTarget::SetGod); }
std::int32_t GameCommands::ToggleNoclip() { return Toggle(Services.Session->Noclip, &ILevelTarget::SetNoclip); }
std::int32_t GameCommands::ToggleOneHit() { return Toggle(Services.Session->OneHit, &ILevelTarget::SetOneHit); }

void GameCommands::SetDifficulty(std::int32_t difficulty) {
    Services.Settings->Difficulty = static_cast<Flow::Difficulty>(difficulty);
    if (const std::shared_ptr<ILevelTarget> level = CurrentLevel()) {
        level->SetDifficulty(difficulty);
    }
    Services.SaveSettings();
}

bool GameCommands::SetLook(std::int32_t look) {
    Services.Settings->Graphics = static_cast<Engine::Render::Shading>(look);
    // Saved before the level is looked at, so the choice is kept even when the function returns
    // false.
    Services.SaveSettings();
    const std::shared_ptr<ILevelTarget> level = CurrentLevel();
    if (!level) {
        return false;
    }
    // Changing the look of a running level means playing it again from a snapshot. Without one
    // nothing is requested, and the level goes on undisturbed.
    std::optional<std::string> snapshot = level->Snapshot();
    if (!snapshot) {
        return false;
    }
    // The level number comes from the running level, so that it belongs to the snapshot stored
    // with it.
    State.Level = level->Describe().Level;
    State.Snapshot = std::move(snapshot);
    Request = EventCode(Flow::Event::Play);
    return true;
}

void GameCommands::SetAntialiasing(std::int32_t antialiasing) {
    Services.Settings->Antialiasing = static_cast<Flow::Antialiasing>(antialiasing);
    Services.SaveSettings();
}

void GameCommands::SetStereo(std::int32_t mode, std::optional<float> separation, std::optional<float> convergence) {
    Flow::Settings& settings = *Services.Settings;
    settings.Stereo = static_cast<Engine::Render::StereoMode>(mode);
    // A missing value leaves the stored one alone, and a given one is clamped: a separation of 5
    // is stored as 2, and -1 as 0.
    if (separation) {
        settings.StereoSeparation = std::clamp(*separation, 0.0f, MaximumSeparation);
    }
    if (convergence) {
        settings.StereoConvergence = std::clamp(*convergence, 0.0f, MaximumConvergence);
    }
    Services.SaveSettings();
}

void GameCommands::SetTimeScale(float scale) { TimeScale = scale; }

std::int32_t GameCommands::ToggleOverlay() {
    std::int32_t& overlay = Services.Session->Overlay;
    overlay = overlay == 1 ? 0 : 1;
    return overlay;
}

void GameCommands::Quit() { Request = EventCode(Flow::Event::Quit); }

std::vector<std::string> GameCommands::ListMods() {
    // The catalog is reloaded on every call, so the list follows changes made to the mods since
    // the last one.
    const std::shared_ptr<const Mods::ModCatalog> catalog = Services.ReloadMods();
    std::vector<std::string> lines;
    for (const Mods::ModInfo& mod : catalog->Mods) {
        // A mod is on when its settings value is 0; any other value lists it as off.
        const bool on = Services.Settings->ModValue(mod.Key) == 0;
        lines.push_back(fmt::format("{} ({}) {}, priority {}", mod.Name, mod.Key, on ? "on" : "off", mod.Priority));
    }
    return lines;
}

} // namespace Qor::Game::DevTools
