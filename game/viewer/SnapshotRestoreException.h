#pragma once
// A saved game whose level state could not be restored while a level screen was built; the
// game flow can tell it apart from missing game files.

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>

namespace Qor::Game {

class SnapshotRestoreException : public std::runtime_error {
public:
    explicit SnapshotRestoreException(std::string_view reason)
        : std::runtime_error(fmt::format("Saved game not restored: {}", reason)) {}
};

} // namespace Qor::Game
