#pragma once
// The menu services over the real devices for the menu tests: a hidden window under Xvfb (with
// the touch-control set on request), the renderer on software Vulkan, the audio engine on SDL's
// dummy driver, and a data folder whose font archive holds the system palette, both fonts, the
// push sound and a 2 x 2 arrow, with "MISC/QORSOUND.SNI" holding the options music and the
// option sound; the user folder's "mods" holds two folder mods. Key and mouse events go through
// SDL's queue and the window's pump; what a frame queued is read from the renderer's 2D queue.

#include "GpuTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/Settings.h"
#include "game/hud/Fonts.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/DataFolderBuilder.h"
#include "tools/authoring/media/SniWriter.h"
#include "tools/authoring/pictures/SpriteWriter.h"
#include "fixtures/TempFolder.h"
#include "tools/authoring/media/WaveWriter.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {

// A quad of the renderer's 2D queue: its rectangle in canvas units and its material.
struct QueuedQuad {
    Engine::Render::Rect Rect;
    Engine::Render::Material Material;
};

inline std::vector<QueuedQuad> QueuedQuads(const Engine::Render::Renderer& renderer) {
    std::vector<QueuedQuad> quads;
    const std::vector<Engine::Render::Vertex>& vertices = renderer.Queue.Overlay();
    for (const Engine::Render::OverlayBatch& batch : renderer.Queue.Batches()) {
        for (std::int32_t v = batch.FirstVertex; v < batch.FirstVertex + batch.VertexCount; v += 6) {
            const Engine::Render::Vertex& a = vertices[static_cast<std::size_t>(v)];
            const Engine::Render::Vertex& c = vertices[static_cast<std::size_t>(v) + 2];
            quads.push_back({{a.X, a.Y, c.X - a.X, c.Y - a.Y}, batch.Material});
        }
    }
    return quads;
}

// Half a second of a mono sound of constant samples, told apart by its level; long enough to
// outlast the few frames of a test, however much of it the device takes per frame.
inline Bytes LevelWave(std::uint8_t level) {
    return Authoring::WaveWriter().Format(1, 44100, 8).Chunk("data", Bytes(22050, level)).Take();
}

struct MenuDevicesOptions {
    int Width = 1280;
    int Height = 960;
    bool Touch = false;
    bool Hidden = true;
};

// One at a time: the window's teardown quits SDL under any other.
class MenuDevices {
public:
    // The push sound's 8-bit level: (200 - 128) / 128 in the capture at full gain.
    static constexpr std::uint8_t PushLevel = 200;

    explicit MenuDevices(const MenuDevicesOptions& options = {}) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        data.File("misc/QorFont.FTI", DataFolderBuilder::FontArchiveBytes({
                                          {"SND_PUSH", LevelWave(PushLevel)},
                                          {"ARROW", Authoring::SpriteEntry({Authoring::CodedFrame(2, 2, {0, 7, 9, 255}, 1, 1)})},
                                      }));
        data.File("misc/QorSound.sni", Authoring::BuildSni({{"OPTSONG", 1, 100, LevelWave(150)},
                                                 {"optbutt", 0, 100, LevelWave(10)},
                                                 {"OPTBUTT", 0, 100, LevelWave(170)},
                                                 {"OPTBUTT", 0, 100, LevelWave(20)}}));
        for (const char* mod : {"alpha", "beta"}) {
            Directory::CreateDirectory(user / (std::string("mods/") + mod));
            File::WriteAllText(user / (std::string("mods/") + mod + "/mod.txt"), std::string("name=") + mod + "\n");
        }
        window = std::make_unique<Engine::Platform::Window>("QOR", options.Width, options.Height, options.Hidden,
                                                            options.Touch);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = options.Width;
        renderer->OffscreenHeight = options.Height;
        renderer->RenderFrame({}, {0, 0, 0, 1}); // the canvas takes the target's aspect ratio
        audio = std::make_unique<Engine::Audio::AudioEngine>(false);
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), *window,
                                              *renderer, *audio, input, settings, user.Path());
        ui->View->Fit();
    }
    ~MenuDevices() {
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
    }
    MenuDevices(const MenuDevices&) = delete;
    MenuDevices& operator=(const MenuDevices&) = delete;

    // The menu fonts over the real renderer.
    std::shared_ptr<Game::Menu::Fonts> MakeFonts() {
        Game::Level::RendererTarget target(*renderer);
        return std::make_shared<Game::Menu::Fonts>(target, *ui->MenuArchive, nullptr, ui->ModImages());
    }

    // Pumps the queued events into the input, as one frame of the game does.
    void Pump() { ASSERT_TRUE(window->PumpEvents(input)); }

    static void PushKey(SDL_Scancode scancode, bool down, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        event.key.scancode = scancode;
        event.key.down = down;
        event.key.repeat = repeat;
        ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
    static void PushMotion(float x, float y) {
        SDL_Event event{};
        event.type = SDL_EVENT_MOUSE_MOTION;
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
    static void PushButton(std::uint8_t button, bool down, float x, float y) {
        SDL_Event event{};
        event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        event.button.button = button;
        event.button.down = down;
        event.button.x = x;
        event.button.y = y;
        ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }

    DataFolderBuilder data;
    TempFolder user;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Game::Flow::Settings settings;
    std::unique_ptr<Game::Menu::Ui> ui;
};

} // namespace Qor::Tests
