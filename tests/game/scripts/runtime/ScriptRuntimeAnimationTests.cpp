/*
 * Checks how the runtime turns a position in a script into an animation, how it lists templates
 * and what its preload leaves in the caches. The animation rig swaps in scripts that hold
 * animation records and builds a new runtime on them; the tests then query it with bare objects
 * that carry an arena name. A position leads either to a record in the script, which the runtime
 * caches, or to a named animation of the object's arena. The beta test uses the plain rig and gets
 * its animation straight from the script file.
 */
#include "RuntimeRig.h"

#include "fixtures/RuntimeFeatureLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

struct AnimationRig : RuntimeRig {
    AnimationRig() : RuntimeRig(Tests::RuntimeFeatureLevel()) {
        // The new scripts must be in place before MakeRuntime, because the runtime works on the
        // scripts it is built with. The 7 is the random seed, fixed so that runs repeat.
        Animations = Tests::AddScriptAnimations(*Scripts);
        Scripts = Animations.Scripts;
        MakeRuntime(7);
    }

    // The object is never added to the runtime's list; the lookup needs no more from it than its
    // arena.
    std::shared_ptr<Objects::QorObject> InArena(const std::string& arena) {
        auto object = std::make_shared<Objects::QorObject>();
        object->Arena = arena;
        return object;
    }

    Tests::ScriptAnimations Animations;
};

TEST(ScriptRuntimeAnimationTests, AScriptPositionGivesOneSharedAnimationNamedAfterIt) {
    AnimationRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    const auto first = runtime.GetAnimation(*rig.InArena("HALL"), rig.Animations.Record);
    // The arena differs on purpose: a record in the script is cached by position alone, so the
    // cave gets the very pointer made for the hall.
    const auto second = runtime.GetAnimation(*rig.InArena("CAVE"), rig.Animations.Record);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->Name, "CMI_1a2b") << "6699 in lower-case hexadecimal";
    EXPECT_EQ(first->FrameCount, 2);
    EXPECT_TRUE(first->HasAnyPart({"BODY"}));
    EXPECT_EQ(runtime.Animations.At(rig.Animations.Record), first);

    EXPECT_FALSE(runtime.GetAnimation(*rig.InArena("HALL"), 0));
    EXPECT_FALSE(runtime.GetAnimation(*rig.InArena("HALL"), rig.Animations.Unmatched + 100000))
        << "a position past the script's bytes names nothing";
    EXPECT_FALSE(runtime.GetAnimation(*rig.InArena("HALL"), -8));
}

TEST(ScriptRuntimeAnimationTests, AZeroWordNamesAnAnimationOfTheObjectsArena) {
    AnimationRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    const auto wave = rig.Level->Mto->GetArena("HALL")->Animations.At("WAVE");
    // The same position is asked for three times with different arenas. The record holds a name,
    // so the answer depends on the object's arena, and an arena without that name, or an empty
    // arena, gives null. A cache keyed by position would hand the hall's animation to the yard.
    EXPECT_EQ(runtime.GetAnimation(*rig.InArena("HALL"), rig.Animations.Named), wave);
    EXPECT_FALSE(runtime.GetAnimation(*rig.InArena("YARD"), rig.Animations.Named));
    EXPECT_FALSE(runtime.GetAnimation(*rig.InArena(""), rig.Animations.Named));
    EXPECT_EQ(runtime.Animations.Count(), 0) << "arena animations are not cached by position";

    EXPECT_EQ(runtime.FindArenaAnimation("HALL", "WAVE"), wave);
    EXPECT_FALSE(runtime.FindArenaAnimation("HALL", "WAV"));
    EXPECT_FALSE(runtime.FindArenaAnimation("NOWHERE", "WAVE"));
}

TEST(ScriptRuntimeAnimationTests, TemplatesAreListedInTableOrderWithoutTheNamesThatHaveNoModel) {
    AnimationRig rig;
    const auto models = rig.Runtime->ListTemplates();
    std::vector<std::string> names;
    for (const auto& model : models) {
        names.push_back(model->Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BANG", "GUARD", "XB", "MEDKIT", "DOOR", "SW_HCOW", "GUARDD", "TARGET"}));
    EXPECT_EQ(models[1], rig.Scripts->Model("GUARD")) << "the script file's own model";
}

TEST(ScriptRuntimeAnimationTests, ThePreloadWarmsEveryModelWithTheAnimationsThatMoveItsParts) {
    AnimationRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    // The caches are static and outlive a rig, so they are emptied before the reference counts are
    // taken.
    Objects::QorObject::ClearCaches();
    // Asking for both animations here also puts them into the runtime's own cache. That reference
    // is then part of the baseline and is not mistaken for one added by the preload.
    const auto record = runtime.GetAnimation(*rig.InArena("HALL"), rig.Animations.Record);
    const auto unmatched = runtime.GetAnimation(*rig.InArena("HALL"), rig.Animations.Unmatched);
    const auto wave = runtime.FindArenaAnimation("HALL", "WAVE");
    const auto guard = rig.Scripts->Model("GUARD");
    const auto door = rig.Scripts->Model("DOOR");
    // The caches keep their keys: every warmed model and animation is held once more by the mesh
    // cache and once more by the box cache.
    const long recordBefore = record.use_count();
    const long unmatchedBefore = unmatched.use_count();
    const long waveBefore = wave.use_count();
    const long guardBefore = guard.use_count();
    const long doorBefore = door.use_count();

    runtime.Preload();
    // Only the door's parts have names (single-part models have none): its part "BODY" moves.
    EXPECT_EQ(record.use_count() - recordBefore, 2);
    EXPECT_EQ(wave.use_count() - waveBefore, 2);
    EXPECT_EQ(unmatched.use_count() - unmatchedBefore, 0) << "it moves no part of any model";
    EXPECT_EQ(door.use_count() - doorBefore, 2 + 2 * 2) << "without animation, then with each of two";
    EXPECT_EQ(guard.use_count() - guardBefore, 2) << "warmed once, without animation";

    // A second preload finds everything made.
    runtime.Preload();
    EXPECT_EQ(record.use_count() - recordBefore, 2);
    Objects::QorObject::ClearCaches();
    // Back at the baseline, which shows that the two static caches were the only new holders.
    EXPECT_EQ(record.use_count(), recordBefore);
}

TEST(ScriptRuntimeAnimationTests, ABetaLevelTakesEveryAnimationFromItsScriptFile) {
    RuntimeRig rig;
    // A beta script file without tables, then at position 20 an animation record without parts,
    // frames or points: its first word is 0, which the release dialect would read as a name.
    auto bytes = std::make_shared<const Formats::ByteVector>(32, std::uint8_t{0});
    rig.Scripts = Formats::Cmi::ReadBeta(bytes, {});
    rig.MakeRuntime(7);
    ScriptRuntime& runtime = *rig.Runtime;
    auto object = std::make_shared<Objects::QorObject>();
    object->Arena = "HALL";
    const auto animation = runtime.GetAnimation(*object, 20);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation, rig.Scripts->GetModelAnimation(20));
    // The name is the position in hexadecimal: 20 is 1 * 16 + 4, so 14.
    EXPECT_EQ(animation->Name, "@14");
    EXPECT_EQ(runtime.Animations.Count(), 0);
    EXPECT_FALSE(runtime.GetAnimation(*object, 0));
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
