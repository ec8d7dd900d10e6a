// The stereo modes: the two eye images, each eye's frame drawn from its own camera, and their
// composition into the render target in the mode's layout.

#include "engine/render/EyeView.h"
#include "engine/render/Renderer.h"

namespace Qor::Engine::Render {

void Renderer::UpdateEyeTargets() {
    bool wanted = StereoMode != StereoMode::Off;
    // LeftEye stands for the pair, so changing from one stereo mode to another keeps both
    // textures. They are made or released only when stereo turns on or off.
    if (wanted == (LeftEye != nullptr)) {
        return;
    }
    ReleaseEyeTargets();
    if (wanted) {
        SDL_GPUTextureUsageFlags usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
        LeftEye = CreateTargetTexture(ColourFormat, TargetWidth, TargetHeight, usage, 1, 1);
        RightEye = CreateTargetTexture(ColourFormat, TargetWidth, TargetHeight, usage, 1, 1);
    }
}

void Renderer::ReleaseEyeTargets() {
    for (SDL_GPUTexture** eye : {&LeftEye, &RightEye}) {
        if (*eye) {
            SDL_ReleaseGPUTexture(Device, *eye);
            *eye = nullptr;
        }
    }
}

void Renderer::DrawEye(SDL_GPUCommandBuffer*& commandBuffer, const View& view, const Colour& clearColour,
                       std::int32_t index, float eye) {
    // Index 0 is the left eye; any other index draws into the right one.
    ActiveTarget = index == 0 ? LeftEye : RightEye;
    EyeOffset = eye;
    SingleViewPass(commandBuffer, EyeView(view, eye, StereoSeparation, StereoConvergence), clearColour);
}

SDL_GPURenderPass* Renderer::BeginScreenPass(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* target,
                                             std::string_view program) {
    SDL_GPUColorTargetInfo colour{};
    colour.texture = target;
    // The target's old contents are undefined after this, so the caller's draw has to cover every
    // pixel.
    colour.load_op = SDL_GPU_LOADOP_DONT_CARE;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commandBuffer, &colour, 1, nullptr);
    CheckSdl(pass != nullptr, "SDL_BeginGPURenderPass");
    // Bindings do not carry over from one SDL render pass to the next, so the recorded state is
    // reset before BindPipeline runs.
    Pass = PassState{};
    BindPipeline(pass, {std::string(program), DrawKind::DoubleSided, 0, 2, 1, 0, 0});
    return pass;
}

void Renderer::ComposeStereo(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* target) {
    StereoComposition composition = CompositionOf(StereoMode);
    SDL_GPURenderPass* pass = BeginScreenPass(commandBuffer, target, Programs::Stereo);
    // Slot 0 is the left eye in every mode; a swap is left to the program through the uniform
    // below.
    SDL_GPUTextureSamplerBinding samplers[2] = {{LeftEye, LinearClampSampler}, {RightEye, LinearClampSampler}};
    SDL_BindGPUFragmentSamplers(pass, 0, samplers, 2);
    // Padded to four floats. TabReversed, for example, sends layout 2 and swap 1, followed by the
    // aspect ratio and 0.
    const float mode[4] = {static_cast<float>(composition.Layout), composition.Swap ? 1.0f : 0.0f, GetAspectRatio(),
                           0};
    SDL_PushGPUFragmentUniformData(commandBuffer, 0, mode, sizeof mode);
    DrawPrimitives(pass, 3, 0, false);
    SDL_EndGPURenderPass(pass);
}

} // namespace Qor::Engine::Render
