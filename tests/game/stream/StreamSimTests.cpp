/*
 * Runs the stream ride without a display, feeding it fixed time steps and steering and then
 * reading its public state. Ride builds one random generator, hands it to both the tube and the
 * simulation, and wraps the stepping, so a seed and a steering pattern fix the whole ride. Events
 * are read after each step, because the list covers that step alone. The tests go from start
 * values through damage, rescue, death and the bonus to repeatability, and end with 500 seeded
 * rides under irregular frame times.
 */
#include "game/stream/StreamSim.h"

#include "runtime/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Qor::Game::Stream {
namespace {

constexpr AnimationTiming Yelt{20, 1.0f};
constexpr AnimationTiming Zibbo{40, 1.0f};
constexpr AnimationTiming Chased{10, 1.0f};
constexpr float Frame = 1.0f / 60.0f;

// Members are initialised in the order they are declared, and Tube needs Random while Sim needs
// both, so the order must stay. The tube and the simulation share one generator: an extra draw in
// either changes what the other gets.
struct Ride {
    std::shared_ptr<WatcomRandom> Random;
    std::shared_ptr<StreamTube> Tube;
    StreamSim Sim;

    // Ride takes pelmar before difficulty, but StreamTube takes difficulty before pelmar. Both are
    // ints, so the compiler would not notice a swap.
    Ride(std::uint32_t seed, int pelmar, int difficulty, int health, int streamIndex = 1)
        : Random(std::make_shared<WatcomRandom>(seed)),
          Tube(std::make_shared<StreamTube>(streamIndex, difficulty, pelmar, Random)),
          Sim(Tube, pelmar, difficulty, Random, health, Yelt, Zibbo, Chased) {}

    bool Has(std::int32_t event) const { return std::count(Sim.Events.begin(), Sim.Events.end(), event) > 0; }

