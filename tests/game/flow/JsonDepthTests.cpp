/*
 * Checks the limit on how deep saved JSON may nest, first in the bracket count of NestsDeeperThan
 * and then through SaveGames, where it has to hold for writing as well as reading. The limit is
 * tried at the last depth accepted and at one level more.
 */
#include "game/run/JsonDepth.h"
#include "game/run/SaveGame.h"
#include "game/run/SaveGames.h"

#include "ConsoleCapture.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace Qor::Game::Flow {
namespace {

// Arrays(2) gives "[[]]".
std::string Arrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

struct DepthCase {
    const char* name;
    std::string text;
    bool deeper;  // than 3
};

TEST(JsonDepthTests, OnlyBracketsOutsideStringsCount) {
    // In the escaped backslash case the string ends early, so the outer bracket and three inner
    // ones count: four levels.
    const DepthCase cases[] = {
        {"three levels", R"({"a":[{"b":1}]})", false},
        {"four levels", R"({"a":[{"b":[]}]})", true},
        {"siblings do not add up", "[[[]],[[]],[[]]]", false},
        {"brackets inside a string", R"({"a":"[[[[{{{{"})", false},
        {"an escaped quote keeps the string open", R"(["\"[[[[["])", false},
        {"an escaped backslash closes it", R"(["\\",[[[]]]])", true},
        {"closing brackets first", "]]]][[[", false},
        {"text that is not JSON", "not json at all", false},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NestsDeeperThan(c.text, 3), c.deeper);
    }
    EXPECT_FALSE(NestsDeeperThan(Arrays(MaxJsonDepth), MaxJsonDepth));
    EXPECT_TRUE(NestsDeeperThan(Arrays(MaxJsonDepth + 1), MaxJsonDepth));
}

// A save as deep as a file may be reads; one level more is refused with a line, and a snapshot
// that would make the file too deep is not written.
TEST(JsonDepthTests, SavedGamesDeeperThanTheLimitAreNotReadNorWritten) {
    Tests::TempFolder user;
    const SaveGames saves(user.Path());
    SaveGame save;
    save.Level = 5;
    // The file's own object and the snapshot's object take one level each, which leaves
    // MaxJsonDepth - 2 for the arrays.
    save.Snapshot = "{\"a\":" + Arrays(MaxJsonDepth - 2) + "}";
    ASSERT_TRUE(saves.Write("EDGE", save));
    ASSERT_TRUE(saves.Read("EDGE"));
    EXPECT_EQ(saves.Read("EDGE")->Snapshot, save.Snapshot);

    save.Snapshot = "{\"a\":" + Arrays(MaxJsonDepth - 1) + "}";
    EXPECT_EQ(saves.TryWrite("OVER", save), "the level snapshot nests deeper than 255 levels");
    // The text is built directly, because TryWrite refuses to put it on disk.
    EXPECT_FALSE(SaveGame::Parse(SaveGame::ToJson(save)));
    Tests::ScopedConsoleCapture console;
    EXPECT_FALSE(saves.Read("OVER"));
    // Silence means that no file was found; one that was too deep would have been reported.
    EXPECT_EQ(console.Error(), "");
}

} // namespace
} // namespace Qor::Game::Flow
