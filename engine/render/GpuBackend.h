#pragma once
// GPU back ends, the shader format each one loads, and which back ends a platform offers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Engine::Render {

enum class GpuBackend : std::int32_t { Auto = 0, Direct3D12 = 1, Vulkan = 2, Metal = 3 };

// The SDL shader-format flag and the file-name extension of the embedded programs in that format;
// all zero when no device was made.
struct ShaderFormat {
    std::uint32_t Flag = 0;
    std::string_view Extension;
    friend bool operator==(const ShaderFormat&, const ShaderFormat&) = default;
};

namespace ShaderFormats {
inline constexpr ShaderFormat Dxil{8, ".dxil"};
inline constexpr ShaderFormat Msl{16, ".msl"};
inline constexpr ShaderFormat Spirv{2, ".spv"};
// In the order the Auto attempt tries them.
inline constexpr ShaderFormat All[] = {Dxil, Msl, Spirv};
} // namespace ShaderFormats

// "Direct3D 12"; "Auto" for values outside the enumeration.
std::string GpuBackendName(GpuBackend backend);
// SDL's driver name ("vulkan"); none for Auto and values outside the enumeration.
std::optional<std::string_view> BackendDriverName(GpuBackend backend);
// The back end of an SDL driver name; Auto for names it does not know.
GpuBackend BackendFromDriverName(std::string_view driver);
// "auto", "d3d12", "direct3d12", "vulkan" or "metal" in any letter case; nothing else.
std::optional<GpuBackend> ParseGpuBackend(std::string_view text);

ShaderFormat FormatOf(GpuBackend backend);
const std::vector<GpuBackend>& PlatformBackends(std::int32_t platform);
GpuBackend PlatformDefault(std::int32_t platform);
GpuBackend BackendOnPlatform(GpuBackend backend, std::int32_t platform);
// The back ends tried in order when the given one is requested on the platform.
std::vector<GpuBackend> BackendAttempts(GpuBackend request, std::int32_t platform);

} // namespace Qor::Engine::Render
