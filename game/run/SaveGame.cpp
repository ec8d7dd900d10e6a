#include "game/run/SaveGame.h"

#include "game/run/GameState.h"
#include "game/run/JsonDepth.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace Qor::Game::Flow {

namespace {

using Json = nlohmann::json;

constexpr double Int32Low = -2147483648.0;
constexpr double Int32High = 2147483647.0;

// A JSON number as an int32: the limits beyond the range, else truncated towards zero; the
// default for a missing member or one that is not a number.
std::int32_t ReadInteger(const Json& object, const char* key, std::int32_t fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return fallback;
    }
    const double value = found->get<double>();
    if (value <= Int32Low) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= Int32High) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(std::trunc(value));
}

// The level must be a number whose integer part is a campaign level (3 to 8).
std::optional<std::int32_t> ReadLevel(const Json& object) {
    const auto found = object.find("level");
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    const double value = found->get<double>();
    if (!(value > Int32Low && value < Int32High)) {
        return std::nullopt;
    }
    const auto level = static_cast<std::int32_t>(std::trunc(value));
    if (level < 3 || level > 8) {
        return std::nullopt;
    }
    return level;
}

} // namespace

SaveGame SaveGame::FromState(const GameState& state, std::int32_t type) {
    SaveGame save;
    save.Type = type;
    save.Level = state.Level;
    save.Deaths = state.Deaths;
    save.StrikeUsed = state.StrikeUsed;
    save.Health = 100;
    save.Time = TimeText(std::time(nullptr));
    return save;
}

std::string SaveGame::TimeText(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

std::string SaveGame::ToJson(const SaveGame& save) {
    // Bytes that are not UTF-8 are replaced rather than throwing; the time is our own text anyway.
    const std::string time = Json(save.Time).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string text = fmt::format(R"({{"type":{},"level":{},"health":{},"deaths":{},"strike_used":{},"time":{})",
                                   save.Type, save.Level, save.Health, save.Deaths, save.StrikeUsed, time);
    if (save.Snapshot) {
        text += ",\"snapshot\":";
        text += *save.Snapshot;
    }
    text += '}';
    return text;
}

std::optional<SaveGame> SaveGame::Parse(std::string_view text) {
    // The snapshot is written out again below, by a writer that recurses into every level.
    if (NestsDeeperThan(text, MaxJsonDepth)) {
        return std::nullopt;
    }
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> level = ReadLevel(root);
    if (!level) {
        return std::nullopt;
    }
    SaveGame save;
    save.Level = *level;
    save.Type = ReadInteger(root, "type", LevelStart);
    save.Health = ReadInteger(root, "health", 100);
    save.Deaths = ReadInteger(root, "deaths", 0);
    const auto strike = root.find("strike_used");
    save.StrikeUsed = strike != root.end() && strike->is_boolean() && strike->get<bool>();
    const auto time = root.find("time");
    save.Time = time != root.end() && time->is_string() ? time->get<std::string>() : std::string();
    const auto snapshot = root.find("snapshot");
    if (snapshot != root.end() && snapshot->is_object()) {
        save.Snapshot = snapshot->dump();
    }
    return save;
}

} // namespace Qor::Game::Flow
