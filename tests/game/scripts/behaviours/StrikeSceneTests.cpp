// Starting the strike cutscene: which model and animation it takes, when it cannot start, and the
// parts the cockpit view hides.

#include "game/scripts/behaviours/StrikeScene.h"

#include "fixtures/ObjectModels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace Qor::Tests {
namespace {

using Game::Scripts::CockpitHiddenParts;
using Game::Scripts::IStrikeSceneSource;
using Game::Scripts::StrikeScene;

// Stands in for the game's lookup of models and animations. The arena passed in is ignored, and a
// missing name gives a null pointer, which is how a test makes the scene unable to start.
class SceneSource : public IStrikeSceneSource {
public:
    std::string Arena = "HANGAR";
    std::map<std::string, ModelPtr> Models;
    std::map<std::string, AnimationPtr> ArenaAnimations;
    std::map<std::string, AnimationPtr> ItemAnimations;

    const std::string& SceneArena() const override { return Arena; }
    ModelPtr SceneModel(const std::string&, const std::string& type) const override { return Find(Models, type); }
    AnimationPtr ArenaAnimation(const std::string&, const std::string& name) const override {
        return Find(ArenaAnimations, name);
    }
    AnimationPtr ItemAnimation(const std::string& name) const override { return Find(ItemAnimations, name); }

private:
    template <class Map>
    static typename Map::mapped_type Find(const Map& map, const std::string& key) {
        const auto found = map.find(key);
        return found == map.end() ? nullptr : found->second;
    }
};

// The order of the parts matters, because the hidden parts are a bit mask by index: FUSELAGE is
// bit 0 and LEVERS bit 4. The points are only counted by these tests, so they are all zero.
std::shared_ptr<Formats::Model> Plane(const std::string& name, std::size_t points) {
    auto model = ModelOf(name, {BoxPart("FUSELAGE", {-1, -1, -1}, {1, 1, 1}), BoxPart("CANOPY", {0, 0, 1}, {1, 1, 2}),
                                BoxPart("lever01", {0, 0, 2}, {1, 1, 3}), BoxPart("AWING", {0, 0, 3}, {1, 1, 4}),
                                BoxPart("LEVERS", {0, 0, 4}, {1, 1, 5})});
    model->Points.assign(points, Vector3{});
    return model;
}

// Kind 0 takes the X_STRIKB model with an item animation, and any other kind tried here, 7
// included, takes X_STRIKD with an arena animation. A start that fails leaves the scene not
// playing and calls the end handler once, so whoever waits for the end is not left hanging.
TEST(StrikeSceneTest, ItStartsOnlyWithAModelOfTwoPointsAndAnAnimationWithFrames) {
    struct Case {
        const char* Name;
        StrikeScene::Kind Kind;
        bool Model;
        std::size_t Points;
        std::int32_t Frames; // -1 no animation
        bool Plays;
    };
    const Case cases[] = {
        {"the bomber", 0, true, 2, 3, true},
        {"the diver", 1, true, 2, 3, true},
        {"the diver of kind 7", 7, true, 5, 3, true},
        {"no X_STRIKD", 1, false, 2, 3, false},
        {"no animation", 1, true, 2, -1, false},
        {"an animation without frames", 0, true, 2, 0, false},
        {"one extra point", 1, true, 1, 3, false},
        {"no extra point", 0, true, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SceneSource source;
        const std::string name = c.Kind != 0 ? "X_STRIKD" : "X_STRIKB";
        if (c.Model) {
            source.Models[name] = Plane(name, c.Points);
        }
        // A count of -1 leaves the animation out altogether, while 0 supplies one without frames.
        // Both must keep the scene from starting.
        if (c.Frames >= 0) {
            (c.Kind != 0 ? source.ArenaAnimations : source.ItemAnimations)[name] = SyntheticAnimation(c.Frames);
        }
        // The other kind's sources are all there, and must not be taken.
        const std::string other = c.Kind != 0 ? "X_STRIKB" : "X_STRIKD";
        source.Models[other] = Plane(other, 4);
        (c.Kind != 0 ? source.ItemAnimations : source.ArenaAnimations)[name] = SyntheticAnimation(9);

        StrikeScene scene;
        int ends = 0;
        // The handler has to be set before the start, since a failed start calls it right away.
        scene.OnEnd = [&] { ++ends; };
        // The time set beforehand is kept by the start and cut down to a whole frame, so 2.9 shows
        // frame 2 and not 3.
        scene.Time = 2.9f;
        scene.Heading = 45;
        scene.Start(source, c.Kind, 0);
        EXPECT_EQ(scene.Playing, c.Plays);
        EXPECT_EQ(ends, c.Plays ? 0 : 1);
        if (c.Plays) {
            EXPECT_EQ(scene.PlaneObject->TypeName, name);
            EXPECT_EQ(scene.PlaneObject->Model, source.Models[name]);
            EXPECT_EQ(scene.PlaneObject->Arena, "HANGAR");
            // Three frames prove that the right source was used, because the animation under the
            // same name in the other source has nine.
            EXPECT_EQ(scene.PlaneObject->Animation->FrameCount, 3);
            EXPECT_EQ(scene.PlaneObject->AnimationFrame, 2);
            EXPECT_EQ(scene.PlaneObject->Yaw, 45);
            EXPECT_EQ(scene.PlaneObject->HiddenParts, 0u);
        }
    }
}

// The start flag for the cockpit gives the same mask as calling the function on the model
// directly. Names are compared in upper case, and a similar name is not enough: LEVERS is hidden
// although lever01 is shown.
TEST(StrikeSceneTest, TheCockpitHidesEveryPartButTheCockpitNamesInUpperCase) {
    SceneSource source;
    source.Models["X_STRIKB"] = Plane("X_STRIKB", 2);
    source.ItemAnimations["X_STRIKB"] = SyntheticAnimation(2);
    StrikeScene scene;
    scene.Start(source, 0, StrikeScene::Cockpit);
    ASSERT_TRUE(scene.Playing);
    // FUSELAGE and LEVERS hidden; CANOPY, lever01 (upper-cased) and AWING shown.
    EXPECT_EQ(scene.PlaneObject->HiddenParts, 0b10001u);
    EXPECT_EQ(CockpitHiddenParts(*source.Models["X_STRIKB"]), 0b10001u);

    // Parts 32 apart share a bit.
    std::vector<std::shared_ptr<Formats::Model::Part>> parts;
    // The mask has 32 bits, so part 32 falls on bit 0 again. That hidden HULL sets the bit
    // whatever the first part does, and with parts 1 to 31 the mask is full.
    for (int i = 0; i < 33; ++i) {
        parts.push_back(BoxPart(i == 0 ? "OBJECT" : "HULL", {}, {1, 1, 1}));
    }
    EXPECT_EQ(CockpitHiddenParts(*ModelOf("MANY", parts)), 0xFFFFFFFFu);
    EXPECT_EQ(CockpitHiddenParts(*ModelOf("NONE", {})), 0u);
}

// Converting such times straight to an integer is undefined in C++, so the result has to be
// settled beforehand: not a number gives frame 0, and a time too large gives the highest 32-bit
// value. That frame is not limited to the two the animation has.
TEST(StrikeSceneTest, ANotANumberTimeShowsFrameZero) {
    SceneSource source;
    source.Models["X_STRIKB"] = Plane("X_STRIKB", 2);
    source.ItemAnimations["X_STRIKB"] = SyntheticAnimation(2);
    StrikeScene scene;
    scene.Time = std::nanf("");
    scene.Start(source, 0, 0);
    EXPECT_EQ(scene.PlaneObject->AnimationFrame, 0);
    StrikeScene far;
    far.Time = 1e20f;
    far.Start(source, 0, 0);
    EXPECT_EQ(far.PlaneObject->AnimationFrame, 2147483647);
}

} // namespace
} // namespace Qor::Tests
