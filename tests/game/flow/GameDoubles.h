/*
 * Lets tests drive the game through events without real devices, and then ask what it did.
 * Building a rig parses the arguments, creates the doubles and moves them into the game, keeping
 * pointers to those a test wants to script. Control runs from a test's events into the game, on to
 * the fake factory and back through the screens it returns. Many doubles write to one shared
 * RigRecord that they hold by reference, so the record must outlive the game; the member order of
 * the rig ensures that. A failure has to be scripted before the screen it concerns is made.
 */
#pragma once
// Doubles of everything the game object is built with: fake devices, fake screens that return
// scripted events, a factory that records which screens it made, and recording developer tools.
// A `GameRig` owns the records, so a test reads them after the game has taken the doubles.

#include "engine/platform/Input.h"
#include "game/flow/ConsoleCapture.h"
#include "game/flow/DevToolsLinks.h"
#include "game/flow/Game.h"
#include "game/flow/GameDevices.h"
#include "game/run/LoadProgress.h"
#include "game/run/ScreenFactory.h"
#include "game/run/GameStats.h"
#include "game/stream/WatcomRandom.h"

#include <fmt/format.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Tests {

using namespace Qor::Game::Flow;
using FlowGame = Qor::Game::Flow::Game;

// A developer session that takes its console request and runs timed work untimed.
class DevSessionDouble final : public IDevSession {
public:
    // The flag is swapped for false as it is read, so a request set by a test is handed over once
    // and is gone on the next call.
    bool TakeOpenConsole() override { return std::exchange(OpenConsole, false); }
    void Timed(std::int32_t, const std::function<void()>& work) override { work(); }
    void EndFrame() override {}

    bool OpenConsole = false;
};

// What the doubles saw, in order.
struct RigRecord {
    // A plain screen is listed after its scripted failure had the chance to throw, a level before
    // it. A failed level therefore leaves its line here, while a failed statistics page leaves
    // none.
    std::vector<std::string> Made;           // "MainMenu 1", "Stream 40 seed 1", ...
    std::vector<Qor::Game::ViewerOptions> LevelOptions;
    std::vector<Qor::Game::ViewerOptions> FallOptions;
    std::vector<float> LoadingDraws;
    std::vector<std::string> SavePromptNames;
    std::vector<std::int32_t> SavePromptLevels;
    std::int32_t StopAlls = 0;
    std::int32_t Releases = 0;
    std::vector<float> Mixes;
    std::vector<bool> TextInput;
    std::int32_t StatusReads = 0;
    std::int32_t DisplayLines = 0;
    std::int32_t LayoutLines = 0;
    std::vector<float> SoakTimes;
    std::int32_t PendingRuns = 0;
    // Unlike the other fields this one is input: a test sets it, and the renderer double empties
    // it when the game takes the message.
    std::optional<std::string> CaptureFailure;
    std::vector<std::uint64_t> Delays;
    std::vector<std::int64_t> LoadTicks;
    std::vector<float> PerfTimes;
};

// A screen that returns the events of its script, one per update, then 0.
class FakeScreen : public IScreen {
public:
    FakeScreen(std::string name, RigRecord& record) : Name(std::move(name)), Record(record) {}

    // Notes the step and the capture request first, then runs the test's hook, then takes the next
    // event. The hook therefore finds the current step in Steps, and an event it pushes onto an
    // empty script is returned by this same update.
    std::int32_t Update(float step, const std::string* capture) override {
        Steps.push_back(step);
        Requests.push_back(capture ? std::optional<std::string>(*capture) : std::nullopt);
        if (OnUpdate) {
            OnUpdate();
        }
        // An exhausted script gives 0, an event that leaves the current screen in place.
        if (Events.empty()) {
            return 0;
        }
        const std::int32_t event = Events.front();
        Events.pop_front();
        return event;
    }
    std::vector<std::string> Describe() override { return {Name}; }
    bool IsTextEntryActive() override { return TextEntry; }
    void Leave() override { ++Leaves; }

