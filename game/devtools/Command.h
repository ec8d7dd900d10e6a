#pragma once
// One console command: its word, the usage line that help lists, further words naming it and the
// handler that runs it and answers with its reply text.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::DevTools {

struct Command {
    using HandlerFunction = std::function<std::string(const std::vector<std::string>& arguments)>;

    std::string Name;
    std::string Usage;
    // Takes the words after the command word; the reply has one line per line feed, "" for none.
    HandlerFunction Handler;
    std::optional<std::vector<std::string>> Aliases;
};

// The line after Tab completion, with the command words that matched in byte order.
struct CompletionResult {
    std::string Text;
    std::vector<std::string> Candidates;
};

} // namespace Qor::Game::DevTools
