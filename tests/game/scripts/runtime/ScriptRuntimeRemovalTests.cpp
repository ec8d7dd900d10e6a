/*
 * Covers what happens when objects leave the runtime and what becomes of their sounds.
 * DeleteObject marks an object and those attached to it as dead, takes them out of the object
 * list, stops their sounds and returns the handle list to a pool. Handle lists are keyed by the
 * object's raw pointer and tidied when the next sound is played. Mixer voices hold their source
 * weakly, so an object that goes away without being deleted ends its sounds as well. The tests
 * keep their own shared pointers to inspect objects after removal.
 */
#include "RuntimeRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// Lets the muted engine play the test sounds to their end and the mixer notice it.
void RunSoundsOut(RuntimeRig& rig) {
    // The engine has to finish the sounds first; an Update made before that would still find them
    // running.
    rig.Engine.Mix(0.2f);
    rig.Mixer->Update(0.2f);
}

TEST(ScriptRuntimeRemovalTests, DeletingAnAttachedChainMarksAllOfIt) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    auto carrier = runtime.SpawnObject(*controller, "GUARD", {1, 1, 0}, 0, 1, 0, 0);
    auto middle = runtime.SpawnObject(*controller, "GUARD", {2, 2, 0}, 0, 2, 0, 0);
    auto inner = runtime.SpawnObject(*controller, "GUARD", {3, 3, 0}, 0, 3, 0, 0);
    auto bystander = runtime.SpawnObject(*controller, "GUARD", {4, 4, 0}, 0, 4, 0, 0);
    carrier->Attached = middle;
    middle->Attached = inner;

    std::vector<std::shared_ptr<Objects::QorObject>> chain = {inner, middle, carrier};
    // Deletion starts at the carrier and has to follow two links to reach inner. The local
    // pointers keep the three objects alive once the list has let go of them, so their flags can
    // still be read.
    runtime.DeleteObject(*carrier);
    for (const auto& object : chain) {
        EXPECT_TRUE(object->Dead);
    }
    EXPECT_FALSE(bystander->Dead);
    ASSERT_EQ(runtime.Objects.size(), 1u);
    EXPECT_EQ(runtime.Objects[0], bystander);
    EXPECT_EQ(carrier->Attached, middle) << "the chain's links stay";

    // A second deletion only marks again.
    runtime.DeleteObject(*carrier);
    EXPECT_TRUE(carrier->Dead);
    EXPECT_EQ(runtime.Objects.size(), 1u);

    // An object outside the list (a controller) is only marked.
    runtime.DeleteObject(*controller);
    EXPECT_TRUE(controller->Dead);
    EXPECT_EQ(runtime.Objects.size(), 1u);
}

TEST(ScriptRuntimeRemovalTests, EndedSoundsLeaveTheHandleList) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    auto object = runtime.SpawnObject(*controller, "GUARD", {1, 1, 0}, 0, 1, 0, 0);
    const std::int32_t first = runtime.PlaySoundOnObject("blip", *object, 0, {});
    const std::int32_t second = runtime.PlaySoundOnObject("blip", *object, 0, {});
    EXPECT_NE(first, 0);
    EXPECT_EQ(runtime.SoundHandles.At(object.get()), (std::vector<std::int32_t>{first, second}));
    RunSoundsOut(rig);
    // Ended handles are dropped at the next play on the object, not at the moment a sound ends, so
    // this call is what removes the first two.
    const std::int32_t third = runtime.PlaySoundOnObject("blip", *object, 0, {});
    EXPECT_EQ(runtime.SoundHandles.At(object.get()), (std::vector<std::int32_t>{third}));

    // A sound that cannot start still goes in, as 0, and leaves at the next play.
    EXPECT_EQ(runtime.PlaySoundOnObject("missing", *object, 0, {}), 0);
    EXPECT_EQ(runtime.SoundHandles.At(object.get()), (std::vector<std::int32_t>{third, 0}));
    // The 0 goes out, the third sound is still running and the new one comes in, which leaves two.
    runtime.PlaySoundOnObject("blip", *object, 0, {});
    EXPECT_EQ(runtime.SoundHandles.At(object.get()).size(), 2u);
}

TEST(ScriptRuntimeRemovalTests, DeletionSilencesTheObjectAndPoolsItsHandleList) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    auto object = runtime.SpawnObject(*controller, "GUARD", {1, 1, 0}, 0, 1, 0, 0);
    object->LoopSoundHandle = runtime.PlaySoundOnObject("hum", *object, 0, {});
    // The three sounds are known in different places: this one was played straight on the mixer
    // and only TrackedSoundHandle names it, the shot is only in the handle list, and the loop is
    // in both the list and its own field. Deletion has to find them all.
    object->TrackedSoundHandle = rig.Mixer->Play("hum", Audio::PlayPolicy::Always);
    const std::int32_t shot = runtime.PlaySoundOnObject("blip", *object, 0, {});
    // Copied first because deletion sets both fields to 0, and the voices could not be looked up
    // afterwards.
    const std::int32_t loop = object->LoopSoundHandle;
    const std::int32_t tracked = object->TrackedSoundHandle;

    runtime.DeleteObject(*object);
    for (std::int32_t handle : {loop, tracked, shot}) {
        EXPECT_EQ(rig.Mixer->FindVoice(handle), nullptr);
    }
    EXPECT_EQ(object->LoopSoundHandle, 0);
    EXPECT_EQ(object->TrackedSoundHandle, 0);
    // The key is a raw pointer, so an entry left behind could be taken for that of a later object
    // at the same address.
    EXPECT_FALSE(runtime.SoundHandles.ContainsKey(object.get()));
    ASSERT_EQ(runtime.HandleListPool.size(), 1u);
    EXPECT_TRUE(runtime.HandleListPool.back().empty());

    // The next object takes the pooled list.
    auto next = runtime.SpawnObject(*controller, "GUARD", {1, 1, 0}, 0, 2, 0, 0);
    runtime.PlaySoundOnObject("blip", *next, 0, {});
    EXPECT_TRUE(runtime.HandleListPool.empty());
}

TEST(ScriptRuntimeRemovalTests, SoundsFollowTheirObjectWeakly) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    auto object = runtime.SpawnObject(*controller, "GUARD", {1, 2, 3}, 0, 1, 0, 0);
    const std::int32_t hum = runtime.PlaySoundOnObject("hum", *object, 0, {0, 0, 1});
    const auto* voice = rig.Mixer->FindVoice(hum);
    ASSERT_NE(voice, nullptr);
    // The cast turns the object into its sound source base, so that two pointers of the same type
    // are compared. The temporary from lock() ends with the statement and does not keep the object
    // alive.
    EXPECT_EQ(voice->Source.lock().get(), static_cast<const Audio::ISoundSource*>(object.get()));

    // The runtime lets the object go without deleting it: the voice ends at the next update.
    runtime.Objects.clear();
    // The runtime's list and this variable both own the object. Only when both have let go does
    // the voice's weak pointer expire, which Update then notices.
    object.reset();
    rig.Mixer->Update(1.0f / 60);
    EXPECT_EQ(rig.Mixer->FindVoice(hum), nullptr);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