    std::string Name;
    RigRecord& Record;
    std::deque<std::int32_t> Events;
    std::vector<float> Steps;
    std::vector<std::optional<std::string>> Requests;
    std::function<void()> OnUpdate;
    bool TextEntry = false;
    std::int32_t Leaves = 0;
};

// Wraps a FakeScreen and forwards the common calls to it, so steps, requests and leaves are read
// from the inner Screen. What the game asks of a level alone comes from fields a test can set.
class FakeLevelScreen final : public ILevelScreen {
public:
    explicit FakeLevelScreen(RigRecord& record) : Screen("Level", record) {}

    std::int32_t Update(float step, const std::string* capture) override { return Screen.Update(step, capture); }
    std::vector<std::string> Describe() override { return Screen.Describe(); }
    bool IsTextEntryActive() override { return Screen.IsTextEntryActive(); }
    void Leave() override { Screen.Leave(); }
    std::shared_ptr<Qor::Game::Scripts::GameStats> GameStats() override { return Stats; }
    std::int32_t YeltHealth() override { return Health; }
    bool TimeLimitReached() override { return Ready; }

    FakeScreen Screen;
    std::shared_ptr<Qor::Game::Scripts::GameStats> Stats = std::make_shared<Qor::Game::Scripts::GameStats>();
    // Differs from the stream's 55 and from the 100 of a ride without a given health, so a
    // recorded "Stream 77" shows that the health was taken from the level.
    std::int32_t Health = 77;
    bool Ready = false;
};

// Wrapped like the level, with two differences: text entry is reported as off whatever the inner
// screen says, and Leave is not passed on, so the inner Leaves stays 0.
class FakeStreamScreen final : public IStreamScreen {
public:
    explicit FakeStreamScreen(RigRecord& record) : Screen("Stream", record) {}

    std::int32_t Update(float step, const std::string* capture) override { return Screen.Update(step, capture); }
    std::vector<std::string> Describe() override { return Screen.Describe(); }
    bool IsTextEntryActive() override { return false; }
    void Leave() override {}
    std::int32_t RemainingHealth() override { return Health; }

    FakeScreen Screen;
    // Read each time the game asks, so a test may change it after the ride has started.
    std::int32_t Health = 55;
};

class FakeLoadingScreen final : public ILoadingScreen {
public:
    explicit FakeLoadingScreen(RigRecord& record) : Record(record) {}
    void Draw(float fraction) override { Record.LoadingDraws.push_back(fraction); }
    RigRecord& Record;
};

// Makes fake screens and records each; a test may script the next screen of a kind before it is
// made (NextScreen) or have the level fail (LevelFailure).
class FakeScreenFactory final : public IScreenFactory {
public:
    explicit FakeScreenFactory(RigRecord& record) : Record(record) {}

    // The brackets appear only when the game passes a text, so a plain "MainMenu 0" can be told
    // apart from a menu that was reached after a failure.
    std::shared_ptr<IScreen> MainMenu(std::int32_t page, std::string line) override {
        return Made(line.empty() ? fmt::format("MainMenu {}", page) : fmt::format("MainMenu {} ({})", page, line),
                    "MainMenu");
    }
    std::shared_ptr<IScreen> Statistics(StatsPages pages, std::optional<std::int32_t> phase) override {
        return Made(fmt::format("Statistics {} {}", static_cast<std::int32_t>(pages),
                                phase ? std::to_string(*phase) : "-"),
                    "Statistics");
    }
    std::shared_ptr<IScreen> EndMovie() override { return Made("EndMovie", "EndMovie"); }
    std::shared_ptr<IScreen> Fall(const Qor::Game::ViewerOptions& options) override {
        Record.FallOptions.push_back(options);
        return Made("Fall", "Fall");
    }
    // Does not go through Made, so Failures, NextEvents and OnMade have no effect here and
    // LastScreen stays as it was; script the inner screen through LastStream instead. The
    // generator's state is noted without drawing from it, so the line shows what the game seeded
    // it with.
    std::shared_ptr<IScreen> Stream(std::int32_t health, std::shared_ptr<Qor::Game::Stream::WatcomRandom> random) override {
        Record.Made.push_back(fmt::format("Stream {} seed {}", health, random->State()));
        auto screen = std::make_shared<FakeStreamScreen>(Record);
        LastStream = screen;
        return screen;
    }
    // Records the options and the line, reports progress, and only then lets LevelFailure throw. A
    // failed level thus has its entries in the record and one progress report, but LastLevel still
    // holds its earlier value.
    std::shared_ptr<ILevelScreen> Level(const Qor::Game::ViewerOptions& options, LoadProgress& progress) override {
        Record.LevelOptions.push_back(options);
        Record.Made.push_back(fmt::format("Level {}", options.Level));
        progress.Report(0.5f);
        if (LevelFailure) {
            LevelFailure();
        }
        auto screen = std::make_shared<FakeLevelScreen>(Record);
        LastLevel = screen;
        return screen;
    }
    std::unique_ptr<ILoadingScreen> Loading(std::int32_t level) override {
        Record.Made.push_back(fmt::format("Loading {}", level));
        return std::make_unique<FakeLoadingScreen>(Record);
    }
    std::shared_ptr<IScreen> SavePrompt(const SaveGame& save, const std::string& defaultName) override {
        Record.SavePromptNames.push_back(defaultName);
        Record.SavePromptLevels.push_back(save.Level);
        return Made(fmt::format("SavePrompt {}", defaultName), "SavePrompt");
    }

