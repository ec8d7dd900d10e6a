/*
 * Runs Settings::Apply against real audio, window, renderer and input objects and reads the
 * results back from those objects. ChangedSettings supplies the values for both tests. The first
 * test uses a hidden window, applies the changed settings and then a default Settings to the same
 * objects, so it shows both that values arrive and that they can be undone. The second repeats the
 * changed settings on a visible window, where the window size takes effect as well. Apply needs
 * all four targets to exist first, and the renderer is built on the window.
 */
#include "GpuTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "game/run/Settings.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

namespace Qor::Game::Flow {
namespace {

using Qor::Engine::Platform::Action;
using Qor::Engine::Render::VSync;

// Every field that Apply pushes, away from its default.
Settings ChangedSettings() {
    Settings s;
    s.Antialiasing = Antialiasing::X4;
    s.Stereo = Qor::Engine::Render::StereoMode::Tab;
    s.StereoSeparation = 1.5f;
    s.StereoConvergence = 20.0f;
    s.HeadTracking = HeadTracking::On;
    s.TouchControls = TouchMode::On;
    s.TouchLayout[Qor::Engine::Platform::TouchControl::Fire] = {1, 0.1f, 1, 0.1f, 10, 10};
    s.TouchOpacity = 50;
    s.Graphics = Qor::Engine::Render::Shading::Enhanced;
    // Volumes are percentages here and gains in the audio engine: 40 is expected back as 0.4, 20
    // as 0.2 and 90 as 0.9. Three different numbers also expose a volume sent to the wrong gain.
    s.MasterVolume = 40;
    s.MusicVolume = 20;
    s.EffectsVolume = 90;
    s.MusicFilter = false;
    s.Fullscreen = FullscreenMode::Off;
    s.WindowSize = {800, 600};
    s.RenderScale = 150;
    s.VSync = VSync::IMMEDIATE;
    s.Gamma = 1.5f;
    s.MouseSensitivity = 2.0f;
    s.InvertMouse = true;
    s.PadSensitivity = 0.5f;
    s.InvertPad = true;
    // Bindings are added for single actions only. Fire gets none, which lets the test check that
    // an action without an entry falls back to its default keys.
    s.KeyBindings.GetOrAdd(Action::Jump) = "PageUp";
    s.PadBindings.GetOrAdd(Action::Escape) = "Back";
    return s;
}

// The present mode SetVSync settles on: the first of the request's fallbacks the window offers.
VSync ExpectedPresentMode(const Qor::Engine::Render::Renderer& renderer, const Qor::Engine::Platform::Window& window,
                          VSync request) {
    // The order of the fallbacks matters, as the first supported one wins. Support depends on the
    // driver and the window, so the expected mode is worked out at run time instead of being
    // written into the test.
    for (VSync candidate : Qor::Engine::Render::VSyncFallbacks(request)) {
        if (SDL_WindowSupportsGPUPresentMode(renderer.Device, window.Handle(),
                                             static_cast<SDL_GPUPresentMode>(candidate))) {
            return candidate;
        }
    }
    // SDL guarantees VSYNC on every window, which makes it a valid last resort.
    return VSync::VSYNC;
}

TEST(SettingsApplyTests, EveryTargetTakesItsSetting) {
    Qor::Tests::ValidationLayer::Instance();
    Qor::Engine::Platform::Window window("QOR", 1280, 960, true);
    Qor::Engine::Render::Renderer renderer(window, Qor::Engine::Render::GpuBackend::Auto);
    Qor::Engine::Audio::AudioEngine audio(true);
    Qor::Engine::Platform::Input input;
    // A binding made before is replaced by the defaults.
    ASSERT_TRUE(input.BindKey(Action::Fire, "Space"));

    const Settings settings = ChangedSettings();
    settings.Apply(audio, window, renderer, input);

    EXPECT_EQ(renderer.Antialiasing, 2);
    EXPECT_EQ(renderer.StereoMode, Qor::Engine::Render::StereoMode::Tab);
    EXPECT_FLOAT_EQ(renderer.StereoSeparation, 1.5f);
    EXPECT_FLOAT_EQ(renderer.StereoConvergence, 20.0f);
    EXPECT_TRUE(renderer.EnhancedLook);
    EXPECT_EQ(renderer.RenderScale, 150);
    EXPECT_EQ(renderer.PresentMode, ExpectedPresentMode(renderer, window, VSync::IMMEDIATE));
    EXPECT_FLOAT_EQ(renderer.Gamma, 1.5f);
    EXPECT_EQ(window.Touch, TouchMode::On);
    // A hidden window keeps its size and never goes fullscreen.
    EXPECT_EQ(window.GetFullscreenMode(), 0);
    EXPECT_EQ(window.GetSize(), (Qor::Engine::Platform::WindowSize{1280, 960}));
    EXPECT_FLOAT_EQ(audio.MasterGain(), 0.4f);
    EXPECT_FLOAT_EQ(audio.MusicGain(), 0.2f);
    EXPECT_FLOAT_EQ(audio.EffectsGain(), 0.9f);
    EXPECT_EQ(audio.MusicFilter(), 0);
    EXPECT_FLOAT_EQ(input.MouseSensitivity, 2.0f);
    EXPECT_TRUE(input.InvertMouse);
    EXPECT_FLOAT_EQ(input.PadSensitivity, 0.5f);
    EXPECT_TRUE(input.InvertPad);
    EXPECT_EQ(input.KeyNamesFor(Action::Jump), "PageUp");
    // A freshly built Input provides the default key names, so the test needs no copy of them. The
    // match also proves that the earlier Space binding is gone.
    EXPECT_EQ(input.KeyNamesFor(Action::Fire), Qor::Engine::Platform::Input().KeyNamesFor(Action::Fire));
    EXPECT_EQ(input.PadNamesFor(Action::Escape), "Back");

    // The defaults put everything back.
    Settings().Apply(audio, window, renderer, input);
    EXPECT_EQ(renderer.Antialiasing, 0);
    EXPECT_FALSE(renderer.EnhancedLook);
    EXPECT_EQ(renderer.PresentMode, VSync::VSYNC);
    EXPECT_EQ(audio.MusicFilter(), 1);
    EXPECT_FLOAT_EQ(audio.MasterGain(), 0.8f);
    EXPECT_EQ(input.KeyNamesFor(Action::Jump), Qor::Engine::Platform::Input().KeyNamesFor(Action::Jump));
    Qor::Tests::ValidationLayer::Instance().ExpectNoReports();
}

TEST(SettingsApplyTests, AVisibleWindowTakesTheWindowSize) {
    // The starting size differs from the 800 x 600 in the settings, otherwise the size check would
    // pass without any resize.
    Qor::Engine::Platform::Window window("QOR", 640, 480, false);
    Qor::Engine::Render::Renderer renderer(window, Qor::Engine::Render::GpuBackend::Auto);
    Qor::Engine::Audio::AudioEngine audio(true);
    Qor::Engine::Platform::Input input;
    ChangedSettings().Apply(audio, window, renderer, input);
    // SDL may carry out window changes asynchronously. Without this wait GetSize could still
    // report the old size.
    SDL_SyncWindow(window.Handle());
    EXPECT_EQ(window.GetSize(), (Qor::Engine::Platform::WindowSize{800, 600}));
    EXPECT_EQ(window.GetFullscreenMode(), 0);
}

} // namespace
} // namespace Qor::Game::Flow
