#pragma once
// The part of the command line that the first level or fall screen of a run reads: the level,
// the start position and the switches that drive the level screen in tests.

#include "game/run/OptionValues.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Game {

struct ViewerOptions {
    std::int32_t Level = 7;
    std::optional<Qor::Vector3> At;
    std::optional<float> Yaw;
    float Pitch = 0;
    bool Mute = false;
    std::optional<std::string> Screenshot;
    float Wait = 0;
    float Walk = 0;
    float Look = 0;
    float Delay = 0;
    bool Jump = false;
    bool Fire = false;
    std::vector<std::string> Give;
    bool Use = false;
    bool Fly = false;
    bool Profile = false;
    bool Trace = false;
    std::optional<std::pair<float, float>> Sniper;
    float Zoom = 0;
    bool SniperFire = false;
    std::optional<std::int32_t> Strike;
    bool Die = false;
    std::optional<std::int32_t> Event;
    std::optional<Flow::NamedPoint> Teleport;
    std::optional<std::string> Kill;
    std::optional<std::string> Ride;
    std::optional<std::int32_t> Bomber;
    std::optional<std::string> Snapshot;
    std::optional<std::int32_t> Soak;
    bool Tour = false;
    std::optional<std::int32_t> BetaTeleport;
    std::optional<std::int32_t> Roll;
    std::optional<std::string> Console;
    std::optional<Flow::FrameCapture> Frames;
    std::optional<std::int32_t> Fps;
};

} // namespace Qor::Game
