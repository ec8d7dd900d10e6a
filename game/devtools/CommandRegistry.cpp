/*
 * Turns typed console text into handler calls and completes command words. Add stores one shared
 * copy of a command under its name and aliases in Keys, whose comparator ignores case, so Execute
 * finds a word without folding it first. Execute cuts the line through SplitCommands and looks up
 * the first word of each piece; Complete scans the same keys and hands several matches to
 * LongestCommonPrefix.
 */
#include "game/devtools/CommandRegistry.h"

#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::DevTools {

bool CommandKeyLess::operator()(std::string_view a, std::string_view b) const {
    return Qor::String::CompareIgnoreCase(a, b) < 0;
}

void CommandRegistry::Add(const Command& command) {
    const auto record = std::make_shared<Command>(command);
    Commands.push_back(record);
    std::vector<std::string> words{record->Name};
    if (record->Aliases) {
        words.insert(words.end(), record->Aliases->begin(), record->Aliases->end());
    }
    for (const std::string& word : words) {
        // An existing key keeps its letters: only its command changes.
        Keys[word] = record;
    }
}

std::vector<std::string> CommandRegistry::Execute(const std::string& line) const {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& words : SplitCommands(line)) {
        std::string reply;
        if (const auto found = Keys.find(words.front()); found != Keys.end()) {
            // Reading the front and starting at begin() + 1 relies on SplitCommands having dropped
            // wordless pieces.
            const std::vector<std::string> arguments(words.begin() + 1, words.end());
            reply = found->second->Handler(arguments);
        } else {
            reply = fmt::format("Unknown command: {}", words.front());
        }
        for (std::string& piece : Qor::String::Split(reply, '\n', StringSplitOptions::RemoveEmptyEntries)) {
            lines.push_back(std::move(piece));
        }
    }
    return lines;
}

CompletionResult CommandRegistry::Complete(const std::string& text) const {
    if (text.empty() || Qor::String::Contains(text, " ")) {
        return {text, {}};
    }
    std::vector<std::string> candidates;
    for (const auto& [key, command] : Keys) {
        if (Qor::String::StartsWithIgnoreCase(key, text)) {
            candidates.push_back(key);
        }
    }
    // Keys iterates ignoring case, whereas the result promises byte order, in which "Zoom" comes
    // before "aim". The first candidate after sorting also decides the letter case of the common
    // prefix.
    std::sort(candidates.begin(), candidates.end());
    if (candidates.empty()) {
        return {text, {}};
    }
    if (candidates.size() == 1) {
        return {candidates.front() + " ", candidates};
    }
    return {LongestCommonPrefix(candidates), candidates};
}

std::vector<std::vector<std::string>> CommandRegistry::SplitCommands(const std::string& line) {
    std::vector<std::vector<std::string>> commands;
    // There is no quoting, so a ';' ends a command even inside an argument: "map 3;;pos" gives
    // {map, 3} and {pos}.
    for (const std::string& piece : Qor::String::Split(line, ';')) {
        std::vector<std::string> words = Qor::String::Split(
            piece, ' ', StringSplitOptions::RemoveEmptyEntries | StringSplitOptions::TrimEntries);
        if (!words.empty()) {
            commands.push_back(std::move(words));
        }
    }
    return commands;
}

// Needs at least one candidate, which Complete ensures. For "teleport", "timescale" and "tp" the
// shortest length is 2, index 1 differs, and the result is "t".
std::string CommandRegistry::LongestCommonPrefix(const std::vector<std::string>& candidates) {
    const std::string& first = candidates.front();
    std::size_t shortest = first.size();
    for (const std::string& candidate : candidates) {
        shortest = std::min(shortest, candidate.size());
    }
    std::size_t length = 0;
    for (; length < shortest; ++length) {
        const char c = Qor::String::ToLowerAscii(first[length]);
        const bool shared = std::all_of(candidates.begin(), candidates.end(), [&](const std::string& candidate) {
            return Qor::String::ToLowerAscii(candidate[length]) == c;
        });
        if (!shared) {
            break;
        }
    }
    return first.substr(0, length);
}

} // namespace Qor::Game::DevTools
