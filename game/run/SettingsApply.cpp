// Pushing the settings into the engine pieces.
#include "game/run/Settings.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace Qor::Game::Flow {

// Each call writes the whole record again and leaves the record itself unchanged, so it can run
// after any change without knowing which setting moved. The input part is delegated to ApplyInput,
// which can also be called alone.
void Settings::Apply(Qor::Engine::Audio::AudioEngine& audio, Qor::Engine::Platform::Window& window,
                     Qor::Engine::Render::Renderer& renderer, Qor::Engine::Platform::Input& input) const {
    renderer.Antialiasing = static_cast<std::int32_t>(Antialiasing);
    renderer.StereoMode = Stereo;
    renderer.StereoSeparation = StereoSeparation;
    renderer.StereoConvergence = StereoConvergence;
    window.SetGyroEnabled(HeadTracking == Flow::HeadTracking::On ? 1 : 0);
    window.Touch = TouchControls;
    // Opacity is kept in percent and passed as a fraction: 100 becomes 1.0, 50 becomes 0.5. The
    // cast comes before the division, since integer division would turn every value from 0 to 99
    // into 0.
    window.SetTouchLayout(TouchLayout, static_cast<float>(TouchOpacity) / 100.0f);
    renderer.EnhancedLook = Graphics == Qor::Engine::Render::Shading::Enhanced;
    audio.SetMasterGain(static_cast<float>(MasterVolume) / 100.0f);
    audio.SetMusicGain(static_cast<float>(MusicVolume) / 100.0f);
    audio.SetEffectsGain(static_cast<float>(EffectsVolume) / 100.0f);
    audio.SetMusicFilter(MusicFilter ? 1 : 0);
    Qor::Engine::Platform::DisplayMode mode;
    mode.Kind = Fullscreen;
    mode.WindowWidth = WindowSize.Width;
    mode.WindowHeight = WindowSize.Height;
    // Without a stored exclusive size the flag is false, and the two exclusive fields keep the
    // values that DisplayMode starts with.
    mode.ExclusiveSizeSet = ExclusiveSize.has_value();
    if (ExclusiveSize) {
        mode.ExclusiveWidth = ExclusiveSize->Width;
        mode.ExclusiveHeight = ExclusiveSize->Height;
    }
    window.ApplyDisplayMode(mode);
    renderer.RenderScale = RenderScale;
    renderer.SetVSync(VSync);
    renderer.Gamma = Gamma;
    input.MouseSensitivity = MouseSensitivity;
    input.InvertMouse = InvertMouse;
    input.PadSensitivity = PadSensitivity;
    input.InvertPad = InvertPad;
    ApplyInput(input);
}

void Settings::ApplyInput(Qor::Engine::Platform::Input& input) const {
    // Resetting first lets an action that is no longer in the map fall back to its default key
    // instead of keeping its last one.
    input.ResetBindings();
    for (const auto& [action, binding] : KeyBindings) {
        input.BindKey(action, binding);
    }
    input.ResetPadBindings();
    for (const auto& [action, binding] : PadBindings) {
        input.BindPadButton(action, binding);
    }
}

} // namespace Qor::Game::Flow
