/*
 * Advances the player one step at a time. Update chooses a single course per call, tested in this
 * order: a sequence, death, free flight, a ride's controller, and last UpdateNormal. UpdateNormal
 * lets rolls, the sniper view, slips and hanging claim the whole step before it steers, moves
 * sideways and forward, handles the jump and picks a state. Each early return skips all that
 * follows, so moving a test changes what still runs in that situation.
 */
#include "game/player/Yelt.h"

#include "game/player/PlayerSounds.h"
#include "runtime/math/ScalarMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Qor::Game::Yelt {
namespace {

constexpr float DegreesToRadians = 3.1415927f / 180.0f;

// StateName indexes this by the state's numeric value, so the order must follow the State
// enumeration.
constexpr std::array<std::string_view, Yelt::StateCount> StateNames = {
    "Still", "Idle", "Run", "Side", "Turn", "Jump", "RunJump", "Fall", "Chute", "Land", "Shot", "RunFire", "Throw",
    "Knocked", "GetUp", "Dead", "Slip", "Slide", "SlideFast", "SlideBrake", "Hang", "HardLand", "RollLeft",
    "RollRight", "HelmetOn", "HelmetOff",
};

} // namespace

std::int32_t WholePart(float value) {
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so these cases
    // are settled before the cast. Values in range lose their fraction toward zero: -1.5 gives -1.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

float InputAxis(const Input& input, Action a, Action b) {
    // Both keys held cancel out to 0, the same as neither.
    return (input.IsDown(a) ? 1.0f : 0.0f) - (input.IsDown(b) ? 1.0f : 0.0f);
}

Yelt::Yelt(Collision::ArenaSpace& arenaSpace, Audio::SoundMixer& soundMixer, AnimationLookupFunction animationLookup)
    : camera_roll(std::make_shared<::Qor::Game::Yelt::CameraRoll>()),
      inventory(std::make_shared<::Qor::Game::Yelt::Inventory>()),
      scope(std::make_shared<::Qor::Game::Yelt::Scope>()),
      arena_space(arenaSpace),
      mixer(soundMixer),
      AnimationLookup(std::move(animationLookup)) {}

std::string_view Yelt::StateName(State state) {
    auto index = static_cast<std::size_t>(state);
    return index < StateNames.size() ? StateNames[index] : std::string_view{};
}

void Yelt::SetState(State s) {
    // Asking for the current state again on every step does not rewind its animation; it restarts
    // only while its time has not yet advanced.
    if (s != state || !(state_time > 0)) {
        ForceState(s);
    }
}

void Yelt::ForceState(State s) {
    state = s;
    state_time = 0;
    anim_frame = 0;
}

bool Yelt::InStates(State first, State last) const {
    return first <= state && state <= last;
}

bool Yelt::WasPressed(const Input& input, Action action) {
    // held_actions remembers presses already reported, so a held key yields true once. A second
    // query for the same press gets false, even within one step.
    auto found = std::find(held_actions.begin(), held_actions.end(), action);
    if (!input.IsDown(action)) {
        if (found != held_actions.end()) {
            held_actions.erase(found);
        }
        return false;
    }
    if (found != held_actions.end()) {
        return false;
    }
    held_actions.push_back(action);
    return true;
}

Vector3 Yelt::Facing() const {
    float a = yaw * DegreesToRadians;
    return {std::cos(a), std::sin(a), 0};
}

Vector3 Yelt::RightVector() const {
    float a = yaw * DegreesToRadians;
    // Facing turned clockwise by 90 degrees: at yaw 0 the player faces (1, 0) and right is (0,
    // -1).
    return {std::sin(a), -std::cos(a), 0};
}

void Yelt::PlaceAt(Vector3 newPosition, float newYaw) {
    chute_open = false;
    mixer.StopName(Sounds::ChuteOn);
    carrier = nullptr;
    position = newPosition;
    yaw = newYaw;
    forward_speed = 0;
    side_speed = 0;
    vertical_speed = 0;
    ++teleport_count;
}

std::string Yelt::GiveItem(const std::string& name) {
    std::int32_t changed = health;
    std::string sound = inventory->Pickup(name, changed);
    health = changed;
    return sound;
}

std::vector<TouchedTriangle> Yelt::TakeTouchedTriangles() {
    std::vector<TouchedTriangle> taken;
    // The swap leaves touched_ empty, so each recorded contact is handed out once.
    taken.swap(touched_);
    return taken;
}

void Yelt::RecordContact(const Collision::ArenaSpace::MoveResult& result) {
    if (result.Triangle >= 0 && result.Bsp != nullptr) {
        touched_.push_back(TouchedTriangle{result.Bsp->GetArena()->Name, result.Triangle});
    }
}

void Yelt::GravityStep(float dt) {
    // From rest the fall reaches its limit of 250 after about 3.9 seconds.
    vertical_speed = ScalarMath::Max(vertical_speed - 64.0f * dt, -250.0f);
}

void Yelt::Update(Input& input, float dt) {
    steering_mode = 0;
    // Runs before the early returns, so protection also wears off during a sequence, a ride or
    // death.
    invulnerable = ScalarMath::Max(invulnerable - dt, 0.0f);
    chute_folded = false;
    if (in_sequence) {
        DecayFlashes(dt);
        mixer.StopName(Sounds::ChuteOn);
        // Cleared so that no earlier motion carries on when the sequence ends.
        forward_speed = side_speed = vertical_speed = 0;
        return;
    }
    if (IsState(State::Dead)) {
        mixer.StopName(Sounds::ChuteOn);
        UpdateDead(dt);
        return;
    }
    DecayFlashes(dt);
    // Comes before the Turn call in UpdateNormal, whose lean therefore holds through the next
    // step's Update.
    camera_roll->Update(dt);
    if (noclip != 0) {
        UpdateFly(input, dt);
        return;
    }
    if (RideController) {
        recent_damage = 0;
        mixer.StopName(Sounds::ChuteOn);
        carrier = nullptr;
        // Called through a copy: a ride that ends inside its own control (a lethal hit on the
        // bomber) lets go of the controller while it still runs.
        const auto controller = RideController;
        controller(input, dt);
        return;
    }
    UpdateStagger(dt);
    UpdateChuteSound();
    UpdateNormal(input, dt);
}

void Yelt::UpdateNormal(Input& input, float dt) {
    bool turbo = input.IsDown(Action::Turbo);
    // A range test, which relies on the two rolls and the two helmet states being neighbours in
    // State.
    if (InStates(State::RollLeft, State::HelmetOff)) {
        UpdateRoll(dt);
        return;
    }
    // The slip is tried only when the sniper view has not claimed the step.
    if (UpdateSniper(input, turbo, dt) || UpdateSlip(input, dt)) {
        return;
    }
    if (IsState(State::Hang) || IsState(State::HardLand)) {
        UpdateHangOrCrash(dt);
        return;
    }
    if (TryRoll(input)) {
        return;
    }

    // Ground movement.
    yaw = Steer(input, turbo, dt);
    CheckCarrier();
    float forward = InputAxis(input, Action::Forward, Action::Back);
    float side = on_plain_ride == 1 ? 0.0f : InputAxis(input, Action::StrafeRight, Action::StrafeLeft);
    // Tested after CheckCarrier, so a carrier it has just set already blocks walking in this step.
    if (IsState(State::Throw) || IsState(State::Knocked) || IsState(State::GetUp) || carrier != nullptr) {
        forward = side = 0;
    }
    float factor = on_ground ? 1.0f : 0.75f;
    forward_speed = Accelerate(forward_speed, forward, turbo, 1.0f, factor, dt);
    side_speed = Accelerate(side_speed, side, turbo, factor, factor, dt);
    camera_roll->Turn(InputAxis(input, Action::TurnRight, Action::TurnLeft), forward, dt);

    // Kept from before any movement, because TryGrabLedge needs the starting point as well as the
    // final position.
    Vector3 p0 = position;
    Vector3 u = Facing();
    // The side terms use (u.Y, -u.X), the right-hand direction: at yaw 0, a side speed of 2 over
    // half a second moves Y by -1.
    Vector3 displacement{(u.X * forward_speed + u.Y * side_speed + knock_velocity.X) * dt,
                         (u.Y * forward_speed - u.X * side_speed + knock_velocity.Y) * dt, 0};
    // Decays only after the displacement has used it, so a knock acts at full strength in its
    // first step.
    DecayKnockBack(dt);
    if (!(displacement.X == 0 && displacement.Y == 0)) {
        MoveWide(displacement);
    }

    // The plain ride takes over after the horizontal move, so jumping, carriers, ledges and item
    // keys below are skipped.
    if (on_plain_ride == 1) {
        UpdatePlainRide(input, forward, dt);
        return;
    }
    UpdateJump(input, {displacement.X, displacement.Y}, dt);
    FollowCarrier();
    FindTouching();
    // Checked again because the state may have become a hard landing since the earlier test, and
    // ChooseState must not replace it.
    if (IsState(State::HardLand)) {
        return;
    }
    if (TryGrabLedge(p0, forward)) {
        return;
    }
    UpdateItemKeys(input);
    UpdateGunSound(input);
    ChooseState(forward, side, dt);
    UpdateMuzzleFlash(dt);
}

} // namespace Qor::Game::Yelt
