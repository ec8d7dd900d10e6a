/*
 * Keeps a list of box-shaped updraughts and works out the vertical speed they give a body. Add
 * builds a box from a hotspot of the arena table, Push passes the speed through the fans whose
 * mask, box and arena match, and Lift does the sum for one of them. Update separately draws points
 * near the bottom of the boxes for the particle callback. The wobble belongs to the whole object,
 * so type 6 fans share it and each Lift near a top moves it on. Save and Load carry finished boxes
 * and strengths, so a loaded fan needs no hotspot.
 */
#include "game/scripts/behaviours/Fans.h"

#include "game/scripts/SnapshotValues.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Qor::Game::Scripts {

Fans::Fans(std::vector<Formats::Dti::ArenaInfo> spots, std::shared_ptr<Random> random)
    : spots(std::move(spots)), random(std::move(random)) {}

namespace {

// The air tested above a fan's top.
constexpr float HeadRoom = 5.0f;
// Type 6 fans: the height below the top where their speed falls off, and where it wobbles.
constexpr float FalloffDepth = 5.0f;
constexpr float WobbleDepth = 2.0f;
// Added per Lift call, whatever dt is.
constexpr float WobbleStep = 0.1f;
constexpr float WobbleLimit = 2.0f;

// The first entry with the arena's name decides; later ones of the same name are not searched. The
// result points into the table and is good only while the table is unchanged.
const Formats::Dti::Spot* FindFanSpot(const std::vector<Formats::Dti::ArenaInfo>& table, const std::string& arena,
                                      std::int32_t id) {
    for (const Formats::Dti::ArenaInfo& info : table) {
        if (info.Name != arena) {
            continue;
        }
        if (!info.Spots) {
            return nullptr;
        }
        for (const Formats::Dti::Spot& spot : *info.Spots) {
            if (spot.Kind == Fans::FanSpotKind && spot.Number == id) {
                return &spot;
            }
        }
        return nullptr;
    }
    return nullptr;
}

// The edges count as inside. The first three values must be the lower corner, or no point fits.
bool Holds(const Fans::Fan& fan, Vector3 p) {
    const std::array<float, 6>& b = fan.box;
    return b[0] <= p.X && p.X <= b[3] && b[1] <= p.Y && p.Y <= b[4] && b[2] <= p.Z && p.Z <= b[5] + HeadRoom;
}

} // namespace

void Fans::Add(const std::string& arena, std::int32_t id, const std::string& name, std::int32_t param,
               std::int32_t type, float strength) {
    const Formats::Dti::Spot* spot = FindFanSpot(spots, arena, id);
    if (spot == nullptr) {
        Console::Error().WriteLine(fmt::format("Cannot find fan hotspot id {} for {}", id, name));
        return;
    }
    auto fan = std::make_shared<Fan>();
    fan->name = name;
    fan->arena = arena;
    fan->param = param;
    fan->type = type;
    // For type 6 the argument is a rise time and becomes a speed: a spot 10 high with time 2.5
    // gives 10 / 2 = 5. For other types it is the speed itself.
    fan->strength = type == 6 ? (spot->Point2.Z - spot->Point.Z) / (strength - 0.5f) : strength;
    // A rise time of exactly 0.5, or a NaN or infinite operand, would lift without bound and
    // could not be saved: such a fan blows with strength 0.
    if (!std::isfinite(fan->strength)) {
        fan->strength = 0;
    }
    // Lowering the bottom by 0.5 gives even a flat hotspot a box with some height, which Lift
    // divides by.
    fan->box = {spot->Point.X, spot->Point.Y, spot->Point.Z - 0.5f, spot->Point2.X, spot->Point2.Y, spot->Point2.Z};
    fans.push_back(std::move(fan));
}

void Fans::Remove(const std::string& arena, const std::string& name) {
    // Takes out only the first match, whereas Enable switches every fan of that name.
    const auto found = std::find_if(fans.begin(), fans.end(), [&](const std::shared_ptr<Fan>& fan) {
        return fan->arena == arena && fan->name == name;
    });
    if (found != fans.end()) {
        fans.erase(found);
    }
}

void Fans::Enable(const std::string& arena, const std::string& name, bool on) {
    for (const std::shared_ptr<Fan>& fan : fans) {
        if (fan->arena == arena && fan->name == name) {
            // Only the player's bit changes, so the fan goes on acting on whatever its other bits
            // stand for.
            fan->mask = on ? (fan->mask | PlayerBit) : (fan->mask & ~PlayerBit);
        }
    }
}

