/*
 * Passes gamepad input on to Input along two paths. Buttons and triggers go through at once from
 * HandleEvent, while stick events only store the latest value. Update, meant to run repeatedly,
 * turns the stored values into held directions and into look scaled by the time since its previous
 * call. The stick values are shared by all open pads, so the last event wins whichever pad sent
 * it. Pads are opened and closed by their added and removed events.
 */
#include "engine/platform/Gamepads.h"

#include "engine/platform/Bindings.h"
#include "engine/platform/Input.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>

namespace Qor::Engine::Platform {
namespace {

constexpr float kStickDeadZone = 0.15f;
// In seconds. After a long pause a fully pushed stick turns the view by at most 18 degrees instead
// of a large jump.
constexpr float kMaxStep = 0.1f;
constexpr float kDirectionThreshold = 0.5f;
constexpr float kTriggerThreshold = 0.5f;
constexpr float kGyroDeadZone = 0.02f;

} // namespace

// The length sets the speed and x / m and y / m the direction, so the curve is the same all round.
// With x at 0.6 and y at 0, s is (0.45 / 0.85) squared, about 0.28, or roughly 50 degrees a
// second.
LookDelta StickLook(float x, float y, float step) {
    float m = std::sqrt(x * x + y * y);
    float r = 1;
    if (m < 1) {
        // This return also covers a centred stick, where m is 0 and the division below would fail.
        if (m < kStickDeadZone) {
            return {};
        }
        // At a length of 1 or more r stays 1, so corners of the stick's range turn no faster than
        // a full push.
        r = m;
    }
    float s = (r - kStickDeadZone) / (1 - kStickDeadZone);
    s *= s;
    return {x / m * s * 180 * step, y / m * s * 120 * step};
}

LookDelta GyroLook(float gx, float gy, float, float step, bool flipped) {
    float sign = flipped ? -1.0f : 1.0f;
    // Radians per second to degrees over this step.
    float k = step * 180 / 3.1415927f;
    float a = sign * gx;
    float horizontal = std::fabs(a) < kGyroDeadZone ? 0 : -a;
    float b = -sign * gy;
    float vertical = std::fabs(b) < kGyroDeadZone ? 0 : -b;
    return {horizontal * k, vertical * k};
}

Gamepads::~Gamepads() {
    for (auto& [id, pad] : m_pads) {
        SDL_CloseGamepad(pad);
    }
}

std::optional<PadButton> Gamepads::ButtonFromName(std::string_view text) {
    return PadButtonFromName(text);
}

std::optional<PadButton> Gamepads::FromSdlButton(std::int32_t button) {
    switch (button) {
    case SDL_GAMEPAD_BUTTON_SOUTH: return PadButton::A;
    case SDL_GAMEPAD_BUTTON_EAST: return PadButton::B;
    case SDL_GAMEPAD_BUTTON_WEST: return PadButton::X;
    case SDL_GAMEPAD_BUTTON_NORTH: return PadButton::Y;
    case SDL_GAMEPAD_BUTTON_BACK: return PadButton::Back;
    case SDL_GAMEPAD_BUTTON_START: return PadButton::Start;
    case SDL_GAMEPAD_BUTTON_LEFT_STICK: return PadButton::L3;
    case SDL_GAMEPAD_BUTTON_RIGHT_STICK: return PadButton::R3;
    case SDL_GAMEPAD_BUTTON_LEFT_SHOULDER: return PadButton::LB;
    case SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER: return PadButton::RB;
    case SDL_GAMEPAD_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_GAMEPAD_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_GAMEPAD_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: return std::nullopt;
    }
}

bool Gamepads::HandleEvent(const SDL_Event& event, Input& input) {
    switch (event.type) {
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
        // The lowest raw value, -32768, comes out just below -1, which StickLook levels off by its
        // length test.
        float value = static_cast<float>(event.gaxis.value) / 32767.0f;
        switch (event.gaxis.axis) {
        case SDL_GAMEPAD_AXIS_LEFTX: LeftX = value; break;
        case SDL_GAMEPAD_AXIS_LEFTY: LeftY = value; break;
        case SDL_GAMEPAD_AXIS_RIGHTX: RightX = value; break;
        case SDL_GAMEPAD_AXIS_RIGHTY: RightY = value; break;
        // Each motion event reports the trigger's state again, pressed or not; from a raw value of
        // 16384 it counts as pressed.
        case SDL_GAMEPAD_AXIS_LEFT_TRIGGER: input.OnPadButton(PadButton::LT, value > kTriggerThreshold); break;
        case SDL_GAMEPAD_AXIS_RIGHT_TRIGGER: input.OnPadButton(PadButton::RT, value > kTriggerThreshold); break;
        default: break;
        }
        return true;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
        // A button without a PadButton counterpart is dropped, yet the event still counts as
        // handled.
        if (std::optional<PadButton> button = FromSdlButton(event.gbutton.button)) {
            input.OnPadButton(*button, event.gbutton.down);
        }
        return true;
    case SDL_EVENT_GAMEPAD_ADDED:
        Open(event.gdevice.which);
        return true;
    case SDL_EVENT_GAMEPAD_REMOVED:
        Close(event.gdevice.which, input);
        return true;
    default:
        return false;
    }
}

void Gamepads::Open(SDL_JoystickID id) {
    // A second added event for an open pad must not open it again, since the map keeps one handle
    // per id.
    if (m_pads.count(id) != 0) {
        return;
    }
    if (SDL_Gamepad* pad = SDL_OpenGamepad(id)) {
        m_pads.emplace(id, pad);
    }
}

void Gamepads::Close(SDL_JoystickID id, Input& input) {
    auto found = m_pads.find(id);
    if (found == m_pads.end()) {
        return;
    }
    SDL_CloseGamepad(found->second);
    m_pads.erase(found);
    // Values and buttons are not kept per pad, so removing one pad resets them all, including
    // those another pad was holding.
    LeftX = LeftY = RightX = RightY = 0;
    for (std::int32_t b = 0; b < PadButtonCount; ++b) {
        input.OnPadButton(static_cast<PadButton>(b), false);
    }
    // With the sticks at rest this lets go of the directions; Update stops asserting them once the
    // last pad is gone, so they would otherwise stay held.
    HoldStickDirections(input);
}

void Gamepads::HoldStickDirections(Input& input) const {
    // SDL's Y axis grows downwards, so a negative value is forward. The axes are tested
    // separately, so a diagonal push can hold two directions.
    const bool held[4] = {LeftY < -kDirectionThreshold, LeftY > kDirectionThreshold, LeftX < -kDirectionThreshold,
                          LeftX > kDirectionThreshold};
    const Action actions[4] = {Action::Forward, Action::Back, Action::StrafeLeft, Action::StrafeRight};
    const MenuKey keys[4] = {MenuKey::Up, MenuKey::Down, MenuKey::Left, MenuKey::Right};
    for (int i = 0; i < 4; ++i) {
        input.SetPadActionHold(actions[i], held[i]);
    }
    for (int i = 0; i < 4; ++i) {
        input.SetPadMenuKeyHold(keys[i], held[i]);
    }
}

void Gamepads::Update(Input& input) {
    std::uint64_t now = SDL_GetTicksNS();
    float step = 0;
    // Zero marks the first call, which has no earlier time to measure from and so yields no look
    // movement.
    if (m_lastUpdate != 0) {
        step = std::min(kMaxStep, static_cast<float>(static_cast<double>(now - m_lastUpdate) / 1e9));
    }
    // Stored before the early return, so time spent without a pad does not count towards the first
    // step after one connects.
    m_lastUpdate = now;
    if (m_pads.empty()) {
        return;
    }
    HoldStickDirections(input);
    LookDelta look = StickLook(RightX, RightY, step);
    input.AddStickLook(look.X, look.Y);
}

} // namespace Qor::Engine::Platform