    RigRecord& Record;
    // Events of the next screen of that name ("MainMenu", "Statistics", ...).
    std::map<std::string, std::deque<std::int32_t>> NextEvents;
    // It need not throw: a test can also use it as a hook that runs while a new level is being
    // built. It stays set until replaced, so later levels run it too.
    std::function<void()> LevelFailure;
    // Runs as a plain fake screen of that kind is about to be made; may throw.
    std::map<std::string, std::function<void()>> Failures;
    // Runs on every plain fake screen as it is made.
    std::function<void(FakeScreen&)> OnMade;
    // The Last pointers share ownership with the game. They stay valid after a switch, but they
    // also keep the screen alive, so a test about lifetimes has to reset them.
    std::shared_ptr<FakeScreen> LastScreen;
    std::shared_ptr<FakeLevelScreen> LastLevel;
    std::shared_ptr<FakeStreamScreen> LastStream;

private:
    // Common path of the plain screens. The failure runs before the line is recorded, so a screen
    // that throws leaves no line and does not replace LastScreen. The kind is the name without
    // parameters and serves as the key of both Failures and NextEvents.
    std::shared_ptr<IScreen> Made(std::string line, const std::string& kind) {
        if (auto failure = Failures.find(kind); failure != Failures.end()) {
            failure->second();
        }
        Record.Made.push_back(std::move(line));
        auto screen = std::make_shared<FakeScreen>(kind, Record);
        if (auto found = NextEvents.find(kind); found != NextEvents.end()) {
            // A script is used up by the first screen of its kind; a second one starts with no
            // events unless the test sets them again.
            screen->Events = std::move(found->second);
            NextEvents.erase(found);
        }
        if (OnMade) {
            OnMade(*screen);
        }
        LastScreen = screen;
        return screen;
    }
};

class FakeWindow final : public IGameWindow {
public:
    explicit FakeWindow(RigRecord& record) : Record(record) {}
    // The input frame begins before the hook runs, so what the hook feeds in belongs to the frame
    // now starting.
    bool PumpEvents(Qor::Engine::Platform::Input& input) override {
        input.BeginFrame();
        if (BeforeFrame) {
            BeforeFrame(input);
        }
        // Compares the number of earlier pumps. With QuitAfter 2 the calls see 0, 1 and 2, so two
        // of them return true and the third asks to quit; with 0 the first call does.
        const std::int32_t pump = Pumps++;
        return QuitAfter < 0 || pump < QuitAfter;
    }
    void SetTextInput(bool on) override { Record.TextInput.push_back(on); }
    bool HasTouchControls() override { return Touch; }

    RigRecord& Record;
    std::function<void(Qor::Engine::Platform::Input&)> BeforeFrame;
    std::int32_t QuitAfter = -1; // frames before the quit event, -1 never
    std::int32_t Pumps = 0;
    bool Touch = false;
};

