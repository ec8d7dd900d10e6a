// The level screen's own commands: the Back key and the pause menu, always-run, fly, typed
// codes, the beta teleport, quick save and load, saves of the console and screenshot paths.

#include "game/viewer/Viewer.h"

#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "formats/beta/BetaDemo.h"
#include "game/run/Cheats.h"
#include "game/run/GameState.h"
#include "game/run/LevelOrder.h"
#include "game/run/SaveGame.h"
#include "game/run/SaveGames.h"
#include "game/run/Settings.h"
#include "game/level/LevelData.h"
#include "game/hud/Fonts.h"
#include "game/mods/ModImages.h"
#include "game/menu/PauseMenu.h"
#include "game/menu/SavePrompt.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/player/Yelt.h"
#include "game/viewer/FollowCamera.h"
#include "game/viewer/FreeCamera.h"
#include "game/viewer/LevelStateText.h"
#include "runtime/core/Exceptions.h"
#include "runtime/text/NumberFormatting.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <ctime>

namespace Qor::Game {

using Engine::Platform::Action;

// Update calls this once per frame, ahead of Step, so a toggle, teleport or typed code is in force
// before the fixed steps of the same frame run.
void Viewer::Commands(Engine::Platform::Input& input) {
    if (input.WasPressed(Action::AlwaysRun))
        input.RunToggle = !input.RunToggle;
    // The free camera is placed at the follow camera's eye with the player's yaw, so flight starts
    // from where the level was being seen. The same two lines run on switching off, where they do
    // no harm because the follow camera is used again.
    if (input.WasPressed(Action::Fly)) {
        m_flying = !m_flying;
        m_freeCamera->Position = m_followCamera->Eye;
        m_freeCamera->Yaw = m_player->yaw;
    }
    // This comes after the run and fly keys have been read, so those two toggles are handled in
    // capture mode too.
    if (m_captureMode)
        input.ClearHeld();
    TypeLetters(input.TypedText);
    if (input.Digit >= 0 && input.IsDown(Action::Teleport))
        BetaTeleport(input.Digit);
    if (input.WasPressed(Action::QuickSave))
        QuickSave();
    if (input.WasPressed(Action::QuickLoad))
        QuickLoad();
}

// Letters go to the cheat matcher one at a time and in order, raised to upper case so that case
// does not matter. The messages read the setting after Type returns, so they report the new value
// and not the one before the toggle.
void Viewer::TypeLetters(const std::string& typed) {
    for (const char letter : Qor::String::ToUpperInvariant(typed)) {
        // Other characters are skipped and do not reach the matcher: "a1b" is fed as A, then B.
        if (letter < 'A' || letter > 'Z')
            continue;
        const std::int32_t code = m_cheats->Type(letter);
        if (code == Flow::Cheats::GoreToggled) {
            const bool gore = m_ui.GetSettings().Gore;
            // The runtime keeps its own copy of the gore setting as 1 or 0, so it is written here
            // as well.
            m_runtime->Option = gore ? 1 : 0;
            Say(fmt::format("Gore {}", gore ? "on" : "off"));
        } else if (code == Flow::Cheats::DebugKeysToggled) {
            Say(fmt::format("Debug keys {}", m_state.DebugKeys ? "on" : "off"));
        }
    }
}

// The digit counts through the teleports whose arena exists in this level, not through the list as
// read. If entry 1 of four names an arena this level lacks, digit 1 picks entry 2 and digit 3 does
// nothing. Without a beta demo loaded the call does nothing.
void Viewer::BetaTeleport(std::int32_t digit) {
    if (!m_betaDemo)
        return;
    std::vector<Formats::BetaDemo::Teleport> kept;
    for (auto& entry : Formats::BetaDemo::ReadTeleports(m_betaDemo->Root())) {
        if (m_level->FindArena(entry.Name))
            kept.push_back(std::move(entry));
    }
    if (digit < 0 || static_cast<std::size_t>(digit) >= kept.size())
        return;
    const auto& entry = kept[static_cast<std::size_t>(digit)];
    m_runtime->TeleportPlayer(entry.Name, entry.Position, m_player->yaw);
    Say(fmt::format("Teleport {}: {} {} {} {}", digit, entry.Name, Qor::Single::ToString(entry.Position.X),
                    Qor::Single::ToString(entry.Position.Y), Qor::Single::ToString(entry.Position.Z)));
}

// The level number and the strike flag go into m_state first, because FromState builds the save
// from it. Health and the snapshot come from the player and the caller, so they are added
// afterwards. m_state stays changed even if the save is then cancelled.
Flow::SaveGame Viewer::InLevelSave(const std::string& snapshot) {
    m_state.Level = m_level->Level;
    HandBackStrikeFlag();
    Flow::SaveGame save = Flow::SaveGame::FromState(m_state, Flow::SaveGame::InLevel);
    save.Health = m_player->health;
    save.Snapshot = snapshot;
    return save;
}

// Nothing is written to disk here. The snapshot is taken at once and handed to a save prompt;
// while that prompt exists, Update sends its frames to SavePromptFrame. The save therefore holds
// the moment of the key press, however long the name takes to type.
void Viewer::QuickSave() {
    if (!m_stateText->CanSave(*m_runtime) || m_player->sniper_mode) {
        ShowMessage("Can't save now");
        return;
    }
    const std::string defaultName = Flow::LevelOrder::NumberText(m_level->Level);
    std::string text;
    try {
        text = m_stateText->Save(*m_runtime);
    } catch (const std::exception&) {
        // A state the JSON writer refuses (a name that is not UTF-8) cannot be saved.
        ShowMessage("Can't save now");
        return;
    }
    Say(fmt::format("snapshot hash {}, objects {}", StateHash(text), m_runtime->Objects.size()));
    auto fonts = std::make_shared<Menu::Fonts>(*m_target, *m_ui.MenuArchive, nullptr, m_ui.ModImages());
    m_savePrompt = std::make_shared<Menu::SavePrompt>(m_ui, std::move(fonts), Flow::SaveGames(m_ui.UserFolder),
                                                      InLevelSave(text), defaultName);
    m_ui.GetWindow().SetLookMode(0);
}

// Stands in for the whole level frame: Step is not called, so level time stands still while the
// prompt is up.
std::int32_t Viewer::SavePromptFrame(Engine::Platform::Input& input, float dt, const std::string* capture) {
    m_ui.View->Fit();
    m_savePrompt->Update(input, dt);
    m_savePrompt->Draw();
    m_ui.Present(capture ? std::optional<std::string>(*capture) : std::nullopt);
    if (m_savePrompt->IsDone()) {
        if (m_savePrompt->IsSaved()) {
            m_state.SaveName = m_savePrompt->Name();
            ShowMessage("Game saved");
        }
        // The name has to be read before this, since the prompt is destroyed here. If the pause
        // menu is still open below, the look mode stays at 0 and PauseFrame restores it later.
        m_savePrompt.reset();
        if (!m_pauseMenu->IsOpen())
            RestoreLookMode();
    }
    return 0;
}

// Restores the saved state and leaves the rest to the caller: m_result carries the event out when
// Update returns at the end of this frame. A missing save and one that fails with an IOException
// end in the same message, with m_state untouched.
void Viewer::QuickLoad() {
    const Flow::SaveGames saves(m_ui.UserFolder);
    const std::optional<std::string> name = saves.Newest(m_state.SaveName);
    std::optional<Flow::SaveGame> save;
    if (name) {
        try {
            save = saves.Read(*name);
        } catch (const Qor::IOException&) {
            save.reset();
        }
    }
    if (!save) {
        ShowMessage("Nothing to load");
        return;
    }
    m_state.Restore(*save);
    m_state.Message = "Game loaded";
    Say(fmt::format("Loaded game {}: level {}", *name, save->Level));
    m_result = static_cast<std::int32_t>(save->Type == Flow::SaveGame::AtBriefing ? Flow::Event::Briefing
                                                                                  : Flow::Event::Play);
}

bool Viewer::QuickSaveExists() const { return Flow::SaveGames(m_ui.UserFolder).Newest(m_state.SaveName).has_value(); }

// Writes straight to the named slot without a prompt. False means that the snapshot could not be
// made, which also shows a message, or that Write returned false.
bool Viewer::SaveToSlot(const std::string& name) {
    std::string text;
    try {
        text = m_stateText->Save(*m_runtime);
    } catch (const std::exception&) {
        ShowMessage("Can't save now");
        return false;
    }
    return Flow::SaveGames(m_ui.UserFolder).Write(name, InLevelSave(text));
}

// With a screenshot path in the options, the key is ignored and that path is returned on each call
// once time reaches Wait. Otherwise a key press yields a file name made from the local time.
std::optional<std::string> Viewer::ScreenshotPath(const ViewerOptions& options, const Engine::Platform::Input& input,
                                                  float time) {
    if (options.Screenshot)
        return time >= options.Wait ? options.Screenshot : std::nullopt;
    if (!input.WasPressed(Action::Screenshot))
        return std::nullopt;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // The stamp takes 15 characters for a four-digit year, well within the 32 of the buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return fmt::format("qor-{}.bmp", stamp);
}

} // namespace Qor::Game
