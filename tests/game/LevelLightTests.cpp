#include "fixtures/AreaLightFixtures.h"

#include "formats/geometry/Model.h"
#include "game/level/LevelLight.h"
#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace Qor::Game::Level {
namespace {

using Engine::Render::AreaLight;
using Engine::Render::Light;
using Engine::Render::LightSet;

// A running level as the lighting sees it.
class LightSourceDouble final : public ILevelLightSource {
public:
    const std::string& CurrentArena() const override { return Arena; }
    std::int32_t TickCounter() const override { return Tick; }
    Vector3 PlayerPosition() const override { return Player; }
    bool MuzzleFlashShown() const override { return Flash; }
    // The spans view the vectors below without copying them, so a test may change those between
    // gatherings, but not while a span is still in use.
    std::span<const Vector3> SniperRounds() override { return Rounds; }
    std::span<const LightingObject> Objects() override { return ObjectList; }
    std::span<const LightingObject> BoxObjects() override { return BoxList; }

    std::string Arena;
    std::int32_t Tick = 0;
    Vector3 Player;
    bool Flash = false;
    std::vector<Vector3> Rounds;
    std::vector<LightingObject> ObjectList;
    std::vector<LightingObject> BoxList;
};

// Keeps the order given and does not drop repeated names; the duplicate-name test relies on that.
Arenas NamedFloors(std::initializer_list<const char*> names) {
    Arenas arenas;
    for (const char* name : names) {
        arenas.push_back(Tests::FloorArena(name));
    }
    return arenas;
}

std::shared_ptr<const Formats::Dti> Sky() {
    return Tests::SkyDti({{200, 150, 100}, {50, 100, 50}}, 1, 2, 1);
}

// The box is centred on the origin in X and Y, so a width of 3 spans -1.5 to 1.5. A width that is
// not a number makes both X bounds not a number.
std::shared_ptr<const Formats::Model> ModelOf(const std::string& name, float width, float depth) {
    auto model = std::make_shared<Formats::Model>();
    model->Name = name;
    model->Bounds.Min = {-width / 2, -depth / 2, 0};
    model->Bounds.Max = {width / 2, depth / 2, 5};
    return model;
}

// The share of frames left sets the brightness: frame 2.5 of 10 leaves 0.75 of the full colour.
LightingObject Explosion(Vector3 position, std::int32_t frames, float frame, float scale = 1) {
    LightingObject object;
    object.Position = position;
    object.ExplosionFrames = frames;
    object.ExplosionFrame = frame;
    object.Scale = scale;
    return object;
}

// The model may be null; an object without one must give no light.
LightingObject Fire(std::shared_ptr<const Formats::Model> model) {
    LightingObject object;
    object.Position = {1, 2, 3};
    object.Model = std::move(model);
    return object;
}

TEST(LevelLightTests, EachThreadBuildsEveryNthRecord) {
    auto dti = Sky();
    std::vector<std::int32_t> threads;
    BuildAreaLights(*dti, NamedFloors({"A", "B"}), 8, &threads);
    EXPECT_EQ(threads, (std::vector<std::int32_t>{0, 1}));

    Arenas twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(Tests::FloorArena("A" + std::to_string(i)));
    }
    std::vector<AreaLight> records = BuildAreaLights(*dti, twenty, 8, &threads);
    for (std::size_t i = 0; i < twenty.size(); ++i) {
        // Arena i goes to worker i % 8, so arena 17 is built by worker 1.
        EXPECT_EQ(threads[i], static_cast<std::int32_t>(i % 8)) << i;
        // Records come back in arena order, whichever worker finishes first, and equal those built
        // one at a time.
        EXPECT_EQ(records[i], Engine::Render::BuildAreaLight(*dti, *twenty[i])) << i;
    }
    // One worker builds everything; no arenas start no threads.
    BuildAreaLights(*dti, twenty, 1, &threads);
    EXPECT_EQ(threads, std::vector<std::int32_t>(20, 0));
    EXPECT_TRUE(BuildAreaLights(*dti, {}, 8, &threads).empty());
}

TEST(LevelLightTests, FailureOnAWorkerReachesTheConstructingThread) {
    auto dti = Sky();
    Arenas arenas = NamedFloors({"A", "B", "C"});
    // With two workers, index 2 falls to worker 0. An exception leaving a std::thread function
    // would end the process, so it has to be carried over to the caller.
    arenas[2] = nullptr;
    try {
        BuildAreaLights(*dti, arenas, 2);
        FAIL() << "no exception";
    } catch (const Qor::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Arena 2 of the level is missing");
    }
}

TEST(LevelLightTests, TwoArenasOfOneNameMakeNoLighting) {
    LightSet lights;
    std::optional<AreaLight> area;
    try {
        LevelLight light(lights, area, Sky(), NamedFloors({"HALL", "YARD", "HALL"}), 2);
        FAIL() << "no exception";
    } catch (const Qor::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "An item with the same key has already been added. Key: HALL");
    }
    // The constructor failed before it touched the caller's area record.
    EXPECT_FALSE(area.has_value());
}

