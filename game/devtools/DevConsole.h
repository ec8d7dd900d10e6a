#pragma once
// The drop-down developer console: while open it takes the keyboard, edits one input line,
// completes command words with Tab, browses the command history with Up and Down, runs the line
// with Return and prints the echo and the replies through its output into the log, whose last
// lines the console panel shows from the state kept here.

#include "engine/platform/Action.h"
#include "game/devtools/CommandHistory.h"
#include "game/devtools/CommandRegistry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Qor::Engine::Platform {
class Input;
}
namespace Qor::Engine::Diagnostics {
class LogRing;
}

namespace Qor::Game::DevTools {

enum class ConsoleAction : std::int32_t { Run = 0, Erase, Complete, Older, Newer, ScrollUp, ScrollDown, Close };

// The console keys that act while the console is open, scanned in this order each frame. Erasing
// comes from the typed text, where every Backspace press is a character 8.
inline constexpr std::array<std::pair<Engine::Platform::ConsoleKey, ConsoleAction>, 7> ConsoleKeyActions{{
    {Engine::Platform::ConsoleKey::Submit, ConsoleAction::Run},
    {Engine::Platform::ConsoleKey::Complete, ConsoleAction::Complete},
    {Engine::Platform::ConsoleKey::HistoryBack, ConsoleAction::Older},
    {Engine::Platform::ConsoleKey::HistoryForward, ConsoleAction::Newer},
    {Engine::Platform::ConsoleKey::PageUp, ConsoleAction::ScrollUp},
    {Engine::Platform::ConsoleKey::PageDown, ConsoleAction::ScrollDown},
    {Engine::Platform::ConsoleKey::Close, ConsoleAction::Close},
}};

class DevConsole {
public:
    using OutputFunction = std::function<void(const std::string& line)>;

    static constexpr std::int32_t ScrollStep = 5;
    // The panel's slide per second.
    static constexpr float SlideSpeed = 5.0f;
    // The panel's height in canvas units.
    static constexpr float PanelHeight = 180.0f;

    // Closed with an empty line; registers help and clear on the registry, whose handlers use
    // this console, so the console outlives every run of the registry.
    DevConsole(std::shared_ptr<CommandRegistry> registry, std::shared_ptr<CommandHistory> history,
               Engine::Diagnostics::LogRing& log, OutputFunction output);
    DevConsole(const DevConsole&) = delete;
    DevConsole& operator=(const DevConsole&) = delete;

    // One frame: the console key toggles; while open the typed text, the edit keys and the menu
    // key Back. Returns whether the console was open when the frame began.
    std::int32_t Update(Engine::Platform::Input& input, float dt);
    void HandleKey(ConsoleAction action);
    // Submits the trimmed line, empties it and scrolls back to the newest line.
    void Run();
    // Echoes the line with "] ", records it and prints the replies.
    void Submit(const std::string& line);
    // UTF-8 typed text: character 8 erases, other controls are dropped, Latin-1 is kept and any
    // other character becomes '?' (two for one beyond the basic plane).
    void TypeText(std::string_view text);
    void Complete();
    // Where the panel's lower edge is on the canvas: 0 while closed, PanelHeight fully open.
    float PanelBottom() const { return Slide * PanelHeight; }

    std::shared_ptr<CommandRegistry> Registry;
    std::shared_ptr<CommandHistory> History;
    Engine::Diagnostics::LogRing& Log;
    OutputFunction Output;
    std::int32_t IsOpen = 0;
    std::string Line;
    // 0 hidden to 1 fully down.
    float Slide = 0;
    // Lines scrolled back from the newest.
    std::int32_t Scroll = 0;

private:
    void Erase();
    void RegisterOwnCommands();
};

} // namespace Qor::Game::DevTools
