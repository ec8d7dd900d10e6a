// Shader programs from the embedded files and the graphics pipelines made from them.

#include "engine/render/EmbeddedFiles.h"
#include "engine/render/Renderer.h"
#include "runtime/core/Exceptions.h"

#include <fmt/format.h>

#include <cstddef>

namespace Qor::Engine::Render {
namespace {

// Builds graphics pipelines on demand and keeps one for each distinct key. GetPipeline looks in
// the cache and turns to CreatePipeline on a miss, which loads two shader programs from the
// embedded files and derives blend, rasteriser and depth state from the key. The texture formats
// come from renderer members and are not passed in the key, so a cached pipeline stays tied to the
// formats that held when it was made. PaletteProgramFor separately picks the cheapest palette
// program that a draw item's texture, tint and vertices allow.
constexpr float kShadowSlopeBias = 2.0f;

// Counts other than 2 and 4 fall back to one sample, so a request for 8 gives 1.
SDL_GPUSampleCount SdlSampleCount(std::int32_t samples) {
    switch (samples) {
    case 2:
        return SDL_GPU_SAMPLECOUNT_2;
    case 4:
        return SDL_GPU_SAMPLECOUNT_4;
    default:
        return SDL_GPU_SAMPLECOUNT_1;
    }
}

bool Blends(DrawKind kind) {
    return kind == DrawKind::Blended || kind == DrawKind::Overlay;
}

SDL_GPUColorTargetDescription ColourTarget(const PipelineKey& key, SDL_GPUTextureFormat format) {
    SDL_GPUColorTargetDescription target{};
    target.format = format;
    SDL_GPUColorTargetBlendState& blend = target.blend_state;
    // The factors below are filled in for all kinds, but take effect only when this flag is set.
    blend.enable_blend = Blends(key.Kind);
    blend.src_color_blendfactor = SDL_GPU_BLENDFACTOR_SRC_ALPHA;
    // With source 0.8 at alpha 0.5 over 0.4, Blend 1 adds to 0.4 + 0.4 = 0.8, while other values
    // mix to 0.4 + 0.2 = 0.6.
    blend.dst_color_blendfactor =
        key.Blend == 1 ? SDL_GPU_BLENDFACTOR_ONE : SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    blend.color_blend_op = SDL_GPU_BLENDOP_ADD;
    blend.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
    blend.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    blend.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    blend.color_write_mask = SDL_GPU_COLORCOMPONENT_R | SDL_GPU_COLORCOMPONENT_G | SDL_GPU_COLORCOMPONENT_B |
                             SDL_GPU_COLORCOMPONENT_A;
    blend.enable_color_write_mask = true;
    return target;
}

SDL_GPURasterizerState Rasteriser(const PipelineKey& key) {
    SDL_GPURasterizerState state{};
    state.fill_mode = SDL_GPU_FILLMODE_FILL;
    // Back faces are dropped only for solid, buffer-fed draws outside target 2; blended and shadow
    // draws keep both sides.
    bool cull = key.VertexInput == 0 && key.Kind == DrawKind::Solid && key.Target != 2;
    state.cull_mode = cull ? SDL_GPU_CULLMODE_BACK : SDL_GPU_CULLMODE_NONE;
    state.front_face = SDL_GPU_FRONTFACE_CLOCKWISE;
    state.enable_depth_bias = key.Target == 2;
    // The offset grows with a surface's depth slope. The constant bias stays 0 from the
    // initialiser, so a surface without slope is not shifted.
    state.depth_bias_slope_factor = key.Target == 2 ? kShadowSlopeBias : 0;
    state.enable_depth_clip = true;
    return state;
}

SDL_GPUDepthStencilState DepthState(const PipelineKey& key) {
    SDL_GPUDepthStencilState state{};
    state.compare_op = SDL_GPU_COMPAREOP_LESS_OR_EQUAL;
    bool buffer = key.VertexInput == 0;
    // The sky is tested against the depth of what was drawn before it and writes none.
    bool sky = key.Shader == Programs::Sky;
    state.enable_depth_test = (buffer || sky) && key.Kind != DrawKind::OnTop && key.Kind != DrawKind::Overlay;
    // Blended draws are tested but do not write: solid surfaces in front hide them, yet they do
    // not hide what is drawn later behind them.
    state.enable_depth_write = buffer && key.Kind != DrawKind::Blended && key.Kind != DrawKind::OnTop &&
                               key.Kind != DrawKind::Overlay;
    return state;
}

// Releases a shader program when the pipeline that needed it is made, or on failure.
struct ShaderGuard {
    SDL_GPUDevice* Device;
    SDL_GPUShader* Shader;
    ~ShaderGuard() {
        SDL_ReleaseGPUShader(Device, Shader);
    }
};

} // namespace

// The file name already carries its vertex or pixel suffix; stage 0 means vertex and other values
// mean fragment. The caller owns the returned shader and must release it, which CreatePipeline
// does through ShaderGuard.
SDL_GPUShader* Renderer::CreateShader(std::string_view file, std::int32_t stage, std::int32_t samplers) {
    std::string path = fmt::format("{}{}{}", EmbeddedNames::ShaderFolder, file, DeviceShaderFormat.Extension);
    auto code = EmbeddedFiles::Find(path);
    if (!code) {
        throw Qor::InvalidOperationException(fmt::format("Shader {} not embedded: {}", file, path));
    }
    SDL_GPUShaderCreateInfo info{};
    info.code_size = code->size();
    info.code = code->data();
    info.entrypoint = stage == 0 ? "vs_main" : "ps_main";
    info.format = DeviceShaderFormat.Flag;
    info.stage = stage == 0 ? SDL_GPU_SHADERSTAGE_VERTEX : SDL_GPU_SHADERSTAGE_FRAGMENT;
    // SDL binds resources by these declared counts, so they must agree with what the shader itself
    // uses.
    info.num_samplers = static_cast<Uint32>(samplers);
    info.num_uniform_buffers = static_cast<Uint32>(UniformBufferCount(file));
    SDL_GPUShader* shader = SDL_CreateGPUShader(Device, &info);
    CheckSdl(shader != nullptr, fmt::format("SDL_CreateGPUShader {}", file));
    return shader;
}

std::string_view Renderer::PaletteProgramFor(const DrawItem& item) const {
    const Material& material = item.Material;
    if (!OpaquePrograms) {
        return Programs::Palette;
    }
    // Tested before the opacity lookup, because -1 is not a texture id.
    if (material.Texture == -1) {
        return Programs::PaletteColour;
    }
    // Only one texture is looked up below, which says nothing of the other frames of an animation,
    // so animated materials take the general program.
    const bool still = material.Frames <= 1;
    if (!still || !Opaque.IsOpaque(material.Texture)) {
        return Programs::Palette;
    }
    const bool untinted = material.Tint == Colour{1, 1, 1, 1};
    // The tint test comes first and spares the vertex lookup. A tint of {1, 1, 1, 0.5} gives
    // PaletteOpaque even when all vertices in the range are white.
    return untinted && White.AreWhite(item.Buffer, item.First, item.Count) ? Programs::PaletteWhite
                                                                            : Programs::PaletteOpaque;
}

SDL_GPUGraphicsPipeline* Renderer::GetPipeline(const PipelineKey& key) {
    auto found = Pipelines.find(key);
    if (found != Pipelines.end()) {
        return found->second;
    }
    SDL_GPUGraphicsPipeline* pipeline = CreatePipeline(key);
    // Stored only after creation has returned, so an exception leaves no entry and the next call
    // tries again.
    Pipelines.emplace(key, pipeline);
    return pipeline;
}

SDL_GPUGraphicsPipeline* Renderer::CreatePipeline(const PipelineKey& key) {
    // Each shader gets its guard at once: if loading the pixel program throws, the vertex program
    // is still released.
    ShaderGuard vertex{Device, CreateShader(key.Shader + std::string(EmbeddedNames::VertexSuffix), 0, 0)};
    ShaderGuard pixel{Device, CreateShader(key.Shader + std::string(EmbeddedNames::PixelSuffix), 1,
                                           FragmentSamplerCount(key.Shader))};

    SDL_GPUGraphicsPipelineCreateInfo info{};
    info.vertex_shader = vertex.Shader;
    info.fragment_shader = pixel.Shader;

    SDL_GPUVertexBufferDescription buffer{};
    buffer.slot = 0;
    buffer.pitch = sizeof(Vertex);
    buffer.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;
    // The locations 0, 1 and 2 must match the vertex shader's inputs. The colour bytes are
    // normalised, so 255 reaches the shader as 1.0.
    SDL_GPUVertexAttribute attributes[3] = {
        {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, static_cast<Uint32>(offsetof(Vertex, X))},
        {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, static_cast<Uint32>(offsetof(Vertex, U))},
        {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM, static_cast<Uint32>(offsetof(Vertex, R))},
    };
    // For other inputs no vertex buffer is described. SDL reads the descriptions through pointers,
    // so these locals must live until the create call.
    if (key.VertexInput == 0) {
        info.vertex_input_state.vertex_buffer_descriptions = &buffer;
        info.vertex_input_state.num_vertex_buffers = 1;
        info.vertex_input_state.vertex_attributes = attributes;
        info.vertex_input_state.num_vertex_attributes = 3;
    }
    info.primitive_type = key.Primitive == 1 ? SDL_GPU_PRIMITIVETYPE_LINELIST : SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.rasterizer_state = Rasteriser(key);
    info.multisample_state.sample_count = SdlSampleCount(key.Samples);
    info.depth_stencil_state = DepthState(key);

    SDL_GPUColorTargetDescription colour = ColourTarget(key, ColourFormat);
    // Targets other than 0 are depth only: they keep zero colour targets.
    if (key.Target == 0) {
        info.target_info.color_target_descriptions = &colour;
        info.target_info.num_color_targets = 1;
    }
    info.target_info.depth_stencil_format = key.Target == 0 ? DepthFormat : ShadowDepthFormat;
    // VertexInput 2 is for passes without a depth target, and the format set above then has no
    // effect.
    info.target_info.has_depth_stencil_target = key.VertexInput != 2;

    SDL_GPUGraphicsPipeline* pipeline = SDL_CreateGPUGraphicsPipeline(Device, &info);
    CheckSdl(pipeline != nullptr, fmt::format("SDL_CreateGPUGraphicsPipeline {} {}", key.Shader, DrawKindName(key.Kind)));
    return pipeline;
}

} // namespace Qor::Engine::Render
