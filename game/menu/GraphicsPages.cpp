// The Graphics, 3D Stereo, Audio and Game options pages of the row engine. Every option step goes
// through StepOption, so it is applied to the engine and written to settings.cfg at once; the
// Game page's FPS overlay and console request live in the developer session instead.

#include "game/devtools/DevSession.h"
#include "game/run/SettingNames.h"
#include "game/run/Settings.h"
#include "game/menu/MenuItems.h"
#include "game/menu/OptionSteps.h"
#include "game/menu/Ui.h"
#include "runtime/text/NumberFormatting.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace Qor::Game::Menu {
namespace {

using Engine::Render::Shading;
using Engine::Render::StereoMode;
using Flow::SettingNames::NameOf;
using OptionSteps::StepVolume;
using OptionSteps::Wrap;

// Indexed by the numeric value of Flow::Antialiasing, so the order of the names must follow the
// enum.
constexpr std::array<std::string_view, 3> AntialiasingNames{"Off", "2x", "4x"};
// By the value of Engine::Render::StereoMode.
constexpr std::array<std::string_view, 9> StereoModeNames{
    "Off",
    "Side by side (half)",
    "Side by side (full)",
    "Cross view",
    "Interlaced",
    "Interlaced reverse",
    "Top and bottom",
    "Top and bottom rev.",
    "VR viewer (phone)",
};
// The counts come from the name tables and bound the stepping below, so a table and its enum have
// to grow together.
constexpr std::int32_t AntialiasingCount = AntialiasingNames.size();
constexpr std::int32_t StereoModeCount = StereoModeNames.size();
constexpr std::int32_t DifficultyCount = Flow::SettingNames::Difficulty.size();

constexpr float SeparationStep = 0.05f;
constexpr float MaxSeparation = 2.0f;
constexpr float ConvergenceFactor = 1.15f;
// The floor has to stay above zero: convergence is stepped by multiplication, and a value of 0
// could never grow again.
constexpr float MinConvergence = 1.0f;
// From here on the convergence reads "far".
constexpr float FarConvergence = 4000.0f;

// Compares with >= so that a stored value beyond the limit also reads "far"; anything below it is
// shown with one decimal.
std::string ConvergenceText(float convergence) {
    return convergence >= FarConvergence ? std::string("far") : Double::ToStringFixed(convergence, 1);
}

// Steps by ratio, so the change is fine for near values and coarse for distant ones: 100 goes up
// to 115 or down to about 87. Only the sign of step counts, and 0 is treated as down. The clamp
// makes 3600 go to 4000 instead of 4140, and the next step down from there gives about 3478, not
// 3600.
float StepConvergence(float convergence, std::int32_t step) {
    const float next = step > 0 ? convergence * ConvergenceFactor : convergence / ConvergenceFactor;
    return std::clamp(next, MinConvergence, FarConvergence);
}

} // namespace

// Builds the page from Clear to AddBack, as the other three pages here do. The rows outlive this
// call and hold a reference to the settings object, so that object must outlive them. Labels are
// functions rather than strings, which lets a row show the current value after it has been
// stepped.
void MenuItems::ShowGraphics(std::function<void()> back) {
    Clear();
    Flow::Settings& settings = m_ui.GetSettings();
    AddOption(
        [&settings] {
            return fmt::format("Graphics: {}", settings.Graphics == Shading::Enhanced ? "Enhanced" : "Original");
        },
        [&settings](std::int32_t step) {
            // The mask keeps the value at 0 or 1 in both directions: stepping down from 0 gives
            // -1, and -1 & 1 is 1.
            settings.Graphics = static_cast<Shading>((static_cast<std::int32_t>(settings.Graphics) + step) & 1);
        });
    AddOption(
        [&settings] {
            return fmt::format("Anti-aliasing: {}",
                               NameOf(AntialiasingNames, static_cast<std::int32_t>(settings.Antialiasing)));
        },
        [&settings](std::int32_t step) {
            // The sum can be -1 or equal to the count, so it goes through Wrap before it is cast
            // back to the enum.
            settings.Antialiasing = static_cast<Flow::Antialiasing>(
                Wrap(static_cast<std::int32_t>(settings.Antialiasing) + step, AntialiasingCount));
        });
    // With two states both directions mean the same, so the step is ignored and the value flips.
    AddOption([&settings] { return fmt::format("Gore: {}", OnOffText(settings.Gore)); },
              [&settings](std::int32_t) { settings.Gore = !settings.Gore; });
    AddBack(std::move(back));
}

