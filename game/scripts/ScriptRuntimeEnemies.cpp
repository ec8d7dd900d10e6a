// What enemy scripts ask and order: where to move next (a waypoint, a spot that advances on the
// player, a spot that hides from the player, a point beside the target), whether the object sees
// the player or the player looks at it, which objects share its arena, and how a commander's
// orders reach the objects that obey it.

#include "game/scripts/ScriptRuntime.h"

#include "game/objects/ScriptGeometry.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "runtime/math/ScalarMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {

namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;
// Spots of this kind serve both FindAdvanceSpot and FindCoverSpot.
constexpr std::int32_t kAdvanceKind = 5;
constexpr std::int32_t kWaypointKind = 8;
constexpr std::int32_t kWaypointCommand = 221;
constexpr std::int32_t kAdvanceCommand = 197;
constexpr std::int32_t kApproachCommand = 43;
constexpr std::int32_t kFollowCommand = 1;
constexpr std::int32_t kJumpCommand = 7;
constexpr std::int32_t kGosubCommand = 252;
// Indices into the cover spots sorted by distance, drawn evenly: the nearest has 3 chances in 6,
// the second 2 and the third 1.
constexpr std::array<std::size_t, 6> kCoverChoices = {0, 0, 0, 1, 1, 2};
// Also bounds the LevelTimers index used by kGosubCommand, which reaches 4 at full depth.
constexpr std::size_t kMostGosubReturns = 4;

// Leaves height out, so spots on other floors measure as if level with the object.
float Distance2D(Vector3 a, Vector3 b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    return std::sqrt(dx * dx + dy * dy);
}

// Rounds half away from zero into the 32-bit range; NaN gives 0.
std::int32_t RoundSaturated(double value) {
    // NaN and values outside the 32-bit range must be caught before the cast, whose result would
    // be undefined for them.
    if (std::isnan(value)) {
        return 0;
    }
    const double rounded = std::round(value);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

std::int32_t SaturatedAdd(std::int32_t a, std::int32_t b) {
    return RoundSaturated(static_cast<double>(a) + static_cast<double>(b));
}

// Clearing the stuck bit lets the new move start without the mark left by the last one.
void ChooseDestination(Objects::QorObject& object, std::int32_t command, Vector3 point) {
    object.MoveCommand = command;
    object.MoveDestination = point;
    object.Waypoint = point;
    object.ContactFlags &= ~ContactBits::Stuck;
}

} // namespace

// Fills one shared member list and returns a reference to it, so the next call overwrites the
// result. Finish with one kind before asking for another.
const ScriptRuntime::SpotList& ScriptRuntime::SpotsOfKindIn(const std::string& arena, std::int32_t kind) {
    SpotsOfKind.clear();
    for (const Spot& spot : GetArenaSpots(arena)) {
        if (spot.Kind == kind) {
            SpotsOfKind.push_back(spot);
        }
    }
    return SpotsOfKind;
}