TEST(LevelLightTests, ApplyTakesTheCurrentArenasRecordAndKeepsItForAnUnknownOne) {
    // The light set and the area record belong to the caller and are written through by
    // LevelLight, so they are declared before it and outlive it.
    LightSet lights;
    std::optional<AreaLight> area;
    Arenas arenas = NamedFloors({"YARD"});
    // The boxed room's record has Shadows 0 and the open floor's has 1, which tells below which
    // record was applied.
    arenas.push_back(Tests::BoxedRoom("HALL"));
    LevelLight light(lights, area, Sky(), arenas);
    EXPECT_EQ(light.Table().size(), 2u);
    // Building the table selects nothing; the area record stays empty until the first Apply.
    EXPECT_FALSE(area.has_value());

    LightSourceDouble source;
    source.Arena = "HALL";
    light.Apply(source);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->Shadows, 0);
    source.Arena = "YARD";
    light.Apply(source);
    EXPECT_EQ(area->Shadows, 1);
    source.Arena = "NOWHERE";
    source.Flash = true;
    light.Apply(source);
    EXPECT_EQ(area->Shadows, 1);
    EXPECT_EQ(lights.Size(), 1); // the lights are gathered all the same
}

TEST(LevelLightTests, PointLightsAreGatheredFlashRoundsExplosionsFires) {
    LightSourceDouble source;
    source.Flash = true;
    source.Player = {10, 20, 30};
    source.Rounds = {{1, 1, 1}, {2, 2, 2}};
    source.ObjectList = {Explosion({5, 5, 5}, 10, 2.5f, 2), Explosion({6, 6, 6}, 10, 0, 0.5f)};
    LightingObject dead = Explosion({7, 7, 7}, 10, 0);
    dead.Dead = true;
    source.ObjectList.push_back(dead);
    source.ObjectList.push_back(LightingObject{}); // no explosion
    source.ObjectList.push_back(Explosion({8, 8, 8}, 4, 9)); // burnt out: colour 0
    source.BoxList = {Fire(ModelOf("FIRE", 3, 1)), Fire(ModelOf("FIRE", 2, 10))};
    source.Tick = 7;

    LightSet lights;
    GatherPointLights(lights, source);
    ASSERT_EQ(lights.Size(), 7);
    // The flash sits 3.5 above the player's position: 30 becomes 33.5.
    EXPECT_EQ(lights[0], (Light{{10, 20, 33.5f}, {6.0f, 4.5f, 2.4f}, 30}));
    EXPECT_EQ(lights[1], (Light{{1, 1, 1}, {3.0f, 2.7f, 1.8f}, 15}));
    EXPECT_EQ(lights[2], (Light{{2, 2, 2}, {3.0f, 2.7f, 1.8f}, 15}));
    EXPECT_EQ(lights[3], (Light{{5, 5, 5}, Vector3{20, 11, 4} * 0.75f, 120}));
    EXPECT_EQ(lights[4], (Light{{6, 6, 6}, {20, 11, 4}, 60}));
    // A fire 3 units wide reaches 20, one 10 deep 40; the colour flickers with the tick.
    EXPECT_EQ(lights[5].Radius, 20);
    EXPECT_EQ(lights[6].Radius, 40);
    float a = 1.3f * 7;
    // The product of sines lies within -1 and 1, so g stays between 0 and 0.3 and the fire keeps
    // at least 70% of its colour. At tick 7, a is 9.1 and g about 0.14.
    float g = (std::sin(a) * std::sin(0.37f * a) * 0.5f + 0.5f) * 0.3f;
    EXPECT_EQ(lights[5].Colour, (Vector3{3.0f, 1.5f, 0.45f} * (1 - g)));
    EXPECT_EQ(lights[5].Position, (Vector3{1, 2, 3}));

    // A second gathering starts from an empty set.
    source.Flash = false;
    source.BoxList.clear();
    GatherPointLights(lights, source);
    // Two rounds and two explosions remain; adding to the old seven would give 11.
    EXPECT_EQ(lights.Size(), 4);
}

TEST(LevelLightTests, OnlyVisibleLiveFiresOfTheExactNameGiveLight) {
    LightSourceDouble source;
    LightingObject hidden = Fire(ModelOf("FIRE", 3, 3));
    hidden.Visible = false;
    LightingObject dead = Fire(ModelOf("FIRE", 3, 3));
    dead.Dead = true;
    source.BoxList = {hidden, dead, Fire(ModelOf("FIRE2", 3, 3)), Fire(ModelOf("fire", 3, 3)), Fire(nullptr),
                      Fire(ModelOf("FIRE", std::numeric_limits<float>::quiet_NaN(), 3))};
    LightSet lights;
    GatherPointLights(lights, source);
    // Only the fire whose size is not a number is left, and its radius is not a number.
    ASSERT_EQ(lights.Size(), 1);
    EXPECT_TRUE(std::isnan(lights[0].Radius));
}

TEST(LevelLightTests, SeventyExplosionsKeepTheMuzzleFlashFirst) {
    LightSourceDouble source;
    source.Flash = true;
    for (int i = 0; i < 70; ++i) {
        source.ObjectList.push_back(Explosion({static_cast<float>(i), 0, 0}, 10, 0));
    }
    LightSet lights;
    GatherPointLights(lights, source);
    ASSERT_EQ(lights.Size(), 64);
    EXPECT_EQ(lights[0].Radius, 30);
    // The flash takes slot 0, so explosion i lands in slot i + 1: slot 63 holds explosion 62, and
    // the last seven, 63 to 69, are dropped.
    EXPECT_EQ(lights[63].Position.X, 62);
}

} // namespace
} // namespace Qor::Game::Level
