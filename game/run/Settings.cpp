/*
 * Turns the player's settings into key=value text and back. Parse starts from the defaults and
 * hands each line that has a '=' to Set, which tries the prefixed families (bindings, touch
 * layout, mods) first, then the table of plain keys, then the older textures key. A value that
 * does not read leaves its field alone, so a damaged line costs one setting and not the whole
 * file. ToText walks the same table and then the maps; Load and Save connect the text to a file.
 * The remaining methods edit bindings and supply action labels.
 */
#include "game/run/Settings.h"

#include "game/run/SettingNames.h"
#include "game/run/ValueText.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/NumberFormatting.h"
#include "runtime/text/NumberParsing.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace Qor::Game::Flow {

namespace {

using Qor::Engine::Platform::Action;
using Qor::Engine::Platform::TouchControl;
using Qor::Engine::Platform::WindowSize;
namespace Names = SettingNames;

// None means neither word was found, which lets a caller keep the old value or, as the fullscreen
// key does, try another spelling.
std::optional<bool> ReadBool(std::string_view value) {
    const std::string_view trimmed = Qor::String::TrimView(value);
    if (Qor::String::EqualsIgnoreCase(trimmed, "True")) {
        return true;
    }
    if (Qor::String::EqualsIgnoreCase(trimmed, "False")) {
        return false;
    }
    return std::nullopt;
}

// The optional keeps a valid 0 apart from text that is not a number; 0 is an accepted value for
// several keys.
std::optional<std::int32_t> ReadInt(std::string_view value) {
    std::int32_t number = 0;
    return Qor::Int32::TryParse(value, number) ? std::optional(number) : std::nullopt;
}

// Only finite numbers: a NaN or an infinity would pass the clamps and reach the engine.
std::optional<float> ReadFloat(std::string_view value) {
    float number = 0;
    return Qor::Single::TryParse(value, number) && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// Stores the position of the name as the enumeration's value, so the names must stand in value
// order: "Adaptive" in the VSync names becomes 2. Text that matches nothing leaves the field
// unchanged.
template <typename TEnum>
void SetEnum(TEnum& field, std::string_view value, std::span<const std::string_view> names) {
    if (const auto number = TryParseMember(value, names)) {
        field = static_cast<TEnum>(*number);
    }
}

// The inverse of SetEnum when given the same names; both sides of a key must therefore use the
// same list.
template <typename TEnum>
std::string EnumText(TEnum field, std::span<const std::string_view> names) {
    return Names::NameOf(names, static_cast<std::int32_t>(field));
}

void SetBool(bool& field, std::string_view value) {
    if (const auto flag = ReadBool(value)) {
        field = *flag;
    }
}

// These are the two words ReadBool accepts, so a written switch reads back.
std::string BoolText(bool value) {
    return value ? "True" : "False";
}

// A number out of range is moved to the nearer limit rather than refused: for 0 to 100, "150"
// stores 100 and "-5" stores 0. Text that is not a number changes nothing.
void SetClamped(std::int32_t& field, std::string_view value, std::int32_t low, std::int32_t high) {
    if (const auto number = ReadInt(value)) {
        field = std::clamp(*number, low, high);
    }
}

void SetClamped(float& field, std::string_view value, float low, float high) {
    if (const auto number = ReadFloat(value)) {
        field = std::clamp(*number, low, high);
    }
}

// Unlike SetClamped, a number that is not in the list is ignored and not moved to a neighbour: a
// render scale of 75 leaves the earlier value in place.
void SetOneOf(std::int32_t& field, std::string_view value, std::initializer_list<std::int32_t> accepted) {
    const auto number = ReadInt(value);
    if (number && std::find(accepted.begin(), accepted.end(), *number) != accepted.end()) {
        field = *number;
    }
}

std::string SizeText(const WindowSize& size) {
    return Qor::Engine::Platform::SizeText(size.Width, size.Height);
}

// One plain key: how it is read and how it is written.
struct PlainKey {
    std::string_view Key;
    // Plain function pointers, so the lambdas in the table cannot capture anything and get the
    // settings as an argument.
    void (*Read)(Settings&, std::string_view);
    // Must be set for each entry, since ToText calls it without a test. The table's size is
    // written out: a size larger than the number of entries would leave null pointers at the end.
    std::string (*Write)(const Settings&);
};

// In the order the file lists them.
const std::array<PlainKey, 28> PlainKeys = {{
    {"master_volume", [](Settings& s, std::string_view v) { SetClamped(s.MasterVolume, v, 0, 100); },
     [](const Settings& s) { return std::to_string(s.MasterVolume); }},
    {"music_volume", [](Settings& s, std::string_view v) { SetClamped(s.MusicVolume, v, 0, 100); },
     [](const Settings& s) { return std::to_string(s.MusicVolume); }},
    {"effects_volume", [](Settings& s, std::string_view v) { SetClamped(s.EffectsVolume, v, 0, 100); },
     [](const Settings& s) { return std::to_string(s.EffectsVolume); }},
    {"music_filter", [](Settings& s, std::string_view v) { SetBool(s.MusicFilter, v); },
     [](const Settings& s) { return BoolText(s.MusicFilter); }},
    {"mouse_sensitivity",
     [](Settings& s, std::string_view v) {
         if (const auto number = ReadFloat(v)) {
             s.MouseSensitivity = *number;
         }
     },
     [](const Settings& s) { return Qor::Single::ToString(s.MouseSensitivity); }},
    {"invert_mouse", [](Settings& s, std::string_view v) { SetBool(s.InvertMouse, v); },
     [](const Settings& s) { return BoolText(s.InvertMouse); }},
    {"pad_sensitivity",
     [](Settings& s, std::string_view v) {
         if (const auto number = ReadFloat(v)) {
             s.PadSensitivity = *number;
         }
     },
     [](const Settings& s) { return Qor::Single::ToString(s.PadSensitivity); }},
    {"invert_pad", [](Settings& s, std::string_view v) { SetBool(s.InvertPad, v); },
     [](const Settings& s) { return BoolText(s.InvertPad); }},
    {"touch_controls", [](Settings& s, std::string_view v) { SetEnum(s.TouchControls, v, Names::AutoOffOn); },
     [](const Settings& s) { return EnumText(s.TouchControls, Names::AutoOffOn); }},
    {"touch_opacity", [](Settings& s, std::string_view v) { SetClamped(s.TouchOpacity, v, 25, 100); },
     [](const Settings& s) { return std::to_string(s.TouchOpacity); }},
    {"fullscreen",
     [](Settings& s, std::string_view v) {
         // Both the switch form and the mode names are accepted, but the mode name is what gets
         // written: "True" is stored as Desktop and saved as "Desktop".
         if (const auto flag = ReadBool(v)) {
             s.Fullscreen = *flag ? FullscreenMode::Desktop : FullscreenMode::Off;
         } else {
             SetEnum(s.Fullscreen, v, Names::Fullscreen);
         }
     },
     [](const Settings& s) { return EnumText(s.Fullscreen, Names::Fullscreen); }},
    {"window_size",
     [](Settings& s, std::string_view v) {
         if (const auto size = TryParseSize(v)) {
             s.WindowSize = *size;
         }
     },
     [](const Settings& s) { return SizeText(s.WindowSize); }},
    {"exclusive_size",
     [](Settings& s, std::string_view v) {
         // Stays unset until a size reads. An unset size is written as a key with nothing after
         // the '='.
         if (const auto size = TryParseSize(v)) {
             s.ExclusiveSize = size;
         }
     },
     [](const Settings& s) { return s.ExclusiveSize ? SizeText(*s.ExclusiveSize) : std::string(); }},
    {"render_scale", [](Settings& s, std::string_view v) { SetOneOf(s.RenderScale, v, {0, 50, 100, 150, 200}); },
     [](const Settings& s) { return std::to_string(s.RenderScale); }},
    {"vsync", [](Settings& s, std::string_view v) { SetEnum(s.VSync, v, Names::VSync); },
     [](const Settings& s) { return EnumText(s.VSync, Names::VSync); }},
    {"frame_limit", [](Settings& s, std::string_view v) { SetOneOf(s.FrameLimit, v, {0, 60, 120, 144}); },
     [](const Settings& s) { return std::to_string(s.FrameLimit); }},
    {"gpu_backend", [](Settings& s, std::string_view v) { SetEnum(s.GpuBackend, v, Names::GpuBackend); },
     [](const Settings& s) { return EnumText(s.GpuBackend, Names::GpuBackend); }},
    {"gamma", [](Settings& s, std::string_view v) { SetClamped(s.Gamma, v, 0.5f, 2.0f); },
     [](const Settings& s) { return Qor::Single::ToString(s.Gamma); }},
    {"difficulty", [](Settings& s, std::string_view v) { SetEnum(s.Difficulty, v, Names::Difficulty); },
     [](const Settings& s) { return EnumText(s.Difficulty, Names::Difficulty); }},
    {"gore", [](Settings& s, std::string_view v) { SetBool(s.Gore, v); },
     [](const Settings& s) { return BoolText(s.Gore); }},
    {"graphics", [](Settings& s, std::string_view v) { SetEnum(s.Graphics, v, Names::Shading); },
     [](const Settings& s) { return EnumText(s.Graphics, Names::Shading); }},
    {"antialiasing", [](Settings& s, std::string_view v) { SetEnum(s.Antialiasing, v, Names::Antialiasing); },
     [](const Settings& s) { return EnumText(s.Antialiasing, Names::Antialiasing); }},
    {"stereo", [](Settings& s, std::string_view v) { SetEnum(s.Stereo, v, Names::StereoModes()); },
     [](const Settings& s) { return EnumText(s.Stereo, Names::StereoModes()); }},
    {"stereo_separation", [](Settings& s, std::string_view v) { SetClamped(s.StereoSeparation, v, 0.0f, 2.0f); },
     [](const Settings& s) { return Qor::Single::ToString(s.StereoSeparation); }},
    {"stereo_convergence", [](Settings& s, std::string_view v) { SetClamped(s.StereoConvergence, v, 0.0f, 4000.0f); },
     [](const Settings& s) { return Qor::Single::ToString(s.StereoConvergence); }},
    {"head_tracking", [](Settings& s, std::string_view v) { SetEnum(s.HeadTracking, v, Names::OffOn); },
     [](const Settings& s) { return EnumText(s.HeadTracking, Names::OffOn); }},
    {"upscaler_url", [](Settings& s, std::string_view v) { s.UpscalerUrl = v; },
     [](const Settings& s) { return s.UpscalerUrl; }},
    {"upscaler_sha256", [](Settings& s, std::string_view v) { s.UpscalerSha256 = v; },
     [](const Settings& s) { return s.UpscalerSha256; }},
}};

// The dot keeps these families apart from the plain keys: "touch_opacity" does not start with
// "touch." and so reaches the table.
constexpr std::string_view BindPrefix = "bind.";
constexpr std::string_view PadPrefix = "pad.";
constexpr std::string_view TouchPrefix = "touch.";
constexpr std::string_view ModPrefix = "mod.";
constexpr const char* UnkeptModLine = "Mod {}: its name cannot be kept in the settings";
// The older switch of the HD-textures mod; read, never written.
constexpr std::string_view TexturesKey = "textures";

// The action of a "bind." or "pad." key. Only the 31 actions are taken: a number outside them
// would be stored and written back although no binding can use it.
std::optional<Action> ReadAction(std::string_view name) {
    const auto number = TryParseMember(name, Names::Actions());
    return number ? std::optional(static_cast<Action>(*number)) : std::nullopt;
}

// A mod key as one line of the log: its line breaks shown as escapes.
std::string ShownKey(std::string_view key) {
    return Qor::String::Replace(Qor::String::Replace(key, "\r", "\\r"), "\n", "\\n");
}

// Lines come out in the order of the map, and reading them adds the bindings in that same order,
// so the order survives a save and a load.
void WriteLines(std::string& text, std::string_view prefix, const Settings::Bindings& bindings) {
    for (const auto& [action, binding] : bindings) {
        text += fmt::format("{}{}={}\n", prefix, EnumText(action, Names::Actions()), binding);
    }
}

} // namespace

std::string Settings::PathIn(std::string_view folder) {
    return Qor::Path::Combine(folder, FileName);
}

// A missing file is the normal first start and gives the defaults. Nothing is caught here, so a
// failure while reading an existing file goes on to the caller, unlike in Save.
Settings Settings::Load(std::string_view path) {
    if (!Qor::File::Exists(path)) {
        return Settings();
    }
    return Parse(Qor::File::ReadAllText(path));
}

Settings Settings::Parse(std::string_view text) {
    // Keys the text does not mention keep the values set here.
    Settings settings;
    for (const std::string& line : Qor::String::Split(text, '\n')) {
        // The limit of 2 splits at the first '=' alone, so a value may hold more of them:
        // "upscaler_url=a?b=c" gives the value "a?b=c". A line without '=' yields one part and is
        // skipped.
        const auto parts = Qor::String::Split(Qor::String::TrimView(line), '=', 2);
        if (parts.size() == 2) {
            settings.Set(Qor::String::TrimView(parts[0]), Qor::String::TrimView(parts[1]));
        }
    }
    return settings;
}

// Returns true as soon as the prefix matches, even when the name or value does not read. The line
// is then dropped, and Set does not go on to look for it among the plain keys.
bool Settings::SetPrefixed(std::string_view key, std::string_view value) {
    if (Qor::String::StartsWith(key, BindPrefix) || Qor::String::StartsWith(key, PadPrefix)) {
        const bool pad = Qor::String::StartsWith(key, PadPrefix);
        // Cuts off the prefix that matched: "pad.Fire" and "bind.Fire" both look up "Fire" and
        // differ in the map they fill.
        const auto action = ReadAction(key.substr(pad ? PadPrefix.size() : BindPrefix.size()));
        if (action) {
            (pad ? PadBindings : KeyBindings).GetOrAdd(*action) = std::string(value);
        }
        return true;
    }
    if (Qor::String::StartsWith(key, TouchPrefix)) {
        const auto control = TryParseMember(key.substr(TouchPrefix.size()), Names::TouchControl);
        Qor::Engine::Platform::TouchLayoutEntry entry;
        // The entry is stored only when both the control name and the layout text read, so a
        // half-read entry never reaches the map.
        if (control && Qor::Engine::Platform::TouchLayoutText::Read(value, entry)) {
            TouchLayout[static_cast<TouchControl>(*control)] = entry;
        }
        return true;
    }
    if (Qor::String::StartsWith(key, ModPrefix)) {
        if (const auto state = TryParseMember(value, Names::OnOff)) {
            // Overwrites an earlier entry, so the last of several lines for one mod counts, and a
            // value taken from the textures key is replaced as well.
            Mods[std::string(key.substr(ModPrefix.size()))] = static_cast<ModState>(*state);
        }
        return true;
    }
    return false;
}

void Settings::Set(std::string_view key, std::string_view value) {
    if (SetPrefixed(key, value)) {
        return;
    }
    // Keys are compared exactly, case included. A key found nowhere is ignored and, as ToText
    // writes known fields only, is gone from the file after the next save.
    for (const PlainKey& plain : PlainKeys) {
        if (plain.Key == key) {
            plain.Read(*this, value);
            return;
        }
    }
    // Only these two exact spellings count. The choice is kept in Mods from here on and is saved
    // from there with the other mods.
    if (key == TexturesKey && (value == "Hd" || value == "Original")) {
        // A "mod." line for the mod wins, whichever comes first.
        Mods.try_emplace(std::string(HdTexturesMod), value == "Hd" ? ModState::On : ModState::Off);
    }
}

std::string Settings::ToText() const {
    std::string text;
    // The plain keys are written even when they hold their defaults, so a saved file lists all of
    // them.
    for (const PlainKey& plain : PlainKeys) {
        text += fmt::format("{}={}\n", plain.Key, plain.Write(*this));
    }
    WriteLines(text, BindPrefix, KeyBindings);
    WriteLines(text, PadPrefix, PadBindings);
    for (const auto& [control, entry] : TouchLayout) {
        text += fmt::format("{}{}={}\n", TouchPrefix, EnumText(control, Names::TouchControl),
                            Qor::Engine::Platform::TouchLayoutText::Write(entry));
    }
    // A mod whose name cannot be written stays in memory and is left out of the text. The
    // insertion succeeds only the first time a name is seen, so repeated saves of the same object
    // report it once.
    for (const auto& [name, state] : Mods) {
        if (IsKeepableModKey(name)) {
            text += fmt::format("{}{}={}\n", ModPrefix, name, EnumText(state, Names::OnOff));
        } else if (m_unkeptModsReported.insert(name).second) {
            Qor::Console::Error().WriteLine(fmt::format(UnkeptModLine, ShownKey(name)));
        }
    }
    return text;
}

bool Settings::Save(std::string_view path) const {
    try {
        // The folder has to exist before the file can be written, which matters on the first save.
        Qor::Directory::CreateDirectory(Qor::Path::GetDirectoryName(path));
        Qor::File::WriteAllText(path, ToText());
        // Only an IOException becomes false with a message; any other exception passes through to
        // the caller.
        return true;
    } catch (const Qor::IOException& error) {
        Qor::Console::Error().WriteLine(fmt::format("Settings not saved: {}", error.what()));
        return false;
    }
}

// Gives the action its new binding and moves it to the end of the order: with Forward, Jump and
// Fire bound, rebinding Forward leaves Jump, Fire, Forward. An action not bound before is simply
// added.
void Settings::Rebind(Bindings& bindings, Action action, std::string_view name) {
    // A removed entry's slot is reused by the next key, so the order is rebuilt instead.
    Bindings reordered;
    for (const auto& [bound, binding] : bindings) {
        if (bound != action) {
            reordered.GetOrAdd(bound) = binding;
        }
    }
    // The name is copied before the old map is replaced below, so it may point into a binding that
    // map holds.
    reordered.GetOrAdd(action) = std::string(name);
    bindings = std::move(reordered);
}

// These characters would break the line format. A mod called "a=b" would be written as
// "mod.a=b=On" and split at the first '=' into the key "mod.a" and the value "b=On".
bool Settings::IsKeepableModKey(std::string_view key) {
    return key.find_first_of("\n\r=") == std::string_view::npos;
}

std::int32_t Settings::ModValue(std::string_view name) const {
    const auto found = Mods.find(std::string(name));
    // A mod without an entry gives 0, the same number as the state written "On", so callers cannot
    // tell the two apart by this value.
    return found == Mods.end() ? 0 : static_cast<std::int32_t>(found->second);
}

const std::vector<Settings::ActionLabel>& Settings::ActionLabels() {
    // Built on the first call and kept, so the returned reference stays valid. The labels are
    // display text and may differ from the action's name, as "Run" for Turbo does; the settings
    // file uses the names from SettingNames.
    static const std::vector<ActionLabel> labels = {
        {Action::Forward, "Forward"},       {Action::Back, "Back"},
        {Action::TurnLeft, "Turn left"},    {Action::TurnRight, "Turn right"},
        {Action::StrafeLeft, "Strafe left"}, {Action::StrafeRight, "Strafe right"},
        {Action::Jump, "Jump"},             {Action::Turbo, "Run"},
        {Action::AlwaysRun, "Always run"},  {Action::Fire, "Fire"},
        {Action::Sniper, "Sniper mode"},    {Action::ZoomIn, "Zoom in"},
        {Action::ZoomOut, "Zoom out"},      {Action::UseItem, "Use item"},
        {Action::ItemNext, "Next item"},    {Action::ItemPrevious, "Previous item"},
        {Action::QuickSave, "Quick save"},  {Action::QuickLoad, "Quick load"},
    };
    return labels;
}

// Filters ActionLabels instead of keeping a second list, so a label added there shows up here in
// the same order unless it is a movement action. Of the 18 labels the 6 for moving, strafing and
// turning drop out, which leaves 12.
const std::vector<Settings::ActionLabel>& Settings::ButtonActionLabels() {
    // The lambda is called on the spot, so the filtering runs once, when the static is first
    // initialised.
    static const std::vector<ActionLabel> labels = [] {
        std::vector<ActionLabel> buttons;
        for (const ActionLabel& label : ActionLabels()) {
            const Action action = label.first;
            const bool movement = action == Action::Forward || action == Action::Back ||
                                  action == Action::StrafeLeft || action == Action::StrafeRight ||
                                  action == Action::TurnLeft || action == Action::TurnRight;
            if (!movement) {
                buttons.push_back(label);
            }
        }
        return buttons;
    }();
    return labels;
}

} // namespace Qor::Game::Flow
