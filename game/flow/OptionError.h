#pragma once
// Errors of the command line name their option: a value that does not read fails as before, as the
// same kind of exception, with "--name: " in front of its text.

#include "runtime/core/Exceptions.h"

#include <string>
#include <string_view>

namespace Qor::Game::Flow {

// The message with "--name: " in front, unless it already begins so.
std::string NamedOptionMessage(std::string_view name, std::string_view message);

// Runs the read of one option's value; its FormatException or ArgumentException comes out naming
// the option.
template <typename TRead>
auto ReadOption(std::string_view name, TRead&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const Qor::FormatException& error) {
        throw Qor::FormatException(NamedOptionMessage(name, error.what()));
    } catch (const Qor::ArgumentException& error) {
        throw Qor::ArgumentException(NamedOptionMessage(name, error.what()));
    }
}

} // namespace Qor::Game::Flow