class FakeRenderer final : public IGameRenderer {
public:
    explicit FakeRenderer(RigRecord& record) : Record(record) {}
    Qor::Engine::Render::ResourceMark Mark() const override { return {2, 3}; }
    void ReleaseSince(const Qor::Engine::Render::ResourceMark&) override { ++Record.Releases; }
    Qor::Engine::Render::VSync PresentMode() const override { return Mode; }
    Qor::Engine::Render::FrameStats LastFrame() const override { return Frame; }
    Qor::Vector2 WindowToCanvas(Qor::Vector2 position) const override { return position; }
    // Moves the message out of the record, so a failure is reported once and the next call finds
    // none.
    std::optional<std::string> TakeCaptureFailure() override { return std::exchange(Record.CaptureFailure, {}); }
    DisplayStatus Status() const override {
        ++Record.StatusReads;
        return CurrentStatus;
    }
    ScreenLayout Layout() const override { return CurrentLayout; }

    RigRecord& Record;
    DisplayStatus CurrentStatus;
    ScreenLayout CurrentLayout;
    Qor::Engine::Render::FrameStats Frame;
    Qor::Engine::Render::VSync Mode = Qor::Engine::Render::VSync::VSYNC;
};

class FakeAudio final : public IGameAudio {
public:
    explicit FakeAudio(RigRecord& record) : Record(record) {}
    void Mix(float seconds) override { Record.Mixes.push_back(seconds); }
    void StopAll() override { ++Record.StopAlls; }
    RigRecord& Record;
};

class FakeConsole final : public IDevConsole {
public:
    explicit FakeConsole(RigRecord& record) : Record(record) {}
    void RouteInput(Qor::Engine::Platform::Input&, float) override {}
    // Calls without a line are not counted, so PendingRuns shows how many lines arrived, not how
    // often the game called.
    void RunPending(const std::optional<std::string>& line) override {
        if (line) {
            ++Record.PendingRuns;
        }
    }
    std::int32_t State() const override { return ConsoleState; }
    void OpenConsole() override { ConsoleState = Open; }
    void CloseConsole() override { ConsoleState = Closed; }

    RigRecord& Record;
    std::int32_t ConsoleState = Closed;
};

class FakeCommands final : public IGameCommands {
public:
    std::int32_t TakeRequest() override { return std::exchange(Request, 0); }
    float TimeScale() const override { return Scale; }
    std::int32_t Request = 0;
    float Scale = 1.0f;
};

class FakeSoak final : public ISoakKeys {
public:
    explicit FakeSoak(RigRecord& record) : Record(record) {}
    void Update(Qor::Engine::Platform::Input&, float t) override { Record.SoakTimes.push_back(t); }
    void UpdateMenu(Qor::Engine::Platform::Input&, float) override {}
    RigRecord& Record;
};

class FakePerf final : public IPerfLog {
public:
    explicit FakePerf(RigRecord& record) : Seen(record) {}
    void SetLoadTime(std::int64_t ticks) override { Seen.LoadTicks.push_back(ticks); }
    void Record(float t, const Qor::Engine::Render::FrameStats&) override { Seen.PerfTimes.push_back(t); }
    std::vector<std::string> Report() override { return {"perf one", "perf two"}; }
    // Named differently from the other doubles because Record is already a method of this
    // interface.
    RigRecord& Seen;
};

class FakeOverlay final : public IDevOverlay {
public:
    std::int32_t HitTestConsole(Qor::Vector2) override { return Hit; }
    void SetStatusLines(std::vector<std::string> lines) override { Lines = std::move(lines); }
    std::int32_t Hit = StopTyping;
    std::vector<std::string> Lines;
};

class FakeReport final : public ISystemReport {
public:
    explicit FakeReport(RigRecord& record) : Record(record) {}
    std::string DisplayLine(const DisplayStatus& status) override {
        ++Record.DisplayLines;
        return fmt::format("display {}", status.DesktopWidth);
    }
    std::string LayoutLine(const DisplayStatus& status, const ScreenLayout&) override {
        ++Record.LayoutLines;
        return fmt::format("layout {}x{}", status.TargetWidth, status.TargetHeight);
    }
    std::vector<std::string> StatusLine(const DisplayStatus& status) override {
        return {fmt::format("status {}", status.DesktopWidth)};
    }
    RigRecord& Record;
};

