/*
 * Adapts the window, the renderer and the audio engine to the interfaces the game object works
 * with, so the game needs none of the engine's types. The links own nothing: they hold plain
 * references, so the devices and the presenter must outlive them.
 */
#pragma once
// The game object's device interfaces over the real window, renderer and audio engine; the
// renderer's link reports the failed pictures of the 2D screens' present.

#include "game/flow/GameDevices.h"
#include "game/menu/FramePresenter.h"

#include <optional>
#include <string>

namespace Qor::Engine::Audio {
// Declaring the engine classes is enough here, since the links only hold references to them; the
// full types are needed where the methods are defined.
class AudioEngine;
}
namespace Qor::Engine::Platform {
class Window;
}
namespace Qor::Engine::Render {
class Renderer;
}
namespace Qor::Game::Flow {

class WindowLink final : public IGameWindow {
public:
    explicit WindowLink(Engine::Platform::Window& window) : m_window(window) {}
    bool PumpEvents(Engine::Platform::Input& input) override;
    void SetTextInput(bool on) override;
    bool HasTouchControls() override;

private:
    Engine::Platform::Window& m_window;
};

class RendererLink final : public IGameRenderer {
public:
    RendererLink(Engine::Render::Renderer& renderer, Menu::FramePresenter& presenter)
        : m_renderer(renderer), m_presenter(presenter) {}
    Engine::Render::ResourceMark Mark() const override;
    void ReleaseSince(const Engine::Render::ResourceMark& mark) override;
    Engine::Render::VSync PresentMode() const override;
    Engine::Render::FrameStats LastFrame() const override;
    Vector2 WindowToCanvas(Vector2 position) const override;
    // Answered by the presenter and not by the renderer, which is why this link takes two objects.
    std::optional<std::string> TakeCaptureFailure() override { return m_presenter.TakeFailure(); }
    DisplayStatus Status() const override;
    ScreenLayout Layout() const override;

private:
    Engine::Render::Renderer& m_renderer;
    Menu::FramePresenter& m_presenter;
};

class AudioLink final : public IGameAudio {
public:
    explicit AudioLink(Engine::Audio::AudioEngine& audio) : m_audio(audio) {}
    void Mix(float seconds) override;
    void StopAll() override;

private:
    Engine::Audio::AudioEngine& m_audio;
};

} // namespace Qor::Game::Flow
