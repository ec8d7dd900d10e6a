/*
 * Binds console words to handlers that check their arguments, call the command target and format a
 * reply. Register wraps each handler in a lambda over the target pointer and adds it to the
 * registry, whose Execute later passes it the words after the command word. Handlers that need a
 * running level go through WithLevel, which fetches the level and passes it to their step; map,
 * load and the settings call the command target without asking for a level. Arguments are checked
 * before the target is changed, so a usage reply leaves the game as it was.
 */
#include "game/devtools/ConsoleCommands.h"

#include "engine/render/StereoMode.h"
#include "game/player/Inventory.h"
#include "runtime/text/NumberFormatting.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <cmath>
#include <span>

namespace Qor::Game::DevTools::ConsoleCommands {

namespace {

using Arguments = std::vector<std::string>;

constexpr float MaximumTimeScale = 10.0f;
constexpr std::array<std::string_view, 3> DifficultyNames{"Easy", "Normal", "Hard"};
constexpr std::array<std::string_view, 2> LookNames{"Original", "Enhanced"};
// Begins with a space because it is appended directly to a finished reply, by Look and
// ToggleReply.
constexpr std::string_view FromNextLevel = " from the next level";

// The position of the word in the names ignoring case, else the integer naming a position.
std::optional<std::int32_t> NamedValue(std::span<const std::string_view> names, const std::string& word) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (Qor::String::EqualsIgnoreCase(word, names[i])) {
            return static_cast<std::int32_t>(i);
        }
    }
    std::int32_t value = 0;
    // With the three difficulty names, "HARD" and "2" both give 2, while "3" and "-1" give
    // nothing.
    if (Qor::Int32::TryParse(word, value) && value >= 0 && static_cast<std::size_t>(value) < names.size()) {
        return value;
    }
    return std::nullopt;
}

// Indexes without a range check, so the value must come from NamedValue on the same names.
std::string LowerName(std::span<const std::string_view> names, std::int32_t value) {
    return Qor::String::ToLowerInvariant(names[static_cast<std::size_t>(value)]);
}

