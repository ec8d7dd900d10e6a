#pragma once
// What the game object uses of the window, the renderer and the audio engine while it switches
// screens and runs the frame loop. The game reaches the devices only through these, so that the
// flow runs in tests with doubles; the program hands the real window, renderer and audio engine
// in behind them.

#include "engine/platform/TouchControls.h"
#include "engine/render/FrameStats.h"
#include "engine/render/Quality.h"
#include "engine/render/ResourceMark.h"
#include "engine/render/VSync.h"
#include "game/flow/DisplayStatus.h"
#include "runtime/math/Vector2.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Flow {

// The window's density and safe area and the renderer's scale and quality settings, which the
// layout line describes beside the display status.
struct ScreenLayout {
    float UnitsPerMillimetre = 0;
    Engine::Platform::TouchRect SafeArea;
    std::int32_t RenderScale = 100;
    Engine::Render::Quality Quality = Engine::Render::Quality::Full;
};

class IGameWindow {
public:
    virtual ~IGameWindow() = default;
    // Drains the window's events into the input; false when a quit request arrived.
    virtual bool PumpEvents(Engine::Platform::Input& input) = 0;
    virtual void SetTextInput(bool on) = 0;
    virtual bool HasTouchControls() = 0;
};

class IGameRenderer {
public:
    virtual ~IGameRenderer() = default;
    // The texture and buffer counts now.
    virtual Engine::Render::ResourceMark Mark() const = 0;
    // Waits for the GPU and releases every texture and buffer made after the mark, and drops the
    // draws queued and not yet drawn, which may name them (a screen that failed in mid-frame).
    virtual void ReleaseSince(const Engine::Render::ResourceMark& mark) = 0;
    // The present mode in effect.
    virtual Engine::Render::VSync PresentMode() const = 0;
    // The draw calls, triangles and GPU wait of the last frame.
    virtual Engine::Render::FrameStats LastFrame() const = 0;
    // A position in window units in the 2D canvas's units.
    virtual Vector2 WindowToCanvas(Vector2 position) const = 0;
    // Why the picture requested in the last frame could not be written (the renderer's I/O error,
    // caught where the frame was presented), cleared; none when it was written or none was asked.
    virtual std::optional<std::string> TakeCaptureFailure() = 0;
    // The display, window and render state now.
    virtual DisplayStatus Status() const = 0;
    // The window's density and safe area with the render settings, now.
    virtual ScreenLayout Layout() const = 0;
};

class IGameAudio {
public:
    virtual ~IGameAudio() = default;
    // Mixes and queues that many seconds of sound.
    virtual void Mix(float seconds) = 0;
    virtual void StopAll() = 0;
};

} // namespace Qor::Game::Flow
