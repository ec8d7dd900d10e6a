/*
 * Walks one door between HALL and YARD through its states: closed, opening, open and closing.
 * UpdateDoor picks the next state from the player's distance and from whether the current
 * animation has ended, and with it sets the sound, the hidden parts and the second arena. Step
 * places the player and runs one such update without advancing the animation, so a test calls
 * FinishAnimation and then Step again to complete an opening or closing. Extra bits in DoorState,
 * such as passable or staying open, sit beside the state and alter these moves.
 */
#include "RuntimeRig.h"

#include "fixtures/RuntimeFeatureLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

using Door = ObjectBehaviors;
// The part numbers count from 0, so part n is bit n of HiddenParts, LockParts and HatchParts.
constexpr std::uint32_t kLock = 1u << Tests::DoorLockPart;
constexpr std::uint32_t kHatch = 1u << Tests::DoorHatchPart;

// A door of HALL toward YARD at (10, 5, 0), with the script file's animations and four sounds.
struct DoorRig : RuntimeRig {
    DoorRig() : RuntimeRig(Tests::RuntimeFeatureLevel()) {
        Animations = Tests::AddScriptAnimations(*Scripts);
        Scripts = Animations.Scripts;
        // The base constructor has already built a runtime from the plain scripts. It is replaced
        // here because the runtime takes the scripts when it is made, and everything set on it
        // below must go to the new one.
        MakeRuntime(7);
        for (const char* name : {"OPEN", "SHUT", "OPENED", "SHUTDONE"}) {
            // Adding sounds this late works because the mixer's look-up searches this map by name
            // whenever it is asked.
            Sounds[name] = {TestSound(0.05f), 32767};
        }
        Runtime->CurrentArena = "HALL";
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        DoorObject = Runtime->SpawnObject(*controller, "DOOR", {10, 5, 0}, 90, -1, 0, 0);
        DoorObject->Flags |= ScriptRuntime::DoorFlag;
        DoorObject->Connects = "YARD";
        // The first animation is played for opening and the second for closing.
        DoorObject->DoorAnimations = {Animations.Record, Animations.Unmatched};
        // In order: starts to open, starts to close, fully open, fully closed.
        DoorObject->DoorSounds = {"OPEN", "SHUT", "OPENED", "SHUTDONE"};
        Behaviors().SetUpDoor(*DoorObject);
    }

    ObjectBehaviors& Behaviors() { return *Runtime->Behaviors; }

    // The player at that distance from the door along -x, then one door step.
    void Step(float distance) {
        // Sets the position the runtime holds, not the player's own; no tick runs here to carry
        // one over to the other.
        Runtime->PlayerPosition = DoorObject->Position - Vector3{distance, 0, 0};
        Behaviors().UpdateDoor(*DoorObject);
    }

    // Runs the door's animation to its end.
    void FinishAnimation() {
        // The limit of 100 steps keeps an animation that never finishes from hanging the test.
        for (int i = 0; i < 100 && DoorObject->AnimationEndFrame != Objects::QorObject::AnimationFinished; ++i) {
            DoorObject->AdvanceAnimation(ScriptRuntime::TickSeconds);
        }
    }

    bool Playing(const std::string& name) const { return Mixer->IsPlaying(name); }

    Tests::ScriptAnimations Animations;
    std::shared_ptr<Objects::QorObject> DoorObject;
};

TEST(DoorTests, SettingUpFindsTheLockAndHatchPartsByName) {
    DoorRig rig;
    EXPECT_EQ(rig.DoorObject->DoorState, Door::DoorClosed);
    EXPECT_EQ(rig.DoorObject->LockParts, kLock);
    EXPECT_EQ(rig.DoorObject->HatchParts, kHatch);
}