// A float that is a finite number: the console never hands NaN or an infinity on.
std::optional<float> FiniteFloat(const std::string& word) {
    float value = 0;
    if (!Qor::Single::TryParse(word, value) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Only the number's syntax is checked here; whether the level exists is for LoadLevel to answer,
// and its false becomes the "No level" reply.
std::string Map(ICommandTarget& target, const Arguments& arguments) {
    std::int32_t level = 0;
    if (arguments.empty() || arguments.size() > 2 || !Qor::Int32::TryParse(arguments[0], level)) {
        return "Usage: map <level> [arena]";
    }
    const std::string arena = arguments.size() == 2 ? Qor::String::ToUpperInvariant(arguments[1]) : std::string();
    if (!target.LoadLevel(level, arena)) {
        return fmt::format("No level {}", level);
    }
    // Without an arena the format leaves a space at the end, which the trim removes: "Loading
    // level 3 " becomes "Loading level 3".
    return Qor::String::TrimEnd(fmt::format("Loading level {} {}", level, arena));
}

// Without a line feed find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string Teleport(ICommandTarget& target, const Arguments& arguments) {
    return WithLevel(target, [&](ILevelTarget& level) -> std::string {
        // Parsing happens inside the step, so outside a level even malformed arguments answer "Not
        // in a level" rather than the usage line.
        const std::optional<TeleportArguments> parsed = ParseTeleport(arguments);
        if (!parsed) {
            return "Usage: tp <x y z | arena [x y z]>";
        }
        if (!level.Teleport(parsed->Arena, parsed->Point)) {
            return fmt::format("No arena {}", parsed->Arena);
        }
        // The status is read after the move, so the reply shows the place the level now reports.
        // The other lines of FormatPosition are command lines, which only pos prints.
        return FirstLine(FormatPosition(level.Describe()));
    });
}

std::string Position(ICommandTarget& target) {
    return WithLevel(target, [](ILevelTarget& level) { return FormatPosition(level.Describe()); });
}

std::string Give(ICommandTarget& target, const Arguments& arguments) {
    return WithLevel(target, [&](ILevelTarget& level) -> std::string {
        if (arguments.size() != 1) {
            return "Usage: give <all | SW_...>";
        }
        if (Qor::String::EqualsIgnoreCase(arguments[0], "all")) {
            std::int32_t taken = 0;
            for (const std::string_view name : GivePickups) {
                // A refused pickup does not stop the loop; the reply counts just those the level
                // accepted.
                taken += level.Give(std::string(name)) ? 1 : 0;
            }
            return fmt::format("Took {} pickups", taken);
        }
        const std::string name = Qor::String::ToUpperInvariant(arguments[0]);
        // Checking the name first keeps two failures apart: an unknown word answers "Not a
        // pickup", a known one that the level refuses answers "Can't take".
        if (!Yelt::Inventory::IsPickupName(name)) {
            return fmt::format("Not a pickup: {}", name);
        }
        return level.Give(name) ? fmt::format("Took {}", name) : fmt::format("Can't take {}", name);
    });
}

std::string Health(ICommandTarget& target, const Arguments& arguments) {
    return WithLevel(target, [&](ILevelTarget& level) -> std::string {
        std::int32_t health = 0;
        // Zero is accepted, negative numbers are not. The reply below repeats the requested number
        // and does not read the health back from the level.
        if (arguments.size() != 1 || !Qor::Int32::TryParse(arguments[0], health) || health < 0) {
            return "Usage: health <n>";
        }
        level.SetHealth(health);
        return fmt::format("health {}", health);
    });
}

std::string Kill(ICommandTarget& target) {
    return WithLevel(target,
                     [](ILevelTarget& level) { return fmt::format("Killed {} enemies", level.KillEnemies()); });
}

std::string Save(ICommandTarget& target, const Arguments& arguments) {
    return WithLevel(target, [&](ILevelTarget& level) -> std::string {
        // Execute has already split the line at spaces, so a slot name with a space arrives as two
        // words and gets the usage line.
        if (arguments.size() != 1) {
            return "Usage: save <slot>";
        }
        return level.Save(arguments[0]) ? fmt::format("Saved {}", arguments[0]) : std::string("Can't save now");
    });
}

// Bypasses WithLevel so that a saved game can be requested while no level is running.
std::string Load(ICommandTarget& target, const Arguments& arguments) {
    if (arguments.size() != 1) {
        return "Usage: load <slot>";
    }
    const std::string& slot = arguments[0];
    return target.LoadGame(slot) ? fmt::format("Loading {}", slot) : fmt::format("No saved game {}", slot);
}

std::string Difficulty(ICommandTarget& target, const Arguments& arguments) {
    // The count is tested before arguments[0] is read. A wrong count and an unknown word both
    // leave the value empty, so the one check below answers for both.
    const std::optional<std::int32_t> value =
        arguments.size() == 1 ? NamedValue(DifficultyNames, arguments[0]) : std::nullopt;
    if (!value) {
        return "Usage: difficulty <easy|normal|hard>";
    }
    target.SetDifficulty(*value);
    return fmt::format("difficulty {}", LowerName(DifficultyNames, *value));
}

std::string Look(ICommandTarget& target, const Arguments& arguments) {
    const std::optional<std::int32_t> value =
        arguments.size() == 1 ? NamedValue(LookNames, arguments[0]) : std::nullopt;
    if (!value) {
        return "Usage: look <original|enhanced>";
    }
    // SetLook's result picks the ending of the reply: true gives "look enhanced", false gives
    // "look enhanced from the next level".
    const bool now = target.SetLook(*value);
    return fmt::format("look {}{}", LowerName(LookNames, *value), now ? std::string_view() : FromNextLevel);
}

std::string Antialiasing(ICommandTarget& target, const Arguments& arguments) {
    if (arguments.size() != 1) {
        return "Usage: aa <off|2x|4x>";
    }
    // The map's keys are lower-case and its lookup is case-sensitive, so "2X" has to become "2x"
    // before the search.
    const std::string word = Qor::String::ToLowerInvariant(arguments[0]);
    const auto found = AntialiasingNames().find(word);
    if (found == AntialiasingNames().end()) {
        return "Usage: aa <off|2x|4x>";
    }
    target.SetAntialiasing(found->second);
    return fmt::format("aa {}", word);
}

std::string Stereo(ICommandTarget& target, const Arguments& arguments) {
    constexpr std::string_view usage =
        "Usage: stereo <off|sbs|sbsfull|crossview|int|intr|tab|tabr|vr> [separation] [convergence]";
    Engine::Render::StereoMode mode{};
    if (arguments.empty() || arguments.size() > 3 || !Engine::Render::ParseStereoMode(arguments[0], mode)) {
        return std::string(usage);
    }
    // An omitted number stays empty and is passed on that way, so the target can tell it from a
    // given one: "stereo sbs 0.5" sets separation to 0.5 and leaves convergence empty. The numbers
    // are positional, so convergence can't be given without separation.
    std::optional<float> separation;
    std::optional<float> convergence;
    // The assignment inside the condition is intended: it stores the parsed number and tests
    // whether there was one. Both numbers are parsed before SetStereo runs, so a bad third word
    // changes nothing.
    if (arguments.size() > 1 && !(separation = FiniteFloat(arguments[1]))) {
        return std::string(usage);
    }
    if (arguments.size() > 2 && !(convergence = FiniteFloat(arguments[2]))) {
        return std::string(usage);
    }
    target.SetStereo(static_cast<std::int32_t>(mode), separation, convergence);
    return fmt::format("stereo {}", Qor::String::ToLowerInvariant(arguments[0]));
}

std::string TimeScale(ICommandTarget& target, const Arguments& arguments) {
    // The comparisons below are negated because a comparison with NaN is false: "scale <= 0" would
    // let NaN through, "!(scale > 0)" refuses it. The maximum itself, 10, is accepted.
    float scale = 0;
    // The range refuses NaN and the infinities too.
    if (arguments.size() != 1 || !Qor::Single::TryParse(arguments[0], scale) || !(scale > 0) ||
        !(scale <= MaximumTimeScale)) {
        return "Usage: " + fmt::format("timescale <x> (0 to {})", Qor::Single::ToString(MaximumTimeScale));
    }
    target.SetTimeScale(scale);
    return fmt::format("timescale {}", Qor::Single::ToString(scale));
}

std::string Overlay(ICommandTarget& target) { return fmt::format("overlay {}", OnOff(target.ToggleOverlay())); }

std::string ListMods(ICommandTarget& target) {
    std::vector<std::string> lines = target.ListMods();
    if (lines.empty()) {
        lines.emplace_back("No mods in mods/");
    }
    // WithLevel would replace the whole list with "Not in a level"; asking for the level directly
    // keeps the list from the command target and merely adds the level's own lines when one is
    // running.
    if (const std::shared_ptr<ILevelTarget> level = target.CurrentLevel()) {
        for (std::string& line : level->ModsInUse().Lines()) {
            lines.push_back(std::move(line));
        }
    }
    return Qor::String::Join("\n", lines);
}

// Leaves the aliases unset; a command with further words fills them in before it is registered.
Command Make(std::string name, std::string usage, Command::HandlerFunction handler) {
    return Command{std::move(name), std::move(usage), std::move(handler), std::nullopt};
}

} // namespace

