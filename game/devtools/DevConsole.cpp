/*
 * Turns a frame's key presses and typed text into edits of one input line, and runs that line
 * through the command registry. Update is the per-frame entry: it either toggles the console or,
 * if it was already open, passes the typed text to TypeText and then the pressed keys to
 * HandleKey, and last moves the panel. Run takes the line out and hands it to Submit, which can
 * also be called directly with a line that was never typed. The line is kept as UTF-8 but holds
 * nothing above Latin-1, so decoding, appending and erasing must agree on one- and two-byte
 * characters.
 */
#include "game/devtools/DevConsole.h"

#include "engine/diagnostics/LogRing.h"
#include "engine/platform/Input.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::DevTools {

namespace {

constexpr char32_t Backspace = 8;
constexpr char32_t FirstPrintable = 32;
constexpr char32_t LastLatin1 = 255;
constexpr char32_t LastBasicPlane = 0xFFFF;

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the sequence a lead byte starts; 1 for any byte below 0xC0.
std::size_t SequenceLength(unsigned char lead) {
    // Continuation bytes 0x80 to 0xBF also land here, so a stray one counts as a single character
    // and the decoder still moves on.
    if (lead < 0xC0) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    return lead < 0xF0 ? 3 : 4;
}

// The code point at the position and the bytes it takes. The following bytes are taken without a
// test; a sequence that would run past the end is its lead byte's own value.
std::pair<char32_t, std::size_t> DecodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = SequenceLength(lead);
    // The size test comes before any following byte is read. A text ending in a lone 0xC3 gives
    // the code 0xC3 and one byte taken.
    if (length == 1 || at + length > text.size()) {
        return {lead, 1};
    }
    // Indexed by sequence length, so entries 0 and 1 are never used. For the bytes C3 A9 the mask
    // leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    constexpr std::array<unsigned char, 5> PayloadMasks{0, 0, 0x1F, 0x0F, 0x07};
    char32_t code = lead & PayloadMasks[length];
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return {code, length};
}

// Needs a code of at most 0xFF, which TypeText checks first. From 0x80 on, the character takes two
// bytes: 0xE9 becomes C3 A9.
void AppendLatin1(std::string& line, char32_t code) {
    if (code < 0x80) {
        line.push_back(static_cast<char>(code));
        return;
    }
    line.push_back(static_cast<char>(0xC0 | (code >> 6)));
    line.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

} // namespace

DevConsole::DevConsole(std::shared_ptr<CommandRegistry> registry, std::shared_ptr<CommandHistory> history,
                       Engine::Diagnostics::LogRing& log, OutputFunction output)
    : Registry(std::move(registry)), History(std::move(history)), Log(log), Output(std::move(output)) {
    // Must follow the initialisers, because it registers through the Registry member; the
    // parameter has been moved from by then.
    RegisterOwnCommands();
}

void DevConsole::RegisterOwnCommands() {
    CommandRegistry& registry = *Registry;
    // The handler keeps a plain reference, since a shared pointer held inside the registry's own
    // command would keep the registry alive for good. The list is read when help runs, so commands
    // added after this one are included.
    registry.Add(Command{"help", "help",
                         [&registry](const std::vector<std::string>&) {
                             std::vector<std::string> lines;
                             for (const CommandRegistry::CommandPtr& command : registry.Commands) {
                                 if (command->Aliases && !command->Aliases->empty()) {
                                     lines.push_back(fmt::format("{}  (also {})", command->Usage,
                                                                 Qor::String::Join(", ", *command->Aliases)));
                                 } else {
                                     lines.push_back(command->Usage);
                                 }
                             }
                             return Qor::String::Join("\n", lines);
                         },
                         std::nullopt});
    registry.Add(Command{"clear", "clear",
                         [this](const std::vector<std::string>&) {
                             Log.Clear();
                             // With the log emptied, an old scroll offset would point past the
                             // lines that are left.
                             Scroll = 0;
                             return std::string();
                         },
                         std::nullopt});
}

