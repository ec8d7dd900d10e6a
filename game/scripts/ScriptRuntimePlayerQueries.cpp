// Geometry around the player for scripts and the camera: a turret's choice of heading, a
// placement near the player that keeps clear of other objects, the follow camera's clipping
// against solid objects, the scripts' request to pitch the camera toward an object, wind zones
// that push the player, and the screen shake.

#include "game/scripts/ScriptRuntime.h"

#include "game/objects/ScriptGeometry.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "runtime/math/ScalarMath.h"

#include <cmath>

namespace Qor::Game::Scripts {

namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;
// The turret's lead on the player's x movement, and the aim line it guards.
constexpr float kAimLead = 1.67333f;
constexpr float kAimLine = 270.0f;
// Headings from 267 to 273 degrees count as on the line.
constexpr float kAimTolerance = 3.0f;
constexpr std::size_t kMostAimCandidates = 4;
constexpr float kPlaceLead = 2.67333f;
constexpr float kPlaceClearance = 11.5f;
constexpr float kPlaceStep = 12.0f;
constexpr std::int32_t kPlacePasses = 100;
// The test covers three bits and the expected value has one, so a blocker must have 0x1000000 set
// and both 0x800 and 0x10 clear.
constexpr std::uint32_t kCameraBlockerTest = 0x1000810;
constexpr std::uint32_t kCameraBlocker = 0x1000000;
constexpr float kDefaultCameraPitch = 4.0f;
constexpr std::int32_t kWindZoneKind = 9;

} // namespace

// Sets object.Yaw on every path, even when it returns false. It tries the led player first, then
// objects near the given y and z, then falls back to the fixed line.
bool ScriptRuntime::GunAim(Object& object, float y, float z) {
    const Vector3 lead{PlayerPosition.X + PlayerVelocity.X * kAimLead, PlayerPosition.Y, object.Position.Z};
    // The draw of 0 to 499 becomes a scatter of about a quarter degree to either side.
    const float c = object.AngleTo(lead) + static_cast<float>(Random.Next(500)) * 0.001f - 0.25f;
    const bool nearLine = std::fabs(c - kAimLine) <= kAimTolerance;
    if (nearLine) {
        const std::int32_t r = Random.Next(70);
        const float speed = std::fabs(PlayerVelocity.X);
        // A faster player is aimed at more often: speed 20 gives k = 30, so 30 of the 70 draws
        // pass. NaN is caught first because converting it to an integer is undefined.
        const std::int32_t k = std::isnan(speed) ? 10 : static_cast<std::int32_t>(std::round(speed)) + 10;
        if (r < k) {
            object.Yaw = c;
            return true;
        }
    }
    // Gathers headings to objects close to the given y and z that also lie near the line, stopping
    // at the first four in list order; one is then drawn at random.
    std::vector<float> candidates;
    for (const ObjectPtr& other : Objects) {
        if (other->Dead || other->Arena != object.Arena || std::fabs(other->Position.Y - y) > 2.0f ||
            std::fabs(other->Position.Z - z) > 3.0f) {
            continue;
        }
        const float heading = object.AngleTo(other->Position);
        if (std::fabs(heading - kAimLine) > kAimTolerance) {
            continue;
        }
        candidates.push_back(heading);
        if (candidates.size() == kMostAimCandidates) {
            break;
        }
    }
    if (!candidates.empty()) {
        object.Yaw = candidates[static_cast<std::size_t>(Random.Next(static_cast<std::int32_t>(candidates.size())))];
        return true;
    }
    if (!nearLine) {
        object.Yaw = kAimLine;
        // Draws 71 to 99 return true, 29 in 100.
        return Random.Next(100) >= 71;
    }
    object.Yaw = c;
    return true;
}

// A quarter of the draws pick a random x in the range, a quarter the player's x and half a lead on
// the player's movement. A player outside the bounds forces the random choice.
void ScriptRuntime::PlaceXNearPlayer(Object& object, float low, float high, float maxY) {
    const std::int32_t d = Random.Next(100);
    float x = 0;
    if (d < 25 || PlayerPosition.X < low || PlayerPosition.X > high || PlayerPosition.Y > maxY) {
        // With low 100 and high 300, a draw of 2500 gives 2500 * 200 * 0.0001 + 100 = 150.
        x = static_cast<float>(Random.Next(10000)) * (high - low) * 0.0001f + low;
    } else if (d < 50) {
        x = PlayerPosition.X;
    } else {
        x = PlayerPosition.X + PlayerVelocity.X * kPlaceLead;
    }
    // A value below the range comes in from the far end: 90 in a range of 100 to 300 becomes 290.
    if (x < low) {
        x += high - low;
    }
    // Stepping clear of one object can land near another, so the list is swept again until a pass
    // changes nothing. The cap ends the search when objects keep pushing x about.
    for (std::int32_t pass = 0; pass < kPlacePasses; ++pass) {
        bool changed = false;
        for (const ObjectPtr& other : Objects) {
            // Objects matter here when they share the exact Y; others cannot crowd this row.
            if (other.get() == &object || other->Dead || other->Arena != object.Arena ||
                other->Position.Y != object.Position.Y) {
                continue;
            }
            if (std::fabs(x - other->Position.X) < kPlaceClearance) {
                x = other->Position.X - kPlaceStep;
                changed = true;
            }
        }
        if (!changed) {
            break;
        }
    }
    object.Position.X = x;
}