// Draws a waypoint by lottery, with weights that favour spots near the object. Mode 1 keeps to
// spots numbered close to the nearest one; other modes take spots 50 to 500 units away.
// MoveCommand stays 0 when nothing is eligible.
void ScriptRuntime::PickWaypoint(Object& object, std::int32_t mode) {
    object.MoveCommand = 0;
    const SpotList& spots = SpotsOfKindIn(object.Arena, kWaypointKind);
    SpotWeights.clear();
    std::int32_t reference = 0;
    if (mode == 1) {
        float nearest = 999999.0f;
        for (const Spot& spot : spots) {
            const float d = Vector3::Distance(object.Position, spot.Point);
            if (d < nearest) {
                nearest = d;
                reference = spot.Number;
            }
        }
    }
    const float toPlayer = Distance2D(object.Position, PlayerPosition);
    std::int64_t sum = 0;
    for (const Spot& spot : spots) {
        const float d = Distance2D(object.Position, spot.Point);
        // In mode 1 with nearest spot number 10, numbers 7 to 13 are eligible, at whatever
        // distance.
        const bool eligible = mode == 1 ? std::abs(spot.Number - reference) < 4 : d >= 50.0f && d <= 500.0f;
        std::int32_t weight = 0;
        if (eligible) {
            std::int32_t w = RoundSaturated(500.0 - d);
            const float pd = Distance2D(spot.Point, PlayerPosition);
            // A spot within 200 units of the player gains the shortfall: 100 from the object and
            // 150 from the player gives 400 + 50 = 450.
            if (pd < 200.0f) {
                w = RoundSaturated(static_cast<double>(w) + 200.0 - pd);
            }
            // Bonus for a spot that is farther off than the player but nearer to the object than
            // to the player, which tends to lie on the side away from the player. With the player
            // at 100, a spot 150 from the object and 240 from the player goes from 350 to 600.
            if (d > toPlayer && d < pd) {
                w = SaturatedAdd(w, 250);
            }
            // Half the height difference is taken off: weight 400 and 20 units of height give 390.
            // The floor of 1 keeps every eligible spot in the draw, even one beyond 500 units in
            // mode 1.
            const double raw = -0.5 * std::fabs(static_cast<double>(spot.Point.Z) - object.Position.Z) + w;
            weight = std::isnan(raw) ? 1 : std::max(1, RoundSaturated(raw));
        }
        // Ineligible spots get an entry of 0, so that the weights line up with spots by index.
        SpotWeights.push_back(weight);
        sum += weight;
    }
    if (sum <= 0) {
        return;
    }
    std::int32_t r = Random.Next(static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max())));
    // Walks through the weights until the draw is used up. With weights 0, 300, 100 and a draw of
    // 320, r goes 320, 20, -80 and the third spot wins. A weight of 0 cannot turn r negative, so
    // ineligible spots are not chosen.
    for (std::size_t i = 0; i < spots.size(); ++i) {
        r -= SpotWeights[i];
        if (r < 0) {
            ChooseDestination(object, kWaypointCommand, spots[i].Point);
            return;
        }
    }
}

// Picks evenly among spots that bring the object closer to the player without going farther than
// the player is. With the player 300 away, a spot 200 from the object and 150 from the player
// qualifies; one 100 from the object but 320 from the player does not. Spots under 5 units away
// are left out as already reached.
void ScriptRuntime::FindAdvanceSpot(Object& object) {
    object.MoveCommand = 0;
    const float e = Distance2D(object.Position, PlayerPosition);
    SpotCandidates.clear();
    for (const Spot& spot : SpotsOfKindIn(object.Arena, kAdvanceKind)) {
        const float g = Distance2D(object.Position, spot.Point);
        if (g >= 5.0f && g <= 400.0f && g <= e && Distance2D(spot.Point, PlayerPosition) < e) {
            SpotCandidates.push_back(spot.Point);
        }
    }
    if (SpotCandidates.empty()) {
        return;
    }
    const auto pick = static_cast<std::size_t>(Random.Next(static_cast<std::int32_t>(SpotCandidates.size())));
    ChooseDestination(object, kAdvanceCommand, SpotCandidates[pick]);
}

// Looks for a spot that something hides from the player but that the object can reach in a
// straight clear line. Unlike FindAdvanceSpot it measures in three dimensions and prefers near
// spots.
void ScriptRuntime::FindCoverSpot(Object& object) {
    const float c = Vector3::Distance(object.Position, PlayerPosition);
    const Vector3 up{0, 0, 5};
    SpotCandidates.clear();
    for (const Spot& spot : SpotsOfKindIn(object.Arena, kAdvanceKind)) {
        const float l = Vector3::Distance(object.Position, spot.Point);
        // The rays come last, so they are cast only for spots that pass the cheaper distance
        // tests. A hit on the player's ray means cover; a hit on the object's ray means the way is
        // blocked.
        if (l >= 9.0f && l <= 400.0f && l <= c && Vector3::Distance(spot.Point, PlayerPosition) < c &&
            Raycast(PlayerPosition + up, spot.Point + up) && !Raycast(object.Position + up, spot.Point + up)) {
            SpotCandidates.push_back(spot.Point);
        }
    }
    object.MoveCommand = 0;
    if (SpotCandidates.empty()) {
        return;
    }
    const Vector3 from = object.Position;
    std::stable_sort(SpotCandidates.begin(), SpotCandidates.end(), [from](Vector3 a, Vector3 b) {
        return Vector3::Distance(from, a) < Vector3::Distance(from, b);
    });
    const std::size_t n = SpotCandidates.size();
    std::size_t index = 0;
    // One or two candidates are drawn evenly; from three on, the weighted table decides, and
    // candidates beyond the third are not used.
    if (n < 3) {
        index = static_cast<std::size_t>(Random.Next(static_cast<std::int32_t>(n)));
    } else {
        index = std::min(kCoverChoices[static_cast<std::size_t>(Random.Next(6))], n - 1);
    }
    object.MoveCommand = kApproachCommand;
    object.MoveDestination = SpotCandidates[index];
    object.Waypoint = SpotCandidates[index];
    object.Path = 0;
}