    // Steps with the steering until the event comes; the number of steps, or -1.
    int StepUntil(std::int32_t event, int horizontal, int vertical, int limit = 20000) {
        // Callers compare the result with 0, which catches the -1 of a ride that never raised the
        // event.
        for (int step = 1; step <= limit; ++step) {
            Sim.Step(Frame, horizontal, vertical);
            if (Has(event)) {
                return step;
            }
        }
        return -1;
    }
};

TEST(StreamSim, StartValuesAndTheCappedFrame) {
    Ride ride(1, 0, 1, 100);
    EXPECT_EQ(ride.Sim.Player->T, 0.75f);
    EXPECT_EQ(ride.Sim.Player->Speed, 6);
    EXPECT_EQ(ride.Sim.Chased->T, 16);
    EXPECT_EQ(ride.Sim.Chased->Speed, 5.48f);
    EXPECT_EQ(ride.Sim.BackgroundScroll, (Vector2{0, 0})); // the first camera update does not scroll
    EXPECT_GT(ride.Sim.LightCount, 0);
    EXPECT_EQ(Ride(1, 1, 1, 100).Sim.Chased->T, 5);

    // A step of 0.5 s counts as only 0.1 s. That gives 0.1 * 30 = 3 ring ticks and moves the
    // player by 6 * 0.1 = 0.6.
    ride.Sim.Step(0.5f, 0, 0);
    EXPECT_EQ(ride.Sim.Elapsed, 0.1f);
    EXPECT_EQ(ride.Sim.RingTick, 3);
    EXPECT_FLOAT_EQ(ride.Sim.Player->T, 0.75f + 0.6f);

    // One more tick from 31 wraps to 0. The fraction is cleared so that 1/30 s is exactly one
    // tick.
    ride.Sim.RingTick = 31;
    ride.Sim.TickFraction = 0;
    ride.Sim.Step(1.0f / 30.0f, 0, 0);
    EXPECT_EQ(ride.Sim.RingTick, 0);
}

TEST(StreamSim, NormalRideCannotBeLost) {
    Ride atOne(1, 0, 1, 1);
    atOne.Sim.Step(Frame, 0, 0);
    EXPECT_TRUE(atOne.Has(RescueStarted));
    EXPECT_EQ(atOne.Tube->First, 0);
    EXPECT_EQ(atOne.Sim.Sounds, (std::vector<std::string>{"RESCUE"}));

    Ride hurt(2, 0, 2, 2);
    // Damage at difficulty 2 is at least 4, yet health 2 drops only to 1: without pelmar the floor
    // is 1, and reaching it leads to the rescue on a following step.
    ASSERT_GT(hurt.StepUntil(WallHit, 1, 0), 0);
    EXPECT_EQ(hurt.Sim.Health, 1);
    EXPECT_FALSE(hurt.Has(PlayerDied));
    hurt.Sim.Step(Frame, 1, 0);
    EXPECT_TRUE(hurt.Has(RescueStarted));
}

TEST(StreamSim, PelmarDeathEndsTheRideTwoSecondsLater) {
    Ride ride(2, 1, 2, 2);
    ASSERT_GT(ride.StepUntil(WallHit, 1, 0), 0);
    // The same health and difficulty with pelmar set reach 0, and the death is reported in the
    // step of the hit.
    EXPECT_EQ(ride.Sim.Health, 0);
    EXPECT_TRUE(ride.Has(PlayerDied));
    // The red overlay rises for a second, then the picture closes to black under it.
    for (int step = 0; step < 60; ++step) {
        ride.Sim.Step(Frame, 1, 0);
    }
    EXPECT_NEAR(ride.Sim.FadeLevels.Red, 1, 2 * Frame);
    EXPECT_NEAR(ride.Sim.FadeLevels.Black, 1, 2 * Frame);
    // The 60 steps already taken are added back. If the event never came, the sum would be 59
    // steps, about 0.98 s, and the next check would fail.
    int steps = 60 + ride.StepUntil(RideEnded, 1, 0);
    EXPECT_NEAR(steps * Frame, 2.0f, 2 * Frame);
    EXPECT_TRUE(ride.Sim.Ended);
    // Stepping a finished ride is allowed and raises nothing, so RideEnded is not reported twice.
    ride.Sim.Step(Frame, 0, 0);
    EXPECT_TRUE(ride.Sim.Events.empty());
}

TEST(StreamSim, HitsSlowDownToTheFloorAndSpeedRecovers) {
    Ride ride(3, 0, 0, 1000);
    int hits = 0;
    float previous = ride.Sim.Player->Speed;
    for (int step = 0; step < 1200; ++step) {
        // The steering changes sides every 120 steps, two seconds, which keeps driving the player
        // into walls.
        ride.Sim.Step(Frame, step % 240 < 120 ? 1 : -1, 1);
        const float speed = ride.Sim.Player->Speed;
        EXPECT_GE(speed, 4.5f);
        if (ride.Has(WallHit)) {
            ++hits;
        } else {
            // Between hits the speed grows by one unit per second up to 6. Steps with a hit are
            // left out because the hit lowers the speed.
            EXPECT_FLOAT_EQ(speed, std::min(previous + Frame, 6.0f));
        }
        previous = speed;
    }
    EXPECT_GT(hits, 3);
}

TEST(StreamSim, DamageByDifficulty) {
    const std::vector<int> allowed[3] = {{2}, {2, 3}, {4, 6}};
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        Ride ride(5, 0, difficulty, 1000);
        std::vector<int> seen;
        // Forty hits of at most 6 take 240 of the 1000 health, so the floor never shortens a
        // measured loss.
        for (int hit = 0; hit < 40; ++hit) {
            const int before = ride.Sim.Health;
            ride.Sim.TakeHit();
            seen.push_back(before - ride.Sim.Health);
        }
        // std::unique removes only neighbouring duplicates, so the values must be sorted first.
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen, allowed[difficulty]) << difficulty;
    }
}