// Overlapping fans act in list order, each on the speed the one before left. NaN means that no fan
// acted, which 0 could not tell from a real speed; test it with isnan, as NaN does not even equal
// itself.
float Fans::Push(const std::string& arena, Vector3 point, float verticalSpeed, std::int32_t bits, float dt) {
    bool acted = false;
    for (const std::shared_ptr<Fan>& fan : fans) {
        // The box test is cheaper than the name's and rules out nearly every fan first.
        if ((fan->mask & bits) != 0 && Holds(*fan, point) && fan->arena == arena) {
            verticalSpeed = Lift(*fan, point.Z, verticalSpeed, dt);
            acted = true;
        }
    }
    return acted ? verticalSpeed : std::numeric_limits<float>::quiet_NaN();
}

float Fans::Lift(const Fan& fan, float z, float vz, float dt) {
    const float bottom = fan.box[2];
    const float top = fan.box[5];
    // The share of the box's height below the point: 0 at the bottom, 1 at the top and more than 1
    // in the head room.
    const float d = fan.param == 0 ? (z - bottom) / (top - bottom) : 1.0f;
    float f = 0;
    if (fan.type == 6) {
        // Full strength up to 5 below the top, then falling evenly to 0 at the top and below 0
        // above it. With strength 5, a point 2 below the top gets 5 x (1 - 0.2 x 3) = 2.
        f = top - z < FalloffDepth ? fan.strength * (1.0f - 0.2f * (z - (top - FalloffDepth))) : fan.strength;
        if (top - z < WobbleDepth) {
            // The wobble climbs until it passes 2, then sinks until it passes -2, and so on.
            if (wobbleRising) {
                wobble += WobbleStep;
                wobbleRising = !(wobble > WobbleLimit);
            } else {
                wobble -= WobbleStep;
                wobbleRising = wobble < -WobbleLimit;
            }
            f += wobble;
        }
        // Type 6 also slows a body that rises too fast, halving the excess on each call; the other
        // types leave a faster body alone.
        if (vz > f) {
            vz = (vz + f) / 2;
        }
    } else {
        // g is the share of the strength left at this height. Type 1 halfway up has 1 - 0.25 =
        // 0.75, so strength 8 gives 6.
        float g = 1;
        switch (fan.type) {
        case 1:
            g = 1 - d * d;
            break;
        case 2:
            g = (1 - d) * (1 - d);
            break;
        case 3:
            g = 1 - d;
            break;
        case 4:
            g = 1 - d * d * d;
            break;
        case 5:
            g = (1 - d) * (1 - d) * (1 - d);
            break;
        default:
            break;
        }
        // In the head room d is above 1 and g can turn negative, as for type 3; NoLift then
        // replaces the product.
        f = g < 0 ? NoLift : fan.strength * g;
    }
    if (vz < f) {
        // The pull grows with the target speed but never overshoots it: from 0 with f 8 and dt
        // 0.05 the speed goes 3.6, 7.2, 8.
        vz = std::min(vz + (64 + f) * dt, f);
    }
    return vz;
}

void Fans::Update() {
    for (const std::shared_ptr<Fan>& fan : fans) {
        // The arena is tested first, so a fan that is not live takes no random number.
        if (!IsLive(fan->arena) || random->Next(8) != 0) {
            continue;
        }
        // Separate statements fix the order of the two draws, and they are made even without a
        // particle callback, so setting one does not change later random numbers.
        const auto r1 = static_cast<float>(random->NextDouble());
        const auto r2 = static_cast<float>(random->NextDouble());
        const std::array<float, 6>& b = fan->box;
        const Vector3 point{b[0] + r1 * (b[3] - b[0]), b[1] + r2 * (b[4] - b[1]), b[2] + 0.25f};
        if (particle) {
            particle(fan->arena, point);
        }
    }
}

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
    // The old fans go before anything is read, so if an element throws, the list holds only those
    // loaded before it.
    fans.clear();
    for (const nlohmann::json& element : value) {
        if (!element.is_object()) {
            continue;
        }
        auto fan = std::make_shared<Fan>();
        std::vector<float> box;
        for (const nlohmann::json& number : element.at("box")) {
            box.push_back(SnapshotValues::RequireNumber(number));
        }
        // Fewer than six numbers throw here; extra ones are ignored.
        for (std::size_t i = 0; i < fan->box.size(); ++i) {
            fan->box[i] = box.at(i);
        }
        fan->name = element.at("name").get<std::string>();
        fan->arena = element.at("arena").get<std::string>();
        // Numbers that do not fit are saturated: a saved game can be edited by anyone.
        fan->param = SnapshotValues::RequireInt(element.at("param"));
        fan->type = SnapshotValues::RequireInt(element.at("type"));
        // Already the final speed, also for type 6, so Add's conversion must not be applied again.
        fan->strength = SnapshotValues::RequireNumber(element.at("strength"));
        fan->mask = SnapshotValues::RequireInt(element.at("mask"));
        fans.push_back(std::move(fan));
    }
}

} // namespace Qor::Game::Scripts
