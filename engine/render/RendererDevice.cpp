// Creation of the GPU device: the requested back end, then SDL's own choice.

#include "engine/platform/PlatformInfo.h"
#include "engine/render/EmbeddedFiles.h"
#include "engine/render/Renderer.h"
#include "runtime/core/Console.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_properties.h>
#include <fmt/format.h>

namespace Qor::Engine::Render {
namespace {

// Device-creation properties; the two features are declared off wherever SDL knows them.
constexpr const char* kDepthClampingProperty = "SDL.gpu.device.create.feature.depth_clamping";
constexpr const char* kClipDistanceProperty = "SDL.gpu.device.create.feature.clip_distance";

// Any format other than DXIL and MSL falls through to SPIR-V, so a new format needs its own branch
// here.
const char* ShaderFormatProperty(const ShaderFormat& format) {
    if (format == ShaderFormats::Dxil) {
        return SDL_PROP_GPU_DEVICE_CREATE_SHADERS_DXIL_BOOLEAN;
    }
    if (format == ShaderFormats::Msl) {
        return SDL_PROP_GPU_DEVICE_CREATE_SHADERS_MSL_BOOLEAN;
    }
    return SDL_PROP_GPU_DEVICE_CREATE_SHADERS_SPIRV_BOOLEAN;
}

void ReportError(const std::string& line) {
    Qor::Console::Error().WriteLine(line);
}

} // namespace

// Walks the attempts in order and returns the first device that can be created, or null when all
// fail. On success DeviceShaderFormat matches the returned device, so shaders can be loaded by it.
SDL_GPUDevice* Renderer::CreateDevice(GpuBackend requested) {
    std::int32_t platform = Qor::Engine::Platform::CurrentPlatform();
    // This only reports the mismatch; which back ends are tried is decided by BackendAttempts.
    if (requested != GpuBackend::Auto && BackendOnPlatform(requested, platform) != requested) {
        ReportError(fmt::format("GPU backend {} not on this OS: using SDL's choice", GpuBackendName(requested)));
    }
    for (GpuBackend attempt : BackendAttempts(requested, platform)) {
        SDL_GPUDevice* device = attempt == GpuBackend::Auto ? AutoAttempt() : BackendAttempt(attempt);
        if (device) {
            return device;
        }
    }
    // A failed BackendAttempt leaves its format behind, so it is cleared when no device exists.
    DeviceShaderFormat = {};
    return nullptr;
}

// Sets DeviceShaderFormat before success is known. After a failure, AutoAttempt overwrites it or
// CreateDevice clears it.
SDL_GPUDevice* Renderer::BackendAttempt(GpuBackend backend) {
    DeviceShaderFormat = FormatOf(backend);
    // Checked before creation, because a device whose shaders are not embedded could not draw
    // anything.
    if (!HasFormat(DeviceShaderFormat)) {
        ReportError(fmt::format("GPU backend {}: no {} shaders in this build, using SDL's choice",
                                GpuBackendName(backend), DeviceShaderFormat.Extension));
        return nullptr;
    }
    // The local string keeps a null-terminated name alive for the whole NewDevice call.
    std::string driver(BackendDriverName(backend).value_or(""));
    SDL_GPUDevice* device = NewDevice(driver.c_str(), DeviceShaderFormat);
    if (!device) {
        ReportError(fmt::format("GPU backend {} failed ({}), using SDL's choice", GpuBackendName(backend),
                                SDL_GetError()));
    }
    return device;
}

// Offers SDL one embedded format at a time, so the order of ShaderFormats::All is the order of
// preference and the format of the resulting device is known. Failed tries are not reported.
SDL_GPUDevice* Renderer::AutoAttempt() {
    for (const ShaderFormat& format : ShaderFormats::All) {
        if (!HasFormat(format)) {
            continue;
        }
        if (SDL_GPUDevice* device = NewDevice(nullptr, format)) {
            DeviceShaderFormat = format;
            return device;
        }
    }
    return nullptr;
}

// Probes a single file, the palette program's vertex shader, and takes its presence as proof for
// the whole format. A build that embeds a format must therefore include that shader.
bool Renderer::HasFormat(const ShaderFormat& format) {
    std::string name = fmt::format("{}{}{}{}", EmbeddedNames::ShaderFolder, Programs::Palette,
                                   EmbeddedNames::VertexSuffix, format.Extension);
    return EmbeddedFiles::Find(name).has_value();
}

SDL_GPUDevice* Renderer::NewDevice(const char* driver, const ShaderFormat& format) {
    SDL_PropertiesID properties = SDL_CreateProperties();
    // With a null driver the name property stays unset, which leaves the choice of driver to SDL.
    if (driver) {
        SDL_SetStringProperty(properties, SDL_PROP_GPU_DEVICE_CREATE_NAME_STRING, driver);
    }
    // Exactly one format is declared, so SDL can only pick a driver that accepts it.
    SDL_SetBooleanProperty(properties, ShaderFormatProperty(format), true);
    SDL_SetBooleanProperty(properties, kDepthClampingProperty, false);
    SDL_SetBooleanProperty(properties, kClipDistanceProperty, false);
    SDL_SetBooleanProperty(properties, SDL_PROP_GPU_DEVICE_CREATE_DEBUGMODE_BOOLEAN, false);
    SDL_GPUDevice* device = SDL_CreateGPUDeviceWithProperties(properties);
    // The property set belongs to this function and is destroyed whether or not creation
    // succeeded.
    SDL_DestroyProperties(properties);
    return device;
}

// SDL 3.2 has no device properties: the name and driver version stay empty.
void Renderer::ReadDeviceInfo() {
    const char* driver = SDL_GetGPUDeviceDriver(Device);
    // A null driver name becomes an empty one before the lookup, so no string is built from a null
    // pointer.
    DeviceInfo.Backend = BackendFromDriverName(driver ? driver : "");
    DeviceInfo.Name.clear();
    DeviceInfo.DriverVersion.clear();
}

} // namespace Qor::Engine::Render
