#pragma once
// Peak limiter of the final mix: an instant attack down to -0.5 dBFS and a 100 ms release. The
// gain carries over from block to block.

#include <cstdint>
#include <span>

namespace Qor::Engine::Audio {

class Limiter {
public:
    explicit Limiter(std::int32_t rate);

    // Limits interleaved stereo frames in place.
    void Process(std::span<float> frames);

    float Release() const { return m_release; }
    float Gain() const { return m_gain; }

private:
    float m_release;
    float m_gain = 1.0f;
};

} // namespace Qor::Engine::Audio