// The offset is a percentage of the distance to the target, turned to the line from object to
// target. At distance 200, an along of -50 gives a point 100 units short of the target, and a
// positive along lies beyond it.
Vector3 ScriptRuntime::PointNearTarget(Object& object, float along, float across) {
    const float h = std::atan2(TargetPosition.Y - object.Position.Y, TargetPosition.X - object.Position.X) *
                    kRadiansToDegrees;
    const Vector2 offset = Rotate2D({along, across}, h);
    const float scale = 0.01f * Vector3::Distance(object.Position, TargetPosition);
    return {TargetPosition.X + offset.X * scale, TargetPosition.Y + offset.Y * scale,
            TargetPosition.Z + object.HeightOffset};
}

// The angle is the half-width of the view cone and counts as at least 10 degrees; from 180 up the
// object sees all round. The ray is tested last, only when range and cone allow.
bool ScriptRuntime::CanSeePlayer(Object& object, std::int32_t range, std::int32_t angle) {
    if (Vector3::Distance(object.Position, PlayerPosition) > static_cast<float>(range)) {
        return false;
    }
    if (angle < 180) {
        float off = Wrap360(object.AngleTo(PlayerPosition) - object.Yaw);
        // Brings the difference into -180 to 180, so a small turn across north stays small:
        // heading 10 and yaw 350 give 20, and 350 becomes -10.
        if (off > 180.0f) {
            off -= 360.0f;
        }
        if (std::fabs(off) > ScalarMath::Max(static_cast<float>(angle), 10.0f)) {
            return false;
        }
    }
    return !Raycast(object.Position + Vector3{0, 0, 5}, PlayerPosition + Vector3{0, 0, 4});
}

// The player must be between the two limits, face the object within a cone that depends on
// distance, and have a clear line to it.
bool ScriptRuntime::IsPlayerLookingAt(Object& object, std::int32_t nearLimit, std::int32_t farLimit,
                                      std::int32_t angle) {
    const float d = Vector3::Distance(PlayerPosition, object.Position);
    if (!(d >= static_cast<float>(nearLimit) && d <= static_cast<float>(farLimit))) {
        return false;
    }
    const float heading = std::atan2(object.Position.Y - PlayerPosition.Y, object.Position.X - PlayerPosition.X) *
                          kRadiansToDegrees;
    const float f = Wrap360(std::fabs(PlayerYaw - heading));
    // The half-angle goes evenly from 90 degrees at distance 0 to the given angle at farLimit:
    // angle 30, limit 400 and distance 200 give 60.
    const float a = (static_cast<float>(angle) - 90.0f) / static_cast<float>(farLimit) * d + 90.0f;
    // f is a full-circle difference, so 350 means 10 degrees off; only the range between a and 360
    // - a is outside the cone.
    if (a < f && f < 360.0f - a) {
        return false;
    }
    return !Raycast(PlayerPosition + Vector3{0, 0, 5}, object.Position + Vector3{0, 0, 2});
}

// Returns a separate list of shared pointers, so callers can go on walking it, with its objects
// kept alive, even if Objects changes meanwhile.
std::vector<ScriptRuntime::ObjectPtr> ScriptRuntime::ObjectsInArena(const Object& object) const {
    std::vector<ObjectPtr> result;
    for (const ObjectPtr& other : Objects) {
        if (other.get() != &object && !other->Dead && other->Arena == object.Arena) {
            result.push_back(other);
        }
    }
    return result;
}

