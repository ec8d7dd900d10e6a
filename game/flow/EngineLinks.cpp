#include "game/flow/EngineLinks.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Window.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "game/menu/Ui.h"
#include "runtime/core/Exceptions.h"

#include <SDL3/SDL_video.h>

namespace Qor::Game::Flow {

void FramePresenter::Present(const std::string* capture) {
    try {
        m_ui.Present(capture ? std::optional<std::string>(*capture) : std::nullopt);
    } catch (const Qor::IOException& failure) {
        m_failure = failure.what();
    }
}

bool WindowLink::PumpEvents(Engine::Platform::Input& input) {
    return m_window.PumpEvents(input);
}

void WindowLink::SetTextInput(bool on) {
    m_window.SetTextInput(on ? 1 : 0);
}

bool WindowLink::HasTouchControls() {
    return m_window.ActiveTouchControls() != nullptr;
}

Engine::Render::ResourceMark RendererLink::Mark() const {
    return m_renderer.Mark();
}

void RendererLink::ReleaseSince(const Engine::Render::ResourceMark& mark) {
    m_renderer.ReleaseSince(mark);
}

Engine::Render::VSync RendererLink::PresentMode() const {
    return m_renderer.PresentMode;
}

std::int32_t RendererLink::LastDrawCalls() const {
    return m_renderer.LastDrawCalls;
}

std::int32_t RendererLink::LastTriangles() const {
    return m_renderer.LastTriangles;
}

Vector2 RendererLink::WindowToRenderPixels(Vector2 position) const {
    const float pixelsPerUnit = static_cast<float>(m_renderer.TargetHeight) / Engine::Render::Canvas::Height;
    return m_renderer.WindowToCanvas(position) * pixelsPerUnit;
}

DisplayStatus RendererLink::Status() const {
    Engine::Platform::Window& window = m_renderer.Window;
    DisplayStatus status;
    const SDL_DisplayID display = SDL_GetDisplayForWindow(window.Handle());
    if (const char* name = SDL_GetDisplayName(display)) {
        status.DisplayName = name;
    }
    status.RefreshRate = window.GetDesktopSize().RefreshRate;
    const Engine::Platform::WindowSize size = window.GetSize();
    status.WindowWidth = size.Width;
    status.WindowHeight = size.Height;
    status.WindowMode = window.GetFullscreenMode();
    status.TargetWidth = m_renderer.TargetWidth;
    status.TargetHeight = m_renderer.TargetHeight;
    status.SwapchainFormat = m_renderer.SwapchainFormatName;
    status.DepthFormat = m_renderer.DepthFormatName;
    status.Samples = m_renderer.SampleCount;
    status.PresentMode = m_renderer.PresentMode;
    return status;
}

void AudioLink::Mix(float seconds) {
    m_audio.Mix(seconds);
}

void AudioLink::StopAll() {
    m_audio.StopAll();
}

} // namespace Qor::Game::Flow
