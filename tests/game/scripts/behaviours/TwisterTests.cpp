// Twisters and their ribbons through a real runtime over the items level: the frozen twister of
// another arena, the spiral against a wall, the free flight with its bounce and life, the split
// over the arena's objects and the hits of a twister inside an object; and the ribbon's strip.

#include "ItemsRig.h"

#include "game/scripts/behaviours/Ribbon.h"
#include "game/scripts/behaviours/Twister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// Puts twisters straight into the runtime's list, runs whole ticks over the items level, and reads
// their state back through the shared pointer the test kept. That pointer outlives the runtime's
// own entry, so a finished twister can still be inspected, and Listed tells whether the runtime
// still holds it. A twister goes through a spiral first and turns free at its end, which is when
// targets are handed out; tests about the later phase tick until free is set or set it themselves.
// The ribbon test uses no runtime and drives Push and BuildStrip directly.
std::shared_ptr<Twister> AddTwister(ItemsRig& rig, const std::string& arena, Vector3 centre) {
    auto twister = std::make_shared<Twister>(rig.R().Services(), arena, centre, 0.0f);
    rig.R().Items->twisters.push_back(twister);
    return twister;
}

bool Listed(ItemsRig& rig, const std::shared_ptr<Twister>& twister) {
    const auto& list = rig.R().Items->twisters;
    return std::find(list.begin(), list.end(), twister) != list.end();
}

TEST(TwisterTest, ATwisterOfAnotherArenaFreezes) {
    ItemsRig rig;
    auto twister = AddTwister(rig, "YARD", {1025, 5, 1});
    for (int tick = 0; tick < 10; ++tick) {
        rig.Tick();
    }
    EXPECT_EQ(twister->position, (Vector3{1025, 5, 1}));
    EXPECT_EQ(twister->spiralAngle, 0);
    EXPECT_TRUE(twister->ribbon->points.empty());
    EXPECT_TRUE(Listed(rig, twister));
}

TEST(TwisterTest, ASpiralThatMeetsAWallStaysOffItAndSpiralsOn) {
    ItemsRig rig;
    auto twister = AddTwister(rig, "HALL", {12, 30, 1});
    float nearest = 1000;
    int ticks = 0;
    // The cap of 100 ends the loop if the spiral never finishes; the exact count of 60 below then
    // fails instead of the test hanging.
    while (!twister->free && ticks < 100) {
        rig.Tick();
        ++ticks;
        // Checked after each tick, so a passing touch of the wall fails too; 1e-4 only allows for
        // float rounding.
        EXPECT_LE(twister->position.X, WallAX - 0.1f + 1e-4f);
        nearest = std::min(nearest, WallAX - twister->position.X);
    }
    EXPECT_NEAR(nearest, 0.1f, 1e-4f) << "held 0.1 off wall A";
    EXPECT_EQ(ticks, 60) << "four turns";
    EXPECT_EQ(twister->ribbon->points.size(), Ribbon::MaxPoints);
}

TEST(TwisterTest, WithNothingToChaseATwisterFliesStraightAndBouncesForItsLife) {
    ItemsRig rig;
    // The player walks off before the twister is added, because WalkTo runs a tick that would
    // otherwise already advance the spiral.
    rig.WalkTo({100, 30, 0});
    auto twister = AddTwister(rig, "HALL", {0, 0, 1});
    int ticks = 0;
    while (!twister->free) {
        rig.Tick();
        ++ticks;
    }
    EXPECT_FALSE(twister->target);
    // Leaving the spiral it heads along -y toward wall B at 200 units a second.
    EXPECT_NEAR(twister->velocity.Y, -200, 1e-2f);
    bool bounced = false;
    int free = 0;
    // Leaving the runtime's list marks the end of its life, so the loop counts the free ticks and
    // should stop at exactly Twister::Life.
    while (Listed(rig, twister) && free < 200) {
        rig.Tick();
        ++free;
        EXPECT_NEAR(twister->velocity.Length(), 200, 1e-2f);
        EXPECT_GT(twister->position.Y, WallBY);
        // The flight starts with a negative y velocity, so a positive one can only follow a
        // bounce; the flag keeps it once seen.
        bounced |= twister->velocity.Y > 0;
    }
    EXPECT_TRUE(bounced) << "off wall B";
    EXPECT_EQ(free, Twister::Life);
}

TEST(TwisterTest, AtTheEndOfTheSpiralEachObjectOfTheArenaGetsATwister) {
    ItemsRig rig;
    rig.WalkTo({100, 30, 0});
    std::set<Objects::QorObject*> targets;
    for (int k = 0; k < 5; ++k) {
        // Five targets at x = -30, -25, -20, -15 and -10, kept as bare pointers because only their
        // identity is compared.
        targets.insert(rig.Target({-30 + 5.0f * static_cast<float>(k), 20, 0}).get());
    }
    rig.Target({-30, 30, 0})->Flags = 0x20; // never hit
    rig.Target({1025, 5, 0}, "YARD");
    auto twister = AddTwister(rig, "HALL", {0, 0, 1});
    while (!twister->free) {
        rig.Tick();
    }
    const auto& list = rig.R().Items->twisters;
    // Five twisters for five eligible objects: neither the flagged object nor the one in YARD gets
    // one, and no extra twister without a target remains.
    ASSERT_EQ(list.size(), 5u);
    std::set<Objects::QorObject*> chased;
    for (const auto& one : list) {
        EXPECT_TRUE(one->free);
        EXPECT_EQ(one->centre, twister->centre);
        EXPECT_EQ(one->position, twister->position);
        chased.insert(one->target.get());
    }
    // Equal sets of five mean that no two twisters share a target.
    EXPECT_EQ(chased, targets);
}

