/*
 * Decides which screen runs next and swaps it in. FirstEvent turns the start options into an
 * opening event, and Handle turns each event into a maker, a function that builds a screen.
 * SetScreen takes down the old screen, releases its renderer resources and only then runs the
 * maker. The run state carries the level, the statistics and the splash flag from one screen to
 * the next. When a game file fails, StartFailed reports it and falls back to the main menu, or
 * sets exit code 1 if the main menu itself failed.
 */
#include "game/flow/Game.h"

#include "formats/data/GameFile.h"
#include "game/run/Event.h"
#include "game/run/LevelOrder.h"
#include "game/run/LoadProgress.h"
#include "game/flow/RunDevices.h"
#include "game/stream/WatcomRandom.h"
#include "game/viewer/SnapshotRestoreException.h"
#include "runtime/core/Console.h"
#include "runtime/core/Environment.h"
#include "runtime/core/Stopwatch.h"

#include <fmt/format.h>

#include <chrono>

namespace Qor::Game::Flow {

namespace {

// The first screens of the start-screen codes 1 to 6.
std::int32_t StartEvent(std::int32_t startScreen) {
    switch (static_cast<StartScreenCode>(startScreen)) {
    case StartScreenCode::Play:
        return static_cast<std::int32_t>(Event::Play);
    case StartScreenCode::Statistics:
        return static_cast<std::int32_t>(Event::Statistics);
    case StartScreenCode::Briefing:
        return static_cast<std::int32_t>(Event::Briefing);
    case StartScreenCode::EndMovie:
        return static_cast<std::int32_t>(Event::EndMovie);
    case StartScreenCode::Stream:
        return static_cast<std::int32_t>(Event::Stream);
    case StartScreenCode::Fall:
        return static_cast<std::int32_t>(Event::Fall);
    default:
        // The main menu's own code and any unknown code end up here.
        return static_cast<std::int32_t>(Event::MainMenu);
    }
}

// Beta demo levels are numbered from 961 and never autosaved.
constexpr std::int32_t LastAutosavedLevel = 960;
constexpr std::int32_t FullHealth = 100;
constexpr std::int32_t TownShift = 29;

// What the start of a screen is called in the line of a start that failed.
constexpr std::string_view MainMenuName = "the main menu";
constexpr std::string_view BriefingName = "the briefing";
constexpr std::string_view StatisticsName = "the statistics";
constexpr std::string_view EndMovieName = "the end movie";
constexpr std::string_view FallName = "the free fall";
constexpr std::string_view StreamName = "the stream ride";
constexpr std::string_view SavePromptName = "the save prompt";
// A format pattern, unlike the names above: Play fills in the level number before passing it on.
constexpr std::string_view LevelName = "level {}";
constexpr std::string_view StartFailedText = "Could not start {}: {}";

} // namespace

// The steady clock never jumps when the system time is changed, so differences between two
// readings are true durations.
std::int64_t Game::SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The clocks and the delay can be supplied by the caller; an empty one is replaced by the real
// one.
Game::Game(GameOptions options, GameParts parts)
    : Options(std::move(options)), Window(std::move(parts.Window)), Renderer(std::move(parts.Renderer)),
      Audio(std::move(parts.Audio)), Settings(std::move(parts.Settings)), Screens(std::move(parts.Screens)),
      RunState(std::make_shared<GameState>()), SavedGames(std::move(parts.SavedGames)),
      Session(std::move(parts.Session)), DevUi(std::move(parts.DevUi)), Commands(std::move(parts.Commands)),
      SoakDriver(std::move(parts.SoakDriver)), PerfRecorder(std::move(parts.PerfRecorder)),
      DevUiView(std::move(parts.DevUiView)), Report(std::move(parts.Report)),
      m_nanoseconds(parts.Nanoseconds ? std::move(parts.Nanoseconds) : SteadyNanoseconds),
      m_milliseconds(parts.Milliseconds ? std::move(parts.Milliseconds) : Qor::Environment::TickCount64),
      m_delay(parts.Delay ? std::move(parts.Delay) : PreciseDelay) {
    const auto start = static_cast<StartScreenCode>(Options.StartScreen);
    // True for starts on a menu-like screen; a start in a level, the fall or the stream leaves it
    // false.
    SoakMenus = start == StartScreenCode::MainMenu || start == StartScreenCode::Statistics ||
                start == StartScreenCode::Briefing || start == StartScreenCode::EndMovie;
    // Taken before any screen is made, so what was loaded earlier survives each later release back
    // to this mark.
    ResourceMark = Renderer->Mark();
}

std::int32_t Game::FirstEvent() {
    if (!Options.Counts.empty()) {
        std::vector<std::int32_t> counts = Options.Counts;
        // Seven extra zeros make the seven reads below valid however few counts were given: 10 and
        // 4 become 10 shots, 4 hits and 0 for the rest.
        counts.resize(counts.size() + 7, 0);
        Scripts::GameStats& stats = *RunState->Stats;
        stats.Shots = counts[0];
        stats.ShotHits = counts[1];
        stats.SniperShots = counts[2];
        stats.SniperHits = counts[3];
        stats.Kills = counts[4];
        stats.Enemies = counts[5];
        stats.HeadShots = counts[6];
    }
    if (Options.Towns) {
        // Only the low three bits survive, as bits 29 to 31. The shift is done unsigned because it
        // can reach the sign bit: 5 sets bits 31 and 29, which is stored as a negative number.
        RunState->Stats->TownFlags =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(*Options.Towns) << TownShift);
    }
    if (Options.Load) {
        const std::string& name = *Options.Load;
        // Without a save store the result is the same as for a name that is not found: an error
        // line and the quit event.
        std::optional<SaveGame> save = SavedGames ? SavedGames->Read(name) : std::nullopt;
        if (!save) {
            Qor::Console::Error().WriteLine(fmt::format("No saved game {}", name));
            return static_cast<std::int32_t>(Event::Quit);
        }
        RunState->Restore(*save);
        Qor::Console::WriteLine(fmt::format("Loaded game {}: level {}", name, save->Level));
        // A save made at the briefing opens there again; any other type goes straight into the
        // level.
        return static_cast<std::int32_t>(save->Type == SaveGame::AtBriefing ? Event::Briefing : Event::Play);
    }
    RunState->Level = Options.Viewer.Level;
    if (static_cast<StartScreenCode>(Options.StartScreen) == StartScreenCode::MainMenu) {
        RunState->ShowSplash = Options.Splash;
    }
    return StartEvent(Options.StartScreen);
}