// The map is built on the first call and lives until the program ends, so the reference and
// iterators into it stay valid for callers.
const std::map<std::string, std::int32_t>& AntialiasingNames() {
    static const std::map<std::string, std::int32_t> names{{"off", 0}, {"2x", 1}, {"4x", 2}};
    return names;
}

// The sequence of Add calls becomes the order of registry.Commands, so moving a line here reorders
// that list.
void Register(CommandRegistry& registry, ICommandTarget& target) {
    ICommandTarget* t = &target;
    registry.Add(Make("map", "map <level> [arena]", [t](const Arguments& a) { return Map(*t, a); }));
    Command teleport =
        Make("teleport", "teleport <x y z | arena [x y z]>", [t](const Arguments& a) { return Teleport(*t, a); });
    // Must precede Add, which copies the command and makes its keys from that copy; an alias set
    // afterwards would name nothing.
    teleport.Aliases = std::vector<std::string>{"tp"};
    registry.Add(teleport);
    registry.Add(Make("pos", "pos", [t](const Arguments&) { return Position(*t); }));
    // The toggle runs while the arguments are evaluated, so the state has flipped before
    // ToggleReply asks for a level, and it flips outside a level too.
    registry.Add(Make("noclip", "noclip",
                      [t](const Arguments&) { return ToggleReply(*t, "noclip", t->ToggleNoclip()); }));
    registry.Add(Make("god", "god", [t](const Arguments&) { return ToggleReply(*t, "god", t->ToggleGod()); }));
    registry.Add(Make("onehit", "onehit",
                      [t](const Arguments&) { return ToggleReply(*t, "onehit", t->ToggleOneHit()); }));
    registry.Add(Make("give", "give <all | SW_...>", [t](const Arguments& a) { return Give(*t, a); }));
    registry.Add(Make("health", "health <n>", [t](const Arguments& a) { return Health(*t, a); }));
    registry.Add(Make("kill", "kill", [t](const Arguments&) { return Kill(*t); }));
    registry.Add(Make("save", "save <slot>", [t](const Arguments& a) { return Save(*t, a); }));
    registry.Add(Make("load", "load <slot>", [t](const Arguments& a) { return Load(*t, a); }));
    registry.Add(Make("difficulty", "difficulty <easy|normal|hard>",
                      [t](const Arguments& a) { return Difficulty(*t, a); }));
    registry.Add(Make("look", "look <original|enhanced>", [t](const Arguments& a) { return Look(*t, a); }));
    registry.Add(Make("aa", "aa <off|2x|4x>", [t](const Arguments& a) { return Antialiasing(*t, a); }));
    registry.Add(Make("stereo", "stereo <off|sbs|sbsfull|crossview|int|intr|tab|tabr|vr> [separation] [convergence]",
                      [t](const Arguments& a) { return Stereo(*t, a); }));
    registry.Add(Make("timescale", "timescale <x>", [t](const Arguments& a) { return TimeScale(*t, a); }));
    registry.Add(Make("fps", "fps", [t](const Arguments&) { return Overlay(*t); }));
    registry.Add(Make("mods", "mods", [t](const Arguments&) { return ListMods(*t); }));
    // Execute drops blank reply lines, so the empty reply prints nothing.
    registry.Add(Make("quit", "quit", [t](const Arguments&) {
        t->Quit();
        return std::string();
    }));
}