TEST(StreamSim, ThePowerUpAndTheChasedThing) {
    Ride ride(6, 0, 1, 200);
    ride.Sim.Chased->T = ride.Sim.Player->T;
    ride.Sim.Chased->X = ride.Sim.Player->X;
    ride.Sim.Chased->Y = ride.Sim.Player->Y;
    // Position is set as well as the tube coordinates, because CheckBonus is called directly and
    // no step runs to bring the two together.
    ride.Sim.Position = ride.Tube->PointAt(ride.Sim.Chased->T, ride.Sim.Chased->X, ride.Sim.Chased->Y);
    ride.Sim.CheckBonus();
    EXPECT_EQ(ride.Sim.Health, 150); // set, not added
    EXPECT_TRUE(ride.Has(HealthBonus));
    EXPECT_EQ(ride.Sim.Sounds, (std::vector<std::string>{"APPLE"}));
    EXPECT_FALSE(ride.Sim.Chased);

    // One place lies behind the first segment and the other far past the last. Either way the
    // chased thing is dropped without a bonus.
    for (float where : {-5.0f, 1000.0f}) {
        Ride dropped(6, 0, 1, 100);
        dropped.Sim.Chased->T = dropped.Tube->First + where;
        dropped.Sim.Step(Frame, 0, 0);
        EXPECT_FALSE(dropped.Sim.Chased) << where;
        EXPECT_EQ(dropped.Sim.Health, 100);
        EXPECT_FALSE(dropped.Has(HealthBonus));
    }
}

TEST(StreamSim, SteeringMovesThePlayer) {
    auto offsetsAfter = [](int horizontal, int vertical) {
        Ride ride(8, 0, 1, 100);
        for (int step = 0; step < 10; ++step) {
            ride.Sim.Step(Frame, horizontal, vertical);
        }
        return std::pair{ride.Sim.Player->X, ride.Sim.Player->Y};
    };
    // Each run starts from seed 8, so the unsteered ride is the baseline and the steering is the
    // only difference.
    auto still = offsetsAfter(0, 0);
    EXPECT_GT(offsetsAfter(1, 0).first, still.first);
    EXPECT_LT(offsetsAfter(-1, 0).first, still.first);
    EXPECT_GT(offsetsAfter(0, 1).second, still.second);
    EXPECT_LT(offsetsAfter(0, -1).second, still.second);

    Ride nan(8, 0, 1, 100);
    nan.Sim.Player->Yaw = std::numeric_limits<float>::quiet_NaN();
    try {
        nan.Sim.Step(Frame, 0, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Function does not accept floating point Not-a-Number values.");
    }
}

TEST(StreamSim, SameInputsGiveTheSameRide) {
    auto record = [] {
        Ride ride(12, 0, 2, 100, 3);
        std::vector<std::int32_t> events;
        std::vector<std::string> sounds;
        for (int step = 0; step < 3000 && !ride.Sim.Ended; ++step) {
            // Horizontal steering changes every 30 steps and vertical every 45, each cycling
            // through -1, 0 and 1.
            ride.Sim.Step(Frame, (step / 30) % 3 - 1, (step / 45) % 3 - 1);
            events.insert(events.end(), ride.Sim.Events.begin(), ride.Sim.Events.end());
            sounds.insert(sounds.end(), ride.Sim.Sounds.begin(), ride.Sim.Sounds.end());
        }
        return std::pair{events, sounds};
    };
    auto first = record();
    EXPECT_EQ(first, record());
    // Two silent rides would also be equal, so the record must contain at least one sound.
    EXPECT_FALSE(first.second.empty());
}

bool Finite(Vector3 v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

TEST(StreamSim, SeededRidesStayFiniteAndEnd) {
    Qor::Random inputs(2024);
    for (int ride = 0; ride < 500; ++ride) {
        const int pelmar = ride % 2;
        // The remainders by 2, 3 and 5 have no common factor, so every 30 rides cover each
        // combination of pelmar, difficulty and stream index.
        Ride r(static_cast<std::uint32_t>(ride + 1), pelmar, ride % 3, 20 + ride % 50, ride % 5);
        int horizontal = 0, vertical = 0;
        bool ended = false;
        for (int step = 0; step < 2000; ++step) {
            if (step % 10 == 0) {
                horizontal = inputs.Next(-1, 2);
                vertical = inputs.Next(-1, 2);
            }
            ASSERT_NO_THROW(r.Sim.Step(0.02f + 0.08f * inputs.NextSingle(), horizontal, vertical));
            ASSERT_TRUE(Finite(r.Sim.Position) && Finite(r.Sim.Eye) && Finite(r.Sim.Look)) << ride;
            if (r.Has(RideEnded)) {
                ended = true;
                break;
            }
            // Only a pelmar ride may reach health 0.
            if (!pelmar) {
                ASSERT_GE(r.Sim.Health, 1) << ride;
            }
        }
        EXPECT_TRUE(ended) << ride;
    }
}

} // namespace
} // namespace Qor::Game::Stream
