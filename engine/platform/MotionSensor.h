#pragma once
// The first gyroscope, opened while head tracking is on, turned into look while looking around.

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_sensor.h>

#include <cstdint>
#include <functional>

namespace Qor::Engine::Platform {

class Input;

class MotionSensor {
public:
    // Tells whether the display is in landscape-flipped orientation; the window provides it.
    using OrientationQuery = std::function<bool()>;

    MotionSensor() = default;
    ~MotionSensor();
    MotionSensor(const MotionSensor&) = delete;
    MotionSensor& operator=(const MotionSensor&) = delete;

    void SetEnabled(std::int32_t on);
    bool HandleEvent(const SDL_Event& event, Input& input, bool look, const OrientationQuery& flipped);
    bool IsOpen() const { return m_sensor != nullptr; }

private:
    void Close();

    SDL_Sensor* m_sensor = nullptr;
    std::uint64_t m_lastSample = 0;
};

} // namespace Qor::Engine::Platform
