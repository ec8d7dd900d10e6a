#pragma once
// Names of SDL's GPU texture formats, as the system report shows them.

#include <cstdint>
#include <string>

namespace Qor::Engine::Render {

// The SDL_GPUTextureFormat enumerator's name without SDL_GPU_TEXTUREFORMAT_ ("D32_FLOAT"), or the
// decimal number of a value SDL does not name.
std::string FormatName(std::int32_t format);

} // namespace Qor::Engine::Render