TEST(DoorTests, ADoorOpensForANearPlayerAndClosesWhenThePlayerLeaves) {
    DoorRig rig;
    auto& door = *rig.DoorObject;
    // The door reacts below a distance of 20: 25 is away, 19 is near, and exactly 20 further down
    // is away again.
    rig.Step(25);
    EXPECT_EQ(door.DoorState, Door::DoorClosed) << "the player is away";
    EXPECT_FALSE(rig.Playing("SHUT"));
    EXPECT_EQ(door.HiddenParts, kHatch | kLock) << "a closed door that is not locked hides both";

    rig.Step(19);
    EXPECT_EQ(door.DoorState, Door::DoorOpening);
    EXPECT_TRUE(rig.Playing("OPEN"));
    EXPECT_EQ(door.Animation, rig.Runtime->GetAnimation(door, rig.Animations.Record));
    EXPECT_EQ(rig.Runtime->SecondArena, "YARD") << "the arena behind the door is shown";
    EXPECT_TRUE(rig.Runtime->SecondActive);
    EXPECT_EQ(door.HiddenParts, kLock) << "an opening door shows its hatches";

    // The animation has not advanced since the last step, so being near is not enough to reach the
    // open state.
    rig.Step(19);
    EXPECT_EQ(door.DoorState, Door::DoorOpening) << "still opening";
    rig.FinishAnimation();
    rig.Step(19);
    EXPECT_EQ(door.DoorState, Door::DoorOpen);
    EXPECT_TRUE(rig.Playing("OPENED"));

    rig.Step(20);
    EXPECT_EQ(door.DoorState, Door::DoorClosing) << "exactly at the distance counts as away";
    EXPECT_TRUE(rig.Playing("SHUT"));
    EXPECT_EQ(door.Animation, rig.Runtime->GetAnimation(door, rig.Animations.Unmatched));
    rig.FinishAnimation();
    // The closing animation is over, but it takes one more update to turn that into the closed
    // state.
    rig.Step(30);
    EXPECT_EQ(door.DoorState, Door::DoorClosed);
    EXPECT_TRUE(rig.Playing("SHUTDONE"));
    EXPECT_EQ(rig.Runtime->SecondArena, "") << "a closed door hides the second arena";
}

TEST(DoorTests, AClosingDoorTurnsBackWhenThePlayerReturns) {
    DoorRig rig;
    auto& door = *rig.DoorObject;
    // Opens the door fully first: one step starts it, the animation runs out, and the next step
    // marks it open, so that leaving at 40 starts the closing.
    rig.Step(5);
    rig.FinishAnimation();
    rig.Step(5);
    rig.Step(40);
    ASSERT_EQ(door.DoorState, Door::DoorClosing);
    rig.Step(5);
    EXPECT_EQ(door.DoorState, Door::DoorOpening);
    EXPECT_EQ(door.AnimationFrame, 0) << "the opening plays from its start";
    EXPECT_EQ(door.AnimationEndFrame, Objects::QorObject::AnimationRunning);
}

TEST(DoorTests, ALockedDoorStaysShutAndShowsItsLock) {
    DoorRig rig;
    auto& door = *rig.DoorObject;
    door.DoorState = 0x48;
    rig.Step(1);
    EXPECT_EQ(door.DoorState, 0x48);
    // The mask limits the check to the lock and hatch bits.
    EXPECT_EQ(door.HiddenParts & (kLock | kHatch), kHatch) << "lock visible, hatches hidden";
    // The same state as before with only the 0x100 bit added.
    door.DoorState = 0x148;
    rig.Step(1);
    EXPECT_EQ(door.HiddenParts & (kLock | kHatch), kLock | kHatch) << "0x100 keeps the lock hidden";
}

TEST(DoorTests, APassableDoorLetsThingsThroughOnlyWhileOpen) {
    DoorRig rig;
    auto& door = *rig.DoorObject;
    door.DoorState = Door::DoorClosed | Door::DoorPassableWhenOpen;
    rig.Step(5);
    EXPECT_EQ(door.Flags & Objects::QorObject::NoSolidFlag, 0u) << "opening is not open";
    rig.FinishAnimation();
    rig.Step(5);
    // The passable bit survives the changes of state; only the part that says open or closed was
    // replaced.
    EXPECT_EQ(door.DoorState, Door::DoorOpen | Door::DoorPassableWhenOpen);
    EXPECT_NE(door.Flags & Objects::QorObject::NoSolidFlag, 0u);
    rig.Step(40);
    EXPECT_EQ(door.Flags & Objects::QorObject::NoSolidFlag, 0u) << "lost when it starts closing";
}

