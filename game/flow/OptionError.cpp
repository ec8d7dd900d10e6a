/*
 * Puts an option's name before an error text, once only, even when the message passes through two
 * reads.
 */
#include "game/flow/OptionError.h"

#include <fmt/format.h>

namespace Qor::Game::Flow {

std::string NamedOptionMessage(std::string_view name, std::string_view message) {
    const std::string prefix = fmt::format("--{}: ", name);
    // A message shorter than the prefix is no problem: substr stops at its end and the comparison
    // fails.
    if (message.substr(0, prefix.size()) == prefix) {
        return std::string(message);
    }
    return prefix + std::string(message);
}

} // namespace Qor::Game::Flow
