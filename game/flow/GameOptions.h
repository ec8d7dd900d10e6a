#pragma once
// The command line of a game run: the option table made from the arguments, and the options
// record read from it once at start-up.

#include "engine/platform/ScreenModes.h"
#include "engine/render/Quality.h"
#include "engine/render/Shading.h"
#include "engine/render/StereoMode.h"
#include "game/flow/TestPresses.h"
#include "game/run/ViewerOptions.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Flow {

// Option names (without the two dashes) to their values, in the order given.
using OptionTable = Qor::Dictionary<std::string, std::string>;

// The first screen of a run.
enum class StartScreenCode : std::int32_t { MainMenu = 0, Play = 1, Statistics = 2, Briefing = 3, EndMovie = 4,
                                             Stream = 5, Fall = 6 };

struct GameOptions {
    std::int32_t StartScreen = 0;
    ViewerOptions Viewer;
    bool Hidden = false;
    std::int32_t MenuPage = 0;
    bool Splash = true;
    std::optional<std::int32_t> Phase;
    std::vector<std::int32_t> Counts;
    std::optional<std::int32_t> Towns;
    std::optional<std::string> Load;
    std::optional<std::string> Save;
    std::optional<std::string> Screenshot;
    float Wait = 0;
    std::optional<std::int32_t> Health;
    std::optional<Qor::Engine::Render::Shading> Graphics;
    std::optional<bool> Gore;
    std::optional<Qor::Engine::Render::StereoMode> Stereo;
    std::optional<float> StereoSeparation;
    std::optional<float> StereoConvergence;
    std::optional<float> Gamma;
    std::optional<Qor::Engine::Render::Quality> Quality;
    std::shared_ptr<TestPresses> Presses;
    std::optional<std::vector<std::string>> Mods;
    std::optional<float> Perf;
    std::optional<std::string> Gpu;
    std::optional<Qor::Engine::Platform::WindowSize> Size;
    bool Swapchain = false;
    std::optional<std::string> RecordAudio;
    // Asks for a folder to import as a mod; none when the player cancels. Never set from the
    // command line: the mods page offers the import only when it is set.
    std::function<std::optional<std::string>()> ImportFolder;
    // Makes the window with its touch-control set, as a touch platform's build does. Never set
    // from the command line: only tests of the touch paths ask for it on other platforms.
    bool TouchControls = false;

    // Every argument that begins with "--" as a name and the value after the first "=" (empty
    // without one). A repeated name throws std::invalid_argument "--{name}: given twice".
    static OptionTable ReadArguments(const std::vector<std::string>& arguments);

    // The options of a run. None after a --stereo value it cannot read (the usage line of --stereo
    // is on the error writer); a malformed number throws FormatException, an unknown --quality
    // name and a value without the items it needs throw ArgumentException; each text begins with
    // the option's name ("--level: Not an integer: 'x'").
    static std::optional<GameOptions> FromArguments(const OptionTable& table);

    // The option as an int32 or a float; none when absent; a value that does not read throws
    // FormatException naming the option.
    static std::optional<std::int32_t> GetInt(const OptionTable& table, const std::string& name);
    static std::optional<float> GetFloat(const OptionTable& table, const std::string& name);
};

} // namespace Qor::Game::Flow
