// The Enhanced look's side of the renderer: the quality, the anti-aliasing sample count and its
// targets, the off-screen targets of the Enhanced passes, the point-light block, and the
// Enhanced scene: the sun's shadow map, the depth pre-pass, the lit colour pass, its mips, the
// occlusion pass and the post pass.

#include "engine/render/EnhancedTargets.h"
#include "engine/render/Renderer.h"
#include "engine/render/SunMatrix.h"

#include <SDL3/SDL_stdinc.h>

#include <cstring>

namespace Qor::Engine::Render {
namespace {

// Draws a frame in the Enhanced look and owns the targets it needs. EnhancedPass fills the shadow
// map and the scene's depth through DepthOnlyPass, draws the lit kinds into SceneColour, builds
// its mips, and lets PostPass combine colour, depth and occlusion into ActiveTarget before the
// overlays go on top. SunMatrix is the state that links the steps: it is set only while a frame
// with shadows is being drawn, and DrawEnhancedItem reads it to decide whether an item samples the
// shadow map. Targets are made on first use by EnsureEnhancedTargets, so a change of quality or
// size only has to release them.
constexpr std::int32_t MaxPointLights = 16;
constexpr float ShadowDepthBias = 0.0000625f;
constexpr float ShadowNormalOffset = 0.5f;
constexpr float ShoulderKnee = 0.6f;

// Four floats of tint and four integers make the 32 bytes checked below; Unused fills the last
// group of sixteen.
struct DepthUniforms {
    Colour Tint{0, 0, 0, 0};
    std::int32_t Textured = 0;
    std::int32_t FrameCount = 0;
    std::int32_t Frame = 0;
    std::int32_t Unused = 0;
};
static_assert(sizeof(DepthUniforms) == 32);

// World goes along beside the full transform because the transform alone, which ends in clip
// space, no longer gives the position in the world.
struct EnhancedVertexUniforms {
    Qor::Matrix4x4 Transform;
    Qor::Matrix4x4 World;
};
static_assert(sizeof(EnhancedVertexUniforms) == 128);

struct Float4 {
    float X = 0, Y = 0, Z = 0, W = 0;
};

Float4 Of(Vector3 v, float w) {
    return {v.X, v.Y, v.Z, w};
}

// The bytes are pushed as they lie here, so the order and size of the fields are a contract with
// the shader: 16 for the tint, 16 for the integers, 64 for the matrix and 7 times 16 for the
// vectors give 208.
struct EnhancedFragmentUniforms {
    Colour Tint;
    std::int32_t Textured = 0;
    std::int32_t FrameCount = 0;
    std::int32_t Frame = 0;
    std::int32_t Mode = 0;
    Qor::Matrix4x4 SunMatrix = Qor::Matrix4x4::Identity();
    Float4 Sun;
    Float4 SunColour;
    Float4 Sky;
    Float4 Ground;
    Float4 Camera;
    Float4 Haze;
    Float4 Shadow;
};
static_assert(sizeof(EnhancedFragmentUniforms) == 208);

struct PostUniforms {
    Qor::Matrix4x4 ClipToView;
    Qor::Matrix4x4 ViewToClip;
    Float4 Screen;
    Float4 Occlusion;
    Float4 Glow;
};
static_assert(sizeof(PostUniforms) == 176);

// Each light takes two neighbouring entries, hence 2 * MaxPointLights: 16 bytes for the count and
// 32 entries of 16 bytes give 528. Raising MaxPointLights changes the size, and the assertion
// below then stops the build.
struct PointLightUniforms {
    Float4 Count;
    Float4 Lights[2 * MaxPointLights];
};
static_assert(sizeof(PointLightUniforms) == 528);

// Drawing order of the lit pass. Overlay is left out because EnhancedPass draws it after the post
// pass, which therefore does not alter it.
constexpr DrawKind LitKinds[] = {DrawKind::Solid, DrawKind::DoubleSided, DrawKind::Mirror, DrawKind::Blended,
                                 DrawKind::OnTop};

// What each depth-only pass draws: the pre-pass every non-line item up to Mirror, the shadow map
// the lit Solid and DoubleSided ones.
bool DrawsDepth(const DrawItem& item, std::int32_t passType) {
    if (item.Primitive == Primitive::LineList) {
        return false;
    }
    DrawKind kind = item.Material.Kind;
    if (passType == 1) {
        // Compares the numeric values of the kinds, so this test depends on the order in which
        // DrawKind declares them.
        return static_cast<std::int32_t>(kind) <= static_cast<std::int32_t>(DrawKind::Mirror);
    }
    return (kind == DrawKind::Solid || kind == DrawKind::DoubleSided) && item.Material.Shading == 1;
}

} // namespace

// Only the shadow map and the occlusion target get their size from the quality, so only these two
// are released; EnsureEnhancedTargets makes them again at the new size in the next Enhanced frame.
void Renderer::SetQuality(Render::Quality quality) {
    if (quality == Quality) {
        return;
    }
    Quality = quality;
    ReleaseShadowMap();
    if (OcclusionTarget) {
        SDL_ReleaseGPUTexture(Device, OcclusionTarget);
        OcclusionTarget = nullptr;
    }
}

std::int32_t Renderer::ChooseSampleCount() const {
    // A count qualifies only if both formats support it, since the colour and depth targets of one
    // pass must have the same number of samples. The callback treats any value other than 4 as 2.
    return Render::ChooseSampleCount(Antialiasing, [this](std::int32_t samples) {
        SDL_GPUSampleCount count = samples == 4 ? SDL_GPU_SAMPLECOUNT_4 : SDL_GPU_SAMPLECOUNT_2;
        return SDL_GPUTextureSupportsSampleCount(Device, ColourFormat, count) &&
               SDL_GPUTextureSupportsSampleCount(Device, DepthFormat, count);
    });
}

// With one sample both pointers stay null, and that is what ColourTargetInfo and DepthTargetInfo
// test to choose between multisampled and plain targets. Old targets must be released before the
// call, as EnsureRenderTarget does, because the pointers are overwritten.
void Renderer::CreateMsaaTargets(std::int32_t width, std::int32_t height) {
    if (SampleCount <= 1) {
        return;
    }
    MsaaColour = CreateTargetTexture(ColourFormat, width, height,
                                     SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, 1, SampleCount);
    MsaaDepth = CreateTargetTexture(DepthFormat, width, height, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, 1,
                                    SampleCount);
}

// Kept apart from ReleaseTargets because the map's side depends on the quality and not on the
// frame's size: resizing the window leaves it in place.
void Renderer::ReleaseShadowMap() {
    if (ShadowMap) {
        SDL_ReleaseGPUTexture(Device, ShadowMap);
        ShadowMap = nullptr;
    }
}

// Creates only what is missing, so calling it each frame costs four tests. TargetWidth and
// TargetHeight must already be set, which EnsureRenderTarget does earlier in the frame.
void Renderer::EnsureEnhancedTargets() {
    constexpr SDL_GPUTextureUsageFlags sampledDepth =
        SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET;
    constexpr SDL_GPUTextureUsageFlags sampledColour = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    if (!ShadowMap) {
        std::int32_t side = ShadowMapSize(Quality);
        ShadowMap = CreateTargetTexture(ShadowDepthFormat, side, side, sampledDepth, 1, 1);
    }
    if (!OcclusionTarget) {
        TargetSize size = OcclusionSize(TargetWidth, TargetHeight, Quality);
        OcclusionTarget = CreateTargetTexture(ColourFormat, size.Width, size.Height,
                                              sampledColour, 1, 1);
    }
    if (!SceneColour) {
        SceneColour = CreateTargetTexture(ColourFormat, TargetWidth, TargetHeight,
                                          sampledColour, SceneColourLevels(TargetWidth, TargetHeight), 1);
    }
    if (!SceneDepth) {
        SceneDepth = CreateTargetTexture(ShadowDepthFormat, TargetWidth, TargetHeight, sampledDepth, 1, 1);
    }
}

// Without area lighting the count is 0, but the zeroed block is still pushed, so no lights from an
// earlier frame remain.
void Renderer::UploadPointLights(SDL_GPUCommandBuffer* commandBuffer, const View& view) {
    std::array<Light, MaxPointLights> nearest{};
    std::int32_t count = AreaLighting ? Lights.Nearest(view.Eye, nearest) : 0;
    PointLightUniforms block{};
    block.Count.X = static_cast<float>(count);
    for (std::int32_t i = 0; i < count; ++i) {
        const Light& light = nearest[static_cast<std::size_t>(i)];
        // Light i fills entries 2i and 2i + 1: light 3 puts its position and radius in entry 6 and
        // its colour in entry 7.
        block.Lights[2 * i] = Of(light.Position, light.Radius);
        block.Lights[2 * i + 1] = Of(light.Colour, 0);
    }
    // The copy outlives this call because uniform data belongs to one command buffer:
    // BreakCommandBuffer pushes the same bytes again into each buffer it opens.
    std::memcpy(PointLightBlock.data(), &block, sizeof block);
    SDL_PushGPUFragmentUniformData(commandBuffer, 1, PointLightBlock.data(),
                                   static_cast<Uint32>(PointLightBlock.size()));
}

// The command buffer is passed by reference because a pass may be split across several; after each
// step the variable names the one to go on with.
void Renderer::EnhancedPass(SDL_GPUCommandBuffer*& commandBuffer, const View& view, const Colour& clearColour,
                            const AreaLight& areaLight) {
    EnsureEnhancedTargets();
    // Without shadows SunMatrix stays empty, the shadow pass is skipped and DrawEnhancedItem turns
    // the shadow term off.
    if (areaLight.Shadows == 1) {
        SunMatrix = Render::SunMatrix(areaLight.SunDirection, view.Eye, areaLight.ShadowExtent,
                                      ShadowMapSize(Quality));
        DepthOnlyPass(commandBuffer, ShadowMap, *SunMatrix, 2);
        ShadowPasses += 1;
    }
    // Fills a single-sampled depth image that PostPass can sample. The lit pass does not reuse it:
    // it clears and writes the depth target from DepthTargetInfo.
    DepthOnlyPass(commandBuffer, SceneDepth, view.ViewProjection, 1);

    SDL_GPUColorTargetInfo colour = ColourTargetInfo(SceneColour, clearColour);
    SDL_GPURenderPass* pass = BeginPass(commandBuffer, &colour, DepthTargetInfo());
    // DrawSky and RenderItem put this count in their pipeline keys, so it must match the targets
    // of the open pass and return to 1 once the pass ends.
    PassSampleCount = SampleCount;
    if (Sky && Background == BackgroundMode::Sky) {
        DrawSky(commandBuffer, pass, view);
    }
    for (DrawKind kind : LitKinds) {
        DrawKindPass(commandBuffer, pass, Queue.MainList(), kind, view);
    }
    SDL_EndGPURenderPass(pass);
    PassSampleCount = 1;
    // Has to follow the end of the pass: mips cannot be generated inside one, and with
    // multisampling SceneColour receives its pixels only when the pass resolves.
    SDL_GenerateMipmapsForGPUTexture(commandBuffer, SceneColour);

    PostPass(commandBuffer, view, areaLight);
    if (Queue.Layers().empty()) {
        DrawOverlayPass(commandBuffer);
    } else {
        DrawOverlayLayers(commandBuffer);
    }
    // Cleared after the overlay layers, so their lit items still find this frame's shadow map,
    // while the next frame starts without a stale matrix.
    SunMatrix.reset();
}

void Renderer::DepthOnlyPass(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPUTexture* target,
                             const Qor::Matrix4x4& matrix, std::int32_t passType) {
    SDL_GPUDepthStencilTargetInfo depth{};
    depth.texture = target;
    depth.clear_depth = 1.0f;
    depth.load_op = SDL_GPU_LOADOP_CLEAR;
    depth.store_op = SDL_GPU_STOREOP_STORE;
    depth.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
    depth.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
    // No colour target: BeginPass then leaves Pass.Colour empty, and a split pass is resumed
    // without one too.
    SDL_GPURenderPass* pass = BeginPass(commandBuffer, nullptr, depth);
    for (const DrawItem& item : Queue.MainList()) {
        if (!DrawsDepth(item, passType)) {
            continue;
        }
        // Comes before the depth range, because a break starts a new pass in which the range has
        // to be set again.
        BreakCommandBuffer(commandBuffer, pass);
        // The pre-pass needs the same near and far halves as the lit pass. The shadow map keeps
        // the default viewport, since SetDepthRange would apply the frame's width and height to
        // its square.
        if (passType == 1) {
            SetDepthRange(pass, item.Far);
        }
        DrawDepthItem(commandBuffer, pass, item, matrix, passType);
    }
    SDL_EndGPURenderPass(pass);
}

void Renderer::DrawDepthItem(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass, const DrawItem& item,
                             const Qor::Matrix4x4& matrix, std::int32_t passType) {
    const Material& material = item.Material;
    // Mirror items, which the pre-pass also draws, share the DoubleSided pipeline.
    DrawKind kind = material.Kind == DrawKind::Solid ? DrawKind::Solid : DrawKind::DoubleSided;
    BindPipeline(pass, {std::string(Programs::Depth), kind, 0, 0, 1, passType, 0});
    BindMeshBuffers(pass, item.Buffer);
    Qor::Matrix4x4 transform = item.Model * matrix;
    SDL_PushGPUVertexUniformData(commandBuffer, 0, &transform, sizeof transform);
    // A mirror's own texture is not sampled for depth; texture 0 fills the slot, and the Textured
    // flag of 0 goes with it.
    bool textured = material.Texture != -1 && material.Kind != DrawKind::Mirror;
    SDL_GPUTextureSamplerBinding sampler{TextureOf(textured ? material.Texture : 0), PointRepeatSampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &sampler, 1);
    DepthUniforms uniforms{{0, 0, 0, 0}, textured ? 1 : 0, material.Frames, item.Frame, 0};
    SDL_PushGPUFragmentUniformData(commandBuffer, 0, &uniforms, sizeof uniforms);
    DrawRange(pass, item.First, item.Count, false);
}

void Renderer::DrawEnhancedItem(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass, const DrawItem& item,
                                const Qor::Matrix4x4& transform, std::int32_t arrayClass, const View& view) {
    const Material& material = item.Material;
    EnhancedVertexUniforms vertex{transform, item.Model};
    SDL_PushGPUVertexUniformData(commandBuffer, 0, &vertex, sizeof vertex);
    // The palette path's remembered state no longer holds.
    Pass.Transform.reset();
    Pass.Fragment.reset();
    Pass.IndexTexture = nullptr;
    Pass.PaletteTexture = nullptr;

    bool textured = material.Texture != -1;
    // The map is bound only for the lit class in a frame that drew one; otherwise texture 0 fills
    // the slot and the last component of Shadow is 0.
    bool shadowed = arrayClass == TextureArrays::LitClass && SunMatrix.has_value();
    SDL_GPUTexture* colourArray =
        !textured || arrayClass == TextureArrays::OverlayPaletteClass ? EmptyArray : ArrayTextureFor(material);
    SDL_GPUSampler* arraySampler =
        arrayClass == TextureArrays::OverlayReplacementClass ? LinearClampSampler : ArraySampler;
    SDL_GPUTextureSamplerBinding samplers[4] = {
        {TextureOf(textured ? material.Texture : 0), PointClampSampler},
        {TextureOf(textured ? material.Palette : 0), PointClampSampler},
        {shadowed ? ShadowMap : TextureOf(0), PointClampSampler},
        {colourArray, arraySampler},
    };
    SDL_BindGPUFragmentSamplers(pass, 0, samplers, 4);

    EnhancedFragmentUniforms uniforms;
    uniforms.Tint = material.Tint;
    uniforms.Textured = textured ? 1 : 0;
    uniforms.FrameCount = material.Frames;
    uniforms.Frame = item.Frame;
    uniforms.Mode = arrayClass;
    if (SunMatrix) {
        uniforms.SunMatrix = *SunMatrix;
    }
    if (AreaLighting) {
        const AreaLight& light = *AreaLighting;
        uniforms.Sun = Of(Vector3::Normalize(light.SunDirection), light.Exposure);
        uniforms.SunColour = Of(light.SunColour, 0);
        uniforms.Sky = Of(light.SkyColour, ShoulderKnee);
        uniforms.Ground = Of(light.GroundColour, 0);
        uniforms.Haze = Of(light.HazeColour, light.HazeDensity);
    } else {
        // Neutral light for items with an array class in a frame without area lighting: no sun,
        // white from sky and ground, an exposure of 1 and no haze.
        uniforms.Sun = {0, 0, 0, 1};
        uniforms.SunColour = {0, 0, 0, 0};
        uniforms.Sky = {1, 1, 1, ShoulderKnee};
        uniforms.Ground = {1, 1, 1, 0};
        uniforms.Haze = {0, 0, 0, 0};
    }
    uniforms.Camera = Of(view.Eye, 0);
    uniforms.Shadow = {static_cast<float>(ShadowMapSize(Quality)), ShadowDepthBias, ShadowNormalOffset,
                       shadowed ? 1.0f : 0.0f};
    SDL_PushGPUFragmentUniformData(commandBuffer, 0, &uniforms, sizeof uniforms);
    DrawRange(pass, item.First, item.Count, item.Primitive == Primitive::LineList);
}

void Renderer::PostPass(SDL_GPUCommandBuffer* commandBuffer, const View& view, const AreaLight& areaLight) {
    PostUniforms uniforms;
    uniforms.ClipToView = view.ClipToDirection;
    uniforms.ViewToClip = Qor::Matrix4x4::Identity();
    Qor::Matrix4x4 inverse;
    if (Qor::Matrix4x4::Invert(uniforms.ClipToView, inverse)) {
        // If the matrix has no inverse, the identity set above stays, so the shader gets defined
        // values.
        uniforms.ViewToClip = inverse;
    }
    auto w = static_cast<float>(TargetWidth);
    auto h = static_cast<float>(TargetHeight);
    // Size and its reciprocal: a target of 1600 by 800 gives 1600, 800, 0.000625 and 0.00125.
    uniforms.Screen = {w, h, 1.0f / w, 1.0f / h};
    uniforms.Occlusion = {12.0f, 1.5f, areaLight.HazeDensity, Quality == Render::Quality::Mobile ? 2.0f : 1.0f};
    uniforms.Glow = {areaLight.Glow, 0.8f, 0.8f, 3.0f};

    // The occlusion pass must come first, because the post pass samples its result. Both read the
    // same uniforms and draw one triangle of three vertices without a mesh.
    SDL_GPURenderPass* pass = BeginScreenPass(commandBuffer, OcclusionTarget, Programs::Occlusion);
    SDL_GPUTextureSamplerBinding occlusionInputs[2] = {{SceneColour, LinearClampSampler},
                                                       {SceneDepth, PointClampSampler}};
    SDL_BindGPUFragmentSamplers(pass, 0, occlusionInputs, 2);
    SDL_PushGPUFragmentUniformData(commandBuffer, 0, &uniforms, sizeof uniforms);
    DrawPrimitives(pass, 3, 0, false);
    SDL_EndGPURenderPass(pass);

    pass = BeginScreenPass(commandBuffer, ActiveTarget, Programs::Post);
    SDL_GPUTextureSamplerBinding postInputs[3] = {{SceneColour, LinearClampSampler},
                                                  {SceneDepth, PointClampSampler},
                                                  {OcclusionTarget, PointClampSampler}};
    SDL_BindGPUFragmentSamplers(pass, 0, postInputs, 3);
    SDL_PushGPUFragmentUniformData(commandBuffer, 0, &uniforms, sizeof uniforms);
    DrawPrimitives(pass, 3, 0, false);
    SDL_EndGPURenderPass(pass);
}

} // namespace Qor::Engine::Render
