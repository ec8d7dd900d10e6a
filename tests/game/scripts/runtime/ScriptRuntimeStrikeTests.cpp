// The runtime's strike cutscene and the special rounds the player fires from the scope, on the
// runtime's three-arena fixture level (which has no strike plane).

#include "RuntimeRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeStrikeTests, ALevelWithoutTheDiverEndsTheSceneAtOnce) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    std::vector<std::int32_t> heard;
    runtime.OnStrike = [&](std::int32_t value) { heard.push_back(value); };
    runtime.PlayStrikeScene(1, 1);
    EXPECT_EQ(heard, (std::vector<std::int32_t>{0, 1}));
    ASSERT_TRUE(runtime.StrikeScene);
    EXPECT_FALSE(runtime.StrikeScene->Playing);
    const auto first = runtime.StrikeScene;

    // A second scene replaces the first; the first one's end is never reported again.
    runtime.PlayStrikeScene(0, 0);
    EXPECT_NE(runtime.StrikeScene, first);
    EXPECT_EQ(heard, (std::vector<std::int32_t>{0, 1, 0, 1}));

    // Without the hook nothing is heard and nothing fails.
    runtime.OnStrike = nullptr;
    runtime.PlayStrikeScene(1, 0);
    EXPECT_FALSE(runtime.StrikeScene->Playing);
}

TEST(ScriptRuntimeStrikeTests, SniperShotsCountOnlyAcceptedRounds) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    ASSERT_TRUE(rig.Player->FireRound);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rig.Player->FireRound(0));
    }
    EXPECT_FALSE(rig.Player->FireRound(1)) << "three rounds fly already";
    EXPECT_EQ(runtime.Stats->SniperShots, 3);
    // The strike without a target in sight is refused.
    EXPECT_FALSE(rig.Player->FireRound(5));
    EXPECT_EQ(runtime.Stats->SniperShots, 3);
    EXPECT_FALSE(runtime.AirStrike->IsFlying());
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
