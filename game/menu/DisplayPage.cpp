// The Display options page of the row engine: display mode, resolution, render scale, VSync,
// frame limit, GPU back end and gamma. Every step goes through StepOption, so it is applied to
// the window and renderer and written to settings.cfg at once.

#include "engine/platform/ScreenModes.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "game/run/SettingNames.h"
#include "game/run/Settings.h"
#include "game/menu/MenuItems.h"
#include "game/menu/OptionSteps.h"
#include "game/menu/Ui.h"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::FullscreenKind;
using Engine::Platform::ScreenMode;
using Engine::Platform::Window;
using Engine::Platform::WindowSize;
using Engine::Render::GpuBackend;
using Engine::Render::Renderer;
using Engine::Render::VSync;
using OptionSteps::StepInList;
using OptionSteps::Wrap;

// The order has to match the values of FullscreenKind: the setting's number picks the name, and a
// stepped number is cast back to the enum.
constexpr std::array<std::string_view, 3> DisplayModeNames{"Windowed", "Fullscreen", "Exclusive"};
constexpr std::int32_t DisplayModeCount = DisplayModeNames.size();
// Steps wrap within 0 to 2 and are cast back to VSync, so this has to match the number of its
// modes.
constexpr std::int32_t VSyncCount = 3;
// 0 stands for the automatic scale; the others are percentages.
constexpr std::array<std::int32_t, 5> RenderScales{0, 50, 100, 150, 200};
// 0 means no limit.
constexpr std::array<std::int32_t, 4> FrameLimits{0, 60, 120, 144};
// 0.5 to 2.0 in tenths, each written as the float a settings file's "1.1" reads back to.
constexpr std::array<float, 16> Gammas{0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f,
                                       1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};
// An unlisted gamma steps from 1.0.
constexpr std::int32_t UnlistedGamma = 5;
// An unlisted render scale, frame limit or back end steps as if it stood before the first entry.
constexpr std::int32_t Unlisted = -1;

WindowSize SizeOf(const ScreenMode& mode) {
    return {mode.Width, mode.Height};
}

std::string SizeText(const WindowSize& size) {
    return Engine::Platform::SizeText(size.Width, size.Height);
}

// Shows the size that counts in the current display mode. An exclusive mode without a chosen size
// shows the desktop size, the same one StepResolution starts from, so label and step agree.
std::string ResolutionLabel(const Flow::Settings& settings, const Window& window) {
    switch (settings.Fullscreen) {
    case FullscreenKind::Desktop:
        return fmt::format("Resolution: {} (desktop)", SizeText(SizeOf(window.GetDesktopSize())));
    case FullscreenKind::Exclusive:
        return fmt::format("Resolution: {}",
                           SizeText(settings.ExclusiveSize.value_or(SizeOf(window.GetDesktopSize()))));
    default:
        return fmt::format("Resolution: {}", SizeText(settings.WindowSize));
    }
}

// Windowed: through the window sizes; desktop fullscreen: nothing; exclusive: through the
// fullscreen modes' sizes from the exclusive size, or from the desktop size while none is set.
void StepResolution(Flow::Settings& settings, const Window& window, std::int32_t step) {
    // Windowed and exclusive sizes are separate settings, so stepping one leaves the other as it
    // was for when the player switches back.
    switch (settings.Fullscreen) {
    case FullscreenKind::Off:
        settings.WindowSize = Engine::Platform::StepSize(window.WindowedSizes(), settings.WindowSize, step);
        break;
    case FullscreenKind::Exclusive: {
        std::vector<WindowSize> sizes;
        for (const ScreenMode& mode : window.FullscreenModes()) {
            sizes.push_back(SizeOf(mode));
        }
        // ExclusiveSize stays empty until the first step here; from then on the stored size is
        // used instead of the desktop's.
        const WindowSize current = settings.ExclusiveSize.value_or(SizeOf(window.GetDesktopSize()));
        settings.ExclusiveSize = Engine::Platform::StepSize(sizes, current, step);
        break;
    }
    default:
        break;
    }
}

// Adds the mode in effect when it differs from the chosen one: Adaptive chosen while the renderer
// presents with VSYNC reads "VSync: Adaptive (On)".
std::string VSyncLabel(VSync chosen, VSync inEffect) {
    const auto name = [](VSync mode) {
        // Whatever is neither VSYNC nor IMMEDIATE is named Adaptive.
        return mode == VSync::VSYNC ? "On" : mode == VSync::IMMEDIATE ? "Off" : "Adaptive";
    };
    if (chosen == inEffect) {
        return fmt::format("VSync: {}", name(chosen));
    }
    return fmt::format("VSync: {} ({})", name(chosen), name(inEffect));
}

