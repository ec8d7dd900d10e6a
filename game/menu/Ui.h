#pragma once
// The shared services of the 2D screens and of the level screen: the menu archive (the font
// archive with the system palette, the two fonts, the push sound, the arrow cursor and the named
// message texts), the virtual canvas, the located beta demo, the developer session, the mods
// catalogue with its cached shared images, and the data folder, window, renderer, audio engine,
// input, settings and user folder that every screen reaches through it; with the settings save,
// the frame present of 2D screens, sound decoding and playback and the arrow cursor. The
// archive-only form serves screens and tests that draw text alone; it has no engine services,
// and asking for one throws InvalidOperationException.

#include "engine/audio/Sound.h"
#include "engine/render/ReplacementImages.h"
#include "formats/data/QorData.h"
#include "formats/pictures/Fti.h"
#include "game/mods/ModImages.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Qor::Formats {
class BetaDemo;
class IndexedArchive;
} // namespace Qor::Formats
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
    using SoundPtr = std::shared_ptr<const Engine::Audio::Sound>;

    // Reads the font archive under the data folder; a missing or damaged archive throws
    // Formats::GameFileException.
    explicit Ui(std::shared_ptr<const Formats::QorData> data);
    // The full services, made in this order: the archive, the canvas at scale 1 and offsets 0,
    // the beta demo found beside the data folder (none when absent), a developer session and the
    // catalogue of "mods" in the user folder; the engine services are kept by reference.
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

    // Applies the settings to the engine, then writes "settings.cfg" in the user folder. A failed
    // write is reported by the settings save and not raised; the applied values stay in effect.
    void SaveSettings();
    // Renders and presents everything queued since the last frame with a neutral view on opaque
    // black, writing the frame to the capture path when one is given.
    void Present(const std::optional<std::string>& capture);

    // A sound from the bytes of a WAV file; none when they are not RIFF/WAVE with a format chunk.
    static SoundPtr DecodeSound(Formats::ByteSpan bytes, std::int32_t loop);
    // The entry's sound; none when the archive has no entry of that name.
    static SoundPtr LoadSound(const Formats::IndexedArchive& archive, std::string_view name, std::int32_t loop);
    // A copy of the entry's bytes; an absent name throws the key-not-found out_of_range error.
    static Formats::ByteVector SoundBytes(const Formats::IndexedArchive& archive, std::string_view name);
    // Plays the sound on the bus (0 effects, 1 music) at the gain, unpitched and centred; the
    // voice handle, 0 for no sound or when every voice is busy.
    std::int32_t PlaySound(const SoundPtr& sound, std::int32_t bus, float gain) const;
    // Installs the menu archive's "ARROW" as the mouse cursor, enlarged to suit the window; a
    // missing or unreadable arrow leaves the current cursor.
    void SetArrowCursor();

    std::shared_ptr<const Formats::Fti> MenuArchive;
    std::shared_ptr<ScreenView> View;
    std::shared_ptr<const Formats::BetaDemo> BetaDemo;
    std::shared_ptr<DevTools::DevSession> Dev;
    // Run by the Mods page's "Import from folder" row when set; nothing sets it yet.
    std::function<void()> ImportHook;
    // The program was started on the touch-layout editor, so the options offer the Touch page.
    bool StartOnTouchLayout = false;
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
