/*
 * Hashes pipeline keys for the cache and tells, by name, how many samplers and uniform buffers a
 * shader takes.
 */
#include "engine/render/PipelineKey.h"

#include <functional>

namespace Qor::Engine::Render {
namespace {

void Mix(std::uint64_t& h, std::int32_t value) {
    // Widening through the signed type turns -1 into 64 set bits; the sum below may wrap, which is
    // well defined for unsigned values.
    auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    h ^= v + 0x9E3779B9ull + (h << 6) + (h >> 2);
}

} // namespace

std::size_t PipelineKeyHash::operator()(const PipelineKey& key) const {
    std::uint64_t h = std::hash<std::string>{}(key.Shader);
    Mix(h, static_cast<std::int32_t>(key.Kind));
    Mix(h, key.Primitive);
    Mix(h, key.VertexInput);
    Mix(h, key.Samples);
    Mix(h, key.Target);
    Mix(h, key.Blend);
    return static_cast<std::size_t>(h);
}

std::int32_t FragmentSamplerCount(std::string_view program) {
    if (program == Programs::Post) {
        return 3;
    }
    if (program == Programs::Depth || program == Programs::Gamma) {
        return 1;
    }
    if (program == Programs::Enhanced) {
        return 4;
    }
    // Programs without a branch above land here, so a new one with another count needs its own.
    return 2;
}

std::int32_t UniformBufferCount(std::string_view file) {
    return file == Programs::EnhancedPixel ? 2 : 1;
}

} // namespace Qor::Engine::Render
