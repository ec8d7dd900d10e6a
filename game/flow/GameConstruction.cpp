// The game object of a program run: its construction in a fixed order and its teardown, the
// user folder, the log and the other start-up steps.

#include "engine/audio/AudioEngine.h"
#include "engine/diagnostics/BuildInfo.h"
#include "engine/diagnostics/LogRing.h"
#include "engine/diagnostics/SystemReport.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/flow/ConsoleLinks.h"
#include "game/devtools/DevUiView.h"
#include "game/flow/DevOverlayLink.h"
#include "game/flow/DevSessionLink.h"
#include "game/flow/EngineLinks.h"
#include "game/flow/Game.h"
#include "game/flow/GameScreens.h"
#include "game/flow/LevelScreenMaker.h"
#include "game/flow/PerfLogLink.h"
#include "game/flow/RunDevices.h"
#include "game/flow/SoakKeysLink.h"
#include "game/flow/SystemReportLink.h"
#include "game/flow/ViewerScreen.h"
#include "game/hdtextures/HdGenerator.h"
#include "game/hdtextures/HdJob.h"
#include "game/hud/TouchView.h"
#include "game/hud/Fonts.h"
#include "game/menu/Ui.h"
#include "game/mods/ModCatalog.h"
#include "game/viewer/Viewer.h"
#include "game/views/RendererTarget.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Console.h"
#include "runtime/core/Environment.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace Qor::Game::Flow {

namespace {

// Builds and tears down the game object of a program run. The constructor settles the user folder
// first, since the log, the saved games and the settings are kept in it, then makes the window,
// the renderer and the audio engine in Devices and wraps them in the links that the flow uses. The
// menu services are built on those devices, and the console and the overlay on the menu services,
// so each step needs the ones before it. The destructor releases the screen, the links and the
// services before the devices they refer to.
constexpr std::int32_t LogCapacity = 500;
constexpr std::string_view LogFileName = "qor.log";
constexpr std::string_view SavesFolderName = "saves";
constexpr std::int32_t TouchLayoutPage = 5;

// Copies the older folder's settings and then its saves into the user folder, never over a file.
void CopyOlderUserFolder(const std::string& userFolder, const std::string& older) {
    const std::string settings = Settings::PathIn(userFolder);
    const std::string olderSettings = Settings::PathIn(older);
    // The settings file doubles as the mark that the folder is already in use: once it exists,
    // later starts copy nothing, the saves included. An older folder without settings is passed
    // over even when it has saves.
    if (File::Exists(settings) || !File::Exists(olderSettings)) {
        return;
    }
    File::Copy(olderSettings, settings, false);
    const std::string olderSaves = Path::Combine(older, SavesFolderName);
    if (!Directory::Exists(olderSaves)) {
        return;
    }
    const std::string saves = Path::Combine(userFolder, SavesFolderName);
    Directory::CreateDirectory(saves);
    for (const std::string& file : Directory::GetFiles(olderSaves)) {
        const std::string target = Path::Combine(saves, Path::GetFileName(file));
        // Files already there are skipped one by one, so one name in both folders does not stop
        // the rest: with a and b in the older saves and a in the new ones, only b is copied.
        if (!File::Exists(target)) {
            File::Copy(file, target, false);
        }
    }
}

} // namespace