// The game over doubles, with the console's output captured. The clock advances 5 ms each time it
// is read; the millisecond clock reads 123456.
class GameRig {
public:
    // The arguments must be ones GameOptions accepts, because the optional from FromArguments is
    // dereferenced without a check. Without a user folder the game gets no saved games, and the
    // soak and perf parts stay unset unless asked for.
    explicit GameRig(const std::vector<std::string>& arguments, std::optional<std::string> userFolder = {},
                     bool soak = false, bool perf = false)
        : Options(*GameOptions::FromArguments(GameOptions::ReadArguments(arguments))) {
        GameParts parts;
        auto window = std::make_unique<FakeWindow>(Record);
        auto renderer = std::make_unique<FakeRenderer>(Record);
        auto factory = std::make_unique<FakeScreenFactory>(Record);
        // Taken before the moves below, which empty the unique_ptrs. These pointers are valid for
        // as long as the game keeps the parts.
        Window = window.get();
        Renderer = renderer.get();
        Factory = factory.get();
        parts.Window = std::move(window);
        parts.Renderer = std::move(renderer);
        parts.Audio = std::make_unique<FakeAudio>(Record);
        parts.Settings = std::make_unique<Settings>();
        parts.Screens = std::move(factory);
        if (userFolder) {
            parts.SavedGames.emplace(*userFolder);
        }
        Session = std::make_shared<DevSessionDouble>();
        parts.Session = Session;
        Console = std::make_shared<FakeConsole>(Record);
        parts.DevUi = Console;
        Commands = std::make_shared<FakeCommands>();
        parts.Commands = Commands;
        if (soak) {
            parts.SoakDriver = std::make_shared<FakeSoak>(Record);
        }
        if (perf) {
            parts.PerfRecorder = std::make_shared<FakePerf>(Record);
        }
        Overlay = std::make_shared<FakeOverlay>();
        parts.DevUiView = Overlay;
        parts.Report = std::make_shared<FakeReport>(Record);
        // This lambda and Delay capture the rig itself, so it must stay where it was built. The
        // first reading is 5,000,000 ns. Nothing sleeps, since a delay is only noted.
        parts.Nanoseconds = [this] { return Now += 5'000'000; };
        parts.Milliseconds = [] { return std::int64_t{123456}; };
        parts.Delay = [this](std::uint64_t nanoseconds) { Record.Delays.push_back(nanoseconds); };
        TheGame = std::make_unique<FlowGame>(Options, std::move(parts));
    }

    FlowGame& G() { return *TheGame; }
    // The fake screen the game shows now (the inner one of a level or stream screen).
    FakeScreen* Current() {
        // With no screen this is null, the casts give null as well, and so does the method.
        IScreen* screen = TheGame->CurrentScreen.get();
        if (auto* level = dynamic_cast<FakeLevelScreen*>(screen)) {
            return &level->Screen;
        }
        if (auto* stream = dynamic_cast<FakeStreamScreen*>(screen)) {
            return &stream->Screen;
        }
        return dynamic_cast<FakeScreen*>(screen);
    }

    // Declared first, so the console is already captured while the arguments are parsed and stays
    // so until the game is gone.
    ScopedConsoleCapture Output;
    RigRecord Record;
    GameOptions Options;
    FakeWindow* Window = nullptr;
    FakeRenderer* Renderer = nullptr;
    FakeScreenFactory* Factory = nullptr;
    std::shared_ptr<DevSessionDouble> Session;
    std::shared_ptr<FakeConsole> Console;
    std::shared_ptr<FakeCommands> Commands;
    std::shared_ptr<FakeOverlay> Overlay;
    std::int64_t Now = 0;
    // Declared last so that it is destroyed first: the doubles it owns refer to Record, and its
    // clock to Now.
    std::unique_ptr<FlowGame> TheGame;
};

} // namespace Qor::Tests
