/*
 * Runs the scope's steering, zoom and firing from per-step input, and projects world points onto
 * its screen. Steer and Zoom turn input into rates first and apply those rates to the angles and
 * the view scale, so motion builds up and dies away. UpdateChamber joins the scope to the
 * Inventory: the selected slot there limits the chamber, and each shot is counted down there. The
 * projection needs no Scope object, only an eye, a direction and a zoom.
 */
#include "game/player/Scope.h"

#include "game/player/Inventory.h"
#include "runtime/math/Approach.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Yelt {
namespace {

constexpr float Pi = 3.1415927f;
constexpr float MaxPitch = 50.0f;
constexpr float MaxZoomVelocity = 0.15f;
constexpr float WheelTicksPerNotch = 6.0f;
constexpr float ReloadPerSecond = 4.0f;
constexpr float ShotInterval = 1.0f / 6.0f;
constexpr std::int32_t RoundSlots = 5;

} // namespace

void Scope::Reset() {
    pitch = 0;
    zoom = 1.0f;
    chamber = 0;
    reload_timer = 0;
    turn_rate = 0;
    pitch_rate = 0;
    zoom_velocity = 0;
    wheel_time = 0;
    since_shot = std::numeric_limits<float>::max();
}

float Scope::RateStep(float rate, float input, bool turbo, float dt) {
    float limit = turbo ? 180.0f : 120.0f;
    float acceleration = turbo ? 540.0f : 360.0f;
    if (input != 0) {
        // Reversing drops the old rate at once: from -100 with input 1 and a step of 1/30 s the
        // result is 12, not -88.
        float from = rate * input < 0 ? 0.0f : rate;
        return std::clamp(from + acceleration * input * dt, -limit, limit);
    }
    float decay = std::fabs(rate) > 120.0f ? 1440.0f : 960.03f;
    return ScalarMath::MoveTowards(rate, 0.0f, decay * dt);
}

float Scope::Steer(float turnInput, float pitchInput, Vector2 look, bool turbo, float dt) {
    turn_rate = RateStep(turn_rate, turnInput, turbo, dt);
    pitch_rate = RateStep(pitch_rate, pitchInput, turbo, dt);
    // At zoom 1 the full rate of 120 turns 50 degrees per second; at zoom 0.25 it turns 12.5, so
    // aiming stays fine when magnified.
    float k = 0.416667f * zoom * dt;
    pitch = std::clamp(pitch + pitch_rate * k + look.Y * zoom, -MaxPitch, MaxPitch);
    return -(look.X * zoom + turn_rate * k);
}

void Scope::ScrollZoom(float wheel) {
    if (wheel == 0) {
        return;
    }
    float direction = wheel > 0 ? -1.0f : 1.0f;
    float amount = std::fabs(wheel) * WheelTicksPerNotch;
    // Notches in the same direction add up; a notch the other way discards what was still owed.
    wheel_time = direction == wheel_dir ? wheel_time + amount : amount;
    wheel_dir = direction;
}

std::int32_t Scope::Zoom(float axis, float dt) {
    float k = 30.0f * dt;
    if (wheel_time > 0) {
        wheel_time -= k;
        // A held key overrides the wheel's direction, but the wheel's owed time still runs down.
        if (axis == 0) {
            axis = wheel_dir;
        }
    }
    if (axis != 0) {
        zoom_velocity = std::clamp(zoom_velocity + 0.01f * axis * k, -MaxZoomVelocity, MaxZoomVelocity);
    } else {
        zoom_velocity = ScalarMath::MoveTowards(zoom_velocity, 0.0f, 0.015f * k);
    }
    if (zoom_velocity > 0) {
        // The power makes zooming proportional and independent of the step length: at velocity
        // 0.15 one tick multiplies by 1.15, and zooming in divides likewise.
        zoom = std::min(zoom * std::pow(1 + zoom_velocity, k), 1.0f);
    } else if (zoom_velocity < 0) {
        // The inner min keeps a zoom already below min_zoom where it is, instead of jumping out to
        // the limit.
        zoom = std::max(zoom / std::pow(1 - zoom_velocity, k), std::min(min_zoom, zoom));
    }
    bool moves = (axis > 0 && zoom < 1.0f) || (axis < 0 && zoom > min_zoom);
    return moves ? 1 : 0;
}

std::int32_t Scope::UpdateChamber(Inventory& inventory, bool fire, const FireRoundFunction& fireRound, float dt) {
    std::int32_t flags = 0;
    since_shot += dt;
    std::int32_t slot = inventory.selected_ammo;
    std::int32_t count = slot == 0 ? PlainRoundCount : inventory.ammo[static_cast<std::size_t>(slot - 1)];
    std::int32_t capacity = std::min(count, ChamberSize);
    // One round enters per call while the timer runs, up to three or what the slot has left.
    if (reload_timer > 0 && chamber < capacity) {
        ++chamber;
        flags |= Loaded;
    }
    if (reload_timer <= 0 && chamber == 0) {
        if (slot != 0 && count < 1) {
            // With the special rounds used up, the plain round takes over; the chamber is empty,
            // so nothing fires in this call under the old slot.
            inventory.selected_ammo = 0;
        }
        reload_timer = FullReload;
    }
    reload_timer = std::max(reload_timer - ReloadPerSecond * dt, 0.0f);
    // fireRound comes last, so it is asked only when a shot is possible, and its refusal costs no
    // round or delay.
    if (fire && reload_timer <= 0 && since_shot >= ShotInterval && chamber >= 1 && fireRound(slot)) {
        since_shot = 0;
        --chamber;
        inventory.CountDown(slot);
        // At 4 per second, the added 1 delays the next shot by a quarter second and an emptied
        // chamber by three quarters.
        reload_timer = chamber > 0 ? reload_timer + 1 : FullReload;
        flags |= Fired;
    }
    return flags;
}

void Scope::SelectRound(Inventory& inventory, std::int32_t direction) {
    std::int32_t slot = inventory.NextWeapon(direction);
    if (slot != inventory.selected_ammo) {
        inventory.selected_ammo = std::clamp(slot, 0, RoundSlots);
        // Emptied so that rounds loaded from the old slot are not fired as the new kind.
        chamber = 0;
        reload_timer = FullReload;
    }
}

} // namespace Qor::Game::Yelt

namespace Qor::Game {

Vector3 DirectionFromAngles(float yaw, float pitch) {
    float y = yaw * Yelt::Pi / 180.0f;
    float p = pitch * Yelt::Pi / 180.0f;
    return {std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p)};
}

std::optional<Vector2> ScopeScreenPoint(Vector3 eye, Vector3 direction, float zoom, Vector3 point) {
    return ScopeProjection(eye, direction, zoom).ScreenPoint(point);
}

ScopeProjection::ScopeProjection(Vector3 eye, Vector3 direction, float zoom)
    : m_eye(eye),
      m_direction(direction),
      m_right(Vector3::Normalize({direction.Y, -direction.X, 0})),
      m_up(Vector3::Cross(m_right, direction)),
      m_scale(384.0f / zoom) {}

std::optional<Vector2> ScopeProjection::ScreenPoint(Vector3 point) const {
    Vector3 v = point - m_eye;
    float depth = Vector3::Dot(m_direction, v);
    // Also keeps the divisions below away from zero.
    if (depth <= 0) {
        return std::nullopt;
    }
    return Vector2{319.0f + m_scale * Vector3::Dot(v, m_right) / depth, 279.0f - m_scale * Vector3::Dot(v, m_up) / depth};
}

} // namespace Qor::Game
