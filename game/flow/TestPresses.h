#pragma once
// Scripted key presses: a list of action or menu-key names with the running time at which each
// is pressed, so that a run can be driven without a player. Entries go as they fire.

#include <string>
#include <string_view>
#include <vector>

namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Flow {

class TestPresses {
public:
    struct Entry {
        std::string Name;
        float Time = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The prefix of a menu key's name ("Menu.Accept").
    static constexpr std::string_view MenuPrefix = "Menu.";

    TestPresses() = default;
    explicit TestPresses(std::vector<Entry> entries) : Entries(std::move(entries)) {}

    // "NAME[@SECONDS],...": empty items dropped, nothing trimmed, no time means 0. A time that
    // is not a number throws FormatException "Not a number: '{}'".
    static std::vector<Entry> Parse(std::string_view text);

    // Presses every entry whose time has come (t is the running time in seconds) and removes it;
    // a name that is neither an action nor a menu key is removed without effect.
    void Update(Qor::Engine::Platform::Input& input, float t);

    std::vector<Entry> Entries;
};

} // namespace Qor::Game::Flow