// The step receives a plain reference that this function's shared pointer keeps alive only for the
// call, so a step must not store it for later.
std::string WithLevel(ICommandTarget& target, const std::function<std::string(ILevelTarget& level)>& step) {
    const std::shared_ptr<ILevelTarget> level = target.CurrentLevel();
    if (!level) {
        return "Not in a level";
    }
    return step(*level);
}

// Changes nothing itself; the state is the one the caller's toggle returned. "god" with state 1
// and no level gives "god on from the next level".
std::string ToggleReply(ICommandTarget& target, std::string_view word, std::int32_t state) {
    const bool inLevel = target.CurrentLevel() != nullptr;
    return fmt::format("{} {}{}", word, OnOff(state), inLevel ? std::string_view() : FromNextLevel);
}

// Only 1 reads as on; other values, 0 and negative ones included, read as off.
std::string_view OnOff(std::int32_t state) { return state == 1 ? "on" : "off"; }

std::string FormatPosition(const LevelStatus& status) {
    // The coordinates are formatted once and reused in the four lines, so the command lines carry
    // exactly the two-decimal numbers shown in the first one.
    const std::string x = fmt::format("{:.2f}", status.Position.X);
    const std::string y = fmt::format("{:.2f}", status.Position.Y);
    const std::string z = fmt::format("{:.2f}", status.Position.Z);
    // std::round takes halves away from zero; adding 0 turns a rounded -0 into 0.
    const std::string yaw = fmt::format("{:.0f}", std::round(status.Yaw) + 0.0f);
    const std::string level = fmt::format("--level={}", status.Level);
    const std::string& arena = status.Arena;
    // For level 3, arena A1 and point 1, 2.5, -3 the second line is "--level=3
    // --at=1.00,2.50,-3.00". The last line puts the arena and numbers in the order ParseTeleport
    // reads, quoted because they contain spaces.
    return fmt::format("level {} arena {} at {} {} {} yaw {}\n", status.Level, arena, x, y, z, yaw) +
           // --at takes the point alone: the level finds the arena that holds it.
           fmt::format("{} --at={},{},{}\n", level, x, y, z) +
           fmt::format("{} --teleport={},{},{},{}\n", level, arena, x, y, z) +
           fmt::format("{} --console=\"tp {} {} {} {}\"", level, arena, x, y, z);
}

std::optional<TeleportArguments> ParseTeleport(const std::vector<std::string>& arguments) {
    // Joining first makes "1,2,3", "1, 2, 3" and "1 2 3" yield the same three parts; dropping
    // empty entries removes the gap between a comma and the space after it.
    const std::vector<std::string> parts =
        Qor::String::Split(Qor::String::Join(" ", arguments), " ,", StringSplitOptions::RemoveEmptyEntries);
    TeleportArguments result;
    std::size_t first = 0;
    float unused = 0;
    // A first part that is no number is taken as the arena, so an arena whose name reads as a
    // number can't be given. "a1 1 2 3" sets Arena to "A1" and first to 1, leaving three numbers.
    if (!parts.empty() && !Qor::Single::TryParse(parts[0], unused)) {
        result.Arena = Qor::String::ToUpperInvariant(parts[0]);
        first = 1;
    }
    const std::size_t numbers = parts.size() - first;
    // An arena alone is complete and leaves Point empty; no parts at all is a failure.
    if (numbers == 0) {
        if (result.Arena.empty()) {
            return std::nullopt;
        }
        return result;
    }
    if (numbers != 3) {
        return std::nullopt;
    }
    std::array<float, 3> xyz{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The index stays in range because exactly three parts remain after first.
        const std::optional<float> value = FiniteFloat(parts[first + i]);
        if (!value) {
            return std::nullopt;
        }
        xyz[i] = *value;
    }
    result.Point = Vector3{xyz[0], xyz[1], xyz[2]};
    return result;
}

} // namespace Qor::Game::DevTools::ConsoleCommands
