#include "game/collision/ArenaSpace.h"

#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"
#include "tools/authoring/level/ReferenceQueries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Game::Collision {
namespace {

// The normal player box reaches from 0.5 to 5.5 above the position it moves.
constexpr float FeetAbovePosition = 0.5f;
constexpr float SinkTolerance = 1e-3f;

struct Level {
    Authoring::LevelLayout Layout = Authoring::LevelLayouts::RoomsOnStoreys(Authoring::LevelLayouts::SmallSized(5));
    std::shared_ptr<const Formats::Arena> Arena = Authoring::LevelCompiler::Compile(Layout.Description).Arena;
    Authoring::ReferenceQueries Reference{*Arena};

    static const Level& Get() {
        static const Level level;
        return level;
    }
};

struct Fall {
    const char* Name;
    // The downward step of every tick, or the gravity that builds it up from rest.
    float Step;
    float Gravity;
    // The sideways drift of every tick.
    float Drift;
    int Ticks;
};

class CompiledLevelGravity : public ::testing::TestWithParam<Fall> {};

// A box standing on a floor (one-sided: its triangles face up and nothing lies under them)
// and pushed down a little every tick, as gravity does between two frames, stays on it: the
// sweep meets the floor at every tick however small the step, over shared edges too (the spots
// lie on whole coordinates, where the floor's triangles meet).
TEST_P(CompiledLevelGravity, ABoxPushedDownByLittleStepsNeverSinksThroughTheFloor) {
    const Fall& fall = GetParam();
    const Level& level = Level::Get();
    ArenaSpace space;
    space.Add(level.Arena);
    constexpr std::size_t SpotStride = 7;
    int stood = 0;
    for (std::size_t s = 0; s < level.Layout.Spots.size(); s += SpotStride) {
        const Vector3 spot = level.Layout.Spots[s];
        Vector3 position = spot + Vector3{0, 0, 0.3f};
        float speed = 0;
        bool sank = false;
        for (int tick = 0; tick < fall.Ticks && !sank; ++tick) {
            speed = fall.Gravity > 0 ? speed + fall.Gravity : fall.Step;
            const Vector3 delta{fall.Drift, fall.Drift * 0.5f, -speed};
            const ArenaSpace::MoveResult moved = space.MoveAndSlide(position, delta, false, 0.75f);
            position = moved.Position;
            if (moved.Triangle >= 0) {
                speed = 0; // landed: the fall starts again from rest
            }
            // The floor under the box, seen from above where it started.
            const Vector3 above{position.X, position.Y, spot.Z + 1};
            const Authoring::ReferenceQueries::RayHit floor = level.Reference.RayCast(above, above - Vector3{0, 0, 3}, true);
            ASSERT_GE(floor.Triangle, 0) << "spot " << s << " drifted off its floor";
            sank = position.Z + FeetAbovePosition < floor.Point.Z - SinkTolerance;
            EXPECT_FALSE(sank) << "spot " << s << " (" << spot.X << ", " << spot.Y << ", " << spot.Z << ") tick " << tick
                               << ": feet at " << position.Z + FeetAbovePosition << ", floor at " << floor.Point.Z;
        }
        stood += sank ? 0 : 1;
    }
    EXPECT_GT(stood, 3);
}

INSTANTIATE_TEST_SUITE_P(Falls, CompiledLevelGravity,
                         ::testing::Values(Fall{"TinySteps", 0.0005f, 0, 0, 1500}, Fall{"SmallSteps", 0.004f, 0, 0, 1500},
                                           Fall{"SmallStepsDrifting", 0.004f, 0, 0.0007f, 1500},
                                           Fall{"GravityFromRest", 0, 1.0f / 3600, 0, 1500},
                                           Fall{"GravityDrifting", 0, 1.0f / 3600, 0.0007f, 1500}),
                         [](const ::testing::TestParamInfo<Fall>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Game::Collision
