// Ground movement and contact: steering and speeds, the moves through the arenas and the solid
// boxes of script objects, floors, steps, object tops and carriers, landing and the pit test.

#include "game/player/Yelt.h"

#include "runtime/math/Approach.h"
#include "runtime/math/ScalarMath.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Yelt {
namespace {

// yaw and the angles passed to RotateAbout are in degrees, so they are converted before any sine
// or cosine.
constexpr float DegreesToRadians = 3.1415927f / 180.0f;
constexpr float LookScale = 0.15f;
constexpr float HorizontalHeadOn = 0.75f;
constexpr float VerticalHeadOn = 0.5f;
constexpr float HardLandingSpeed = -100.0f;
constexpr std::int32_t HardLandingDamage = 10;
// Reaching this depth below the lowest floor kills: with that floor at 20, the limit is -30.
constexpr float PitDepth = 50.0f;
// Landings that moved less than this many units per second are undone.
constexpr float LandingCreep = 10.5f;
// Floor depths that the small box climbs as a step.
constexpr float StepMin = 0.5f;
// The range excludes its lower end and includes its upper one, so a depth of 0.5 is no step and
// one of 2.5 is.
constexpr float StepMax = 2.5f;
// Gap left above a support during the sweep; MoveVertical then sets the player to the exact
// height.
constexpr float TopMargin = 0.05f;

} // namespace

// gain scales speeding up and brake scales slowing down. Input against the motion restarts from 0
// instead of braking: speed -15 with input 1, gain 1, no turbo and dt 0.1 gives 3.9996. If turbo
// ends while the key is held, the clamp cuts the speed to 20.001 at once; without input it decays,
// twice as fast above 20.001.
float Accelerate(float speed, float input, bool turbo, float gain, float brake, float dt) {
    if (input != 0) {
        float limit = turbo ? 39.999f : 20.001f;
        float rate = (turbo ? 80.001f : 39.996f) * gain;
        float from = speed * input < 0 ? 0.0f : speed;
        return std::clamp(from + rate * input * dt, -limit, limit);
    }
    float decay = brake * (std::fabs(speed) > 20.001f ? 160.002f : 80.001f);
    return ScalarMath::MoveTowards(speed, 0.0f, decay * dt);
}

// Looks for the highest top between probe and 3 above p, with probe at least 3 below p. For p.Z 10
// and probe 9.5 the range is 7 to 13, so a plain box with its top at 12 counts and one at 14 does
// not. The result's object is a borrowed pointer, null for a solid without a surface.
SolidBelow HighestSolidBelow(Vector3 p, float probe, const std::vector<Collision::Solids::Solid>& solids) {
    probe = ScalarMath::Min(probe, p.Z - 3);
    float topLimit = p.Z + 3;
    SolidBelow best;
    for (const Collision::Solids::Solid& solid : solids) {
        const Formats::Box& box = solid.Box;
        if (solid.Kind == 0 || !(box.Min.X <= p.X && p.X <= box.Max.X && box.Min.Y <= p.Y && p.Y <= box.Max.Y) ||
            box.Min.Z > topLimit) {
            continue;
        }
        float h = box.Max.Z;
        if (probe > h) {
            continue;
        }
        // A shaped object is measured by a ray at this spot, so its box top may lie above the
        // limit as long as the surface below it is in range.
        if (solid.Surface != nullptr && solid.Surface->HasSurface()) {
            std::optional<float> hit = solid.Surface->RaycastPart(solid.Part, {p.X, p.Y, p.Z + 3}, {p.X, p.Y, probe});
            if (!hit) {
                continue;
            }
            h = *hit;
        } else if (h > topLimit) {
            continue;
        }
        // The ray's height has not been tested against probe yet. Of equal heights the first solid
        // stays.
        if (!(h < probe) && (!best.Found || h > best.Height)) {
            best = SolidBelow{true, h, solid.Surface.get()};
        }
    }
    return best;
}

