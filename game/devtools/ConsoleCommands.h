#pragma once
// The console's vocabulary: the commands that act on the game through its command target, and
// inside a running level through the level target that the command target hands out. Each answers
// with its reply text; a bad argument answers with the usage line and changes nothing.

#include "game/devtools/CommandRegistry.h"
#include "game/devtools/ICommandTarget.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::DevTools::ConsoleCommands {

// The pickups 'give all' tries, in order.
inline constexpr std::array<std::string_view, 11> GivePickups{"SW_HBOMB", "SW_GATT",  "SW_TWIST", "SW_THUMP",
                                                              "SW_INTER", "SW_HOME",  "SW_SGREN", "SW_HGREN",
                                                              "SW_LGREN", "SW_ZIBBO", "SW_H150"};

// The anti-aliasing words of 'aa' and their settings values.
const std::map<std::string, std::int32_t>& AntialiasingNames();

// Adds the nineteen game commands in their fixed order; the handlers keep the target, which
// outlives the registry.
void Register(CommandRegistry& registry, ICommandTarget& target);

// "Not in a level" without a running level; else the step's reply, the level held meanwhile.
std::string WithLevel(ICommandTarget& target, const std::function<std::string(ILevelTarget& level)>& step);
// "{word} on" or "{word} off", with " from the next level" while no level runs.
std::string ToggleReply(ICommandTarget& target, std::string_view word, std::int32_t state);
std::string_view OnOff(std::int32_t state);
// Four lines: the place, then the --at (the point alone), --teleport and --console command lines
// that start the level there.
std::string FormatPosition(const LevelStatus& status);

// What 'teleport' was given: an arena (upper-cased, may be empty) and a point, or none of either.
struct TeleportArguments {
    std::string Arena;
    std::optional<Vector3> Point;
};
// The words joined and split again at spaces and commas: an arena first, then none or exactly
// three finite numbers; none for anything else.
std::optional<TeleportArguments> ParseTeleport(const std::vector<std::string>& arguments);

} // namespace Qor::Game::DevTools::ConsoleCommands
