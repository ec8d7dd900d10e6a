#pragma once
// The key of the pipeline cache and what each shader program declares.

#include "engine/render/DrawKind.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Qor::Engine::Render {

struct PipelineKey {
    std::string Shader;
    DrawKind Kind = DrawKind::Solid;
    std::int32_t Primitive = 0;   // 0 triangle list, 1 line list
    std::int32_t VertexInput = 0; // 0 vertex buffer; 1 none, depth target; 2 none, no depth target
    std::int32_t Samples = 1;     // 1, 2 or 4; anything else counts as 1
    std::int32_t Target = 0;      // 0 colour and depth; 1 depth only; 2 depth only with slope bias
    std::int32_t Blend = 0;       // 0 alpha blending, 1 additive
    friend bool operator==(const PipelineKey&, const PipelineKey&) = default;
};

struct PipelineKeyHash {
    std::size_t operator()(const PipelineKey& key) const;
};

// Program names.
namespace Programs {
inline constexpr std::string_view Palette = "palette";
// The palette program for still textures without a transparent texel, and for untextured draws.
inline constexpr std::string_view PaletteOpaque = "palette_opaque";
inline constexpr std::string_view PaletteColour = "palette_colour";
// The opaque program for untinted draws of white vertices.
inline constexpr std::string_view PaletteWhite = "palette_white";
inline constexpr std::string_view Mirror = "mirror";
inline constexpr std::string_view Enhanced = "enhanced";
inline constexpr std::string_view Sky = "sky";
inline constexpr std::string_view Gamma = "gamma";
inline constexpr std::string_view Stereo = "stereo";
inline constexpr std::string_view Depth = "depth";
inline constexpr std::string_view Occlusion = "occlusion";
inline constexpr std::string_view Post = "post";
inline constexpr std::string_view All[] = {Depth,         Enhanced,      Gamma,        Mirror, Occlusion, Palette,
                                         PaletteColour, PaletteOpaque, PaletteWhite, Post,   Sky,       Stereo};
// The pixel program with a second uniform buffer (the point lights).
inline constexpr std::string_view EnhancedPixel = "enhanced.ps";
} // namespace Programs

// Texture-sampler pairs of a program's pixel stage: post 3, depth 1, gamma 1, enhanced 4, others 2.
std::int32_t FragmentSamplerCount(std::string_view program);
// Uniform buffers of a program file ("palette.vs"): two for "enhanced.ps", one for every other.
std::int32_t UniformBufferCount(std::string_view file);

} // namespace Qor::Engine::Render
