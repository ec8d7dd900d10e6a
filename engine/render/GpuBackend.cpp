/*
 * Keeps one table of back ends with their display and driver names and answers name lookups in
 * both directions from it. Auto has no row there, which is why a table lookup that misses ends in
 * Auto or in no value. The platform functions build on one another: the list a platform offers
 * decides whether a request stands, and the platform's default replaces one that does not.
 */
#include "engine/render/GpuBackend.h"

#include "runtime/text/String.h"

#include <algorithm>

namespace Qor::Engine::Render {
namespace {

struct BackendEntry {
    GpuBackend Backend;
    std::string_view Name;
    std::string_view Driver;
};

constexpr BackendEntry kBackends[] = {
    {GpuBackend::Direct3D12, "Direct3D 12", "direct3d12"},
    {GpuBackend::Vulkan, "Vulkan", "vulkan"},
    {GpuBackend::Metal, "Metal", "metal"},
};

const BackendEntry* FindEntry(GpuBackend backend) {
    for (const BackendEntry& entry : kBackends) {
        if (entry.Backend == backend) {
            return &entry;
        }
    }
    return nullptr;
}

bool Holds(const std::vector<GpuBackend>& list, GpuBackend backend) {
    return std::find(list.begin(), list.end(), backend) != list.end();
}

} // namespace

std::string GpuBackendName(GpuBackend backend) {
    const BackendEntry* entry = FindEntry(backend);
    return std::string(entry ? entry->Name : "Auto");
}

std::optional<std::string_view> BackendDriverName(GpuBackend backend) {
    const BackendEntry* entry = FindEntry(backend);
    if (!entry) {
        return std::nullopt;
    }
    return entry->Driver;
}

GpuBackend BackendFromDriverName(std::string_view driver) {
    for (const BackendEntry& entry : kBackends) {
        if (entry.Driver == driver) {
            return entry.Backend;
        }
    }
    return GpuBackend::Auto;
}

std::optional<GpuBackend> ParseGpuBackend(std::string_view text) {
    std::string lower = Qor::String::ToLowerInvariant(text);
    if (lower == "auto") {
        return GpuBackend::Auto;
    }
    // Two spellings are accepted here, so the parser does not go through the table; a new back end
    // needs a branch here as well as a row there.
    if (lower == "d3d12" || lower == "direct3d12") {
        return GpuBackend::Direct3D12;
    }
    if (lower == "vulkan") {
        return GpuBackend::Vulkan;
    }
    if (lower == "metal") {
        return GpuBackend::Metal;
    }
    return std::nullopt;
}

ShaderFormat FormatOf(GpuBackend backend) {
    switch (backend) {
    case GpuBackend::Direct3D12:
        return ShaderFormats::Dxil;
    case GpuBackend::Metal:
        return ShaderFormats::Msl;
    // Vulkan lands here, and so do Auto and values outside the enumeration.
    default:
        return ShaderFormats::Spirv;
    }
}

const std::vector<GpuBackend>& PlatformBackends(std::int32_t platform) {
    // The lists are built once, on the first call, so the returned references stay valid
    // afterwards.
    static const std::vector<GpuBackend> windows{GpuBackend::Auto, GpuBackend::Direct3D12, GpuBackend::Vulkan};
    static const std::vector<GpuBackend> desktopLinux{GpuBackend::Auto, GpuBackend::Vulkan};
    static const std::vector<GpuBackend> apple{GpuBackend::Auto, GpuBackend::Metal};
    static const std::vector<GpuBackend> vulkanOnly{GpuBackend::Vulkan};
    switch (platform) {
    case 1:
        return desktopLinux;
    case 2:
        return apple;
    case 3:
        return vulkanOnly;
    default:
        return windows;
    }
}

GpuBackend PlatformDefault(std::int32_t platform) {
    return platform == 3 ? GpuBackend::Vulkan : GpuBackend::Auto;
}

GpuBackend BackendOnPlatform(GpuBackend backend, std::int32_t platform) {
    // Direct3D12 on platform 1 becomes Auto; on platform 3 it becomes Vulkan, and so does Auto
    // itself.
    return Holds(PlatformBackends(platform), backend) ? backend : PlatformDefault(platform);
}

std::vector<GpuBackend> BackendAttempts(GpuBackend request, std::int32_t platform) {
    if (Holds(PlatformBackends(platform), request)) {
        if (request == GpuBackend::Auto) {
            return {GpuBackend::Auto};
        }
        // Auto follows as a second try in case the requested back end yields no device.
        return {request, GpuBackend::Auto};
    }
    // Also Auto on a platform that does not offer it: its default back end comes first.
    GpuBackend fallback = PlatformDefault(platform);
    // Metal on platform 3 gives Vulkan, then Auto; on platform 0 the default is Auto already, so
    // it is listed once.
    if (fallback != GpuBackend::Auto) {
        return {fallback, GpuBackend::Auto};
    }
    return {GpuBackend::Auto};
}

} // namespace Qor::Engine::Render
