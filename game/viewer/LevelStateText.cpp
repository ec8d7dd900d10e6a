#include "game/viewer/LevelStateText.h"

#include "game/player/Yelt.h"
#include "game/scripts/ScriptRuntime.h"
#include "runtime/core/Exceptions.h"
#include "runtime/hashing/Sha256.h"
#include "runtime/text/String.h"

#include <nlohmann/json.hpp>

#include <span>

namespace Qor::Game {

std::string StateHash(const std::string& text) {
    Qor::Security::Sha256 hasher;
    hasher.Update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return Qor::Convert::ToHexString(hasher.Finish()).substr(0, 16);
}

bool PlaceholderLevelState::CanSave(const Scripts::ScriptRuntime& runtime) const {
    return !runtime.SequenceObject && !runtime.LevelEnded;
}

std::string PlaceholderLevelState::Save(const Scripts::ScriptRuntime& runtime, const Yelt::Yelt& player) const {
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& object : runtime.Objects)
        objects.push_back(object->TypeName + "_" + std::to_string(object->InstanceId));
    nlohmann::json level = {{"arena", runtime.CurrentArena}, {"objects", objects}};
    nlohmann::json yelt = {{"health", player.health},
                           {"position", {player.position.X, player.position.Y, player.position.Z}},
                           {"yaw", player.yaw}};
    return nlohmann::json{{"level", level}, {"yelt", yelt}}.dump();
}

void PlaceholderLevelState::Restore(Scripts::ScriptRuntime&, Yelt::Yelt& player, const std::string& text) const {
    const nlohmann::json state = nlohmann::json::parse(text);
    if (!state.is_object() || !state.contains("level") || !state["level"].is_object())
        throw Qor::FormatException("The state has no \"level\"");
    const nlohmann::json& yelt = state.at("yelt");
    const auto& p = yelt.at("position");
    player.position = Vector3(p.at(0).get<float>(), p.at(1).get<float>(), p.at(2).get<float>());
    player.yaw = yelt.at("yaw").get<float>();
    player.health = yelt.at("health").get<std::int32_t>();
}

} // namespace Qor::Game