void ScriptRuntime::CommandObjects(Object& commander, std::int32_t command, std::int32_t code, Vector3 point,
                                   std::int32_t selector, const std::string& name, float limit,
                                   std::int32_t instance) {
    // Selector 9 addresses the linked object alone and skips the name, obedience and health tests
    // below.
    if (selector == 9) {
        if (commander.Linked && !commander.Linked->Dead) {
            CommandOne(commander, *commander.Linked, command, code, point, 0);
        }
        return;
    }
    std::int32_t accepted = 0;
    for (const ObjectPtr& candidate : ObjectsInArena(commander)) {
        // Selectors 3 and 8 take every type; the others need an exact type name. Each further test
        // narrows the choice for its own selector: 7 and 8 to the commander's followers, 10 by Y
        // position, 6 by distance and clear sight, 5 by instance.
        if (selector != 3 && selector != 8 && candidate->TypeName != name) {
            continue;
        }
        if (!Obeys(commander, *candidate)) {
            continue;
        }
        if ((selector == 7 || selector == 8) && candidate->Leader.get() != &commander) {
            continue;
        }
        if (selector == 10 && limit > candidate->Position.Y) {
            continue;
        }
        if (selector == 6) {
            const Vector3 up{0, 0, 8};
            if (Vector3::Distance(candidate->Position, commander.Position) > limit ||
                Raycast(commander.Position + up, candidate->Position + up)) {
                continue;
            }
        }
        if (selector == 5 && candidate->InstanceId != instance) {
            continue;
        }
        // An object whose last jump order had this same code is left alone, so a repeated order
        // does not restart it.
        if (command == kJumpCommand && candidate->CommandTarget == code) {
            continue;
        }
        // KillObject sets health to 0 before it starts a death script; without this test an order
        // could pull the object out of that script.
        if (candidate->Health == 0) {
            continue;
        }
        // Only kFollowCommand returns 1, so the count gives each new follower its own place in the
        // formation. Selector 4 stops after the first object that passes the tests.
        accepted += CommandOne(commander, *candidate, command, code, point, accepted);
        if (selector == 4) {
            break;
        }
    }
}

std::int32_t ScriptRuntime::CommandOne(Object& commander, Object& target, std::int32_t command, std::int32_t code,
                                       Vector3 point, std::int32_t index) {
    switch (command) {
    case kFollowCommand: {
        target.Leader = commander.shared_from_this();
        // Places alternate between the two sides and move outward: index 0, 1, 2, 3 gives -1, 1,
        // -2, 2, or sideways offsets of -5, 5, -10, 10 at the usual spacing.
        std::int32_t s = index / 2 + 1;
        if (index % 2 == 0) {
            s = -s;
        }
        const Vector3 offset = target.TypeName == "XE" ? Vector3{20.0f * static_cast<float>(s), -10, 8}
                                                       : Vector3{5.0f * static_cast<float>(s), -4, 8};
        // For a follower, Waypoint holds the offset from the commander, not a point in the arena
        // as in ChooseDestination.
        target.Waypoint = offset;
        const Vector2 heading = YawVector(commander.Yaw);
        // Turns the offset to the commander's heading: with heading (1, 0), offset (-5, -4, 8)
        // gives the commander's position plus (4, 5, 8).
        target.MoveDestination =
            commander.Position + Vector3{offset.X * heading.Y - offset.Y * heading.X,
                                         -offset.X * heading.X - offset.Y * heading.Y, offset.Z};
        target.MoveCommand = kFollowCommand;
        target.Path = 0;
        return 1;
    }
    case kJumpCommand:
        // A jump drops any wait and all pending gosub returns, so the script goes on at code from
        // the base level, whose timer is index 0. CommandTarget records the code for the repeat
        // test in CommandObjects.
        target.Leader = commander.shared_from_this();
        target.WaitTime = 0;
        target.Restart = code;
        target.WaitResume = code;
        target.GosubReturns.clear();
        target.GosubRestarts.clear();
        target.LevelTimers[0] = 0;
        target.CommandTarget = code;
        return 0;
    case kApproachCommand:
        target.Leader = commander.shared_from_this();
        // The leader changes in any case, but the move is ordered only in the player's current
        // arena. MoveNearTarget comes last, once the destination and command are set.
        if (target.Arena == CurrentArena) {
            target.MoveDestination = point;
            target.MoveCommand = kApproachCommand;
            target.Path = 0;
            MoveNearTarget(target);
        }
        return 0;
    case kGosubCommand:
        // A full stack refuses the order before anything is changed, the leader included.
        if (target.GosubReturns.size() >= kMostGosubReturns) {
            return 0;
        }
        target.Leader = commander.shared_from_this();
        // Restart must be saved before code overwrites it, or the script could not return. Both
        // lists grow together here, as they are cleared together by a jump.
        target.GosubReturns.push_back(target.Restart);
        target.GosubRestarts.push_back(target.Restart);
        target.WaitTime = 0;
        target.Restart = code;
        target.WaitResume = code;
        // The new depth is the index, so the first gosub uses timer 1 and the base level's timer 0
        // keeps its value.
        target.LevelTimers[target.GosubReturns.size()] = 0;
        return 0;
    default:
        return 0;
    }
}

} // namespace Qor::Game::Scripts