// The argument is moved into Options at once, so the body reads the member and not the parameter.
// RunState is made here because the screens, the level maker and the console all share it.
Game::Game(std::shared_ptr<const Formats::QorData> data, GameOptions options)
    : Options(std::move(options)), RunState(std::make_shared<GameState>()), m_nanoseconds(SteadyNanoseconds),
      m_milliseconds(Qor::Environment::TickCount64), m_delay(PreciseDelay) {
    // The variable wins over the search, so with it set neither the probe for a writable folder
    // nor the copying of older settings takes place.
    const auto userFolder = Qor::Environment::GetEnvironmentVariable("QOR_USER_DIR");
    UserFolder = userFolder ? *userFolder : FindUserFolder();
    m_logOpen = OpenLog(UserFolder);

    SavedGames.emplace(UserFolder);
    // Deleted before a screen can be made, so the last game of an earlier run is not there in this
    // one.
    SavedGames->Delete(SaveGames::LastGame);
    // Inside the class the plain name Settings means the member, hence Flow::Settings for the
    // type. Loading comes after the folder search, which may just have copied the file read here.
    Settings = std::make_unique<Flow::Settings>(Flow::Settings::Load(Flow::Settings::PathIn(UserFolder)));

    Devices = std::make_unique<RunDevices>();
    // A hidden window takes the fixed capture size, so its size does not depend on the settings of
    // the user.
    const Engine::Platform::WindowSize size =
        Options.Hidden ? Engine::Platform::WindowSize{Engine::Platform::Window::CaptureWidth,
                                                      Engine::Platform::Window::CaptureHeight} : Settings->WindowSize;
    Devices->Window = std::make_unique<Engine::Platform::Window>("QOR", size.Width, size.Height, Options.Hidden,
                                                                 Options.TouchControls);
    Devices->Renderer =
        std::make_unique<Engine::Render::Renderer>(*Devices->Window, ResolveGpuBackend(Options, *Settings));
    // Changes the offscreen size only; the window keeps the size chosen above.
    if (Options.Size) {
        Devices->Renderer->OffscreenWidth = Options.Size->Width;
        Devices->Renderer->OffscreenHeight = Options.Size->Height;
    }
    Devices->Renderer->SwapchainWhenHidden = Options.Swapchain;
    Devices->Audio = std::make_unique<Engine::Audio::AudioEngine>(Options.Viewer.Mute);
    if (Options.RecordAudio) {
        Devices->Audio->StartCapture(*Options.RecordAudio);
    }
    // The overrides go into the settings before Apply hands these to the devices; the other way
    // round, the devices would start with the loaded values.
    ApplyOverrides();
    Settings->Apply(*Devices->Audio, *Devices->Window, *Devices->Renderer, Input);

    const std::int32_t moved = HdTextures::HdGenerator::MoveOldFolder(UserFolder);
    if (moved > 0) {
        Qor::Console::WriteLine(
            fmt::format("HD textures: {} images moved into mods/{}", moved, Flow::Settings::HdTexturesMod));
    }
    BuildMenuServices(std::move(data));
    // Needs the mod catalog of the menu services, and has to come before the overlay's fonts are
    // made with the mod images and before the banner lists the enabled mods.
    if (Options.Mods) {
        ApplyModFilter(*Options.Mods);
    }
    InstallOverlay(BuildDevTools());
    // Taken once the menu services and the overlay's fonts exist. ReleaseSince frees what was made
    // after the mark, so an earlier mark would let it free textures that are still in use.
    ResourceMark = Renderer->Mark();
    PrintBanner(*Settings);

    if (Options.Viewer.Soak) {
        SoakDriver = std::make_shared<SoakKeysLink>(*Options.Viewer.Soak);
    }
    const auto start = static_cast<StartScreenCode>(Options.StartScreen);
    SoakMenus = start == StartScreenCode::MainMenu || start == StartScreenCode::Statistics ||
                start == StartScreenCode::Briefing || start == StartScreenCode::EndMovie;
    if (Options.Perf) {
        PerfRecorder = std::make_shared<PerfLogLink>(*Options.Perf, Devices->Ui->Dev);
        Devices->Renderer->WaitEveryFrame = true;
    }
}

// The parts go in the reverse direction of the construction. The tests of Devices cover a game
// that has no real devices of its own.
Game::~Game() {
    if (m_logOpen) {
        Engine::Diagnostics::LogRing::Install(LogCapacity).CloseFile();
    }
    // The screen is told to leave while the services and devices it may use are all still there.
    if (CurrentScreen) {
        CurrentScreen->Leave();
    }
    // The callback captures this and reads CurrentScreen, so it is removed before the screen goes.
    // Clearing it also drops its share of the views, which could otherwise outlive
    // OverlayViews.reset() below.
    if (Devices && Devices->Renderer) {
        Devices->Renderer->BeforeFrame = nullptr;
    }
    CurrentScreen.reset();
    // A job the options page left behind stops at its next test; none outlives the game.
    HdTextures::HdJob::StopAll();
    LevelSession.reset();
    DevUiView.reset();
    DevUi.reset();
    Commands.reset();
    Screens.reset();
    OverlayViews.reset();
    // The menu services were built on references to the window, the renderer and the audio engine,
    // so they are released first and the devices last.
    if (Devices) {
        Devices->ReleaseUi();
    }
    Audio.reset();
    Renderer.reset();
    Window.reset();
    if (Devices) {
        Devices->ReleaseDevices();
    }
}

