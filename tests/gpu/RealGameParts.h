#pragma once
// The parts of a game over the real window, renderer and audio engine with the real screens of a
// run (no level screen maker), the console over the menu services and the developer overlay drawn
// on the given render target.
// The screens and the console read the given run state, which the test hands the game after
// constructing it.

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "game/devtools/DevUiView.h"
#include "game/flow/ConsoleLinks.h"
#include "game/flow/DevSessionLink.h"
#include "game/flow/DevOverlayLink.h"
#include "game/flow/EngineLinks.h"
#include "game/flow/Game.h"
#include "game/flow/GameScreens.h"
#include "game/run/GameState.h"
#include "game/run/Settings.h"
#include "game/flow/SystemReportLink.h"
#include "game/hud/Fonts.h"
#include "game/menu/Ui.h"
#include "game/level/IRenderTarget.h"

#include <memory>
#include <string>

namespace Qor::Tests {

inline Game::Flow::GameParts RealGameParts(Game::Menu::Ui& ui, Game::Menu::FramePresenter& presenter,
                                           std::shared_ptr<Game::Flow::GameState> runState,
                                           const std::string& userFolder, Game::Level::IRenderTarget& target) {
    namespace Flow = Game::Flow;
    Flow::GameParts parts;
    parts.Window = std::make_unique<Flow::WindowLink>(ui.GetWindow());
    parts.Renderer = std::make_unique<Flow::RendererLink>(ui.GetRenderer(), presenter);
    parts.Audio = std::make_unique<Flow::AudioLink>(ui.GetAudio());
    parts.Settings = std::make_unique<Flow::Settings>();
    const Flow::ConsoleParts console = Flow::ConsoleParts::Build(ui, *runState, nullptr);
    parts.Screens = std::make_unique<Flow::GameScreens>(ui, std::move(runState), presenter, nullptr);
    parts.SavedGames.emplace(userFolder);
    parts.Session = std::make_shared<Flow::DevSessionLink>(ui.Dev);
    parts.DevUi = std::make_shared<Flow::DevUiLink>(console.DevUi);
    parts.Commands = std::make_shared<Flow::GameCommandsLink>(console.Commands);
    const Game::Menu::Fonts fonts(target, *ui.MenuArchive, nullptr, nullptr);
    parts.DevUiView = std::make_shared<Flow::DevOverlayLink>(
        std::make_shared<Game::DevTools::DevUiView>(target, fonts.Small), console.DevUi);
    parts.Report = std::make_shared<Flow::SystemReportLink>(ui.GetRenderer().DeviceInfo);
    return parts;
}

} // namespace Qor::Tests