// Returns the new yaw without storing it, but does update turn_rate. Unlike in Accelerate,
// opposite input works against the present rate instead of restarting from 0. The look input is a
// distance already moved, so it is not multiplied by dt.
float Yelt::Steer(const Input& input, bool turbo, float dt) {
    float axis = InputAxis(input, Action::TurnLeft, Action::TurnRight);
    if (axis != 0) {
        float acceleration = turbo ? 1170.0f : 810.0f;
        float limit = turbo ? 180.0f : 120.0f;
        turn_rate = std::clamp(turn_rate + axis * acceleration * dt, -limit, limit);
    } else {
        float decay = std::fabs(turn_rate) > 120.0f ? 1440.0f : 495.0f;
        turn_rate = ScalarMath::MoveTowards(turn_rate, 0.0f, decay * dt);
    }
    // Tells ApplyMouseLook to turn the player directly instead of through the scope.
    steering_mode = 1;
    return yaw + input.LookX * -LookScale + dt * turn_rate;
}

// The axes decay separately, so the direction can change: (60, 30) becomes (30, 0) after a third
// of a second.
void Yelt::DecayKnockBack(float dt) {
    knock_velocity.X = ScalarMath::MoveTowards(knock_velocity.X, 0.0f, 90.0f * dt);
    knock_velocity.Y = ScalarMath::MoveTowards(knock_velocity.Y, 0.0f, 90.0f * dt);
}

// The box spans the whole path from position, so call this before moving. Its 3 units below match
// the least probe depth of HighestSolidBelow. Without a query there are no solids.
Yelt::SolidList Yelt::SolidsAlong(Vector3 to) const {
    if (!SolidsQuery) {
        return {};
    }
    Formats::Box box{Vector3::Min(position, to) - Vector3{1, 1, 3}, Vector3::Max(position, to) + Vector3{1, 1, 8}};
    return SolidsQuery(box);
}

Collision::ArenaSpace::MoveResult Yelt::MoveWide(Vector3 displacement) {
    SolidList solids = SolidsAlong(position + displacement);
    Collision::ArenaSpace::MoveResult result =
        arena_space.Move(position, displacement, false, HorizontalHeadOn, solids);
    RecordContact(result);
    position = result.Position;
    return result;
}

// Returns the distance really covered, which a wall can shorten. A zero displacement makes no move
// and records no contact.
Vector3 Yelt::SlideBy(Vector2 displacement) {
    if (displacement.X == 0 && displacement.Y == 0) {
        return {};
    }
    Vector3 start = position;
    MoveWide({displacement.X, displacement.Y, 0});
    return position - start;
}

// Carries the player with a turning and moving pivot: an offset of (10, 0) turned by 90 degrees
// becomes (0, 10), and the height offset stays. Position is written directly, with no collision
// test.
void Yelt::RotateAbout(Vector3 oldPivot, Vector3 newPivot, float angle) {
    Vector3 offset = position - oldPivot;
    float a = angle * DegreesToRadians;
    float c = std::cos(a);
    float s = std::sin(a);
    position = {newPivot.X + offset.X * c - offset.Y * s, newPivot.Y + offset.X * s + offset.Y * c,
                newPivot.Z + offset.Z};
    yaw += angle;
}

// Follows the mode set by the last Steer or SniperSteer. The scope gets no key input and a dt of
// 0, so just the mouse moves it. In other modes the look input is left untaken.
float Yelt::ApplyMouseLook(Input& input) {
    float change = 0;
    if (steering_mode == 2) {
        float lookX = input.TakeLookX() * LookScale;
        float lookY = input.TakeLookY() * LookScale;
        change = scope->Steer(0, 0, {lookX, lookY}, false, 0);
    } else if (steering_mode == 1) {
        change = input.TakeLookX() * -LookScale;
    }
    yaw += change;
    return change;
}