TEST(DoorTests, ADoorThatStaysOpenNeverStartsClosing) {
    DoorRig rig;
    auto& door = *rig.DoorObject;
    // Puts the door straight into the open state without an animation; at 40 away it would start
    // to close but for the extra bit.
    door.DoorState = Door::DoorOpen | Door::DoorStaysOpen;
    rig.Step(40);
    EXPECT_EQ(door.DoorState, Door::DoorOpen | Door::DoorStaysOpen);
    rig.Behaviors().CloseDoorNow(door);
    EXPECT_EQ(door.DoorState, Door::DoorOpen | Door::DoorStaysOpen) << "closing at once leaves it too";
}

TEST(DoorTests, SilentSoundsPlayNothing) {
    DoorRig rig;
    auto& door = *rig.DoorObject;
    door.DoorSounds = {"NONE", "", "NONE", ""};
    rig.Step(5);
    EXPECT_EQ(door.DoorState, Door::DoorOpening);
    EXPECT_EQ(rig.Mixer->VoiceCount(), 0u);
    // Played through the same door, a named sound does start a voice, so the silence above comes
    // from the names and not from the rig.
    rig.Behaviors().PlayDoorSound(door, "OPEN");
    EXPECT_EQ(rig.Mixer->VoiceCount(), 1u);
}

TEST(DoorTests, ADoorAlwaysBelongsToThePlayersArena) {
    DoorRig rig;
    auto& door = *rig.DoorObject;
    rig.Runtime->CurrentArena = "YARD";
    rig.Step(40);
    // The door was made for HALL toward YARD. With the player in YARD the update swaps the two
    // names and turns the door by 180 degrees, from 90 to 270.
    EXPECT_EQ(door.Arena, "YARD");
    EXPECT_EQ(door.Connects, "HALL");
    EXPECT_EQ(door.Yaw, 270.0f);
    // 270 + 180 is 450, which has to wrap to 90.
    rig.Behaviors().FlipDoor(door);
    EXPECT_EQ(door.Yaw, 90.0f) << "the turn stays below 360";
}

TEST(DoorTests, ClosingAtOnceRunsTheAnimationToItsEndWithoutSound) {
    DoorRig rig;
    auto& door = *rig.DoorObject;
    rig.Step(5);
    ASSERT_EQ(door.DoorState, Door::DoorOpening);
    // Taken after the opening sound has started, so an equal count later means that closing added
    // no voice.
    const std::size_t voices = rig.Mixer->VoiceCount();
    const std::uint32_t hidden = door.HiddenParts;
    rig.Behaviors().CloseDoorNow(door);
    EXPECT_EQ(door.DoorState, Door::DoorClosed);
    EXPECT_EQ(door.AnimationEndFrame, Objects::QorObject::AnimationFinished);
    EXPECT_EQ(door.Animation, rig.Runtime->GetAnimation(door, rig.Animations.Unmatched));
    EXPECT_EQ(rig.Mixer->VoiceCount(), voices);
    EXPECT_EQ(door.HiddenParts, hidden);

    // The runtime closes every live door.
    rig.Step(5);
    ASSERT_EQ(door.DoorState, Door::DoorOpening);
    // Goes through the runtime rather than the door's own method, and must also catch a door that
    // is halfway through opening.
    rig.Runtime->CloseAllDoors();
    EXPECT_EQ(door.DoorState, Door::DoorClosed);
}

TEST(DoorTests, TheTickStepsTheDoorsOfTheCurrentArena) {
    DoorRig rig;
    auto& door = *rig.DoorObject;
    // Moves the player itself, 1 unit from the door, and runs a whole tick, so this covers the
    // path from the player's position to UpdateDoor that Step leaves out.
    rig.Player->position = {9, 5, 0};
    rig.Tick();
    EXPECT_EQ(rig.Runtime->CurrentArena, "HALL");
    EXPECT_EQ(door.DoorState, Door::DoorOpening);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
