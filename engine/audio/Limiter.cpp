/*
 * Scales both sides of a frame by one gain, taken from the louder side, so limiting does not shift
 * the stereo balance.
 */
#include "engine/audio/Limiter.h"

#include "engine/audio/AudioFormat.h"

#include <algorithm>
#include <cmath>

namespace Qor::Engine::Audio {

Limiter::Limiter(std::int32_t rate)
    : m_release(static_cast<float>(1.0 - std::exp(-1.0 / (rate * AudioFormat::LimiterReleaseSeconds)))) {}

void Limiter::Process(std::span<float> frames) {
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
        const float peak = std::max(std::fabs(frames[i]), std::fabs(frames[i + 1]));
        const float target = peak > AudioFormat::LimiterThreshold ? AudioFormat::LimiterThreshold / peak : 1.0f;
        const float recovered = (1.0f - m_gain) * m_release + m_gain;
        // The lower value wins: a peak of twice the threshold cuts the gain to 0.5 at once, and
        // quieter frames let it creep back.
        m_gain = std::min(recovered, target);
        if (m_gain < 1.0f) {
            frames[i] *= m_gain;
            frames[i + 1] *= m_gain;
        }
    }
}

} // namespace Qor::Engine::Audio