// Each hit shortens the segment and later boxes are tested against the shortened one, so the order
// of objects does not matter. With no hit, the original end point comes back.
Vector3 ScriptRuntime::ClipToObjects(Vector3 from, Vector3 to) {
    Vector3 result = to;
    for (const ObjectPtr& object : Objects) {
        if (object->Dead || object->Health == 0 || object->Arena != CurrentArena || !object->Model ||
            (object->Flags & kCameraBlockerTest) != kCameraBlocker) {
            continue;
        }
        for (const auto& part : object->PartBoxes()) {
            if (!part.Valid) {
                continue;
            }
            const Formats::Box box = WorldBox(*object, Formats::Box{part.Min, part.Max});
            // A box already enclosing the start is passed over, so that being inside it does not
            // cut the view short.
            if (box.Contains(from)) {
                continue;
            }
            if (const std::optional<Vector3> hit = SegmentBoxHit(box, from, result)) {
                result = *hit;
            }
        }
    }
    return result;
}

void ScriptRuntime::TrackCamera(Object& object, std::int32_t useHeight, float height) {
    float rel = Wrap360(PlayerYaw - std::atan2(object.Position.Y - PlayerPosition.Y,
                                               object.Position.X - PlayerPosition.X) *
                                        kRadiansToDegrees);
    // Folds the angle into 0 to 180, so left and right count alike: 350 becomes 10.
    if (rel > 180.0f) {
        rel = 360.0f - rel;
    }
    const float top = object.Model ? object.Model->Bounds.Max.Z : 0.0f;
    // A given height is scaled with the object; otherwise the aim point is 70 percent of the way
    // up to the scaled model's top.
    const float h = useHeight != 0 ? object.Position.Z + height * object.Scale : object.Position.Z + 0.7f * object.Scale * top;
    const Formats::Dti::ArenaInfo* info = Level->FindArenaInfo(CurrentArena);
    float pitch = info ? info->CameraPitch : kDefaultCameraPitch;
    // An object behind the player, or an aim point below the player's position, leaves the arena's
    // pitch in force.
    if (rel <= 90.0f && h >= PlayerPosition.Z) {
        const float dx = object.Position.X - PlayerPosition.X;
        const float dy = object.Position.Y - PlayerPosition.Y;
        const float e = -std::atan2(h - PlayerPosition.Z, std::sqrt(dx * dx + dy * dy)) * kRadiansToDegrees;
        // The tilt fades as the object moves off to the side. For a point 10 up and 10 away, e is
        // -45: at rel 60 that gives -22.5, at rel 30 it gives -33.75, which is held at -30.
        const float v = (120.0f - rel) * e / 120.0f;
        pitch = v < -30.0f ? -30.0f : ScalarMath::Min(pitch, v);
    }
    CameraTrackPitch = pitch;
    CameraTrackTicks = 2;
}

// Switching off ends the slip wherever the player is. Switching on acts if the player is inside a
// wind spot of the arena, and otherwise changes nothing.
void ScriptRuntime::ApplyWindZone(const std::string& arena, bool on, float yaw, float strength) {
    if (!on) {
        Player->EndSlip();
        return;
    }
    for (const Spot& spot : GetArenaSpots(arena)) {
        if (spot.Kind != kWindZoneKind || !Formats::Box{spot.Point, spot.Point2}.Contains(PlayerPosition)) {
            continue;
        }
        // A player already slipping keeps sliding even off the ground; one who is airborne and not
        // slipping is bounced instead.
        if (Player->slipping || Player->on_ground) {
            Player->StartSlip();
            Player->yaw = yaw;
            const Vector2 push = YawVector(yaw);
            Player->SlipSpeed({push.X * strength, push.Y * strength}, TickSeconds);
        } else {
            Player->Bounce(TickSeconds);
        }
        // Stops at the first zone found, so overlapping zones do not push twice in one call.
        return;
    }
}

// A weaker shake does not lower a stronger one: level 3 with amount 1 stays 3. OnShake may be
// unset, and when set it receives the raw amount, not the resulting level.
void ScriptRuntime::RaiseShake(float amount) {
    ShakeLevel = ScalarMath::Max(ShakeLevel, amount);
    if (OnShake) {
        OnShake(amount);
    }
}

} // namespace Qor::Game::Scripts