void Game::Handle(std::int32_t event) {
    switch (static_cast<Event>(event)) {
    case Event::Quit:
        // An empty maker takes the current screen down and puts none in its place.
        SetScreen({});
        break;
    case Event::MainMenu:
        StartScreen(MainMenuMaker(), MainMenuName);
        break;
    case Event::Play:
        Play();
        break;
    case Event::Briefing:
        StartScreen([this] { return Screens->Statistics(StatsPages::Briefing, std::nullopt); }, BriefingName);
        break;
    case Event::Statistics:
        StartScreen(StatisticsMaker(FirstScreen ? Options.Phase : std::nullopt), StatisticsName);
        break;
    case Event::LevelFinished:
        LevelOver(false);
        break;
    case Event::LevelEnded:
        LevelOver(true);
        break;
    case Event::PlayerDied:
        PlayerDied();
        break;
    case Event::EndMovie:
        StartScreen([this] { return Screens->EndMovie(); }, EndMovieName);
        RunState->ShowSplash = true;
        break;
    case Event::Fall:
        StartScreen([this, options = ScreenViewerOptions()] { return Screens->Fall(options); }, FallName);
        break;
    case Event::Stream:
        ShowStream(Options.Health.value_or(FullHealth));
        break;
    case Event::AfterStream:
        AfterStream();
        break;
    default:
        break;
    }
    // Cleared after the switch, because the makers and options built above read it to give the
    // start options to the opening screen alone.
    FirstScreen = false;
}

