/*
 * Turns the program's arguments into a table of names and values, then reads that table into one
 * options record. Lookups go through a small reader that checks names against the documented
 * option list, and most conversions run inside ReadOption so that a failure names its option. The
 * starting position and level are read first, then the stereo settings, then the viewer's switches
 * and the run's own settings. With several bad values, the first one reached in that order decides
 * the outcome.
 */
#include "game/flow/GameOptions.h"

#include "game/flow/OptionError.h"
#include "game/flow/OptionList.h"
#include "game/menu/MainMenu.h"
#include "game/run/LevelOrder.h"
#include "game/run/ValueText.h"
#include "runtime/core/Console.h"
#include "runtime/core/Environment.h"
#include "runtime/core/Exceptions.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <array>

namespace Qor::Game::Flow {

namespace {

constexpr std::string_view OptionPrefix = "--";
// The number parsed from these names is cast straight to the renderer's Quality, so their order
// must match that enum.
constexpr std::array<std::string_view, 2> QualityNames = {"Full", "Mobile"};
constexpr std::string_view NotALevel = "--{}: {} is not a level; levels 3 to 8, or 961, 963 and 966 of the 1996 demo";

// A view over the option table that tells an absent option from one given without a value. It
// keeps a reference, so the table must outlive it.
class Reader {
public:
    explicit Reader(const OptionTable& table) : m_table(table) {}

    bool Has(const std::string& name) const { return m_table.ContainsKey(Listed(name)); }
    // The pointer leads into the table. Null means absent; a bare option such as --perf gives a
    // pointer to an empty string.
    const std::string* Value(const std::string& name) const {
        return Has(name) ? &m_table.At(name) : nullptr;
    }
    std::optional<std::string> Text(const std::string& name) const {
        const std::string* value = Value(name);
        return value ? std::optional(*value) : std::nullopt;
    }
    std::optional<std::int32_t> Int(const std::string& name) const { return GameOptions::GetInt(m_table, Listed(name)); }
    std::optional<float> Number(const std::string& name) const { return GameOptions::GetFloat(m_table, Listed(name)); }
    // For settings where absent and 0 mean the same; use Number where the difference matters.
    float NumberOrZero(const std::string& name) const { return Number(name).value_or(0.0f); }
    // Present: 1 when the value is exactly the word, else 0.
    std::optional<std::int32_t> Word(const std::string& name, std::string_view word, std::int32_t match) const {
        const std::string* value = Value(name);
        if (!value) {
            return std::nullopt;
        }
        // The word maps to match and other text to the opposite. With match 1, --strike=dive gives
        // 1 and --strike=x gives 0; with match 0, --roll=left gives 0 and --roll=x gives 1.
        return *value == word ? match : 1 - match;
    }
    std::vector<std::string> List(const std::string& name, Qor::StringSplitOptions options) const {
        const std::string* value = Value(name);
        return value ? Qor::String::Split(*value, ',', options) : std::vector<std::string>();
    }
    // The present option's value read by the given parse, a failure naming the option; none when
    // the option is absent.
    template <typename TParse>
    auto Parsed(const std::string& name, TParse parse) const -> std::optional<decltype(parse(std::string()))> {
        const std::string* value = Value(name);
        if (!value) {
            return std::nullopt;
        }
        return ReadOption(name, [&] { return parse(*value); });
    }

private:
    // Every option read here is documented in the option list, which the README shows.
    static const std::string& Listed(const std::string& name) {
        // Checked on the lookup itself, so reading an undocumented name throws even when the
        // player did not give that option.
        if (!IsListedOption(name)) {
            throw Qor::InvalidOperationException(fmt::format("--{} is read but not in the option list", name));
        }
        return name;
    }

