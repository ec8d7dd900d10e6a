#pragma once
// How deeply a JSON text nests its arrays and objects, found by one pass over its bytes without
// parsing it: the readers of saved games and state texts refuse a deep text before a parser or a
// writer walks it, since both would need stack in step with the depth.

#include <cstdint>
#include <string_view>

namespace Qor::Game::Flow {

// The deepest nesting a saved game or a state text may have; a level snapshot needs a handful.
inline constexpr std::int32_t MaxJsonDepth = 256;

// True when arrays and objects nest deeper than the limit somewhere in the text. Brackets inside
// strings do not count; text that is not JSON is left for the parser to refuse.
bool NestsDeeperThan(std::string_view text, std::int32_t limit);

} // namespace Qor::Game::Flow
