#pragma once
// The sniper scope of the player: its pitch and zoom, the rates at which the keys turn, pitch and
// zoom it, the wheel's owed zooming, and the chamber of up to three rounds that reloads by itself.
// Also the direction of a yaw and pitch and the place of a world point on the 640 x 480 scope
// screen.

#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace Qor::Game::Yelt {

class Inventory;

class Scope {
public:
    // Flags of UpdateChamber.
    static constexpr std::int32_t Loaded = 1;
    static constexpr std::int32_t Fired = 2;
    static constexpr std::int32_t ChamberSize = 3;
    // The plain round has no count of its own.
    static constexpr std::int32_t PlainRoundCount = 999;
    // The reload of an empty chamber; it falls by 4 per second.
    static constexpr float FullReload = 3.0f;

    using FireRoundFunction = std::function<bool(std::int32_t)>;

    // Degrees, positive looks down, within -50..50.
    float pitch = 0;
    // The view scale: 1 is the widest view; smaller values magnify.
    float zoom = 1.0f;
    float min_zoom = 0.25f;
    std::int32_t chamber = 0;
    float reload_timer = 0;
    float turn_rate = 0;
    float pitch_rate = 0;
    // Zoom change per 1/30 s tick.
    float zoom_velocity = 0;
    // Ticks of zooming still owed to the wheel, and their direction (-1 in, +1 out).
    float wheel_time = 0;
    float wheel_dir = 0;
    float since_shot = std::numeric_limits<float>::max();

    // Back to the widest level view with an empty chamber; the minimum zoom and the wheel's
    // direction stay.
    void Reset();
    // Turns and pitches by the keys (turn > 0 turns right) and the look (already scaled to
    // degrees); returns the change of the player's yaw. Everything is scaled by the zoom.
    float Steer(float turnInput, float pitchInput, Vector2 look, bool turbo, float dt);
    static float RateStep(float rate, float input, bool turbo, float dt);
    // One wheel notch forward owes 6 ticks of zooming in, backward 6 of zooming out.
    void ScrollZoom(float wheel);
    // axis > 0 zooms out, < 0 in; 1 while the zoom still moves the asked way.
    std::int32_t Zoom(float axis, float dt);
    // Loads, reloads and fires; returns Loaded and Fired flags.
    std::int32_t UpdateChamber(Inventory& inventory, bool fire, const FireRoundFunction& fireRound, float dt);
    // Steps to the next round slot with ammunition; a change empties the chamber.
    void SelectRound(Inventory& inventory, std::int32_t direction);
};

} // namespace Qor::Game::Yelt

namespace Qor::Game {

// (cos p cos y, cos p sin y, -sin p) of the yaw and pitch in degrees.
Vector3 DirectionFromAngles(float yaw, float pitch);
// Where the point lies on the 640 x 480 scope screen seen from the eye along the direction at the
// zoom; none for a point behind the eye.
std::optional<Vector2> ScopeScreenPoint(Vector3 eye, Vector3 direction, float zoom, Vector3 point);

// ScopeScreenPoint for one eye, direction and zoom, with the screen's axes worked out once for
// the many points of a tick.
class ScopeProjection {
public:
    ScopeProjection(Vector3 eye, Vector3 direction, float zoom);
    std::optional<Vector2> ScreenPoint(Vector3 point) const;

private:
    Vector3 m_eye;
    Vector3 m_direction;
    Vector3 m_right;
    Vector3 m_up;
    float m_scale;
};

} // namespace Qor::Game
