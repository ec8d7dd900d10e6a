/*
 * Types letters one at a time into Cheats and checks which letter completes a code and what it
 * switches. Type returns 0 for a letter that completes nothing, 1 for the gore code and 2 for the
 * debug code. Cheats works on the Settings and GameState it was built with, so the tests read the
 * effect there.
 */
#include "game/run/Cheats.h"
#include "game/run/GameState.h"
#include "game/run/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::Flow {
namespace {

// The results of typing each letter of the text.
std::vector<std::int32_t> TypeAll(Cheats& cheats, std::string_view text) {
    std::vector<std::int32_t> results;
    for (char letter : text) {
        results.push_back(cheats.Type(letter));
    }
    return results;
}

// The index of each non-zero result.
std::vector<std::pair<std::size_t, std::int32_t>> Hits(const std::vector<std::int32_t>& results) {
    // Keeping the index lets a test state which letter completed a code, not just that one did.
    std::vector<std::pair<std::size_t, std::int32_t>> hits;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i] != 0) {
            hits.emplace_back(i, results[i]);
        }
    }
    return hits;
}

TEST(CheatsTests, ACodeInsideOtherTextCompletes) {
    Settings settings;
    GameState state;
    Cheats cheats(settings, state);
    const std::string text = "ABCPLUMKETVAWRISXYZ";
    // Three letters precede the 13-letter code, so its last letter has index 15; the letters after
    // it add no hit.
    EXPECT_EQ(Hits(TypeAll(cheats, text)), (std::vector<std::pair<std::size_t, std::int32_t>>{{15, 1}}));
    EXPECT_FALSE(settings.Gore);
    EXPECT_FALSE(state.DebugKeys);
}

TEST(CheatsTests, TheGoreCodeTwiceSwitchesGoreOffAndOn) {
    Settings settings;
    GameState state;
    Cheats cheats(settings, state);
    // Gore is on by default, so the first entry turns it off.
    EXPECT_EQ(Hits(TypeAll(cheats, "PLUMKETVAWRIS")).size(), 1u);
    EXPECT_FALSE(settings.Gore);
    EXPECT_EQ(Hits(TypeAll(cheats, "PLUMKETVAWRIS")), (std::vector<std::pair<std::size_t, std::int32_t>>{{12, 1}}));
    EXPECT_TRUE(settings.Gore);
}

TEST(CheatsTests, SixteenLettersOfNoiseThenTheDebugCode) {
    Settings settings;
    GameState state;
    Cheats cheats(settings, state);
    // The noise completes nothing, and the 15-letter code typed straight after it must still be
    // recognised at its last letter, index 14.
    EXPECT_TRUE(Hits(TypeAll(cheats, "QWERTYUIOPASDFGH")).empty());
    EXPECT_EQ(Hits(TypeAll(cheats, "BRINDLEQUOXPAMT")), (std::vector<std::pair<std::size_t, std::int32_t>>{{14, 2}}));
    EXPECT_TRUE(state.DebugKeys);
    EXPECT_TRUE(settings.Gore);
    EXPECT_EQ(Hits(TypeAll(cheats, "BRINDLEQUOXPAMT")).size(), 1u);
    EXPECT_FALSE(state.DebugKeys);
}

TEST(CheatsTests, ACompletedCodeDoesNotCountTowardsTheNext) {
    Settings settings;
    GameState state;
    Cheats cheats(settings, state);
    // The gore code ends in "S"; none of its letters survive into the buffer afterwards, and
    // lower case never matches.
    EXPECT_TRUE(Hits(TypeAll(cheats, "plumketvawris")).empty());
    // The second entry lacks its final S, so only the first one counts and gore stays off.
    EXPECT_EQ(Hits(TypeAll(cheats, "PLUMKETVAWRISPLUMKETVAWRI")).size(), 1u);
    EXPECT_FALSE(settings.Gore);
}

} // namespace
} // namespace Qor::Game::Flow
