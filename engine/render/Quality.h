#pragma once
// The renderer's quality level: Mobile draws a smaller shadow map and a half-size occlusion target.

#include <cstdint>

namespace Qor::Engine::Render {

enum class Quality : std::int32_t {
    Full = 0,
    Mobile = 1,
};

}  // namespace Qor::Engine::Render
