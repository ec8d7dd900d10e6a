#pragma once
// What the frame loop calls of the developer tools and diagnostics: the report lines of the
// display state, the performance log, the soak key presser, the console's command target, the
// developer console and the overlay's console panel. The game holds them through these, so that
// the loop runs in tests with doubles.

#include "game/flow/GameDevices.h"
#include "runtime/math/Vector2.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Flow {

// The lines that describe the display and render state.
class ISystemReport {
public:
    virtual ~ISystemReport() = default;
    virtual std::string DisplayLine(const DisplayStatus& status) = 0;
    // The window's density and safe area, the render scale and quality with the window's size.
    virtual std::string LayoutLine(const DisplayStatus& status, const ScreenLayout& layout) = 0;
    // The developer overlay's status lines.
    virtual std::vector<std::string> StatusLine(const DisplayStatus& status) = 0;
};

// The developer session's part that the loop uses: the console-open request a menu may leave and
// the frame's section timings.
class IDevSession {
public:
    static constexpr std::int32_t AudioSection = 4;

    virtual ~IDevSession() = default;
    // True once per request to open the console, which it clears.
    virtual bool TakeOpenConsole() = 0;
    // Runs the work timed into a section.
    virtual void Timed(std::int32_t section, const std::function<void()>& work) = 0;
    // Closes the frame's timings.
    virtual void EndFrame() = 0;
};

// The measurement of a --perf run.
class IPerfLog {
public:
    virtual ~IPerfLog() = default;
    // The level's load time in ticks of 100 ns.
    virtual void SetLoadTime(std::int64_t ticks) = 0;
    // One frame: the game clock and the renderer's counters, with the developer session's timings
    // of the frame just closed.
    virtual void Record(float t, const Engine::Render::FrameStats& stats) = 0;
    // The summary lines, printed after the loop.
    virtual std::vector<std::string> Report() = 0;
};

// Random presses of a soak run.
class ISoakKeys {
public:
    virtual ~ISoakKeys() = default;
    virtual void Update(Engine::Platform::Input& input, float t) = 0;
    virtual void UpdateMenu(Engine::Platform::Input& input, float t) = 0;
};

// The console's command target as the loop sees it.
class IGameCommands {
public:
    virtual ~IGameCommands() = default;
    // The pending event request (0 for none), cleared.
    virtual std::int32_t TakeRequest() = 0;
    // The factor of the screens' steps (1 unless a command changed it).
    virtual float TimeScale() const = 0;
};

// The developer console behind the overlay key and the console key.
class IDevConsole {
public:
    static constexpr std::int32_t Closed = 0;
    static constexpr std::int32_t Open = 1;

    virtual ~IDevConsole() = default;
    // The developer keys of the frame: the overlay toggle, the console key and, while open, the
    // console's edit keys.
    virtual void RouteInput(Engine::Platform::Input& input, float step) = 0;
    // The first call with a line toggles the console and runs the line as if typed; later calls
    // do nothing.
    virtual void RunPending(const std::optional<std::string>& line) = 0;
    virtual std::int32_t State() const = 0;
    virtual void OpenConsole() = 0;
    // The console's close action.
    virtual void CloseConsole() = 0;
};

// The overlay's part that the loop talks to.
class IDevOverlay {
public:
    static constexpr std::int32_t StopTyping = 0;
    static constexpr std::int32_t StartTyping = 1;
    static constexpr std::int32_t CloseButton = 2;
    static constexpr std::int32_t CloseOutside = 3;

    virtual ~IDevOverlay() = default;
    // A tap at a position in canvas units against the console panel: 0 stop typing, 1 start
    // typing, 2 or 3 close the console.
    virtual std::int32_t HitTestConsole(Vector2 position) = 0;
    virtual void SetStatusLines(std::vector<std::string> lines) = 0;
};

} // namespace Qor::Game::Flow
