#pragma once
// The real devices and menu services of a program run, which the game reaches through its device
// links and screen factory. Released in the order that lets the menu services go before the
// devices they draw with: the present, the menu services, the views' render target, the audio
// engine, the renderer and last the window, whose end quits SDL.

#include <memory>

namespace Qor::Engine::Audio {
class AudioEngine;
}
namespace Qor::Engine::Platform {
class Window;
}
namespace Qor::Engine::Render {
class Renderer;
}
namespace Qor::Game::Level {
class RendererTarget;
}
namespace Qor::Game::Menu {
class FramePresenter;
class Ui;
} // namespace Qor::Game::Menu

namespace Qor::Game::Flow {

struct RunDevices {
    RunDevices();
    ~RunDevices();
    RunDevices(const RunDevices&) = delete;
    RunDevices& operator=(const RunDevices&) = delete;

    // Releases the present, the menu services and the developer views' target; the devices stay.
    void ReleaseUi();
    // Releases the audio engine, the renderer and the window, in that order.
    void ReleaseDevices();

    std::unique_ptr<Engine::Platform::Window> Window;
    std::unique_ptr<Engine::Render::Renderer> Renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> Audio;
    std::shared_ptr<Menu::Ui> Ui;
    std::unique_ptr<Menu::FramePresenter> Presenter;
    // The renderer as the developer views and the touch view draw on it.
    std::unique_ptr<Level::RendererTarget> Target;
};

} // namespace Qor::Game::Flow
