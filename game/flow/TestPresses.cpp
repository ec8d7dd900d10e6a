/*
 * Turns a text list into timed entries and later presses those that are due on the input. Update
 * consumes Entries, so an entry fires once, on the first call whose time has reached its own.
 */
#include "game/flow/TestPresses.h"

#include "engine/platform/Input.h"
#include "game/run/SettingNames.h"
#include "game/run/ValueText.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <algorithm>

namespace Qor::Game::Flow {

std::vector<TestPresses::Entry> TestPresses::Parse(std::string_view text) {
    std::vector<Entry> entries;
    for (const std::string& item : Qor::String::Split(text, ',', Qor::StringSplitOptions::RemoveEmptyEntries)) {
        const auto parts = Qor::String::Split(item, '@', 2);
        entries.push_back({parts[0], parts.size() == 2 ? Qor::Single::Parse(parts[1]) : 0.0f});
    }
    return entries;
}

void TestPresses::Update(Qor::Engine::Platform::Input& input, float t) {
    // The due entries are copied first because the loop erases from Entries. Equal duplicates are
    // both copied, and each erases one match, so both are pressed.
    std::vector<Entry> due;
    std::copy_if(Entries.begin(), Entries.end(), std::back_inserter(due), [t](const Entry& e) { return t >= e.Time; });
    for (const Entry& entry : due) {
        const auto found = std::find(Entries.begin(), Entries.end(), entry);
        if (found != Entries.end()) {
            Entries.erase(found);
        }
        if (Qor::String::StartsWith(entry.Name, MenuPrefix)) {
            const std::string_view rest = std::string_view(entry.Name).substr(MenuPrefix.size());
            if (const auto key = TryParseMember(rest, SettingNames::MenuKey)) {
                input.PressMenuKey(static_cast<Qor::Engine::Platform::MenuKey>(*key));
            }
        } else if (const auto action = TryParseMember(entry.Name, SettingNames::Actions())) {
            input.PressAction(static_cast<Qor::Engine::Platform::Action>(*action));
        }
    }
}

} // namespace Qor::Game::Flow
