/*
 * Plays a scripted ride from the level screen's options, advanced by one call per step. Nothing
 * happens before the delay; then the teleport, kill and mount are done once, and the bomber
 * sequence, if asked for, goes on over later steps. Its flags and countdown carry the progress
 * between calls: the starting hit comes first, then the player is placed, and the fire button is
 * held once the runtime reports a bomber ride.
 */
#include "game/devtools/RideTest.h"

#include "engine/platform/Input.h"
#include "game/player/Yelt.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/behaviours/Rides.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Qor::Game {

namespace {

constexpr std::int32_t HitAmount = 1;
constexpr std::int32_t HitKindMask = 2;
constexpr std::int32_t HitValue = 0;
constexpr float KillDirection = 0;
// The player stands this far above the top of the plane's box.
constexpr float AbovePlane = 1.0f;

bool IsFinite(Vector3 v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

} // namespace

RideTest::RideTest(const ViewerOptions& options) : m_options(&options) {}

void RideTest::Status(const Scripts::ScriptRuntime& runtime) const { runtime.PrintRideStatus(); }

void RideTest::Update(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Engine::Platform::Input& input, float t) {
    if (t < m_options->Delay)
        return;
    // The flag is set whatever the setup achieves, so an object that is not found at this step is
    // not looked for again.
    if (!m_started) {
        m_started = true;
        Setup(runtime);
    }
    // Giving the option at all runs the sequence; the value 1 also drops the bomb.
    if (m_options->Bomber)
        UpdateBomber(player, runtime, input, t, *m_options->Bomber == 1);
}

// The three actions are independent: a refused teleport or a missing object does not stop those
// after it.
void RideTest::Setup(Scripts::ScriptRuntime& runtime) {
    const ViewerOptions& options = *m_options;
    if (options.Teleport) {
        // The option reader takes "nan" and "Infinity": a player put there would run his steps
        // and collision on them and could never be saved again.
        if (IsFinite(options.Teleport->Position))
            runtime.TeleportPlayer(options.Teleport->Name, options.Teleport->Position, TeleportYaw);
        else
            Qor::Console::WriteLine(fmt::format("No teleport to {}: position not finite", options.Teleport->Name));
    }
    if (options.Kill) {
        if (const auto object = runtime.FindObject(*options.Kill))
            runtime.KillObject(*object, KillDirection);
    }
    if (options.Ride && runtime.Rides) {
        if (const auto object = runtime.FindObject(*options.Ride))
            runtime.Rides->Mount(*object);
    }
}

void RideTest::UpdateBomber(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Engine::Platform::Input& input,
                            float t, bool bomb) {
    // With a delay of 5 s the hit falls on the first step at or after 6 s, and the flag keeps it
    // from being repeated.
    if (!m_bomberStarted && t >= m_options->Delay + BomberAfter) {
        m_bomberStarted = true;
        runtime.GroupHit(BomberArena, BomberGroup, HitAmount, HitKindMask, HitValue);
    }
    // Tried again on each step until a plane with the rideable flag is found, which may be later
    // than the hit.
    if (m_bomberStarted && !m_playerPlaced)
        PlacePlayerOnPlane(player, runtime);

    // No bombs once the ride object's done or locked bit is set.
    const auto& rides = runtime.Rides;
    if (!bomb || !rides || !rides->bomber || !rides->ride || (rides->ride->Flags & Scripts::Rides::LockedFlag) != 0)
        return;
    // The countdown runs from -1 to 2, 1 and 0, then stays at 0, since max(0, 1) - 1 is 0. Fire is
    // thus held for two steps and then released; going back below 0 would start another press.
    m_fireCountdown = m_fireCountdown < 0 ? FireSteps : std::max(m_fireCountdown, 1) - 1;
    input.SetVirtualHold(Engine::Platform::Action::Fire, m_fireCountdown != 0 ? 1 : 0);
}

void RideTest::PlacePlayerOnPlane(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime) {
    const auto plane = std::find_if(runtime.Objects.begin(), runtime.Objects.end(), [](const auto& object) {
        return object->TypeName == PlaneType && (object->Flags & Scripts::Rides::RideableFlag) != 0;
    });
    // Leaving before the flag is set is what lets the next step search again.
    if (plane == runtime.Objects.end())
        return;
    m_playerPlaced = true;
    const Objects::QorObject& object = **plane;
    // The height comes from the box in world space, not from the object's own position: a top at
    // 12 puts the player at 13, above the object's X and Y.
    const Formats::Box box = runtime.WorldBox(object);
    player.PlaceAt({object.Position.X, object.Position.Y, box.Max.Z + AbovePlane}, player.yaw);
}

} // namespace Qor::Game
