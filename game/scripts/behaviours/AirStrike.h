#pragma once
// The air strike that the player calls in with the sniper's strike round: a plane flies a smooth
// path over the aimed point and drops up to nine bombs on it, or, in the last levels of the
// campaign, dives onto it and crashes with two blasts. One plane flies at a time; the one-shot
// strike of the late levels is remembered in the level snapshot ("strike_used").

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/BezierPath.h"
#include "game/scripts/behaviours/IRoundsRuntime.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace Qor::Game::Scripts {

class AirStrike {
public:
    static constexpr float AimReach = 5000;
    static constexpr float RoofClearance = 1000;
    // Path length flown per tick.
    static constexpr float TickDistance = 5;
    static constexpr std::int32_t MaxTeeth = 9;
    static constexpr float ToothSpacing = 15;
    static constexpr std::int32_t PlaneHealth = 65000;
    static constexpr std::uint32_t PlaneFlags = 0x85E20;
    static constexpr std::uint32_t ToothFlags = 0x818A6;
    // The campaign position from which the plane dives and the strike is spent once used.
    static constexpr std::int32_t DivingFromPosition = 4;

    explicit AirStrike(IRoundsRuntime& runtime) : runtime(runtime) {}

    // Calls a strike along the aim (a unit direction); true when a plane was launched. Refused
    // silently while a plane flies; "RASPBERRY" without a target or once the strike is spent.
    bool Call(Vector3 origin, Vector3 direction);
    // The strike point for an aim: where a ray of 5000 units meets the world, unless something
    // lies within 1000 units above it.
    std::optional<Vector3> FindTarget(Vector3 origin, Vector3 direction) const;
    // Builds the path over the target for the plane kind (1 dives) and spawns the plane.
    void Launch(Vector3 target, std::int32_t planeKind);
    // Per tick; the runtime passes 1.
    void Update(float steps);
    void DropTooth(Objects::QorObject& plane);
    // Once the diving plane touches something: the blasts, the explosion and the plane's end.
    void Crash(Objects::QorObject& plane);
    // True while the strike holds a plane that is not dead.
    bool IsFlying() const { return plane && !plane->Dead; }
    // 1 from the campaign's fifth level on, else 0.
    std::int32_t PlaneKind() const;

    bool used = false;
    IRoundsRuntime& runtime;
    std::shared_ptr<Objects::QorObject> plane;
    std::shared_ptr<BezierPath> path;
    float travelled = 0;
    float targetDistance = 0;
    float diveDistance = std::numeric_limits<float>::infinity();
    std::int32_t teethDropped = 0;
    bool diving = false;

private:
    // The first of ten points from `from` toward `to` that the target sees, else the tenth.
    Vector3 SearchClearPoint(Vector3 target, Vector3 from, Vector3 to) const;
};

} // namespace Qor::Game::Scripts
