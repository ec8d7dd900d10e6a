#pragma once
// Every option of the command line with its value and what it does, and the keys of the developer
// tools and of capture: the text of the README's option table is made from these lists.

#include <span>
#include <string>
#include <string_view>

namespace Qor::Game::Flow {

struct OptionEntry {
    std::string_view Name;    // without the two dashes
    std::string_view Value;   // the value's form; empty for a flag
    std::string_view Meaning;
};

struct KeyEntry {
    std::string Key;
    std::string_view Meaning;
};

// In the order the README lists them: one-shot modes, first screens, play, look, capture, test drivers.
std::span<const OptionEntry> OptionList();
// Whether the name (without dashes) is an option of the list.
bool IsListedOption(std::string_view name);

// The developer tools' and capture keys with their default keys' names.
std::span<const KeyEntry> DeveloperKeys();

// The README's two tables, in Markdown.
std::string OptionTableText();
std::string DeveloperKeyTableText();

} // namespace Qor::Game::Flow