// Looks for support first on the carrier, then on solids, and then sweeps through the arena; an
// arena triangle that is hit takes precedence over the support. Speeds derived from the distance
// moved divide by dt, so dt must be above zero.
void Yelt::MoveVertical(float dt) {
    Vector3 start = position;
    float dz = vertical_speed * dt;
    std::optional<float> supportHeight;
    ObjectRef supportObject = nullptr;
    // A rising player is not held. With the carrier at 20 and carrier_height 2, a fall from 22.1
    // to 21.6 passes 22 and is caught there.
    if (carrier != nullptr && !(vertical_speed > 0) && CarrierPosition) {
        if (std::optional<Vector3> p = CarrierPosition(carrier)) {
            float height = p->Z + carrier_height;
            if (!(start.Z + dz > height)) {
                supportHeight = height;
                supportObject = carrier;
            }
        }
    }
    if (!supportHeight && !(vertical_speed > 0)) {
        float target = start.Z + dz;
        // Passing the end of the fall as probe covers falls longer than 3 units, so a fast player
        // cannot drop through a top between two steps.
        SolidBelow below = HighestSolidBelow(start, target, SolidsAlong({start.X, start.Y, target}));
        if (below.Found && !(target > below.Height)) {
            supportHeight = below.Height;
            supportObject = below.Object;
        }
    }
    if (supportHeight) {
        // This can be positive: a top above the feet lifts the player onto it.
        dz = *supportHeight + TopMargin - start.Z;
    }
    Collision::ArenaSpace::MoveResult r = arena_space.MoveAndSlide(start, {0, 0, dz}, true, VerticalHeadOn);
    RecordContact(r);
    position = r.Position;
    standing_on = nullptr;
    if (r.Triangle >= 0) {
        Vector3 normal{0, 0, 1};
        if (r.Bsp != nullptr && r.Node >= 0 && r.Node < r.Bsp->NodeCount()) {
            normal = r.Bsp->NodeAt(r.Node).Normal;
        }
        // A slipping player keeps the speed really achieved along the slope and skips Land, so
        // neither hard landing damage nor the creep test applies.
        if (slipping) {
            vertical_speed = (position.Z - start.Z) / dt;
            on_ground = true;
            floor_normal = normal;
            return;
        }
        // Hitting something while rising ends the rise without counting as a landing.
        if (vertical_speed > 0) {
            vertical_speed = 0;
            on_ground = false;
            return;
        }
        float depth = arena_space.FloorDepth(r);
        // The lift is kept only if it touches no triangle; otherwise the player stays at the
        // height where the sweep ended.
        if (StepMin < depth && depth <= StepMax && !RideController) {
            Collision::ArenaSpace::MoveResult up = arena_space.MoveAndSlide(position, {0, 0, depth}, true, VerticalHeadOn);
            if (up.Triangle < 0) {
                position = up.Position;
            }
        }
        Land(start, normal, dt);
        return;
    }
    if (supportHeight) {
        // Set the height before AttachCarrier, which measures carrier_height from it.
        position.Z = *supportHeight;
        standing_on = supportObject;
        AttachCarrier(supportObject);
        Land(start, {0, 0, 1}, dt);
        return;
    }
    // After a fall that was held up, the speed drops to what was really covered.
    if (start.Z > position.Z) {
        vertical_speed = (position.Z - start.Z) / dt;
    }
    on_ground = false;
}

// Needs the impact speed still in vertical_speed, which it clears at the end. before is the
// position ahead of the vertical move.
void Yelt::Land(Vector3 before, Vector3 normal, float dt) {
    if (vertical_speed < HardLandingSpeed && !RideController) {
        if (health > 0) {
            LoseHealth(HardLandingDamage);
        }
        recent_damage = 0;
        if (health != 0 && !IsState(State::Knocked) && !IsState(State::GetUp) && !IsState(State::Dead)) {
            StopFiring();
            chute_open = false;
            // A hard landing already under way is not started again by the next impact.
            if (!(IsState(State::HardLand) && state_time > 0)) {
                ForceState(State::HardLand);
            }
        }
    } else {
        float creep = LandingCreep * dt;
        // With dt 0.02, moves under 0.21 units are undone, so tiny drifts do not add up while
        // standing. Squares are compared to avoid a root.
        if (creep * creep > Vector3::DistanceSquared(position, before)) {
            position = before;
        }
    }
    vertical_speed = 0;
    on_ground = true;
    floor_normal = normal;
}

