/*
 * Turns build, GPU, display, layout and look values into text for the log and the overlay. Each
 * public function only formats its arguments and returns the result, keeping no state between
 * calls. The helpers in the unnamed namespace choose the words for single values, and the log
 * lines and StatusLine share some of them so that both name a device or a window mode alike.
 */
#include "engine/diagnostics/SystemReport.h"

#include "engine/platform/ScreenModes.h"
#include "engine/render/GpuBackend.h"
#include "engine/render/RenderScale.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <cmath>

namespace Qor::Engine::Diagnostics::SystemReport {
namespace {

constexpr float MillimetresPerInch = 25.4f;

std::string DeviceName(const Render::DeviceInfo& gpu) {
    return gpu.Name.empty() ? "unknown" : gpu.Name;
}

// Hidden is tested first, so a hidden window reads "hidden" whatever its fullscreen mode. A mode
// other than 1 or 2 counts as windowed.
std::string ModeWord(const DisplayStatus& status) {
    if (status.Hidden) {
        return "hidden";
    }
    switch (status.FullscreenMode) {
    case 2: return "exclusive fullscreen";
    case 1: return "fullscreen";
    default: return "windowed";
    }
}

// Counts of 0 and 1 both mean no multisampling and read "off"; 4 reads "4x".
std::string MsaaText(std::int32_t samples) {
    return samples < 2 ? "off" : fmt::format("{}x", samples);
}

// A whole number of the layout line: rounded with halves away from zero.
std::string Whole(float value) {
    // The format alone would round an exact half to the even neighbour and print 2.5 as "2";
    // rounding first gives "3".
    return fmt::format("{:.0f}", std::round(value));
}

std::string RenderScaleText(std::int32_t renderScale, std::int32_t windowWidth, std::int32_t windowHeight) {
    if (renderScale != 0) {
        return fmt::format("{} %", renderScale);
    }
    // The percentage is worked out from the window size passed in, so the line shows what the
    // automatic setting comes to at that size.
    return fmt::format("Auto ({} %)", Render::AutoRenderScale(windowWidth, windowHeight));
}

} // namespace

std::string Banner(const BuildInfo& build) {
    return fmt::format("QOR SDL {} | {} | SDL {}", build.Version, build.Compiler, build.Sdl);
}

std::string GpuLine(const Render::DeviceInfo& gpu) {
    // The optional part brings its own comma, so a missing driver version leaves no stray
    // punctuation.
    const std::string driver = gpu.DriverVersion.empty() ? "" : fmt::format(", driver {}", gpu.DriverVersion);
    return fmt::format("GPU: {} ({} via SDL_GPU){}", DeviceName(gpu), Render::GpuBackendName(gpu.Backend), driver);
}

std::string DisplayLine(const DisplayStatus& status) {
    using Platform::SizeText;
    // The text "8 bits per channel, SDR" is fixed and does not come from the status.
    return fmt::format("Display: {} @ {:.2f} Hz, window {} ({}), render target {}, ",
                       SizeText(status.DesktopWidth, status.DesktopHeight), status.RefreshRate,
                       SizeText(status.WindowWidth, status.WindowHeight), ModeWord(status),
                       SizeText(status.TargetWidth, status.TargetHeight)) +
           fmt::format("swapchain {} (8 bits per channel, SDR), depth {}, MSAA {}, ", status.SwapchainFormat,
                       status.DepthFormat, MsaaText(status.Samples)) +
           fmt::format("present mode {}", Render::VSyncName(status.PresentMode));
}

std::string LayoutLine(float unitsPerMillimetre, const Platform::TouchRect& safeArea, std::int32_t renderScale,
                       std::int32_t windowWidth, std::int32_t windowHeight, Render::Quality quality) {
    const char* qualityName = quality == Render::Quality::Mobile ? "Mobile" : "Full";
    // The density is converted before it is rounded: 4 units per millimetre times 25.4 is 101.6,
    // printed as 102.
    return fmt::format("Layout: {} units/inch, safe area {},{} {}x{}, ", Whole(unitsPerMillimetre * MillimetresPerInch),
                       Whole(safeArea.X), Whole(safeArea.Y), Whole(safeArea.Width), Whole(safeArea.Height)) +
           fmt::format("render scale {}, quality {}", RenderScaleText(renderScale, windowWidth, windowHeight),
                       qualityName);
}

std::string LookLine(std::int32_t look, const std::vector<std::string>& mods) {
    // A look other than 1 prints as "Original".
    return fmt::format("Look: {}, mods: {}", look == 1 ? "Enhanced" : "Original",
                       mods.empty() ? std::string("none") : String::Join(", ", mods));
}

std::vector<std::string> StatusLine(const Render::DeviceInfo& gpu, const DisplayStatus& status) {
    using Platform::SizeText;
    return {fmt::format("GPU {}, {}", DeviceName(gpu), Render::GpuBackendName(gpu.Backend)),
            fmt::format("window {} {}, target {}, {}, {}", SizeText(status.WindowWidth, status.WindowHeight),
                        ModeWord(status), SizeText(status.TargetWidth, status.TargetHeight), status.SwapchainFormat,
                        Render::VSyncName(status.PresentMode))};
}

} // namespace Qor::Engine::Diagnostics::SystemReport
