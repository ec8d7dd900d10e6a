#include "game/scripts/behaviours/Fans.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Qor::Game::Scripts {

Fans::Fans(std::vector<Formats::Dti::ArenaInfo> spots, std::shared_ptr<Random> random)
    : spots(std::move(spots)), random(std::move(random)) {}

// The fans' own behaviour is not built yet: the script operations change nothing.
void Fans::Add(const std::string&, std::int32_t, const std::string&, std::int32_t, std::int32_t, float) {}

void Fans::Remove(const std::string&, const std::string&) {}

void Fans::Enable(const std::string&, const std::string&, bool) {}

float Fans::Push(const std::string&, Vector3, float, std::int32_t, float) const {
    return std::numeric_limits<float>::quiet_NaN();
}

void Fans::Update() {}

nlohmann::json Fans::Save() const {
    nlohmann::json list = nlohmann::json::array();
    for (const std::shared_ptr<Fan>& fan : fans) {
        nlohmann::json box = nlohmann::json::array();
        for (float value : fan->box) {
            box.push_back(static_cast<double>(value));
        }
        list.push_back({{"name", fan->name},
                        {"arena", fan->arena},
                        {"param", fan->param},
                        {"type", fan->type},
                        {"strength", static_cast<double>(fan->strength)},
                        {"mask", fan->mask},
                        {"box", box}});
    }
    return list;
}

void Fans::Load(const nlohmann::json& value) {
    fans.clear();
    for (const nlohmann::json& element : value) {
        if (!element.is_object()) {
            continue;
        }
        auto fan = std::make_shared<Fan>();
        std::vector<float> box;
        for (const nlohmann::json& number : element.at("box")) {
            box.push_back(number.is_boolean() ? (number.get<bool>() ? 1.0f : 0.0f) : number.get<float>());
        }
        for (std::size_t i = 0; i < fan->box.size(); ++i) {
            fan->box[i] = box.at(i);
        }
        fan->name = element.at("name").get<std::string>();
        fan->arena = element.at("arena").get<std::string>();
        fan->param = element.at("param").get<std::int32_t>();
        fan->type = element.at("type").get<std::int32_t>();
        fan->strength = element.at("strength").get<float>();
        fan->mask = element.at("mask").get<std::int32_t>();
        fans.push_back(std::move(fan));
    }
}

} // namespace Qor::Game::Scripts