// The pit test uses the position after the move. Where no floor exists there is no pit, and
// god_mode 1 is exempt.
void Yelt::UpdateFall(float dt) {
    MoveVertical(dt);
    std::optional<float> floor = arena_space.LowestFloorAt(position);
    if (floor && !(position.Z > *floor - PitDepth) && god_mode != 1) {
        health = 0;
        vertical_speed = 0;
        on_ground = true;
    }
}

// The first carrier stays until CheckCarrier drops it; landing on another object does not replace
// it.
void Yelt::AttachCarrier(ObjectRef object) {
    if (carrier != nullptr || !CarrierPosition) {
        return;
    }
    if (std::optional<Vector3> p = CarrierPosition(object)) {
        carrier = object;
        carrier_height = position.Z - p->Z;
    }
}

void Yelt::CheckCarrier() {
    if (carrier == nullptr) {
        return;
    }
    if (!CarrierPosition || !CarrierPosition(carrier)) {
        carrier = nullptr;
    }
}

// Pins the player to the carrier's X and Y even while above it, but in height only raises. Above
// the riding height, ground state and speed stay untouched, so a jump can go on.
void Yelt::FollowCarrier() {
    if (carrier == nullptr || !CarrierPosition) {
        return;
    }
    std::optional<Vector3> p = CarrierPosition(carrier);
    if (!p) {
        return;
    }
    standing_on = carrier;
    position.X = p->X;
    position.Y = p->Y;
    float c = p->Z + carrier_height;
    position.Z = ScalarMath::Max(position.Z, c);
    if (position.Z > c) {
        return;
    }
    on_ground = true;
    vertical_speed = ScalarMath::Max(vertical_speed, 0.0f);
}

std::vector<ObjectRef> Yelt::CollectBoxesAt(Vector3 point, Vector3 grow, const SolidList& solids) const {
    std::vector<ObjectRef> found;
    for (const Collision::Solids::Solid& solid : solids) {
        // Growing each box by the player's half size turns an overlap of two boxes into a test of
        // one point. An object with several parts is listed once.
        Formats::Box grown{solid.Box.Min - grow, solid.Box.Max + grow};
        ObjectRef object = solid.Surface.get();
        if (object != nullptr && grown.Contains(point) &&
            std::find(found.begin(), found.end(), object) == found.end()) {
            found.push_back(object);
        }
    }
    return found;
}

// The tested box reaches from 0.48 to 5.52 above the feet, so the object stood on can fall outside
// it and is added separately.
void Yelt::FindTouching() {
    std::vector<ObjectRef> list = CollectBoxesAt({position.X, position.Y, position.Z + 3},
                                                 {0.6f + 0.02f, 0.6f + 0.02f, 2.5f + 0.02f}, SolidsAlong(position));
    if (standing_on != nullptr && std::find(list.begin(), list.end(), standing_on) == list.end()) {
        list.push_back(standing_on);
    }
    touching = std::move(list);
}

// Gravity changes the speed that UpdateFall then moves by. The input here just sets the ride's
// flags and does not move the player.
void Yelt::UpdatePlainRide(const Input& input, float forwardInput, float dt) {
    GravityStep(dt);
    UpdateFall(dt);
    ride_moving = forwardInput != 0 || InputAxis(input, Action::TurnLeft, Action::TurnRight) != 0;
    ride_firing = input.IsDown(Action::Fire);
    SetState(State::Still);
}

} // namespace Qor::Game::Yelt
