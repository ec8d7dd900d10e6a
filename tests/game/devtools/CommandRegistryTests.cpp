// The command registry: lines parsed into commands and words and run in order, replies split into
// lines, keys found and completed ignoring letter case, and a later registration taking a key.

#include "engine/diagnostics/LogRing.h"
#include "game/devtools/CommandRegistry.h"
#include "game/devtools/ConsoleCommands.h"
#include "game/devtools/DevConsole.h"

#include "RecordingTargets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Game::DevTools::Command;
using Game::DevTools::CommandRegistry;
using Lines = std::vector<std::string>;

// A registry whose commands answer with their name and arguments, in brackets.
class EchoRegistry {
public:
    // Each handler keeps a pointer to this object and writes to its list, so the object must stay
    // where it was built: a copy's handlers would still write to the first one.
    EchoRegistry() {
        for (const char* name : {"map", "god"}) {
            registry.Add(Command{name, name, [this, name](const Lines& arguments) {
                                     // The reply starts from the registered name, not the typed
                                     // word, so MAP 3 answers map[3]. The brackets show where each
                                     // argument begins and ends.
                                     std::string reply = name;
                                     for (const std::string& argument : arguments) {
                                         reply += "[" + argument + "]";
                                     }
                                     ran.push_back(reply);
                                     return reply;
                                 }, std::nullopt});
        }
        // The empty line and the newline at the end are there for the splitting, which must give a
        // and b with no empty lines.
        registry.Add(Command{"lines", "lines", [](const Lines&) { return std::string("a\n\nb\n"); }, std::nullopt});
        registry.Add(Command{"silent", "silent", [](const Lines&) { return std::string(); }, std::nullopt});
    }

    CommandRegistry registry;
    Lines ran;
};

TEST(CommandRegistryTests, LinesRunTheirCommandsInOrderAndGiveTheirReplyLines) {
    struct Case {
        std::string Line;
        Lines Replies;
    };
    // Words part at spaces. A tab inside a word stays, so map, tab, 3 is one unknown word; tabs at
    // a word's ends are trimmed, so the fourth row still gets the argument 3. An unknown command
    // is answered with its first word as typed and does not stop the commands after it.
    const std::vector<Case> cases{
        {"map 3; god", {"map[3]", "god"}},
        {"  MAP   3  ", {"map[3]"}},
        {"map\t3", {"Unknown command: map\t3"}},
        {"map \t3\t x", {"map[3][x]"}},
        {";;", {}},
        {"", {}},
        {"   ;  ; ", {}},
        {"; foo", {"Unknown command: foo"}},
        {"Foo bar", {"Unknown command: Foo"}},
        {"foo; god", {"Unknown command: foo", "god"}},
        {"lines", {"a", "b"}},
        {"silent; god", {"god"}},
    };
    for (const Case& c : cases) {
        EchoRegistry echo;
        EXPECT_EQ(echo.registry.Execute(c.Line), c.Replies) << c.Line;
    }
}

// A piece without words gives no entry at all, so each entry in these results has a first word to
// look up.
TEST(CommandRegistryTests, SplitKeepsTabsInsideWordsAndDropsWordlessPieces) {
    EXPECT_EQ(CommandRegistry::SplitCommands(" a\tb  c ;; d "), (std::vector<Lines>{{"a\tb", "c"}, {"d"}}));
    EXPECT_TRUE(CommandRegistry::SplitCommands(" ; ").empty());
}

TEST(CommandRegistryTests, CompletionOfTheStandardCommandWords) {
    RecordingGame game;
    CommandRegistry registry;
    Game::DevTools::ConsoleCommands::Register(registry, game);
    struct Case {
        std::string Typed;
        std::string Text;
        Lines Candidates;
    };
    // A line that is empty or holds a space, even a leading one, comes back as it was with no
    // candidates. One match gives the whole key and a space, ready for arguments. Several give
    // their common start: t stays t for teleport, timescale and tp.
    const std::vector<Case> cases{
        {"", "", {}},
        {"map 3", "map 3", {}},
        {" ma", " ma", {}},
        {"ti", "timescale ", {"timescale"}},
        {"MA", "map ", {"map"}},
        {"t", "t", {"teleport", "timescale", "tp"}},
        {"G", "g", {"give", "god"}},
        {"st", "stereo ", {"stereo"}},
        {"zz", "zz", {}},
    };
    for (const Case& c : cases) {
        const Game::DevTools::CompletionResult result = registry.Complete(c.Typed);
        EXPECT_EQ(result.Text, c.Text) << c.Typed;
        EXPECT_EQ(result.Candidates, c.Candidates) << c.Typed;
    }
    EXPECT_TRUE(game.Calls.empty());
}

TEST(CommandRegistryTests, LongestCommonPrefixTakesTheFirstCandidatesLetters) {
    EXPECT_EQ(CommandRegistry::LongestCommonPrefix({"Give", "god"}), "G");
    EXPECT_EQ(CommandRegistry::LongestCommonPrefix({"teleport", "TELE"}), "tele");
    EXPECT_EQ(CommandRegistry::LongestCommonPrefix({"abc"}), "abc");
    EXPECT_EQ(CommandRegistry::LongestCommonPrefix({"x", "y"}), "");
}

TEST(CommandRegistryTests, LaterRegistrationRunsUnderTheOldKeyAndHelpListsBoth) {
    RecordingGame game;
    auto registry = std::make_shared<CommandRegistry>();
    Game::DevTools::ConsoleCommands::Register(*registry, game);
    registry->Add(Command{"GOD", "GOD <loud>", [](const Lines&) { return std::string("new god"); }, std::nullopt});
    EXPECT_EQ(registry->Execute("god"), Lines{"new god"});
    EXPECT_EQ(registry->Execute("GoD"), Lines{"new god"});
    EXPECT_TRUE(game.Calls.empty());
    // The key keeps the spelling of its first registration, so completion still gives god after
    // GOD was added. This has to be an ASSERT, because the next line dereferences the entry found.
    ASSERT_EQ(registry->Keys.count("god"), 1u);
    EXPECT_EQ(registry->Keys.find("GOD")->first, "god");
    EXPECT_EQ(registry->Complete("go").Text, "god ");

    Engine::Diagnostics::LogRing ring(10);
    Game::DevTools::DevConsole console(registry, std::make_shared<Game::DevTools::CommandHistory>(), ring,
                                       [](const std::string&) {});
    // The replaced command's usage is still listed, so help's list is longer than the key table,
    // which holds god once.
    const Lines help = registry->Execute("help");
    EXPECT_NE(std::find(help.begin(), help.end(), "god"), help.end());
    EXPECT_NE(std::find(help.begin(), help.end(), "GOD <loud>"), help.end());
}

} // namespace
} // namespace Qor::Tests