TEST(TwisterTest, AFreeTwisterInsideAnObjectHurtsItAndBurnsLife) {
    struct Case {
        std::int32_t Health;
        std::int32_t After;
    };
    // One tick takes 2 health (300 to 298), an object with 65000 loses nothing, and one with
    // exactly 2 reaches 0 and dies.
    for (const Case c : {Case{300, 298}, Case{65000, 65000}, Case{2, 0}}) {
        SCOPED_TRACE(c.Health);
        ItemsRig rig;
        rig.WalkTo({-30, 0, 0});
        auto object = rig.Target({10, 0, 0}, "HALL", c.Health);
        auto twister = AddTwister(rig, "HALL", {10, 0, 1});
        // Skips the spiral, so the very first tick is already a free one inside the object.
        twister->free = true;
        rig.Tick();
        EXPECT_EQ(object->Health, c.After);
        EXPECT_EQ(object->HitEvent, -1);
        EXPECT_FLOAT_EQ(object->HitDirection, 0);
        // Twice the cost of undisturbed flight, which lasts Life ticks and so burns one a tick.
        EXPECT_EQ(twister->life, Twister::Life - 2);
        EXPECT_EQ(object->Dead, c.After == 0) << "killed when its health runs out";
    }
}

TEST(TwisterTest, TheRibbonKeepsFivePointsAndTapersItsStrip) {
    Ribbon ribbon;
    std::vector<Ribbon::StripVertex> strip;
    ribbon.BuildStrip(strip);
    EXPECT_TRUE(strip.empty());
    ribbon.Push({0, 0, 0});
    EXPECT_TRUE(ribbon.Points().empty()) << "one point makes no strip";

    ribbon.Push({1, 0, 0});
    strip = ribbon.Points();
    ASSERT_EQ(strip.size(), 6u);
    // One segment is two triangles. Along grows from the older point to the newer, and Across is
    // 0.5 on the lower edge (z = -1) and 15.5 on the upper one (z = 1).
    const float along[] = {0.5f, 0.5f, 16, 0.5f, 16, 16};
    const float across[] = {0.5f, 15.5f, 15.5f, 0.5f, 0.5f, 15.5f};
    const Vector3 at[] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 1}, {0, 0, -1}, {1, 0, -1}, {1, 0, 1}};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(strip[k].Along, along[k]);
        EXPECT_EQ(strip[k].Across, across[k]);
        EXPECT_EQ(strip[k].Position, at[k]);
    }

    for (int k = 2; k < 7; ++k) {
        ribbon.Push({static_cast<float>(k), 0, 0});
    }
    ASSERT_EQ(ribbon.points.size(), Ribbon::MaxPoints);
    EXPECT_EQ(ribbon.points.front(), (Vector3{2, 0, 0})) << "the oldest dropped";
    ribbon.BuildStrip(strip);
    // Five points make four segments of six vertices, so segment n starts at vertex 6n.
    ASSERT_EQ(strip.size(), 24u);
    EXPECT_EQ(strip[0].Along, 0.5f);
    EXPECT_EQ(strip[2].Along, 16);
    EXPECT_EQ(strip[6].Along, 16);
    EXPECT_EQ(strip[8].Along, 32);
    EXPECT_EQ(strip[18].Along, 32);
    EXPECT_EQ(strip[20].Along, 47.5f);
    // The older points collapse onto themselves; the two newest stand one up and down.
    EXPECT_EQ(strip[0].Position, (Vector3{2, 0, 0}));
    EXPECT_EQ(strip[1].Position, (Vector3{2, 0, 0}));
    EXPECT_EQ(strip[19].Position, (Vector3{5, 0, 1}));
    EXPECT_EQ(strip[20].Position, (Vector3{6, 0, 1}));
    EXPECT_EQ(strip[22].Position, (Vector3{6, 0, -1}));

    // A list filled past five from outside is cut back to its five newest points.
    ribbon.points.push_back({7, 0, 0});
    ribbon.points.push_back({8, 0, 0});
    // The list now holds 2 to 8, seven points, as writing to it directly passes by the limit in
    // Push; BuildStrip drops 2 and 3.
    ribbon.BuildStrip(strip);
    ASSERT_EQ(strip.size(), 24u);
    EXPECT_EQ(strip[0].Position, (Vector3{4, 0, 0}));
    EXPECT_EQ(strip[20].Position, (Vector3{8, 0, 1}));
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
