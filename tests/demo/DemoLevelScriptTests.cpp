// The demo levels' scripts: every level's script file decodes through the game's decoder and
// names what its description places, and, played headless through the game's script runtime,
// every level's doors open for a near player and close behind him, its guards turn to the player
// and shoot, the statistics count them, its pickups go into the inventory, its wall breaks under
// fire, its lift carries the player a storey up and its exit ends the level, without an opcode the
// machine does not run.

#include "game/player/Inventory.h"
#include "game/scripts/behaviours/ObjectBehaviors.h"
#include "runtime/math/Vector3.h"

#include "DemoLevelSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <tuple>

namespace Qor {
namespace {

using Tests::DemoLevelSession;
using Door = Game::Scripts::ObjectBehaviors;

// The guards' type, one the statistics count as an enemy.
constexpr const char* Guard = "XS";
// Spots of this kind have a script of their own, looked up by name and number.
constexpr std::int32_t NumberedPlacement = 2;
// Spots of this kind are the things that the player can collect.
constexpr std::int32_t PickupPlacement = 4;
// The bit in an object's Flags that shows a pickup as collected.
constexpr std::uint32_t TakenFlag = 0x1000;
constexpr std::uint32_t NoSolidFlag = Game::Objects::QorObject::NoSolidFlag;

const std::vector<Formats::Dti::Spot>& SpotsOf(const DemoLevelSession& session) {
    // The demo tests look at the first arena; at() throws if the level has none.
    return *session.Level->Dti->ArenaInfos.at(0).Spots;
}

float HeadingTo(Vector3 from, Vector3 to) {
    // Degrees counted from +X towards +Y, height ignored. From (0,0) to (0,-1) atan2 gives -90,
    // which becomes 270, in the range of a yaw from 0 up to 360.
    const float degrees = std::atan2(to.Y - from.Y, to.X - from.X) * 180.0f / std::numbers::pi_v<float>;
    return degrees < 0 ? degrees + 360.0f : degrees;
}

float AngleBetween(float a, float b) {
    // The shorter way round: 350 and 10 differ by 340, so the result is 20. fmod first takes off
    // whole turns.
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// The player's belongings that a pickup can change.
auto Belongings(const Game::Yelt::Yelt& player) {
    // Numbers and counts are copied out, so that a snapshot taken before a pickup stays as it was
    // when the inventory changes.
    std::vector<std::pair<std::int32_t, std::int32_t>> slots;
    for (const auto& item : player.inventory->slots) {
        slots.emplace_back(item.Number, item.Count);
    }
    return std::make_tuple(player.health, player.inventory->ammo, player.inventory->super_chain_gun, slots);
}

// Gives a test its own played level, made on first use, and checks after the test that the scripts
// used no opcode the machine lacks. The parameter is the level number.
class DemoLevelScriptTests : public ::testing::TestWithParam<std::int32_t> {
protected:
    // Runs after a fatal failure too, so an unknown opcode is reported next to the failure that it
    // may have caused.
    void TearDown() override {
        if (m_session) {
            for (const auto& [opcode, count] : m_session->Runtime->Vm->UnhandledCounts()) {
                ADD_FAILURE() << "level " << GetParam() << " ran opcode " << opcode << " the machine does not handle, "
                              << count << " times";
            }
        }
    }

    DemoLevelSession& Session() {
        // Within one test repeated calls return the same level. The next test gets a new fixture
        // object and so a fresh level, untouched by this one.
        if (!m_session) {
            m_session = std::make_unique<DemoLevelSession>(GetParam());
        }
        return *m_session;
    }

private:
    std::unique_ptr<DemoLevelSession> m_session;
};

TEST_P(DemoLevelScriptTests, ScriptsDecodeAndNameWhatTheDescriptionPlaces) {
    const DemoLevelSession& session = Session();
    const auto& scripts = *session.Scripts;
    const auto decoder = Formats::Scripts::ScriptDecoder::Create(scripts);
    decoder->DecodeReachable(scripts.EntryPoints);
    // Without this an empty cache would pass the loop below.
    ASSERT_FALSE(decoder->CachedInstructions().empty());
    for (const auto& [position, instruction] : decoder->CachedInstructions()) {
        EXPECT_NE(instruction, nullptr) << "nothing decodes at " << position;
    }
    std::set<std::string> types;
    for (const auto& spot : SpotsOf(session)) {
        if (spot.Name.empty()) {
            continue; // the player's start
        }
        if (spot.Kind == NumberedPlacement) {
            // A spot named XS with number 1 needs the script HOUSE$XS_1. Position 0 counts as
            // having no script, even if the name is listed.
            const std::string script = fmt::format("HOUSE${}_{}", spot.Name, spot.Number);
            std::int32_t position = 0;
            EXPECT_TRUE(scripts.ObjectScripts.TryGetValue(script, position) && position != 0) << script;
        }
        if (spot.Kind == NumberedPlacement || spot.Kind == PickupPlacement) {
            EXPECT_NE(scripts.Model(spot.Name), nullptr) << spot.Name;
            types.insert(spot.Name);
        }
    }
    // These have to stand in the level itself, because the tests below look for one of each.
    for (const std::string type : {"DOOR", "LIFT", Guard, "XWALL", "EXIT"}) {
        EXPECT_TRUE(types.contains(type)) << type;
    }
    // Fired bolts, explosions and the cow come from templates too.
    for (const std::string type : {"BOLT", "SW_HCOW"}) {
        EXPECT_NE(scripts.Model(type), nullptr) << type;
    }
}

TEST_P(DemoLevelScriptTests, EveryDoorOpensForANearPlayerAndClosesWhenHeLeaves) {
    DemoLevelSession& session = Session();
    const auto doors = session.Live("DOOR");
    ASSERT_FALSE(doors.empty());
    for (const auto& door : doors) {
        ASSERT_NE(door->DoorState & Door::DoorClosed, 0) << "shut at the start, at " << door->Position.X;
        ASSERT_EQ(door->Flags & NoSolidFlag, 0u) << "a shut door blocks the way";
        // Five units west is near enough to open the door; the 40 units further down are far
        // enough to let it close.
        session.Player->position = door->Position - Vector3{5, 0, 0};
        EXPECT_TRUE(session.TickUntil(60, [&] { return (door->DoorState & Door::DoorOpen) != 0; }))
            << "door at " << door->Position.X << ", " << door->Position.Z;
        EXPECT_NE(door->Flags & NoSolidFlag, 0u) << "an open door lets the player through";
        EXPECT_GT(door->PartBoxes().front().Min.Z, 4) << "the panel has slid up";
        session.Player->position = door->Position - Vector3{40, 0, 0};
        // Waiting for the close also brings the door back to its starting state before the player
        // moves on to the next one.
        EXPECT_TRUE(session.TickUntil(60, [&] { return (door->DoorState & Door::DoorClosed) != 0; }));
        EXPECT_EQ(door->Flags & NoSolidFlag, 0u);
        // Compared exactly: the panel has to return all the way, not merely near the floor.
        EXPECT_EQ(door->PartBoxes().front().Min.Z, 0) << "the panel is back down";
    }
}

TEST_P(DemoLevelScriptTests, AShutDoorStopsThePlayerAndAnOpeningOneLetsHimThrough) {
    DemoLevelSession& session = Session();
    // Guards may shoot during the long walks, and a dead player would not get through the doors.
    session.Player->invulnerable = 1e6f;
    Engine::Platform::Input forward;
    forward.SetVirtualHold(Engine::Platform::Action::Forward, 1);
    for (const auto& door : session.Live("DOOR")) {
        // From the corridor west of the door, facing east, into the room (where stairs may stand
        // a few steps beyond the doorway). Locked, the shut door stops him.
        door->DoorState |= Door::DoorLocked;
        session.Player->PlaceAt(door->Position - Vector3{8, 0, 0}, 0);
        for (std::int32_t tick = 0; tick < 60; ++tick) {
            session.PlayTick(forward);
        }
        EXPECT_LT(session.Player->position.X, door->Position.X) << "door at " << door->Position.X;
        door->DoorState &= ~Door::DoorLocked;
        // The condition itself plays a tick with the forward key, since TickUntil takes no input.
        // Two units past the door's middle count as through.
        EXPECT_TRUE(session.TickUntil(120, [&] {
            session.PlayTick(forward);
            return session.Player->position.X > door->Position.X + 2;
        })) << "door at " << door->Position.X << ", " << door->Position.Z << "; the player got to "
            << session.Player->position.X;
    }
}

TEST_P(DemoLevelScriptTests, EveryGuardPatrolsThenTurnsToThePlayerItSeesAndShootsHim) {
    DemoLevelSession& session = Session();
    const auto guards = session.Live(Guard);
    ASSERT_FALSE(guards.empty());
    // The player is far off: the guards walk their beats.
    session.Player->position = session.Level->Dti->StartPosition;
    std::vector<Vector3> before;
    for (const auto& guard : guards) {
        // Positions are copied, because the guards move on under the same pointers.
        before.push_back(guard->Position);
    }
    session.Ticks(45);
    for (std::size_t i = 0; i < guards.size(); ++i) {
        EXPECT_GT(Vector3::Distance(guards[i]->Position, before[i]), 3.0f) << "guard " << i << " walks";
        // Walking must not lift a guard off its floor or drop it through.
        EXPECT_NEAR(guards[i]->Position.Z, before[i].Z, 0.5f) << "on its floor";
    }

    // Beside the middle of the guard's beat, which starts 7 west and 1 north of its room's middle:
    // the guard sees him as it walks back.
    const auto& guard = guards.back();
    // The beat's start is 7 west and 1 north of the middle, so the middle is at spawn + (7, -1)
    // and the player stands 7 south of it.
    session.Player->position = guard->SpawnPosition + Vector3{7, -8, 0};
    const std::int32_t health = session.Player->health;
    // Stops as soon as a bolt is in flight, so that the heading below is compared at the moment of
    // firing. Fatal, as without a shot the rest says nothing.
    ASSERT_TRUE(session.TickUntil(300, [&] { return !session.Live("BOLT").empty(); })) << "the guard fires";
    EXPECT_LT(AngleBetween(guard->Yaw, HeadingTo(guard->Position, session.Player->position)), 1.0f)
        << "it faces the player";
    EXPECT_TRUE(session.TickUntil(30, [&] { return session.Player->health < health; })) << "the bolt hurts";
}

TEST_P(DemoLevelScriptTests, EveryPickupPlacedAtThePlayerGoesIntoTheInventory) {
    DemoLevelSession& session = Session();
    // The guards' bolts must not change the player's health meanwhile.
    session.Player->invulnerable = 1e6f;
    std::int32_t pickups = 0;
    for (const auto& spot : SpotsOf(session)) {
        if (spot.Kind != PickupPlacement) {
            continue;
        }
        ++pickups;
        const auto object = session.First(spot.Name);
        ASSERT_NE(object, nullptr) << spot.Name;
        // Set again for each pickup and before the snapshot, so that the comparison sees this
        // pickup's change and not an earlier one's.
        session.Player->health = 40;
        const auto had = Belongings(*session.Player);
        const std::size_t cows = session.Live("SW_HCOW").size();
        session.Player->position = object->Position;
        session.Ticks(2);
        EXPECT_NE(object->Flags & TakenFlag, 0u) << spot.Name << " is taken";
        // Two pickups leave the belongings alone: SW_VOZ is judged by the additional cow, ZIBBFLC
        // by its taken flag alone.
        if (spot.Name == "SW_VOZ") {
            EXPECT_EQ(session.Live("SW_HCOW").size(), cows + 1) << "the cow drops";
        } else if (spot.Name != "ZIBBFLC") {
            EXPECT_NE(Belongings(*session.Player), had) << spot.Name << " changes what the player has";
        }
    }
    // Guards against a level with few pickups or none, where the loop would prove little.
    EXPECT_GE(pickups, 3);
}

TEST_P(DemoLevelScriptTests, ShotsBreakTheWall) {
    DemoLevelSession& session = Session();
    const auto wall = session.First("XWALL");
    ASSERT_NE(wall, nullptr);
    // Ten units south of the wall, with yaw 90 looking along +Y, straight at it.
    session.Player->position = wall->Position - Vector3{0, 10, 0};
    session.Player->yaw = 90;
    // The player first stands there without firing, which shows that his being near does not break
    // the wall.
    session.Ticks(10);
    EXPECT_FALSE(wall->Dead) << "it stands until shot";
    session.Player->firing = true;
    EXPECT_TRUE(session.TickUntil(90, [&] { return wall->Dead; }));
    EXPECT_FALSE(session.Live("BANG").empty()) << "it blows up";
}

TEST_P(DemoLevelScriptTests, TheStatisticsCountEveryGuardAndAGuardShotDead) {
    DemoLevelSession& session = Session();
    const auto guards = session.Live(Guard);
    ASSERT_FALSE(guards.empty());
    // A reference, so the later checks read the counts as they are by then.
    const auto& stats = session.Runtime->GetGameStats();
    EXPECT_EQ(stats.Enemies, static_cast<std::int32_t>(guards.size()));
    EXPECT_EQ(stats.Kills, 0);
    const auto& guard = guards.front();
    session.Player->invulnerable = 1e6f;
    // Called as the condition, so the player is put back six units west with yaw 0, along +X,
    // whenever it is tested. That keeps a walking guard in his line of fire.
    const auto aim = [&] {
        // West of the guard, looking at it.
        session.Player->position = guard->Position - Vector3{6, 0, 0};
        session.Player->yaw = 0;
        session.Player->firing = true;
        // Zero health counts as shot even if the object is not yet marked dead.
        return guard->Dead || guard->Health == 0;
    };
    EXPECT_TRUE(session.TickUntil(120, aim));
    // Exactly one: the guard must not be counted twice, and no other may fall to the same shots.
    EXPECT_EQ(stats.Kills, 1);
}

TEST_P(DemoLevelScriptTests, TheLiftCarriesThePlayerAStoreyUpAndComesBack) {
    DemoLevelSession& session = Session();
    const auto lift = session.First("LIFT");
    ASSERT_NE(lift, nullptr);
    // A copy of the resting place; the lift's own position changes as it rides.
    const Vector3 foot = lift->Position;
    session.Ticks(60);
    EXPECT_EQ(lift->Position, foot) << "it waits for the player";
    session.Player->position = foot;
    const auto ride = [&] {
        // The player was set here by hand and has not landed, so his standing on the lift is
        // renewed at each test of the condition.
        session.Player->on_ground = true;
        session.Player->standing_on = lift.get();
        // A storey is 16 high; stopping at 15.9 leaves room for rounding.
        return session.Player->position.Z >= foot.Z + 15.9f;
    };
    EXPECT_TRUE(session.TickUntil(300, ride));
    EXPECT_NEAR(lift->Position.Z, foot.Z + 16, 0.01f);
    session.Player->on_ground = false;
    session.Player->standing_on = nullptr;
    // Off the lift, at the height of the storey above and 30 units west, far enough for the lift
    // to leave.
    session.Player->position = foot + Vector3{-30, 0, 16};
    EXPECT_TRUE(session.TickUntil(300, [&] { return lift->Position.Z <= foot.Z; })) << "it goes back down";
    // Exact, so that repeated rides cannot let the lift drift from its place.
    EXPECT_EQ(lift->Position, foot);
    session.Ticks(60);
    EXPECT_EQ(lift->Position, foot) << "and stays there";
    // A player waiting by the well above calls it up.
    session.Player->position = foot + Vector3{-6, 0, 16};
    EXPECT_TRUE(session.TickUntil(300, [&] { return lift->Position.Z >= foot.Z + 16; }));
}

TEST_P(DemoLevelScriptTests, APlayerWhoStepsOntoTheLiftStandsOnItAndRidesUpToTheStoreyAbove) {
    DemoLevelSession& session = Session();
    const auto lift = session.First("LIFT");
    ASSERT_NE(lift, nullptr);
    const Vector3 foot = lift->Position;
    Engine::Platform::Input idle;
    // One unit above the platform, so that he has to fall and land by the game's own movement,
    // which the ride above replaces by setting the fields.
    session.Player->PlaceAt(foot + Vector3{0, 0, 1}, 0);
    session.PlayTick(idle);
    EXPECT_TRUE(session.TickUntil(30, [&] {
        session.PlayTick(idle);
        return session.Runtime->PlayerGroundObject() == lift.get();
    })) << "he lands on the platform";
    // The highest point is kept, not the last, because his height may change again within the 240
    // ticks.
    float highest = session.Player->position.Z;
    for (std::int32_t tick = 0; tick < 240; ++tick) {
        session.PlayTick(idle);
        highest = std::max(highest, session.Player->position.Z);
    }
    EXPECT_NEAR(highest, foot.Z + 16, 0.6f) << "carried to the floor above";
}

TEST_P(DemoLevelScriptTests, SteppingOntoTheExitEndsTheLevelAsFinished) {
    DemoLevelSession& session = Session();
    const auto exit = session.First("EXIT");
    ASSERT_NE(exit, nullptr);
    std::vector<Game::Scripts::ScriptRuntime::GameOver> ends;
    // A list and not a flag, so that the last check sees both which end was reported and how often
    // by then. The callback writes to this local, which has to outlive the ticks below.
    session.Runtime->OnGameOver = [&](Game::Scripts::ScriptRuntime::GameOver end) { ends.push_back(end); };
    // Five ticks away from the pad first, to show that the level does not end by itself.
    session.Ticks(5);
    EXPECT_FALSE(session.Runtime->LevelEnded);
    // Beside the pad is not on it.
    session.Player->position = exit->Position + Vector3{3, 0, 0};
    session.Ticks(2);
    EXPECT_FALSE(session.Runtime->LevelEnded);
    session.Player->position = exit->Position;
    session.Ticks(2);
    // The level counts as ended within two ticks of the step, while OnGameOver reports it later.
    EXPECT_TRUE(session.Runtime->LevelEnded);
    // The break-up runs its course and reports the level finished, once.
    Engine::Platform::Input idle;
    EXPECT_TRUE(session.TickUntil(900, [&] {
        session.PlayTick(idle);
        return !ends.empty();
    }));
    EXPECT_EQ(ends, std::vector{Game::Scripts::ScriptRuntime::GameOver::Finished});
}

// Runs the tests above once per level and names the runs Level3 to Level8.
INSTANTIATE_TEST_SUITE_P(Levels, DemoLevelScriptTests, ::testing::Values(3, 4, 5, 6, 7, 8),
                         [](const auto& info) { return fmt::format("Level{}", info.param); });

TEST(DemoLevelPickupTests, TheLevelsTogetherHoldEveryPickupTheInventoryKnows) {
    const std::set<std::string> known = {
        "SW_HOME", "SW_SGREN", "SW_HGREN", "SW_LGREN", "SW_ZIBBO", "SW_H25",   "SW_H50",
        "SW_H100", "SW_H150",  "SW_H01",   "SW_VOZ",   "ZIBBFLC",  "SW_DUMMY", "SW_INTER",
        "SW_TWIST", "SW_THUMP", "SW_HBOMB", "SW_GATT", "SW_KEY",   "SW_SEAL",  "SW_SZIBB",
    };
    // Holds the list above to names that the game itself accepts, so a misspelt one fails here.
    for (const std::string& name : known) {
        ASSERT_TRUE(Game::Yelt::Inventory::IsPickupName(name)) << name;
    }
    // Fails when the game's item table grows or shrinks, as a reminder to bring the list above
    // into line.
    EXPECT_EQ(Game::Yelt::Inventory::ItemNumber().size(), 9u);
    // The union over the six levels; no single level has to hold them all.
    std::set<std::string> placed;
    for (std::int32_t level = 3; level <= 8; ++level) {
        // Held in a variable, because the loop below goes through spots that belong to it.
        const auto dti = Formats::Dti::Read(Tests::DemoFile(fmt::format("TRAVERSE/LEVEL{}/LEVEL{}.DTI", level, level)));
        for (const auto& spot : *dti->ArenaInfos.at(0).Spots) {
            if (spot.Kind == PickupPlacement) {
                EXPECT_TRUE(known.contains(spot.Name)) << spot.Name;
                placed.insert(spot.Name);
            }
        }
    }
    // Equal sets: no known pickup is left out, and none is placed that the list lacks.
    EXPECT_EQ(placed, known);
}

} // namespace
} // namespace Qor
