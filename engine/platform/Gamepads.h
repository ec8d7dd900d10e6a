#pragma once
// Connected gamepads feeding the input state: buttons and triggers as pad buttons, the left stick
// as movement and menu directions, the right stick as look.

#include "engine/platform/Action.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace Qor::Engine::Platform {

class Input;

struct LookDelta {
    float X = 0;
    float Y = 0;
};

// The right-stick curve: radial dead zone of 0.15, squared response, at most 180 and 120 degrees a second.
LookDelta StickLook(float x, float y, float step);
// Gyroscope rates (rad/s) to degrees of look over the step, with a 0.02 rad/s dead zone per axis.
LookDelta GyroLook(float gx, float gy, float gz, float step, bool flipped);

class Gamepads {
public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    bool HandleEvent(const SDL_Event& event, Input& input);
    void Update(Input& input);
    std::size_t OpenCount() const { return m_pads.size(); }

    static std::optional<PadButton> ButtonFromName(std::string_view text);
    // The pad button of an SDL gamepad button; none for Guide and buttons SDL numbers 15 or above.
    static std::optional<PadButton> FromSdlButton(std::int32_t button);

    float LeftX = 0, LeftY = 0, RightX = 0, RightY = 0;

private:
    void Open(SDL_JoystickID id);
    void Close(SDL_JoystickID id, Input& input);
    // The left stick's four directions as movement and menu holds, asserted or released.
    void HoldStickDirections(Input& input) const;

    std::unordered_map<SDL_JoystickID, SDL_Gamepad*> m_pads;
    std::uint64_t m_lastUpdate = 0;
};

} // namespace Qor::Engine::Platform
