#pragma once
// The game object's device interfaces over the real window, renderer and audio engine, and the
// present of the 2D screens that reports a picture the renderer could not write back to the
// frame loop instead of ending the program.

#include "game/flow/GameDevices.h"

#include <optional>
#include <string>
#include <utility>

namespace Qor::Engine::Audio {
class AudioEngine;
}
namespace Qor::Engine::Platform {
class Window;
}
namespace Qor::Engine::Render {
class Renderer;
}
namespace Qor::Game::Menu {
class Ui;
}

namespace Qor::Game::Flow {

// Presents the menu services' frame; a capture the renderer cannot write (its IOException) is
// kept as the failure of this frame's picture.
class FramePresenter {
public:
    explicit FramePresenter(Menu::Ui& ui) : m_ui(ui) {}

    void Present(const std::string* capture);
    // Notes why a requested picture was not written, for a screen that presents by itself.
    void RecordFailure(std::string failure) { m_failure = std::move(failure); }
    // Why the last requested picture was not written, cleared; none when it was.
    std::optional<std::string> TakeFailure() { return std::exchange(m_failure, std::nullopt); }

private:
    Menu::Ui& m_ui;
    std::optional<std::string> m_failure;
};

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
    RendererLink(Engine::Render::Renderer& renderer, FramePresenter& presenter)
        : m_renderer(renderer), m_presenter(presenter) {}
    Engine::Render::ResourceMark Mark() const override;
    void ReleaseSince(const Engine::Render::ResourceMark& mark) override;
    Engine::Render::VSync PresentMode() const override;
    Engine::Render::FrameStats LastFrame() const override;
    Vector2 WindowToCanvas(Vector2 position) const override;
    std::optional<std::string> TakeCaptureFailure() override { return m_presenter.TakeFailure(); }
    DisplayStatus Status() const override;
    ScreenLayout Layout() const override;

private:
    Engine::Render::Renderer& m_renderer;
    FramePresenter& m_presenter;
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
