#pragma once
// The console's table of commands: every name and alias looked up ignoring ASCII letter case, a
// typed line parsed into commands and words and run, and Tab completion of the command word.

#include "game/devtools/Command.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::DevTools {

// The keys' order: ASCII letters compared upper-cased, then the shorter first.
struct CommandKeyLess {
    bool operator()(std::string_view a, std::string_view b) const;
};

class CommandRegistry {
public:
    using CommandPtr = std::shared_ptr<Command>;

    // Appends a copy of the command; its name and aliases now name it. A word already a key (in
    // any letter case) keeps its key's letters and names the new command, while the older command
    // stays listed.
    void Add(const Command& command);
    // Runs each command of the line in order; their reply lines, blank lines dropped. A word that
    // names no command answers "Unknown command: {}" and the rest of the line still runs.
    std::vector<std::string> Execute(const std::string& line) const;
    // Completes the command word: empty text or text with a space stays as it is; one match gives
    // the key and a space, several their common prefix.
    CompletionResult Complete(const std::string& text) const;

    // Pieces between ';', each split at spaces into trimmed non-empty words; wordless pieces dropped.
    static std::vector<std::vector<std::string>> SplitCommands(const std::string& line);
    // The first candidate's leading characters that every candidate shares ignoring ASCII case.
    static std::string LongestCommonPrefix(const std::vector<std::string>& candidates);

    std::map<std::string, CommandPtr, CommandKeyLess> Keys;
    // In registration order.
    std::vector<CommandPtr> Commands;
};

} // namespace Qor::Game::DevTools