// An option that was not given leaves the loaded value alone. The quality goes straight to the
// renderer and not into the settings, so the renderer must exist by now.
void Game::ApplyOverrides() {
    if (Options.Graphics) {
        Settings->Graphics = *Options.Graphics;
    }
    if (Options.Gore) {
        Settings->Gore = *Options.Gore;
    }
    if (Options.Stereo) {
        Settings->Stereo = *Options.Stereo;
    }
    if (Options.StereoSeparation) {
        Settings->StereoSeparation = *Options.StereoSeparation;
    }
    if (Options.StereoConvergence) {
        Settings->StereoConvergence = *Options.StereoConvergence;
    }
    if (Options.Gamma) {
        Settings->Gamma = *Options.Gamma;
    }
    if (Options.Quality) {
        Devices->Renderer->SetQuality(*Options.Quality);
    }
}

// The Ui comes first because the presenter, the screens and the session are made from it. The
// renderer link and the screens share one presenter, and the screens and the level maker one run
// state.
void Game::BuildMenuServices(std::shared_ptr<const Formats::QorData> data) {
    Devices->Ui = std::make_shared<Menu::Ui>(std::move(data), *Devices->Window, *Devices->Renderer,
                                             *Devices->Audio, Input, *Settings, UserFolder);
    // Started on the touch-layout editor, the options offer the Touch page whatever the window.
    Devices->Ui->StartOnTouchLayout = Options.MenuPage == TouchLayoutPage;
    Devices->Presenter = std::make_unique<Menu::FramePresenter>(*Devices->Ui);
    Window = std::make_unique<WindowLink>(*Devices->Window);
    Renderer = std::make_unique<RendererLink>(*Devices->Renderer, *Devices->Presenter);
    Audio = std::make_unique<AudioLink>(*Devices->Audio);
    Screens = std::make_unique<GameScreens>(*Devices->Ui, RunState, *Devices->Presenter,
                                            MakeLevelScreenMaker(*Devices->Ui, RunState));
    Session = std::make_shared<DevSessionLink>(Devices->Ui->Dev);
}

std::shared_ptr<DevTools::DevUi> Game::BuildDevTools() {
    // The console's level is the current screen's while that screen is a level view.
    ConsoleParts console = ConsoleParts::Build(*Devices->Ui, *RunState, [this]() -> std::shared_ptr<DevTools::ILevelTarget> {
        // Looked up at each call, so the console follows a screen switch. Between screens the
        // pointer is null, the cast gives null and there is no level target.
        const auto* level = dynamic_cast<const ViewerScreen*>(CurrentScreen.get());
        return level != nullptr ? level->Session()->LevelTarget() : nullptr;
    });
    Commands = std::make_shared<GameCommandsLink>(console.Commands);
    Registry = std::make_shared<CommandRegistryLink>(console.Registry);
    DevUi = std::make_shared<DevUiLink>(console.DevUi);
    Report = std::make_shared<SystemReportLink>(Devices->Renderer->DeviceInfo);
    // The member DevUi holds only the link; the overlay needs the object behind it, which is
    // returned here.
    return console.DevUi;
}

// Devices owns the render target because the views made here keep drawing to it after this call.
// The developer view is shared between its link and the overlay views, so both act on the same
// console.
void Game::InstallOverlay(const std::shared_ptr<DevTools::DevUi>& devUi) {
    Devices->Target = std::make_unique<Level::RendererTarget>(*Devices->Renderer);
    const Menu::Fonts fonts(*Devices->Target, *Devices->Ui->MenuArchive, nullptr, Devices->Ui->ModImages());
    auto view = std::make_shared<DevTools::DevUiView>(*Devices->Target, fonts.Small);
    // Made while the pointer is free, when no touch controls are active yet: the close box follows
    // whether the window has a touch-control set at all.
    view->Console->ShowCloseBox = Devices->Window->HasTouchControls() ? 1 : 0;
    DevUiView = std::make_shared<DevOverlayLink>(view, devUi);
    auto views = std::make_shared<OverlayViewsLink>(*Devices->Window,
                                                    std::make_shared<Hud::TouchView>(*Devices->Target, fonts.Small),
                                                    std::move(view), devUi, Devices->Ui->Dev);
    OverlayViews = views;
    // The views are held by the callback too, so that a frame drawn during teardown still has them.
    Devices->Renderer->BeforeFrame = [this, views, describe = IOverlayViews::DescribeFunction([this] {
                                          return OverlayStatus();
                                      })] {
        views->DrawTouchControls();
        views->DrawDeveloperOverlays(describe);
    };
}

