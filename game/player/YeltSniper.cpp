// Sniper mode: the player stands and looks through the scope, which the turn and forward keys and
// the mouse aim, the zoom keys and the wheel zoom, and Fire shoots rounds from its chamber.

#include "game/player/Yelt.h"

#include "game/player/PlayerSounds.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Yelt {
namespace {

using Audio::PlayPolicy;

constexpr float DegreesToRadians = 3.1415927f / 180.0f;
constexpr float LookScale = 0.15f;
// In the air the scope survives speeds from -30 to 1, so small drops do not end it: -12 stays, -31
// leaves.
constexpr float FastestFall = -30.0f;
constexpr float FastestRise = 1.0f;
constexpr float EyeHeight = 4.0f;
constexpr float EyeLean = 5.0f;

} // namespace

// Returns true while the scope or a helmet animation just started holds the player, and false
// otherwise. With beta_moves a press starts the helmet animation instead of entering the mode
// here; if its conditions fail, EnterSniperMode tests its own.
bool Yelt::UpdateSniper(const Input& input, bool turbo, float dt) {
    if (WasPressed(input, Action::Sniper)) {
        if (sniper_mode) {
            LeaveSniperMode(true);
            if (beta_moves && FramesOf(State::HelmetOff) > 0) {
                SetState(State::HelmetOff);
                return true;
            }
            return false;
        }
        if (beta_moves && on_ground && !slipping && health != 0 && !InStates(State::Throw, State::Dead) &&
            FramesOf(State::HelmetOn) > 0) {
            StartHelmetAnimation();
            return true;
        }
        EnterSniperMode();
    }
    if (!sniper_mode) {
        return false;
    }
    // A forced exit, which unlike LeaveSniperMode(true) plays no closing sound.
    if (health == 0 || (!on_ground && (vertical_speed < FastestFall || vertical_speed > FastestRise))) {
        sniper_mode = false;
        side_speed = 0;
        mixer.Stop(breath_voice);
        mixer.Stop(zoom_voice);
        breath_voice = zoom_voice = 0;
        return false;
    }
    SniperSteer(input, turbo, dt);
    SniperMove(input, turbo, dt);
    static const Scope::FireRoundFunction AlwaysFires = [](std::int32_t) { return true; };
    // Without a FireRound callback, each round is accepted as fired. The flags are separate bits,
    // so one step can report both a load and a shot.
    std::int32_t flags =
        scope->UpdateChamber(*inventory, input.IsDown(Action::Fire), FireRound ? FireRound : AlwaysFires, dt);
    if ((flags & Scope::Loaded) != 0) {
        mixer.Play(Sounds::SniperReload, PlayPolicy::Always);
    }
    if ((flags & Scope::Fired) != 0) {
        mixer.Play(Sounds::SniperShot, PlayPolicy::Always);
    }
    state_time += dt;
    return true;
}

// The speeds are cleared because SniperMove builds on side_speed. The breath voice is kept so that
// leaving can stop it.
void Yelt::EnterSniperMode() {
    if (!on_ground || slipping || health == 0 || InStates(State::Throw, State::Dead)) {
        return;
    }
    StopFiring();
    sniper_mode = true;
    forward_speed = side_speed = turn_rate = 0;
    scope->Reset();
    SetState(State::Still);
    mixer.Play(Sounds::SniperOn, PlayPolicy::Always);
    breath_voice = mixer.PlayUnshared(Sounds::Breath);
}

// Does nothing outside the mode, so a repeated call plays no second sound. A voice of 0 means
// none, which SniperSteer relies on.
void Yelt::LeaveSniperMode(bool withSound) {
    if (!sniper_mode) {
        return;
    }
    sniper_mode = false;
    side_speed = 0;
    mixer.Stop(breath_voice);
    mixer.Stop(zoom_voice);
    breath_voice = zoom_voice = 0;
    if (withSound) {
        mixer.Play(Sounds::SniperOff, PlayPolicy::Always);
    }
}

// Brings the player to a stop as EnterSniperMode does, but leaves sniper_mode unset.
void Yelt::StartHelmetAnimation() {
    StopFiring();
    forward_speed = side_speed = turn_rate = 0;
    SetState(State::HelmetOn);
}

void Yelt::SniperSteer(const Input& input, bool turbo, float dt) {
    float turn = InputAxis(input, Action::TurnRight, Action::TurnLeft);
    float pitch = InputAxis(input, Action::Back, Action::Forward);
    Vector2 look{input.LookX * LookScale, input.LookY * LookScale};
    yaw += scope->Steer(turn, pitch, look, turbo, dt);
    // Later mouse input in ApplyMouseLook then goes to the scope too.
    steering_mode = 2;
    scope->ScrollZoom(input.Wheel);
    std::int32_t zooming = scope->Zoom(InputAxis(input, Action::ZoomOut, Action::ZoomIn), dt);
    if (zooming == 0) {
        mixer.Stop(zoom_voice);
        zoom_voice = 0;
    } else if (zoom_voice == 0 || mixer.FindVoice(zoom_voice) == nullptr) {
        zoom_voice = mixer.PlayUnshared(Sounds::Zoom);
    }
    // A step with wheel movement zooms and ignores the item keys, so it cannot also change the
    // round.
    if (input.Wheel == 0) {
        if (WasPressed(input, Action::ItemNext)) {
            scope->SelectRound(*inventory, 1);
        }
        if (WasPressed(input, Action::ItemPrevious)) {
            scope->SelectRound(*inventory, -1);
        }
    }
}

void Yelt::SniperMove(const Input& input, bool turbo, float dt) {
    // A quarter of the limits in Accelerate, whose own clamp is too wide here; hence the second
    // clamp.
    float limit = turbo ? 9.99975f : 5.00025f;
    forward_speed = 0;
    side_speed = std::clamp(
        Accelerate(side_speed, InputAxis(input, Action::StrafeRight, Action::StrafeLeft), turbo, 1, 1, dt), -limit,
        limit);
    Vector3 u = Facing();
    // The sideways direction is the facing turned by a quarter: facing (0, 1), a positive
    // side_speed moves along +X. The knock back is used before it decays.
    Vector3 displacement{(u.Y * side_speed + knock_velocity.X) * dt, (knock_velocity.Y - u.X * side_speed) * dt, 0};
    DecayKnockBack(dt);
    if (!(displacement.X == 0 && displacement.Y == 0)) {
        MoveWide(displacement);
    }
    GravityStep(dt);
    UpdateFall(dt);
}

Vector3 Yelt::EyePosition() const {
    Vector3 eye = position + Vector3{0, 0, EyeHeight};
    float p = scope->pitch;
    // The eye moves forward smoothly from no shift at pitch 0, reaching 2.5 units at 60 degrees.
    // Negative pitch leaves it in place.
    if (p > 0) {
        eye += Facing() * (EyeLean * (1 - std::cos(p * DegreesToRadians)));
    }
    return eye;
}

Vector3 Yelt::AimDirection() const {
    return DirectionFromAngles(yaw, scope->pitch);
}

} // namespace Qor::Game::Yelt
