/*
 * Turns a mod's description text into a ModInfo and back. Parse first collects the whole text in a
 * map, then picks out the five known keys, so line order is free and unknown keys are dropped;
 * Write fills one fixed layout that Parse can read.
 */
#include "game/mods/ModInfo.h"

#include "game/mods/NameOrder.h"

#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <map>

namespace Qor::Game::Mods {
namespace {

namespace Key {
constexpr const char* Name = "name";
constexpr const char* Author = "author";
constexpr const char* Version = "version";
constexpr const char* Description = "description";
constexpr const char* Priority = "priority";
} // namespace Key

// The placeholders are filled by position, so their order must match the arguments in Write.
constexpr const char* Layout = "name={}\nauthor={}\nversion={}\ndescription={}\npriority={}\n";
constexpr char Comment = '#';

} // namespace

ModInfo ModInfo::Parse(std::string_view key, std::string_view text) {
    std::map<std::string, std::string, IgnoreCaseLess> values;
    for (const std::string& raw : String::Split(text, '\n')) {
        const std::string_view line = String::TrimView(raw);
        const std::size_t equals = line.find('=');
        // The line is already trimmed, so an indented "#" also starts a comment; a later "#" stays
        // in the value.
        if (equals == std::string_view::npos || String::StartsWith(line, std::string_view(&Comment, 1))) {
            continue;
        }
        // Splits at the first "=", so "name=A=B" gives "A=B"; a repeated key keeps its last value.
        values[String::Trim(line.substr(0, equals))] = String::Trim(line.substr(equals + 1));
    }
    const auto value = [&](const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    ModInfo info;
    info.Key = std::string(key);
    info.Name = value(Key::Name);
    if (info.Name.empty()) {
        info.Name = info.Key;
    }
    info.Author = value(Key::Author);
    info.Version = value(Key::Version);
    info.Description = value(Key::Description);
    if (!Int32::TryParse(value(Key::Priority), info.Priority)) {
        info.Priority = 0;
    }
    return info;
}

std::string ModInfo::Write(const ModInfo& info) {
    return fmt::format(Layout, info.Name, info.Author, info.Version, info.Description, info.Priority);
}

} // namespace Qor::Game::Mods
