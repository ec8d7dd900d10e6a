/*
 * Gives the menu screens one object through which they reach the data, the mods and the engine.
 * The constructors load the menu archive first; the longer one also keeps pointers to the engine
 * services, which the getters check at each use. Mod images come either per level, loaded at each
 * call, or from a shared set that is cached under a key made of the enabled sources. Saving
 * settings, presenting a frame and playing sounds all go through the same checked getters.
 */
#include "game/menu/Ui.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/beta/BetaDemo.h"
#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "formats/pictures/IndexedArchive.h"
#include "game/audio/WaveSound.h"
#include "game/devtools/DevSession.h"
#include "game/run/Settings.h"
#include "game/menu/ArrowCursor.h"
#include "game/menu/ScreenView.h"
#include "game/mods/ModCatalog.h"
#include "game/mods/ModImages.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

namespace Qor::Game::Menu {

namespace {

// Turns the null pointer left by the archive-only constructor into an exception at the point of
// use, instead of a null dereference.
template <typename T>
T& Required(T* service) {
    if (!service)
        throw Qor::InvalidOperationException("The menu services were made without the engine");
    return *service;
}

} // namespace

namespace {

std::shared_ptr<const Formats::Fti> LoadMenuArchive(const Formats::QorData& data) {
    return Formats::ReadGameFile(data, Formats::GameFiles::FontArchive,
                                 [](const std::string& path) { return Formats::Fti::Load(path); });
}

} // namespace

// Members are initialised in the order of their declaration, and MenuArchive stands before Data,
// so the archive is read before the pointer is moved away.
Ui::Ui(std::shared_ptr<const Formats::QorData> data) : MenuArchive(LoadMenuArchive(*data)), Data(std::move(data)) {}

// Here too the declaration order matters: Data and UserFolder come after the members that read the
// same arguments, so both are moved from last. The engine objects are kept as plain addresses and
// must outlive this object.
Ui::Ui(std::shared_ptr<const Formats::QorData> data, Engine::Platform::Window& window,
       Engine::Render::Renderer& renderer, Engine::Audio::AudioEngine& audio, Engine::Platform::Input& input,
       Flow::Settings& settings, std::string userFolder)
    : MenuArchive(LoadMenuArchive(*data)),
      View(std::make_shared<ScreenView>(renderer)), BetaDemo(Formats::BetaDemo::Locate(data)),
      Dev(DevTools::DevSession::Create()),
      Mods(Mods::ModCatalog::Load(Mods::ModCatalog::Folder(userFolder))), Data(std::move(data)),
      UserFolder(std::move(userFolder)), m_window(&window), m_renderer(&renderer), m_audio(&audio),
      m_input(&input), m_settings(&settings) {}

Ui::~Ui() = default;

Engine::Platform::Window& Ui::GetWindow() const { return Required(m_window); }
Engine::Render::Renderer& Ui::GetRenderer() const { return Required(m_renderer); }
Engine::Audio::AudioEngine& Ui::GetAudio() const { return Required(m_audio); }
Engine::Platform::Input& Ui::GetInput() const { return Required(m_input); }
Flow::Settings& Ui::GetSettings() const { return Required(m_settings); }

void Ui::ReloadMods() {
    if (Mods)
        Mods->Close();
    Mods = Mods::ModCatalog::Load(Mods::ModCatalog::Folder(UserFolder));
    // The key is built from paths alone, so a reload of the same folders would match it; without
    // this reset the images of the closed catalogue would stay in use.
    m_sharedImages = nullptr;
    m_sharedKey.clear();
}

std::shared_ptr<Mods::ModImages> Ui::LevelModImages(std::int32_t level) const {
    // Without a catalogue the settings are not asked for, so this gives null rather than throwing.
    return Mods ? Mods->LoadImages(GetSettings(), level) : nullptr;
}

std::shared_ptr<Mods::ModImages> Ui::SharedModImages() {
    if (!Mods)
        return nullptr;
    std::vector<std::string> locations;
    for (const Mods::ModFilesPtr& source : Mods->EnabledFiles(GetSettings()))
        locations.push_back(source->FullPath(""));
    // Sources at "mods/a" and "mods/b" give "mods/a|mods/b", so enabling, disabling or reordering
    // a source changes the key, while edits inside a folder do not. A null result is not cached
    // and is loaded again at the next call.
    std::string key = Qor::String::Join("|", locations);
    if (!m_sharedImages || key != m_sharedKey) {
        m_sharedImages = Mods->LoadImages(GetSettings(), std::nullopt);
        m_sharedKey = std::move(key);
    }
    return m_sharedImages;
}

std::shared_ptr<Mods::ModImages> Ui::ModImages(std::optional<std::int32_t> level) {
    // Tests the pointer itself, since GetSettings would throw in the archive-only form, where the
    // answer is simply no images.
    if (!m_settings || m_settings->Graphics != Engine::Render::Shading::Enhanced)
        return nullptr;
    // Tests whether a level was given and not its value, so level 0 gets level images.
    if (level)
        return LevelModImages(*level);
    return SharedModImages();
}

void Ui::SaveSettings() {
    Flow::Settings& settings = GetSettings();
    settings.Apply(GetAudio(), GetWindow(), GetRenderer(), GetInput());
    settings.Save(Flow::Settings::PathIn(UserFolder));
}

void Ui::Present(const std::optional<std::string>& capture) {
    // Identity matrices and nothing else: the 2D screens draw no camera.
    Engine::Render::View neutral;
    neutral.Look = {};
    neutral.Up = {};
    GetRenderer().RenderFrame(neutral, Engine::Render::Colour{0, 0, 0, 1}, capture);
}

Ui::SoundPtr Ui::DecodeSound(Formats::ByteSpan bytes, std::int32_t loop) {
    return Audio::DecodeWave(bytes, loop);
}

Ui::SoundPtr Ui::LoadSound(const Formats::IndexedArchive& archive, std::string_view name, std::int32_t loop) {
    // Checked first because reading an absent entry throws.
    if (!archive.Contains(name))
        return nullptr;
    return DecodeSound(SoundBytes(archive, name), loop);
}

Formats::ByteVector Ui::SoundBytes(const Formats::IndexedArchive& archive, std::string_view name) {
    return archive.GetBytes(name);
}

std::int32_t Ui::PlaySound(const SoundPtr& sound, std::int32_t bus, float gain) const {
    // Returns before the audio engine is asked for, so a sound that failed to load is silently
    // skipped even without engine services.
    if (!sound)
        return 0;
    return GetAudio().Play(sound, gain, 1.0f, 0.0f, bus);
}

void Ui::SetArrowCursor() {
    Engine::Platform::Window& window = GetWindow();
    const std::optional<CursorImage> image = ArrowCursorImage(*MenuArchive, window.GetSize());
    if (image)
        window.SetCursorImage(image->Rgba, image->Width, image->Height, image->HotX, image->HotY);
}

} // namespace Qor::Game::Menu
