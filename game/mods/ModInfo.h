#pragma once
// One mod's description, read from and written as its "mod.txt": lines of key=value, keys
// compared ignoring ASCII case, "#" lines ignored.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Qor::Game::Mods {

struct ModInfo {
    std::string Key;
    // The name value, or the key when that is absent or empty.
    std::string Name;
    std::string Author;
    std::string Version;
    std::string Description;
    // The priority value; 0 when absent or not a 32-bit decimal number.
    std::int32_t Priority = 0;

    // The largest mod.txt that is read; a description is a few lines, far below it.
    static constexpr std::size_t MaxFileSize = 64 * 1024;

    static ModInfo Parse(std::string_view key, std::string_view text);
    // The five lines name, author, version, description and priority, each ended by a line feed.
    static std::string Write(const ModInfo& info);
};

} // namespace Qor::Game::Mods
