#pragma once
// The player's configuration and its file "settings.cfg": one "key=value" line per setting, read
// forgivingly (unknown keys, unreadable values and choices outside the accepted set leave the
// previous value; ranged numbers are clamped) and written whole.

#include "engine/platform/Action.h"
#include "engine/platform/DisplayMode.h"
#include "engine/platform/ScreenModes.h"
#include "engine/platform/TouchControls.h"
#include "engine/render/GpuBackend.h"
#include "engine/render/Shading.h"
#include "engine/render/StereoMode.h"
#include "engine/render/VSync.h"
#include "runtime/text/Dictionary.h"
#include "runtime/text/String.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Qor::Engine::Audio {
class AudioEngine;
}
namespace Qor::Engine::Platform {
class Input;
class Window;
} // namespace Qor::Engine::Platform
namespace Qor::Engine::Render {
class Renderer;
}

namespace Qor::Game::Flow {

using FullscreenMode = Qor::Engine::Platform::FullscreenKind;
using TouchMode = Qor::Engine::Platform::TouchSetting;
enum class Difficulty : std::int32_t { Easy = 0, Normal = 1, Hard = 2 };
enum class Antialiasing : std::int32_t { Off = 0, X2 = 1, X4 = 2 };
enum class HeadTracking : std::int32_t { Off = 0, On = 1 };
enum class ModState : std::int32_t { On = 0, Off = 1 };

// Mod names in the order of Qor::String::CompareIgnoreCase.
struct ModNameLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return Qor::String::CompareIgnoreCase(a, b) < 0;
    }
};

class Settings {
public:
    using Action = Qor::Engine::Platform::Action;
    using Bindings = Qor::Dictionary<Action, std::string>;
    using ActionLabel = std::pair<Action, std::string>;

    static constexpr std::string_view FileName = "settings.cfg";
    // The mod that the older "textures" key switches.
    static constexpr std::string_view HdTexturesMod = "hd-textures";

    std::int32_t MasterVolume = 80;
    std::int32_t MusicVolume = 50;
    std::int32_t EffectsVolume = 70;
    bool MusicFilter = true;
    float MouseSensitivity = 1.0f;
    bool InvertMouse = false;
    float PadSensitivity = 1.0f;
    bool InvertPad = false;
    FullscreenMode Fullscreen = FullscreenMode::Off;
    Qor::Engine::Platform::WindowSize WindowSize{1280, 960};
    std::optional<Qor::Engine::Platform::WindowSize> ExclusiveSize;
    std::int32_t RenderScale = 100;
    Qor::Engine::Render::VSync VSync = Qor::Engine::Render::VSync::VSYNC;
    std::int32_t FrameLimit = 0;
    Qor::Engine::Render::GpuBackend GpuBackend = Qor::Engine::Render::GpuBackend::Auto;
    float Gamma = 1.0f;
    Flow::Difficulty Difficulty = Flow::Difficulty::Normal;
    bool Gore = true;
    Qor::Engine::Render::Shading Graphics = Qor::Engine::Render::Shading::Original;
    Flow::Antialiasing Antialiasing = Flow::Antialiasing::Off;
    Qor::Engine::Render::StereoMode Stereo = Qor::Engine::Render::StereoMode::Off;
    float StereoSeparation = 0.25f;
    float StereoConvergence = 10.0f;
    Flow::HeadTracking HeadTracking = Flow::HeadTracking::Off;
    TouchMode TouchControls = TouchMode::Auto;
    Qor::Engine::Platform::TouchLayout TouchLayout;
    std::int32_t TouchOpacity = 100;
    Bindings KeyBindings;
    Bindings PadBindings;
    std::map<std::string, ModState, ModNameLess> Mods;
    std::string UpscalerUrl;
    std::string UpscalerSha256;

    // The folder joined with "settings.cfg".
    static std::string PathIn(std::string_view folder);
    // The file's settings, the defaults when it does not exist; an unreadable file throws IOException.
    static Settings Load(std::string_view path);
    // The defaults, then every "key=value" line of the text in order.
    static Settings Parse(std::string_view text);
    // Applies one key and its value; what it cannot read leaves the record unchanged.
    void Set(std::string_view key, std::string_view value);
    // The whole file: the plain keys, then bindings, touch layout and mod states.
    std::string ToText() const;
    // Creates the folder and replaces the file whole. An I/O failure prints "Settings not saved: {}"
    // on the error writer and gives false; the file then keeps its old content.
    bool Save(std::string_view path) const;

    // Pushes the record into the renderer, window, audio engine and input, in that fixed order.
    void Apply(Qor::Engine::Audio::AudioEngine& audio, Qor::Engine::Platform::Window& window,
               Qor::Engine::Render::Renderer& renderer, Qor::Engine::Platform::Input& input) const;
    // The default bindings, then the stored ones in their order.
    void ApplyInput(Qor::Engine::Platform::Input& input) const;

    // The stored state of a mod (its name compared ignoring case); 0 (On) without an entry.
    std::int32_t ModValue(std::string_view name) const;

    // Stores the binding as the action's entry at the end of the map. ApplyInput replays the map
    // in order and each binding takes its key from any other action, so the binding stored last
    // must come last to win.
    static void Rebind(Bindings& bindings, Action action, std::string_view name);
    // Whether a mod key can be written as a "mod." line: one without a line break, a carriage
    // return or "=", which would split the line or shift its value.
    static bool IsKeepableModKey(std::string_view key);

    // The actions of the binding pages with their labels; the gamepad page leaves out movement.
    static const std::vector<ActionLabel>& ActionLabels();
    static const std::vector<ActionLabel>& ButtonActionLabels();

private:
    bool SetPrefixed(std::string_view key, std::string_view value);

    // The mod keys already reported as not kept, so that each is reported once.
    mutable std::set<std::string, std::less<>> m_unkeptModsReported;
};

} // namespace Qor::Game::Flow