    const OptionTable& m_table;
};

Qor::Engine::Render::Quality ReadQuality(const std::string& value) {
    const auto number = TryParseEnum(value, QualityNames, true);
    if (!number) {
        throw Qor::ArgumentException(fmt::format("Requested value '{}' was not found.", value));
    }
    return static_cast<Qor::Engine::Render::Quality>(*number);
}

// A level of the play order, or one of the 1996 beta demo's.
bool IsLevel(std::int32_t level) {
    // The second test turns a level number into the demo's own numbering before looking it up, as
    // its names are not keyed by the 96x numbers.
    return LevelOrder::IndexOf(level) >= 0 ||
           Menu::MainMenu::BetaLevelNames().ContainsKey(level - Menu::MainMenu::BetaLevelBase);
}

// The level options in the order they are looked at; the first present one gives the level. A
// number that is not a level, in any of them, throws ArgumentException naming the option.
std::int32_t ReadLevel(const Reader& options) {
    std::optional<std::int32_t> first;
    // The loop goes on after the first hit so that the later options are checked too: --level=5
    // --stats=99 throws for stats although 5 has already been chosen.
    for (const char* name : {"level", "stats", "briefing", "stream", "fall"}) {
        if (options.Has(name)) {
            const std::int32_t level = *options.Int(name);
            if (!IsLevel(level)) {
                throw Qor::ArgumentException(fmt::format(NotALevel, name, level));
            }
            first = first.value_or(level);
        }
    }
    // Without a level option the run uses the first level of the play order.
    return first.value_or(LevelOrder::Levels[0]);
}

// Reads a start position with an optional heading: --at=10,20,30,90 sets At to (10, 20, 30) and
// Yaw to 90. With three numbers Yaw keeps its default. Numbers after the fourth must still parse
// but are not used.
void ReadAt(const Reader& options, ViewerOptions& viewer) {
    if (!options.Has("at")) {
        return;
    }
    std::vector<float> numbers;
    for (const std::string& piece : options.List("at", Qor::StringSplitOptions::None)) {
        numbers.push_back(ReadOption("at", [&] { return Qor::Single::Parse(piece); }));
    }
    if (numbers.size() < 3) {
        throw Qor::ArgumentException("--at: X,Y,Z or X,Y,Z,YAW (three or four numbers)");
    }
    viewer.At = Qor::Vector3(numbers[0], numbers[1], numbers[2]);
    if (numbers.size() > 3) {
        viewer.Yaw = numbers[3];
    }
}

// The test drivers of the level screen and the capture settings.
void ReadViewerSwitches(const Reader& options, ViewerOptions& viewer) {
    // The same option is read again into the run's own Wait, which is the one the frame loop
    // compares with its clock.
    viewer.Wait = options.NumberOrZero("wait");
    viewer.Walk = options.NumberOrZero("walk");
    viewer.Look = options.NumberOrZero("look");
    viewer.Delay = options.NumberOrZero("delay");
    viewer.Jump = options.Has("jump");
    viewer.Fire = options.Has("fire");
    viewer.Give = options.List("give", Qor::StringSplitOptions::None);
    viewer.Use = options.Has("use");
    viewer.Fly = options.Has("fly");
    viewer.Profile = options.Has("profile");
    viewer.Trace = options.Has("trace");
    viewer.Sniper = options.Parsed("sniper", [](const std::string& value) { return ParseFloatPair(value); });
    viewer.Zoom = options.NumberOrZero("zoom");
    viewer.SniperFire = options.Has("sniper-fire");
    viewer.Strike = options.Word("strike", "dive", 1);
    viewer.Die = options.Has("die");
    viewer.Event = options.Int("event");
    viewer.Teleport = options.Parsed("teleport", [](const std::string& value) { return ParseNamedPoint(value); });
    viewer.Kill = options.Text("kill");
    viewer.Ride = options.Text("ride");
    viewer.Bomber = options.Word("bomber", "drop", 1);
    viewer.Snapshot = options.Text("snapshot");
    // A bare --soak counts as 1.
    viewer.Soak = options.Parsed("soak", [](const std::string& value) {
        return value.empty() ? 1 : Qor::Int32::Parse(value);
    });
    viewer.Tour = options.Has("tour");
    viewer.BetaTeleport = options.Int("beta-teleport");
    viewer.Roll = options.Word("roll", "left", 0);
    viewer.Console = options.Text("console");
    viewer.Frames = options.Parsed("frames", [](const std::string& value) { return ParseFrameCapture(value); });
    viewer.Fps = options.Int("fps");
    // The capture's time step is 1 / fps.
    if (viewer.Fps && *viewer.Fps < 1) {
        throw Qor::ArgumentException("--fps: the frame rate must be 1 or more");
    }
}

// Gives 0 when no page option is present, which the start screen choice takes as no page asked
// for.
std::int32_t MenuPageOf(const Reader& options) {
    // The order is the priority: --touch-layout together with --options opens page 5, not 1.
    const std::pair<const char*, std::int32_t> pages[] = {
        {"touch-layout", 5}, {"controls", 2}, {"gamepad", 3}, {"options", 1}, {"beta-levels", 4}};
    for (const auto& [name, page] : pages) {
        if (options.Has(name)) {
            return page;
        }
    }
    return 0;
}

// The first match wins, from the end movie down to the main menu. The level number is chosen
// separately and looks at --level first, so --stats=4 --level=3 opens the statistics with level 3.
std::int32_t StartScreenOf(const Reader& options) {
    if (options.Has("end")) {
        return static_cast<std::int32_t>(StartScreenCode::EndMovie);
    }
    if (options.Has("stats")) {
        return static_cast<std::int32_t>(StartScreenCode::Statistics);
    }
    if (options.Has("briefing")) {
        return static_cast<std::int32_t>(StartScreenCode::Briefing);
    }
    if (options.Has("stream")) {
        return static_cast<std::int32_t>(StartScreenCode::Stream);
    }
    if (options.Has("fall")) {
        return static_cast<std::int32_t>(StartScreenCode::Fall);
    }
    // A page of the menu asks for the menu as --menu does, so a capture of it is not of a level.
    const bool menu = options.Has("menu") || MenuPageOf(options) != 0;
    // --level starts play even beside --menu. --screenshot alone also starts play, but with --menu
    // or a menu page it captures the menu.
    if (options.Has("level") || (options.Has("screenshot") && !menu)) {
        return static_cast<std::int32_t>(StartScreenCode::Play);
    }
    return static_cast<std::int32_t>(StartScreenCode::MainMenu);
}

void ReadRunOptions(const Reader& options, GameOptions& result) {
    result.StartScreen = StartScreenOf(options);
    result.MenuPage = MenuPageOf(options);
    const auto hidden = Qor::Environment::GetEnvironmentVariable("QOR_HIDDEN");
    // Whatever non-empty text the variable holds hides the window, even "0"; an empty one counts
    // as not set.
    result.Hidden = (hidden && !hidden->empty()) || options.Has("hidden");
    // The splash is on by default, --menu turns it off, and --splash brings it back.
    result.Splash = !options.Has("menu") || options.Has("splash");
    result.Phase = options.Int("phase");
    for (const std::string& piece : options.List("counts", Qor::StringSplitOptions::None)) {
        result.Counts.push_back(ReadOption("counts", [&] { return Qor::Int32::Parse(piece); }));
    }
    result.Towns = options.Int("towns");
    result.Load = options.Text("load");
    result.Save = options.Text("save");
    result.Wait = options.NumberOrZero("wait");
    result.Health = options.Int("health");
    // If both are given, --enhanced wins. With neither, the field stays empty, which keeps "not
    // asked for" apart from a choice; the gore pair below works the same way.
    if (options.Has("enhanced")) {
        result.Graphics = Qor::Engine::Render::Shading::Enhanced;
    } else if (options.Has("original")) {
        result.Graphics = Qor::Engine::Render::Shading::Original;
    }
    if (options.Has("bloodyes")) {
        result.Gore = true;
    } else if (options.Has("nobloodno")) {
        result.Gore = false;
    }
    result.Gamma = options.Number("gamma");
    result.Quality = options.Parsed("quality", ReadQuality);
    if (const auto presses = options.Parsed("press", [](const std::string& value) { return TestPresses::Parse(value); })) {
        // Held by pointer so that copies of the options share one set of presses, and null tells
        // the frame loop there are none to play.
        result.Presses = std::make_shared<TestPresses>(*presses);
    }
    // The test keeps an absent --mod as none, while a --mod without names gives a list that is
    // present but empty.
    if (options.Has("mod")) {
        result.Mods = options.List("mod", Qor::StringSplitOptions::RemoveEmptyEntries);
    }
    result.Gpu = options.Text("gpu");
    result.RecordAudio = options.Text("record-audio");
    if (const std::string* size = options.Value("size")) {
        result.Size = TryParseSize(*size);
    }
    result.Swapchain = options.Has("swapchain");
    result.Perf = options.Parsed("perf", [](const std::string& value) {
        // A bare --perf means 2.
        return value.empty() ? 2.0f : Qor::Single::Parse(value);
    });
}

} // namespace

// Arguments without the leading dashes are skipped without an error.
OptionTable GameOptions::ReadArguments(const std::vector<std::string>& arguments) {
    OptionTable table;
    for (const std::string& argument : arguments) {
        if (!Qor::String::StartsWith(argument, OptionPrefix)) {
            continue;
        }
        // At most two parts, so only the first "=" separates: --save=a=b has the name "save" and
        // the value "a=b".
        const auto parts = Qor::String::Split(std::string_view(argument).substr(OptionPrefix.size()), '=', 2);
        // Checked before adding, so a repeat is refused even when both values are equal.
        if (table.ContainsKey(parts[0])) {
            throw std::invalid_argument(fmt::format("--{}: given twice", parts[0]));
        }
        table.Add(parts[0], parts.size() == 2 ? parts[1] : std::string());
    }
    return table;
}

std::optional<std::int32_t> GameOptions::GetInt(const OptionTable& table, const std::string& name) {
    std::string value;
    if (!table.TryGetValue(name, value)) {
        return std::nullopt;
    }
    return ReadOption(name, [&] { return Qor::Int32::Parse(value); });
}

std::optional<float> GameOptions::GetFloat(const OptionTable& table, const std::string& name) {
    std::string value;
    if (!table.TryGetValue(name, value)) {
        return std::nullopt;
    }
    return ReadOption(name, [&] { return Qor::Single::Parse(value); });
}

std::optional<GameOptions> GameOptions::FromArguments(const OptionTable& table) {
    const Reader options(table);
    GameOptions result;
    // A reference into the result, so what the helpers write to viewer is already part of the
    // returned record.
    ViewerOptions& viewer = result.Viewer;
    ReadAt(options, viewer);
    viewer.Level = ReadLevel(options);
    viewer.Pitch = options.NumberOrZero("pitch");
    if (const std::string* stereo = options.Value("stereo")) {
        Qor::Engine::Render::StereoMode mode = Qor::Engine::Render::StereoMode::Off;
        // An unreadable mode ends the reading here with a usage line instead of an exception. The
        // position and level were read before this, so a bad value in those throws first.
        if (!Qor::Engine::Render::ParseStereoMode(*stereo, mode)) {
            Qor::Console::Error().WriteLine(Qor::Engine::Render::StereoModeUsage);
            return std::nullopt;
        }
        result.Stereo = mode;
    }
    result.StereoSeparation = options.Number("stereo-separation");
    result.StereoConvergence = options.Number("stereo-convergence");
    viewer.Screenshot = options.Text("screenshot");
    // Kept twice: the frame loop reads the run's copy, while the viewer's copy travels with the
    // options handed to a level screen.
    result.Screenshot = viewer.Screenshot;
    viewer.Mute = options.Has("mute");
    ReadViewerSwitches(options, viewer);
    ReadRunOptions(options, result);
    return result;
}

} // namespace Qor::Game::Flow