std::int32_t DevConsole::Update(Engine::Platform::Input& input, float dt) {
    using Engine::Platform::ConsoleKey;
    // Taken before the toggle, so the frame that opens the console returns 0 and the frame that
    // closes it returns 1.
    const std::int32_t wasOpen = IsOpen;
    // Stays 0 for a closed console without a toggle press, which lets the panel finish sliding up
    // over later frames.
    float target = 0;
    if (input.ConsoleKeys.contains(ConsoleKey::Toggle)) {
        // The frame's typed text holds the console key's own character: it is not applied.
        IsOpen = IsOpen == 1 ? 0 : 1;
        target = static_cast<float>(IsOpen);
    } else if (wasOpen == 1) {
        // Text goes in before the keys are handled, so characters typed in the same frame as
        // Return are part of the line that runs.
        TypeText(input.TypedText);
        for (const auto& [key, action] : ConsoleKeyActions) {
            if (input.ConsoleKeys.contains(key)) {
                HandleKey(action);
            }
        }
        // IsOpen is read again because the Close key or a command that just ran may already have
        // closed the console.
        if (IsOpen == 1 && input.WasMenuKeyPressed(Engine::Platform::MenuKey::Back)) {
            IsOpen = 0;
        }
        target = static_cast<float>(IsOpen);
    }
    const float move = SlideSpeed * dt;
    // The limits stop the panel exactly at its target. With dt 0.016 the move is 0.08, so 0.95
    // goes to 1 and not to 1.03; a full slide takes 0.2 seconds.
    Slide = Slide < target ? std::min(Slide + move, target) : std::max(Slide - move, target);
    return wasOpen;
}

void DevConsole::HandleKey(ConsoleAction action) {
    switch (action) {
    case ConsoleAction::Run:
        Run();
        break;
    case ConsoleAction::Erase:
        Erase();
        break;
    case ConsoleAction::Complete:
        Complete();
        break;
    case ConsoleAction::Older:
        Line = History->Older();
        break;
    case ConsoleAction::Newer:
        Line = History->Newer();
        break;
    case ConsoleAction::ScrollUp:
        Scroll += ScrollStep;
        break;
    case ConsoleAction::ScrollDown:
        // Scroll never drops below the newest line: 3 minus a step of 5 gives 0.
        Scroll = std::max(Scroll - ScrollStep, 0);
        break;
    case ConsoleAction::Close:
        IsOpen = 0;
        break;
    }
}

void DevConsole::Run() {
    // Trimmed into a copy before the line is cleared, as Submit still needs the text. A line of
    // blanks is emptied and resets the scroll, but is neither echoed nor recorded.
    const std::string command = Qor::String::Trim(Line);
    Line.clear();
    Scroll = 0;
    if (!command.empty()) {
        Submit(command);
    }
}

void DevConsole::Submit(const std::string& line) {
    // The echo goes out before the command runs, so it stands above the replies.
    Output("] " + line);
    History->Add(line);
    for (const std::string& reply : Registry->Execute(line)) {
        Output(reply);
    }
}

void DevConsole::TypeText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length] = DecodeAt(text, at);
        at += length;
        if (code == Backspace) {
            Erase();
        } else if (code < FirstPrintable) {
            continue;
        } else if (code <= LastLatin1) {
            AppendLatin1(Line, code);
        } else {
            Line.append(code <= LastBasicPlane ? "?" : "??");
        }
    }
}

void DevConsole::Complete() {
    const CompletionResult result = Registry->Complete(Line);
    // The line takes the completed text whatever the number of candidates; they are listed only
    // when there is a choice between at least two.
    Line = result.Text;
    if (result.Candidates.size() > 1) {
        Output(Qor::String::Join("  ", result.Candidates));
    }
}

void DevConsole::Erase() {
    // Removes one whole character, not one byte: for C3 A9 the loop drops A9 and the step after it
    // drops C3. An empty line is left alone.
    while (!Line.empty() && IsContinuation(static_cast<unsigned char>(Line.back()))) {
        Line.pop_back();
    }
    if (!Line.empty()) {
        Line.pop_back();
    }
}

} // namespace Qor::Game::DevTools