// The order matters. The old screen leaves while it still exists, its resources go back to the
// mark, and only then does the maker run, so the new screen's resources are not released with the
// old ones. If the maker throws, no screen is set.
void Game::SetScreen(const ScreenMaker& make) {
    if (CurrentScreen) {
        CurrentScreen->Leave();
    }
    // Drops one owner only: a level is also held by LevelSession and lives on after this.
    CurrentScreen.reset();
    Input.SniperMode = false;
    LevelTakesScreenshot = false;
    Audio->StopAll();
    Renderer->ReleaseSince(ResourceMark);
    if (make) {
        CurrentScreen = make();
    }
}

// Only a game file failure is handled here; any other exception passes on to the caller.
void Game::StartScreen(const ScreenMaker& make, std::string_view what) {
    try {
        CurrentScreenName = std::string(what);
        SetScreen(make);
    } catch (const Formats::GameFileException& failure) {
        StartFailed(what, failure);
    }
}

void Game::StartFailed(std::string_view what, const std::exception& failure) {
    const std::string line = fmt::format(StartFailedText, what, failure.what());
    Qor::Console::Error().WriteLine(line);
    // This check ends the recursion: a main menu that cannot start would otherwise be started
    // again as its own fallback.
    if (what == MainMenuName) {
        ExitCode = 1;
        SetScreen({});
        return;
    }
    StartScreen(MainMenuMaker(line), MainMenuName);
}

// The page and the line are fixed when the maker is built, not when it runs, so a later change of
// FirstScreen has no effect on it.
ScreenMaker Game::MainMenuMaker(std::string line) {
    return [this, page = FirstScreen ? Options.MenuPage : 0, line = std::move(line)] {
        return Screens->MainMenu(page, line);
    };
}

ScreenMaker Game::StatisticsMaker(std::optional<std::int32_t> phase) {
    return [this, phase] { return Screens->Statistics(StatsPages::Statistics, phase); };
}

ScreenMaker Game::StreamMaker(std::int32_t health) {
    return [this, health, seed = StreamSeed()] {
        auto random = std::make_shared<Stream::WatcomRandom>(static_cast<std::uint32_t>(seed));
        return Screens->Stream(health, std::move(random));
    };
}

// The opening screen gets the full viewer options. Later screens start from the defaults with
// level 0 and keep only the mute setting, and PlayLevel then puts in the run's level.
ViewerOptions Game::ScreenViewerOptions() const {
    if (FirstScreen) {
        return Options.Viewer;
    }
    ViewerOptions options;
    options.Level = 0;
    options.Mute = Options.Viewer.Mute;
    return options;
}

std::int32_t Game::StreamSeed() const {
    if (FirstScreen && static_cast<StartScreenCode>(Options.StartScreen) == StartScreenCode::Stream) {
        // A run started directly on the stream uses a fixed seed, so its random numbers repeat
        // from run to run; other rides take the low 32 bits of the millisecond clock.
        return 1;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_milliseconds()));
}

void Game::Play() {
    // Done before loading, so the old screen's resources are gone before the level creates its
    // own.
    SetScreen({});
    try {
        PlayLevel();
    } catch (const Formats::GameFileException& failure) {
        // The level, its loading picture or a file they share: the run and the saves stay as they
        // were, and the player lands on the main menu.
        StartFailed(fmt::format(fmt::runtime(LevelName), RunState->Level), failure);
    }
}