std::string GpuLabel(GpuBackend chosen, const Renderer& renderer) {
    // With Auto chosen, the brackets name the back end the device is using now.
    const std::string name = chosen == GpuBackend::Auto
                                 ? fmt::format("Auto ({})", Engine::Render::GpuBackendName(renderer.DeviceInfo.Backend))
                                 : Engine::Render::GpuBackendName(chosen);
    // The choice is compared with the requested back end, not the device's. If Auto was requested
    // and is still chosen, no restart is announced, even though the device reports a concrete back
    // end.
    return chosen == renderer.RequestedBackend ? fmt::format("GPU: {}", name) : fmt::format("GPU: {} (restart)", name);
}

} // namespace

void MenuItems::ShowDisplay(std::function<void()> back) {
    Clear();
    // The callbacks below keep references to the settings, window and renderer, so each label
    // shows their values at the time it is made. All three have to outlive the page's rows.
    Flow::Settings& settings = m_ui.GetSettings();
    const Window& window = m_ui.GetWindow();
    const Renderer& renderer = m_ui.GetRenderer();
    AddOption(
        [&settings] {
            const auto mode = static_cast<std::int32_t>(settings.Fullscreen);
            return fmt::format("Display mode: {}", Flow::SettingNames::NameOf(DisplayModeNames, mode));
        },
        [&settings](std::int32_t step) {
            // Wrapping keeps the number valid for the cast: one step on from Exclusive gives 3,
            // which comes back to 0, Windowed; one step back from 0 gives -1, which becomes 2.
            settings.Fullscreen = static_cast<FullscreenKind>(
                Wrap(static_cast<std::int32_t>(settings.Fullscreen) + step, DisplayModeCount));
        });
    AddOption([&settings, &window] { return ResolutionLabel(settings, window); },
              [&settings, &window](std::int32_t step) { StepResolution(settings, window, step); });
    AddOption(
        [&settings] {
            return settings.RenderScale == 0 ? std::string("Render scale: Auto")
                                             : fmt::format("Render scale: {}%", settings.RenderScale);
        },
        [&settings](std::int32_t step) {
            // A scale of 75 is not in the list, so it counts as position -1 and one step forward
            // lands on entry 0, the automatic scale.
            settings.RenderScale = StepInList<std::int32_t>(RenderScales, settings.RenderScale, step, Unlisted);
        });
    // The label compares the setting with the renderer's present mode, which may differ from what
    // was asked for.
    AddOption([&settings, &renderer] { return VSyncLabel(settings.VSync, renderer.PresentMode); },
              [&settings](std::int32_t step) {
                  const std::int32_t mode = Wrap(static_cast<std::int32_t>(settings.VSync) + step, VSyncCount);
                  settings.VSync = static_cast<VSync>(mode);
              });
    AddOption(
        [&settings] {
            return settings.FrameLimit == 0 ? std::string("Frame limit: Off")
                                            : fmt::format("Frame limit: {}", settings.FrameLimit);
        },
        [&settings](std::int32_t step) {
            settings.FrameLimit = StepInList<std::int32_t>(FrameLimits, settings.FrameLimit, step, Unlisted);
        });
    AddOption([&settings, &renderer] { return GpuLabel(settings.GpuBackend, renderer); },
              [&settings, &renderer](std::int32_t step) {
                  // The list is fetched at each step, so the choice moves among the back ends the
                  // renderer offers at that moment.
                  const std::vector<GpuBackend> backends = renderer.AvailableBackends();
                  settings.GpuBackend = StepInList<GpuBackend>(backends, settings.GpuBackend, step, Unlisted);
              });
    // The label rounds to one decimal, so an unlisted 1.04 shows as 1.0; one step forward from it
    // goes from entry 5 to entry 6, which is 1.1.
    AddOption([&settings] { return fmt::format("Gamma: {:.1f}", settings.Gamma); },
              [&settings](std::int32_t step) {
                  settings.Gamma = StepInList<float>(Gammas, settings.Gamma, step, UnlistedGamma);
              });
    // Added last so that the back row follows all the options; back is not used again here and can
    // be moved.
    AddBack(std::move(back));
}

} // namespace Qor::Game::Menu
