// The frame loop of the game object.

#include "game/run/Event.h"
#include "game/run/FrameCapture.h"
#include "game/flow/Game.h"

#include "formats/data/GameFile.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

namespace Qor::Game::Flow {

namespace {

// A soak run's capture step: six frames of 1/60 s in single precision.
constexpr float SoakStep = 6.0f * (1.0f / 60.0f);
// Seconds per captured frame when neither a soak run nor --fps sets the step.
constexpr float DefaultStep = 1.0f / 60.0f;
constexpr std::int32_t PrimaryPointer = 0;

} // namespace

// A soak run wins over --fps, and --fps wins over the default: --fps=30 gives 0.0333 s, while the
// same option during a soak run still gives 0.1 s. The division relies on the option reader having
// refused rates below 1.
float Game::FixedStep() const {
    if (SoakDriver) {
        return SoakStep;
    }
    if (Options.Viewer.Fps) {
        return 1.0f / static_cast<float>(*Options.Viewer.Fps);
    }
    return DefaultStep;
}

// The screen is tested before each Frame because Frame uses CurrentScreen without a null check.
// Quit as the first event returns before any screen is handled or perf report written.
void Game::Run() {
    const std::int32_t first = FirstEvent();
    if (first == static_cast<std::int32_t>(Event::Quit)) {
        return;
    }
    Handle(first);
    m_capture = Options.Screenshot.has_value() || Options.Viewer.Frames.has_value();
    m_fixedStep = FixedStep();
    // Stamped after the first event is handled, so the time spent starting the first screen is not
    // part of the first step.
    m_frameTimestamp = m_nanoseconds();
    m_clock = 0;
    m_frameCounter = 0;
    while (CurrentScreen && Frame()) {
    }
    if (PerfRecorder) {
        for (const std::string& line : PerfRecorder->Report()) {
            Qor::Console::WriteLine(line);
        }
    }
}

// One pass of the loop: input, test drivers, console, screen update, audio, pacing, then the
// reasons to stop. False ends the run.
bool Game::Frame() {
    if (!Window->PumpEvents(Input)) {
        return false;
    }
    const std::int64_t now = m_nanoseconds();
    // A capture advances by the fixed step however long the frame took, so its pictures are evenly
    // spaced in game time. Otherwise the elapsed nanoseconds are divided as a double before
    // narrowing: 20,000,000 ns gives 0.02 s.
    const float step =
        m_capture ? m_fixedStep : static_cast<float>(static_cast<double>(now - m_frameTimestamp) / 1e9);
    // This stamp is both the base of the next frame's step and the start from which the pacing
    // below measures this frame's work.
    m_frameTimestamp = m_nanoseconds();
    m_clock += step;

    if (SoakDriver) {
        SoakDriver->Update(Input, m_clock);
        if (SoakMenus) {
            SoakDriver->UpdateMenu(Input, m_clock);
        }
    }
    if (Options.Presses) {
        Options.Presses->Update(Input, m_clock);
    }
    if (Session->TakeOpenConsole() && DevUi->State() == IDevConsole::Closed) {
        DevUi->OpenConsole();
    }
    RouteConsoleTap();
    DevUi->RouteInput(Input, step);
    UpdateTextInput();
    auto* level = dynamic_cast<ILevelScreen*>(CurrentScreen.get());
    // Commands given at start-up wait while a level is running and has not reached its time limit;
    // on other screens the cast gives null and they may run at once.
    if (level == nullptr || level->TimeLimitReached()) {
        DevUi->RunPending(Options.Viewer.Console);
    }

    std::optional<std::string> request;
    const bool waited = m_clock >= Options.Wait;
    const bool screenshot = m_capture && !LevelTakesScreenshot && waited && Options.Screenshot.has_value();
    if (screenshot) {
        request = *Options.Screenshot;
    }
    bool pictureConsidered = false;
    const auto& frames = Options.Viewer.Frames;
    // The counter advances even when the single screenshot takes this frame's request, so the
    // numbering of the series does not shift.
    if (static_cast<StartScreenCode>(Options.StartScreen) != StartScreenCode::Play && waited && frames) {
        std::optional<std::string> name = Qor::Game::FrameCapture::FileNameFor(*frames, m_frameCounter);
        ++m_frameCounter;
        pictureConsidered = true;
        if (!screenshot) {
            request = std::move(name);
        }
    }

    std::int32_t event = 0;
    try {
        // The time scale applies to the screen alone; the clock, the drivers and the audio keep
        // the unscaled step. If the update throws, event stays 0.
        event = CurrentScreen->Update(step * Commands->TimeScale(), request ? &*request : nullptr);
    } catch (const Formats::GameFileException& failure) {
        // A game file that only the running screen reads (a level script's damaged code) ends that
        // screen as one that could not start.
        StartFailed(CurrentScreenName, failure);
    }
    const std::optional<std::string> captureFailure = Renderer->TakeCaptureFailure();
    // An event requested by a console command replaces the one the screen returned.
    if (const std::int32_t requested = Commands->TakeRequest(); requested != 0) {
        event = requested;
    }
    Session->Timed(IDevSession::AudioSection, [&] { Audio->Mix(step); });
    Session->EndFrame();
    ReportStatus();
    // Ticks are units of 100 ns: 16,000,000 ns of work is 160,000 ticks.
    const std::int64_t ticks = (m_nanoseconds() - m_frameTimestamp) / 100;
    if (!m_capture && Renderer->PresentMode() != Engine::Render::VSync::VSYNC) {
        PaceFrame(ticks, Settings->FrameLimit, m_delay);
    }
    if (PerfRecorder) {
        PerfRecorder->Record(m_clock, Renderer->LastFrame());
    }

    if (screenshot) {
        if (captureFailure) {
            Qor::Console::WriteLine(fmt::format("Not saved {}: {}", *request, *captureFailure));
        } else {
            Qor::Console::WriteLine(fmt::format("Saved {}", *request));
        }
        return false;
    }
    // The counter is already one past the frame just drawn, hence the minus one. With Step 10 and
    // Count 3, frame 20 gives 20 / 10 = 2, which reaches Count - 1 and ends the run.
    if (pictureConsidered &&
        (static_cast<std::int64_t>(m_frameCounter) - 1) / frames->Step >= static_cast<std::int64_t>(frames->Count) - 1) {
        return false;
    }
    // A wait without a capture is the length of the run.
    if (!m_capture && Options.Wait > 0 && waited) {
        return false;
    }
    // Handled after the exits above, so a run that ends on this frame does not act on its event.
    if (event != 0) {
        Handle(event);
    }
    return true;
}

void Game::RouteConsoleTap() {
    if (!Window->HasTouchControls() || DevUi->State() != IDevConsole::Open ||
        !Input.PointerClicks.contains(PrimaryPointer)) {
        return;
    }
    // The panel is laid out in canvas units; the pointer is in window units.
    const std::int32_t hit = DevUiView->HitTestConsole(Renderer->WindowToCanvas({Input.PointerX, Input.PointerY}));
    if (hit == IDevOverlay::StartTyping) {
        SetTextInputOn(true);
    } else if (hit == IDevOverlay::StopTyping) {
        SetTextInputOn(false);
    } else if (hit == IDevOverlay::CloseButton || hit == IDevOverlay::CloseOutside) {
        DevUi->CloseConsole();
        Input.BeginFrame();
    }
}

// Acts only when the console state or the screen's text entry changes. A tap on the stop-typing
// area therefore lasts: the console is still open, nothing has changed, and the next frame does
// not turn typing back on.
void Game::UpdateTextInput() {
    const std::int32_t console = DevUi->State();
    const std::int32_t textEntry = CurrentScreen->IsTextEntryActive() ? 1 : 0;
    if (console == LastConsoleState && textEntry == LastTextEntry) {
        return;
    }
    LastConsoleState = console;
    LastTextEntry = textEntry;
    SetTextInputOn(console == IDevConsole::Open || textEntry == 1);
}

void Game::SetTextInputOn(bool on) {
    if (on != TextInputOn) {
        TextInputOn = on;
        Window->SetTextInput(on);
    }
}

// The first call has no earlier status and so always writes; later calls write only after a
// change.
void Game::ReportStatus() {
    DisplayStatus status = Renderer->Status();
    if (LastStatus && *LastStatus == status) {
        return;
    }
    Qor::Console::WriteLine(Report->DisplayLine(status));
    Qor::Console::WriteLine(Report->LayoutLine(status, Renderer->Layout()));
    DevUiView->SetStatusLines(Report->StatusLine(status));
    LastStatus = std::move(status);
}

} // namespace Qor::Game::Flow
