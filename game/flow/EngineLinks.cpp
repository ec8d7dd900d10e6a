/*
 * Answers the frame loop's device calls from the real window, renderer and audio engine. Most
 * methods forward one call or copy public fields into a small record, so the loop sees plain
 * values and never the engine objects. Nothing is cached here: each call reads the devices as they
 * are at that moment.
 */
#include "game/flow/EngineLinks.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace Qor::Game::Flow {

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
    // The queue is emptied first, so no queued drawing is left that refers to resources the next
    // call releases.
    m_renderer.Queue.Discard();
    m_renderer.ReleaseSince(mark);
}

Engine::Render::VSync RendererLink::PresentMode() const {
    return m_renderer.PresentMode;
}

Engine::Render::FrameStats RendererLink::LastFrame() const {
    // The values fill the record by position, so their order must match the fields of FrameStats.
    return {m_renderer.LastDrawCalls, m_renderer.LastTriangles, m_renderer.LastWaitMs};
}

Vector2 RendererLink::WindowToCanvas(Vector2 position) const { return m_renderer.WindowToCanvas(position); }

// Gathers a fresh record from two places: the desktop and window values come from the renderer's
// window, the target, format, sample and present values from the renderer itself.
DisplayStatus RendererLink::Status() const {
    const Engine::Platform::Window& window = m_renderer.Window;
    DisplayStatus status;
    const Engine::Platform::ScreenMode desktop = window.GetDesktopSize();
    status.DesktopWidth = desktop.Width;
    status.DesktopHeight = desktop.Height;
    status.RefreshRate = desktop.RefreshRate;
    const Engine::Platform::WindowSize size = window.GetSize();
    status.WindowWidth = size.Width;
    status.WindowHeight = size.Height;
    status.FullscreenMode = window.GetFullscreenMode();
    status.Hidden = window.IsHidden();
    status.TargetWidth = m_renderer.TargetWidth;
    status.TargetHeight = m_renderer.TargetHeight;
    status.SwapchainFormat = m_renderer.SwapchainFormatName;
    status.DepthFormat = m_renderer.DepthFormatName;
    status.Samples = m_renderer.SampleCount;
    status.PresentMode = m_renderer.PresentMode;
    return status;
}

ScreenLayout RendererLink::Layout() const {
    const Engine::Platform::Window& window = m_renderer.Window;
    // Filled by position as well: density, safe area, render scale, quality.
    return {window.UnitsPerMillimetre(), window.GetSafeArea(), m_renderer.RenderScale, m_renderer.Quality};
}

void AudioLink::Mix(float seconds) {
    m_audio.Mix(seconds);
}

void AudioLink::StopAll() {
    m_audio.StopAll();
}

} // namespace Qor::Game::Flow
