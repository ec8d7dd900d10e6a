#pragma once
// The order of mod keys, mod paths and image names: ASCII case ignored.

#include "runtime/text/String.h"

#include <string>

namespace Qor::Game::Mods {

struct IgnoreCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return String::CompareIgnoreCase(a, b) < 0;
    }
};

} // namespace Qor::Game::Mods
