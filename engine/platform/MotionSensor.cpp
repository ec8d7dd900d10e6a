/*
 * Opens the first gyroscope SDL lists and turns its update events into look movement on Input.
 * HandleEvent times each sample against the previous one and passes the rates and that step to
 * GyroLook. It returns true for every sensor event, even one that moves nothing.
 */
#include "engine/platform/MotionSensor.h"

#include "engine/platform/Gamepads.h"
#include "engine/platform/Input.h"

#include <SDL3/SDL_init.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>

namespace Qor::Engine::Platform {
namespace {

// Longest time in seconds one sample may count for, so a gap in the updates does not become one
// big turn.
constexpr double kMaxStep = 0.1;

} // namespace

MotionSensor::~MotionSensor() {
    Close();
}

void MotionSensor::Close() {
    if (m_sensor) {
        SDL_CloseSensor(m_sensor);
    }
    m_sensor = nullptr;
    // Zero marks that no sample has come yet; the next one only sets the time.
    m_lastSample = 0;
}

void MotionSensor::SetEnabled(std::int32_t on) {
    bool wanted = on == 1;
    if (wanted == (m_sensor != nullptr)) {
        return;
    }
    Close();
    if (!wanted || !SDL_InitSubSystem(SDL_INIT_SENSOR)) {
        return;
    }
    int count = 0;
    SDL_SensorID* ids = SDL_GetSensors(&count);
    if (!ids) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (SDL_GetSensorTypeForID(ids[i]) == SDL_SENSOR_GYRO) {
            m_sensor = SDL_OpenSensor(ids[i]);
            break;
        }
    }
    // SDL hands the id array over to the caller, who must free it.
    SDL_free(ids);
}

bool MotionSensor::HandleEvent(const SDL_Event& event, Input& input, bool look, const OrientationQuery& flipped) {
    if (event.type != SDL_EVENT_SENSOR_UPDATE) {
        return false;
    }
    if (!m_sensor) {
        return true;
    }
    std::uint64_t t = event.sensor.sensor_timestamp != 0 ? event.sensor.sensor_timestamp : event.sensor.timestamp;
    if (m_lastSample == 0) {
        m_lastSample = t;
        return true;
    }
    // Nanoseconds to seconds: 5,000,000 gives 0.005, and a gap of two seconds counts as 0.1.
    double step = std::min(kMaxStep, static_cast<double>(t - m_lastSample) / 1e9);
    // The time moves on even without looking, so the first look does not include the idle time.
    m_lastSample = t;
    if (!look || step <= 0) {
        return true;
    }
    bool isFlipped = flipped && flipped();
    LookDelta delta = GyroLook(event.sensor.data[0], event.sensor.data[1], event.sensor.data[2],
                               static_cast<float>(step), isFlipped);
    input.AddGyroLook(delta.X, delta.Y);
    return true;
}

} // namespace Qor::Engine::Platform