void Game::PlayLevel() {
    std::unique_ptr<ILoadingScreen> loading = Screens->Loading(RunState->Level);
    loading->Draw(0);
    ViewerOptions options = ScreenViewerOptions();
    options.Level = RunState->Level;
    // Has to come after Play's SetScreen call, which clears this flag.
    LevelTakesScreenshot = FirstScreen && static_cast<StartScreenCode>(Options.StartScreen) == StartScreenCode::Play &&
                           options.Screenshot.has_value();
    const std::int64_t start = m_nanoseconds();
    LoadProgress progress([&loading](float fraction) { loading->Draw(fraction); });
    try {
        // The previous session is released only here, once its successor is complete.
        LevelSession = Screens->Level(options, progress);
    } catch (const SnapshotRestoreException& failure) {
        // An edited or damaged saved game must not end the program: report it and go back to
        // the menu.
        Qor::Console::Error().WriteLine(failure.what());
        StartScreen(MainMenuMaker(), MainMenuName);
        return;
    }
    if (PerfRecorder) {
        // Nanoseconds to ticks of 100 ns: a load of 2.5 seconds is 2,500,000,000 ns and is
        // recorded as 25,000,000.
        PerfRecorder->SetLoadTime((m_nanoseconds() - start) / 100);
    }
    // Assigned directly, because SetScreen would release renderer resources back to the mark,
    // those of the new level among them, and clear the screenshot flag.
    CurrentScreen = LevelSession;
    if (FirstScreen && Options.Save && SavedGames) {
        // The message is printed only when the write reports success.
        if (SavedGames->Write(*Options.Save, SaveGame::FromState(*RunState, SaveGame::LevelStart))) {
            Qor::Console::WriteLine(fmt::format("Saved game {}: level {}", *Options.Save, RunState->Level));
        }
    }
}

void Game::LevelOver(bool ended) {
    if (LevelSession) {
        // The run state takes over the level's statistics first, so the screens that follow can
        // read them there.
        RunState->Stats = LevelSession->GameStats();
    }
    const std::int32_t after = LevelOrder::AfterLevel(RunState->Level, ended);
    if (after == LevelOrder::StreamThenStatistics || after == LevelOrder::StreamThenSavePrompt) {
        // The health is read from the session before the screen changes; without a session the
        // ride starts at 100.
        StartScreen(StreamMaker(LevelSession ? LevelSession->YeltHealth() : FullHealth), StreamName);
    } else {
        StartScreen(MainMenuMaker(), MainMenuName);
    }
}

void Game::PlayerDied() {
    // Written before the menu is made. The level number has not moved on, so the save holds the
    // start of the level the player died in: 960 is still saved, 961 is not.
    if (RunState->Level <= LastAutosavedLevel && SavedGames) {
        SavedGames->Write(SaveGames::LastGame, SaveGame::FromState(*RunState, SaveGame::LevelStart));
    }
    RunState->ShowSplash = true;
    StartScreen(MainMenuMaker(), MainMenuName);
}

void Game::ShowStream(std::int32_t health) {
    StartScreen(StreamMaker(health), StreamName);
}

void Game::AfterStream() {
    // The level has not advanced since the ride began, so this asks about the level just finished.
    const std::int32_t after = LevelOrder::AfterLevel(RunState->Level, false);
    if (after == LevelOrder::StreamThenSavePrompt) {
        // The cast gives null when the current screen is missing or is no stream ride, and full
        // health is used then.
        auto* ride = dynamic_cast<IStreamScreen*>(CurrentScreen.get());
        // Must come before StartScreen: that call drops the ride whose health is read here, and
        // its maker saves and names the level already advanced to.
        RunState->AdvanceLevel(ride ? ride->RemainingHealth() : FullHealth);
        StartScreen(
            [this] {
                const SaveGame save = SaveGame::FromState(*RunState, SaveGame::LevelStart);
                return Screens->SavePrompt(save, LevelOrder::NumberText(RunState->Level));
            },
            SavePromptName);
    } else if (after == LevelOrder::StreamThenStatistics) {
        StartScreen(StatisticsMaker(std::nullopt), StatisticsName);
    } else {
        StartScreen(MainMenuMaker(), MainMenuName);
    }
}

} // namespace Qor::Game::Flow