void MenuItems::ShowStereo(std::function<void()> back) {
    Clear();
    Flow::Settings& settings = m_ui.GetSettings();
    AddOption(
        [&settings] {
            return fmt::format("Mode: {}", NameOf(StereoModeNames, static_cast<std::int32_t>(settings.Stereo)));
        },
        [&settings](std::int32_t step) {
            settings.Stereo =
                static_cast<StereoMode>(Wrap(static_cast<std::int32_t>(settings.Stereo) + step, StereoModeCount));
        });
    AddOption([&settings] { return fmt::format("Separation: {:.2f}", settings.StereoSeparation); },
              [&settings](std::int32_t step) {
                  // Moves by 0.05 for each step and stops at the ends instead of wrapping: a step
                  // down from 0.02 gives 0, and a step up from 1.98 gives 2.
                  const float next = settings.StereoSeparation + SeparationStep * static_cast<float>(step);
                  settings.StereoSeparation = std::clamp(next, 0.0f, MaxSeparation);
              });
    AddOption([&settings] { return fmt::format("Convergence: {}", ConvergenceText(settings.StereoConvergence)); },
              [&settings](std::int32_t step) {
                  settings.StereoConvergence = StepConvergence(settings.StereoConvergence, step);
              });
    AddOption(
        [&settings] {
            return fmt::format("Head tracking: {}", OnOffText(settings.HeadTracking == Flow::HeadTracking::On));
        },
        [&settings](std::int32_t) {
            // The setting is an enum and not a bool, so it is flipped by comparison; any value
            // other than On becomes On.
            settings.HeadTracking =
                settings.HeadTracking == Flow::HeadTracking::On ? Flow::HeadTracking::Off : Flow::HeadTracking::On;
        });
    AddBack(std::move(back));
}

void MenuItems::ShowAudio(std::function<void()> back) {
    Clear();
    Flow::Settings& settings = m_ui.GetSettings();
    // The volume is captured through a reference parameter, which binds the row to the settings
    // field itself and stays valid after addVolume returns. The name is only a view, so callers
    // must pass text that lives as long as the row, as the literals below do.
    const auto addVolume = [this](std::string_view name, std::int32_t& volume) {
        AddOption([name, &volume] { return fmt::format("{}: {}", name, volume); },
                  [&volume](std::int32_t step) { volume = StepVolume(volume, step); });
    };
    addVolume("Master volume", settings.MasterVolume);
    addVolume("Music volume", settings.MusicVolume);
    addVolume("Effects volume", settings.EffectsVolume);
    AddOption([&settings] { return fmt::format("Music filter: {}", OnOffText(settings.MusicFilter)); },
              [&settings](std::int32_t) { settings.MusicFilter = !settings.MusicFilter; });
    AddBack(std::move(back));
}

void MenuItems::ShowGame(std::function<void()> back) {
    Clear();
    Flow::Settings& settings = m_ui.GetSettings();
    // Held by the rows for as long as they exist.
    const std::shared_ptr<DevTools::DevSession> session = m_ui.Dev;
    AddOption(
        [&settings] {
            return fmt::format("Difficulty: {}",
                               NameOf(Flow::SettingNames::Difficulty, static_cast<std::int32_t>(settings.Difficulty)));
        },
        [&settings](std::int32_t step) {
            settings.Difficulty = static_cast<Flow::Difficulty>(
                Wrap(static_cast<std::int32_t>(settings.Difficulty) + step, DifficultyCount));
        });
    // Only an overlay value of 1 counts as on. Any other value reads as off, and stepping it gives
    // 1.
    AddOption([session] { return fmt::format("FPS overlay: {}", OnOffText(session->Overlay == 1)); },
              [session](std::int32_t) { session->Overlay = session->Overlay == 1 ? 0 : 1; });
    // Only raises a request flag in the session; the console is not opened from within the row's
    // action.
    AddButton("Console", [session] { session->OpenConsole = true; });
    AddBack(std::move(back));
}

} // namespace Qor::Game::Menu
