#pragma once
// The shared services of the 2D screens and of the level screen: the menu archive (the font
// archive with the system palette, the two fonts and the named message texts), the virtual
// canvas, the located beta demo, the developer session, the mods catalogue, and the data folder,
// window, renderer, audio engine, input, settings and user folder that every screen reaches
// through it. The archive-only form serves screens and tests that draw text alone; it has no
// engine services, and asking for one throws InvalidOperationException.

#include "engine/render/ReplacementImages.h"
#include "formats/data/QorData.h"
#include "formats/pictures/Fti.h"
#include "game/mods/ModImages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Qor::Formats {
class BetaDemo;
}
namespace Qor::Engine::Platform {
class Window;
class Input;
} // namespace Qor::Engine::Platform
namespace Qor::Engine::Render {
class Renderer;
}
namespace Qor::Engine::Audio {
class AudioEngine;
}
namespace Qor::Game::Flow {
class Settings;
}
namespace Qor::Game::DevTools {
class DevSession;
}
namespace Qor::Game::Mods {
class ModCatalog;
}

namespace Qor::Game::Menu {

class ScreenView;

class Ui {
public:
    // Reads the font archive under the data folder; a missing archive throws
    // Qor::FileNotFoundException.
    explicit Ui(std::shared_ptr<const Formats::QorData> data);
    // The full services: the archive, the canvas, the beta demo found beside the data folder
    // (none when absent), a developer session and the catalogue of "mods" in the user folder.
    Ui(std::shared_ptr<const Formats::QorData> data, Engine::Platform::Window& window,
       Engine::Render::Renderer& renderer, Engine::Audio::AudioEngine& audio, Engine::Platform::Input& input,
       Flow::Settings& settings, std::string userFolder);
    ~Ui();

    Engine::Platform::Window& GetWindow() const;
    Engine::Render::Renderer& GetRenderer() const;
    Engine::Audio::AudioEngine& GetAudio() const;
    Engine::Platform::Input& GetInput() const;
    Flow::Settings& GetSettings() const;

    // Closes the sources of the mods catalogue, reads the catalogue again and drops the cached
    // shared images.
    void ReloadMods();
    // The enabled mods' images for a level, loaded anew on every call, whatever the look.
    std::shared_ptr<Mods::ModImages> LevelModImages(std::int32_t level) const;
    // The enabled mods' level-independent images, loaded again only when the enabled sources change.
    std::shared_ptr<Mods::ModImages> SharedModImages();
    // Empty unless the Enhanced look is on; with a level its images, else the shared ones.
    std::shared_ptr<Mods::ModImages> ModImages(std::optional<std::int32_t> level = std::nullopt);
    // Renders and presents everything queued since the last frame with a neutral view on black.
    void Present(const std::optional<std::string>& capture);

    std::shared_ptr<const Formats::Fti> MenuArchive;
    std::shared_ptr<ScreenView> View;
    std::shared_ptr<const Formats::BetaDemo> BetaDemo;
    std::shared_ptr<DevTools::DevSession> Dev;
    std::shared_ptr<Mods::ModCatalog> Mods;
    std::shared_ptr<const Formats::QorData> Data;
    std::string UserFolder;

private:
    Engine::Platform::Window* m_window = nullptr;
    Engine::Render::Renderer* m_renderer = nullptr;
    Engine::Audio::AudioEngine* m_audio = nullptr;
    Engine::Platform::Input* m_input = nullptr;
    Flow::Settings* m_settings = nullptr;
    std::shared_ptr<Mods::ModImages> m_sharedImages;
    std::string m_sharedKey;
};

} // namespace Qor::Game::Menu