std::vector<std::string> Game::OverlayStatus() {
    // The previous screen is released before the next one is made, so a frame drawn meanwhile
    // finds no screen here.
    if (!CurrentScreen) {
        return {"loading"};
    }
    return CurrentScreen->Describe();
}

// Older settings are looked for only when the program folder is writable. The program folder is
// returned even if the copying fails halfway.
std::string Game::FindUserFolder(const WritableTest& isWritable) {
    const std::string program = Qor::AppContext::GetBaseDirectory();
    if (!isWritable(program)) {
        const std::string roaming = Qor::Environment::GetRoamingFolder();
        Qor::Directory::CreateDirectory(roaming);
        return Qor::Path::GetFullPath(roaming);
    }
    const std::string older = Qor::Environment::GetLocalFolder();
    try {
        CopyOlderUserFolder(program, older);
    } catch (const Qor::IOException& failure) {
        // Before the log exists: the run goes on with what was copied.
        Qor::Console::Error().WriteLine(fmt::format("Older settings not copied from {}: {}", older, failure.what()));
    }
    return program;
}

bool Game::OpenLog(const std::string& userFolder) {
    try {
        // The folder may not exist yet, as when the environment variable names a new one. If only
        // opening the file fails, the ring stays installed without a file, and the false result
        // keeps the destructor from closing one.
        Qor::Directory::CreateDirectory(userFolder);
        Engine::Diagnostics::LogRing& ring = Engine::Diagnostics::LogRing::Install(LogCapacity);
        ring.OpenFile(Qor::Path::Combine(userFolder, LogFileName));
        return true;
    } catch (const Qor::IOException& failure) {
        Qor::Console::Error().WriteLine(fmt::format("No log file in {}: {}", userFolder, failure.what()));
        return false;
    }
}

Engine::Render::GpuBackend Game::ResolveGpuBackend(const GameOptions& options, const Flow::Settings& settings) {
    // Without the option the settings' backend is used silently; a name that does not parse, say
    // --gpu=foo, prints the line first and then falls through to the same return.
    if (options.Gpu) {
        if (const auto backend = Engine::Render::ParseGpuBackend(*options.Gpu)) {
            return *backend;
        }
        Qor::Console::Error().WriteLine(
            fmt::format("--gpu={}: d3d12, vulkan, metal or auto; using the settings'", *options.Gpu));
    }
    return settings.GpuBackend;
}

void Game::ApplyModFilter(const std::vector<std::string>& names) {
    const Mods::ModCatalog& catalog = *Devices->Ui->Mods;
    for (const std::string& name : names) {
        if (!catalog.Has(name)) {
            Qor::Console::Error().WriteLine(
                fmt::format("No mod {} in {}", name, Mods::ModCatalog::Folder(UserFolder)));
        }
    }
    // Unknown names are reported but still passed on with the others, so one misspelt name does
    // not cancel the filter.
    catalog.EnableOnly(*Settings, names);
}

void Game::PrintBanner(const Flow::Settings& settings) {
    namespace SystemReport = Engine::Diagnostics::SystemReport;
    Qor::Console::WriteLine(SystemReport::Banner(Engine::Diagnostics::BuildInfo()));
    Qor::Console::WriteLine(SystemReport::GpuLine(Devices->Renderer->DeviceInfo));
    std::vector<std::string> mods;
    // Asked after the mod filter has run, so the line names the mods in effect for this run.
    for (const Mods::ModInfo& mod : Devices->Ui->Mods->EnabledMods(settings)) {
        mods.push_back(mod.Key);
    }
    Qor::Console::WriteLine(SystemReport::LookLine(static_cast<std::int32_t>(settings.Graphics), mods));
}

} // namespace Qor::Game::Flow
