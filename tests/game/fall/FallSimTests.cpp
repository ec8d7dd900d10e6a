/*
 * Drives FallSim through its timing, steering, endings, radar, missiles, pickups and hit test,
 * then runs a thousand seeded falls against fixed bounds. The fixture shares one seeded generator
 * with the simulation and gathers the sound and message names it reports. Tests of the fall proper
 * first run out the intro, during which the fall clock stands still, then set public fields by
 * hand and call single parts such as MovePlayer or UpdateMissiles. Time reaches those parts twice,
 * as seconds and as whole ticks of 1/30 s.
 */
#include "game/fall/FallSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Qor::Game::Fall {
namespace {

// Half a tick, so stepping by it yields a tick only every second step.
constexpr float Frame = 1.0f / 60.0f;

FallSetup MakeSetup(int fallIndex, int difficulty, std::vector<std::string> pickups = {}) {
    FallSetup setup;
    setup.FallIndex = fallIndex;
    setup.Difficulty = difficulty;
    setup.PickupNames = std::move(pickups);
    setup.Fall = {20, 1.0f};
    setup.Hit = {10, 1.0f};
    setup.Zibbo = {30, 1.0f};
    return setup;
}

// Random is declared before Sim because members are initialised in that order and Sim is built
// from it. The callbacks capture this, so a copied or moved object would still report into the old
// one. With listen false the callbacks stay unset, which also changes how many random draws a hit
// makes.
struct Fall {
    std::shared_ptr<Qor::Random> Random;
    FallSim Sim;
    std::vector<std::string> Sounds;
    std::vector<std::string> Messages;

    explicit Fall(const FallSetup& setup, int seed = 1, bool listen = true)
        : Random(std::make_shared<Qor::Random>(seed)), Sim(setup, Random) {
        if (listen) {
            Sim.OnSound = [this](const std::string& name) { Sounds.push_back(name); };
            Sim.OnMessage = [this](const std::string& name) { Messages.push_back(name); };
        }
    }

    // Runs the intro out at 60 frames a second.
    void PastIntro() {
        // The intro lasts 150 ticks, so at half a tick a step this takes about 300 steps.
        while (Sim.IntroTicks > 0) {
            Sim.Step(Frame, 0, 0);
        }
    }

    int CountSound(const std::string& name) const { return static_cast<int>(std::count(Sounds.begin(), Sounds.end(), name)); }
};

// Each row is one difficulty and each column one fall index. The gaps shrink linearly: at
// difficulty 1 the missile gap is 32 - 3i and the radar gap 63 - 7i, so index 4 gives 20 and 35.
// Beam speed starts at 2000/17, about 117.65, and grows by a tenth, a fifth or a third of that per
// index. The spread loses 1 per index, from 7.5 down to 3.5 at difficulty 0.
TEST(FallSim, DifficultyParameters) {
    struct Row {
        float Beam[5];
        int Missiles[5];
        int MissileGap[5];
        int RadarGap[5];
        float SpreadBase;
    };
    const Row rows[3] = {
        {{117.65f, 129.41f, 141.18f, 152.94f, 164.71f}, {2, 2, 2, 2, 2}, {32, 31, 30, 29, 28}, {63, 60, 57, 54, 51}, 7.5f},
        {{117.65f, 141.18f, 164.71f, 188.24f, 211.76f}, {2, 2, 2, 3, 3}, {32, 29, 26, 23, 20}, {63, 56, 49, 42, 35}, 6.5f},
        {{117.65f, 156.86f, 196.08f, 235.29f, 274.51f}, {2, 2, 3, 3, 4}, {32, 27, 22, 17, 12}, {63, 54, 45, 36, 27}, 5.5f},
    };
    for (int d = 0; d < 3; ++d) {
        for (int i = 0; i < 5; ++i) {
            FallSim sim(MakeSetup(i, d), std::make_shared<Qor::Random>(1));
            EXPECT_NEAR(sim.BeamSpeed, rows[d].Beam[i], 0.005f) << d << " " << i;
            EXPECT_EQ(sim.MissileCount, rows[d].Missiles[i]) << d << " " << i;
            EXPECT_EQ(sim.Spread, rows[d].SpreadBase - static_cast<float>(i));
            EXPECT_EQ(sim.MissileGap, rows[d].MissileGap[i]);
            EXPECT_EQ(sim.RadarGap, rows[d].RadarGap[i]);
            EXPECT_EQ(sim.Inventory->difficulty, d);
        }
    }
}

TEST(FallSim, TicksAndTheIntro) {
    Fall fall(MakeSetup(2, 1));
    fall.PastIntro();
    std::vector<int> ticks;
    float previousTime = fall.Sim.FallTime;
    for (int i = 0; i < 6; ++i) {
        fall.Sim.Step(Frame, 0, 0);
        ticks.push_back(fall.Sim.Ticks);
        EXPECT_GT(fall.Sim.FallTime, previousTime); // the main step runs with 0 ticks too
        previousTime = fall.Sim.FallTime;
    }
    // Two 1/60 s steps make one tick, and the half left over is carried in TickRemainder.
    EXPECT_EQ(ticks, (std::vector<int>{0, 1, 0, 1, 0, 1}));
    // The carried half tick is cleared so that only the long step counts. A whole second would be
    // 30 ticks at the normal rate, but one step yields no more than 3 here.
    fall.Sim.TickRemainder = 0;
    fall.Sim.Step(1.0f, 0, 0);
    EXPECT_EQ(fall.Sim.Ticks, 3);

    // The intro must take the same number of ticks at any frame rate. At 7 frames a second a step
    // is worth more than 4 ticks, so this rate also runs into the limit on ticks per step.
    for (float rate : {30.0f, 60.0f, 144.0f, 7.0f}) {
        Fall intro(MakeSetup(1, 1));
        int total = 0;
        while (intro.Sim.IntroTicks > 0) {
            intro.Sim.Step(1.0f / rate, 0, 0);
            total += intro.Sim.Ticks;
        }
        EXPECT_GE(total, 150) << rate;
        EXPECT_LT(total, 150 + 5) << rate; // the step that crosses the end drops its surplus
        EXPECT_EQ(intro.Sim.FallTime, 0) << rate;
        EXPECT_EQ(intro.Sim.Position, (Vector3{0, 0, 5270})) << rate;
    }

    // Fade, brightness and wind by ticks left: one tick a step.
    Fall stair(MakeSetup(1, 1));
    struct Expect {
        int Left;
        float Fade, Brightness;
        int Wind;
    };
    // The rows run downwards in ticks left because one simulation is advanced through them all.
    // The fade rises over the first 60 ticks: with 140 left, 10 have passed, giving 10/60. The
    // wind grows by 51.2 a tick from 120 left, so 100 left gives 20 * 51.2 = 1024, and it holds at
    // 3072 from 60 left. The brightness falls over the last 60 ticks, so 30 left gives 0.5.
    const Expect table[] = {{140, 1.0f / 6.0f, 1, 0}, {100, 1 - 10.0f / 60.0f, 1, 1024}, {75, 1, 1, 2304},
                            {60, 1, 1, 3072},         {30, 1, 0.5f, 3072}};
    for (const Expect& e : table) {
        while (stair.Sim.IntroTicks > e.Left) {
            stair.Sim.Intro(1);
        }
        EXPECT_NEAR(stair.Sim.Fade, e.Fade, 1e-6) << e.Left;
        EXPECT_NEAR(stair.Sim.Brightness, e.Brightness, 1e-6) << e.Left;
        EXPECT_EQ(stair.Sim.WindSpeed, e.Wind) << e.Left;
    }
    // The player is held at z -10 while the intro runs, here with 30 and then 20 ticks left; the
    // 5270 checked above is reached only when it ends.
    EXPECT_EQ(stair.Sim.Position, (Vector3{0, 0, -10}));
    stair.Sim.Intro(10);
    EXPECT_EQ(stair.Sim.Position, (Vector3{0, 0, -10}));
}

TEST(FallSim, Steering) {
    Fall fall(MakeSetup(1, 1));
    fall.PastIntro();
    // Steering against the motion does not have to work off the old speed: -50 gives way to
    // +200/17, about 11.76, within one step.
    fall.Sim.Velocity.X = -50;
    fall.Sim.MovePlayer(Frame, 0, 1, 0);
    EXPECT_EQ(fall.Sim.Velocity.X, 200.0f / 17.0f);

    // Without steering the speed drops by 6000/17 a second, about 35.29 per 0.1 s: 100, 64.71,
    // 29.41, and the third call would reach -5.88 if it did not stop at 0.
    fall.Sim.Velocity.X = 100;
    fall.Sim.MovePlayer(0.1f, 0, 0, 0);
    EXPECT_FLOAT_EQ(fall.Sim.Velocity.X, 100 - 6000.0f / 17.0f * 0.1f);
    fall.Sim.MovePlayer(0.1f, 0, 0, 0);
    fall.Sim.MovePlayer(0.1f, 0, 0, 0);
    EXPECT_EQ(fall.Sim.Velocity.X, 0); // braked to a stop, not past it

    // 200 frames of full steering are over 3 s, enough to reach the limits of 1000/17 sideways and
    // 600/17 in y. The speed into the edge is cleared there.
    for (int i = 0; i < 200; ++i) {
        fall.Sim.MovePlayer(Frame, 0, 1, -1);
    }
    EXPECT_EQ(fall.Sim.Position.X, 1000.0f / 17.0f);
    EXPECT_EQ(fall.Sim.Velocity.X, 0);
    EXPECT_EQ(fall.Sim.Position.Y, -600.0f / 17.0f);

    // An undefined steering value is rejected with an exception, so it cannot spread into velocity
    // and position.
    EXPECT_THROW(fall.Sim.MovePlayer(Frame, 1, std::numeric_limits<float>::quiet_NaN(), 0), std::domain_error);

    // After 30 s steering does nothing and the player is drawn back to the centre line.
    fall.Sim.FallTime = 30.5f;
    // The tick argument alternates 0 and 1 to match what Step would pass at 60 frames a second.
    // K_FINISH must sound once over all 240 calls, not once per call.
    for (int i = 0; i < 240; ++i) {
        fall.Sim.MovePlayer(Frame, i % 2, 1, 1);
    }
    EXPECT_NEAR(fall.Sim.Position.X, 0, 1.0f);
    EXPECT_EQ(fall.CountSound("K_FINISH"), 1);

    // While dying before 30 s the velocity stays.
    Fall dying(MakeSetup(1, 1));
    dying.PastIntro();
    // The steering opposes the motion, so an unchanged 40 shows that neither steering nor braking
    // is applied.
    dying.Sim.Velocity.X = 40;
    dying.Sim.Dying = true;
    dying.Sim.MovePlayer(Frame, 1, -1, 0);
    EXPECT_EQ(dying.Sim.Velocity.X, 40);
}

// Runs a fall with no hazards that can hit: the radar never sees a player out of its reach.
int StepsUntilState(Fall& fall, int limit = 10000) {
    // Returns the number of the step that ended the fall, counted from 1, or -1 if it is still
    // running at the limit. The default of 10000 steps is about 166 s, far more than a fall of 33
    // s needs.
    for (int step = 1; step <= limit; ++step) {
        fall.Sim.Step(Frame, 0, 0);
        if (fall.Sim.State != FallSim::Running) {
            return step;
        }
    }
    return -1;
}

TEST(FallSim, TheEndOfTheFall) {
    Fall fall(MakeSetup(1, 0));
    fall.PastIntro();
    fall.Sim.RadarCountdown = 1 << 30; // no sweep, so nothing can hit
    StepsUntilState(fall);
    EXPECT_EQ(fall.Sim.State, FallSim::Finished);
    // The two bounds together say that the fall ended on the very first step past 33 s.
    EXPECT_GT(fall.Sim.FallTime, 33.0f);
    EXPECT_LE(fall.Sim.FallTime - Frame, 33.0f);
    const Vector3 end = fall.Sim.Position;
    // Once the fall is over, a step must leave the player in place even with steering applied.
    fall.Sim.Step(Frame, 1, 1);
    EXPECT_EQ(fall.Sim.Position, end);

    Fall killed(MakeSetup(1, 0));
    killed.PastIntro();
    killed.Sim.RadarCountdown = 1 << 30;
    // About 32 s of falling puts the fatal hit just before the normal end, so the 3 s of dying run
    // past the 33 s mark. A hit at difficulty 0 costs 4, which takes a health of 4 to exactly 0.
    for (int i = 0; i < 60 * 32; ++i) {
        killed.Sim.Step(Frame, 0, 0);
    }
    killed.Sim.Health = 4;
    auto missile = std::make_shared<FallMissile>(1.0f, *killed.Random);
    killed.Sim.Missiles.push_back(missile);
    killed.Sim.MissileHit(missile);
    EXPECT_TRUE(killed.Sim.Dying);
    const float hitTime = killed.Sim.FallTime;
    StepsUntilState(killed);
    EXPECT_EQ(killed.Sim.State, FallSim::Died); // also when the 33 s pass in between
    EXPECT_NEAR(killed.Sim.FallTime - hitTime, 3.0f, 2 * Frame);

    // Only the first fall brings the message and only the last one has Zibbo; the indices between
    // them have neither.
    Fall first(MakeSetup(0, 1));
    first.PastIntro();
    EXPECT_EQ(first.Messages, (std::vector<std::string>{"FALL_T1"}));
    EXPECT_FALSE(first.Sim.ZibboActive);

    Fall last(MakeSetup(4, 1));
    last.PastIntro();
    EXPECT_TRUE(last.Sim.ZibboActive);
    EXPECT_EQ(last.Sim.ZibboPosition.Z - last.Sim.Position.Z, 20);
    float passed = -1;
    // The loop is bounded at 400 steps, and passed stays -1 if the sound never comes, which then
    // fails the check below.
    for (int i = 0; i < 400 && passed < 0; ++i) {
        last.Sim.Step(Frame, 0, 0);
        if (last.CountSound("ZIBBO") == 1) {
            passed = last.Sim.FallTime;
        }
    }
    EXPECT_NEAR(passed, 2.7f, 0.05f);
    // Another 5 s of falling show that the sound does not repeat.
    for (int i = 0; i < 300; ++i) {
        last.Sim.Step(Frame, 0, 0);
    }
    EXPECT_EQ(last.CountSound("ZIBBO"), 1);
    for (int index : {1, 2, 3}) {
        Fall middle(MakeSetup(index, 1));
        middle.PastIntro();
        EXPECT_TRUE(middle.Messages.empty());
        EXPECT_FALSE(middle.Sim.ZibboActive);
    }
}

TEST(FallSim, RadarAndMissiles) {
    Fall fall(MakeSetup(2, 1));
    fall.PastIntro();
    // The wait for the first sweep lies between 7 and 22 ticks, unlike the later waits checked
    // below.
    EXPECT_GE(fall.Sim.RadarCountdown, 7);
    EXPECT_LE(fall.Sim.RadarCountdown, 22);
    EXPECT_EQ(fall.Sim.PickupCountdown, 0); // an empty list schedules no drop

    // The sighting brings a salvo at once, later launches a missile gap plus 0..31 apart.
    fall.Sim.MissileCountdown = 40;
    fall.Sim.RadarSawPlayer();
    EXPECT_EQ(fall.Sim.MissileCountdown, 1);
    const int queued = fall.Sim.QueuedMissiles;
    EXPECT_TRUE(queued == fall.Sim.MissileCount || queued == fall.Sim.MissileCount + 1);
    // One tick uses up the countdown of 1 and launches a single missile of the salvo, not all of
    // it. At index 2 and difficulty 1 the gap is 26, so the next launch is 26 to 57 ticks away.
    fall.Sim.UpdateMissiles(1.0f / 30.0f, 1);
    EXPECT_EQ(fall.Sim.Missiles.size(), 1u);
    EXPECT_GE(fall.Sim.MissileCountdown, fall.Sim.MissileGap);
    EXPECT_LT(fall.Sim.MissileCountdown, fall.Sim.MissileGap + 32);

    // Later sweeps wait the radar gap plus 0..63 ticks.
    fall.Sim.RadarActive = true;
    fall.Sim.RadarPhase = 2;
    fall.Sim.RadarLength = 1;
    fall.Sim.UpdateRadar(0.1f, 3);
    EXPECT_FALSE(fall.Sim.RadarActive);
    EXPECT_GE(fall.Sim.RadarCountdown, fall.Sim.RadarGap);
    EXPECT_LT(fall.Sim.RadarCountdown, fall.Sim.RadarGap + 64);

    // A missile that passes the player: "M_PASS" once, a hit test in that step, gone 60 ticks later.
    Fall pass(MakeSetup(2, 1));
    pass.PastIntro();
    auto missile = std::make_shared<FallMissile>(1.0f, *pass.Random);
    missile->State = 1;
    // At 60 units a second the missile covers 2 in this 1/30 s tick, from 4.9 to 6.9 beyond the
    // player's z. Passing and hitting must both be handled in that one tick.
    missile->Position = pass.Sim.Position + Vector3{0, 0, 4.9f};
    missile->Velocity = {0, 0, 60};
    pass.Sim.Missiles = {missile};
    const int health = pass.Sim.Health;
    pass.Sim.UpdateMissiles(1.0f / 30.0f, 1);
    EXPECT_EQ(pass.CountSound("M_PASS"), 1);
    EXPECT_LT(pass.Sim.Health, health); // still tested for a hit in that step
    EXPECT_TRUE(pass.Sim.Missiles.empty());

    Fall gone(MakeSetup(2, 1));
    gone.PastIntro();
    auto away = std::make_shared<FallMissile>(1.0f, *gone.Random);
    away->State = 1;
    // The sideways offset of 40 and 30 keeps the missile clear of the player, so only the timer
    // can remove it.
    away->Position = gone.Sim.Position + Vector3{40, 30, 6};
    away->Velocity = {0, 0, 10};
    gone.Sim.Missiles = {away};
    int ticks = 0;
    while (!gone.Sim.Missiles.empty() && ticks < 200) {
        gone.Sim.UpdateMissiles(1.0f / 30.0f, 1);
        ++ticks;
    }
    EXPECT_EQ(gone.CountSound("M_PASS"), 1);
    EXPECT_EQ(ticks, 62); // passed in the first tick, gone once the timer exceeds 60
}

TEST(FallSim, HitsCostByDifficultyInTheDrawOrder) {
    // At difficulty 0 a hit costs a flat 4, so a health of 100 lasts exactly 25 hits.
    Fall easy(MakeSetup(1, 0));
    easy.PastIntro();
    int hits = 0;
    while (easy.Sim.Health > 0) {
        auto missile = std::make_shared<FallMissile>(1.0f, *easy.Random);
        easy.Sim.Missiles.push_back(missile);
        const int before = easy.Sim.Health;
        easy.Sim.MissileHit(missile);
        EXPECT_EQ(before - easy.Sim.Health, 4);
        ++hits;
    }
    EXPECT_EQ(hits, 25);
    EXPECT_TRUE(easy.Sim.Dying);

    for (bool listening : {true, false}) {
        Fall normal(MakeSetup(1, 1), 77, listening);
        normal.PastIntro();
        auto missile = std::make_shared<FallMissile>(1.0f, *normal.Random);
        normal.Sim.Missiles.push_back(missile);
        // The generator is copied after the missile is built, since the constructor is handed the
        // same one. Replaying the draws on the copy predicts the damage without disturbing the
        // simulation.
        Qor::Random twin = *normal.Random;
        // With a sound listener two draws, from 2 and from 7, come before the damage draw, which
        // is then the third. Without one the damage draw from 8 comes first. The cost is 4 plus
        // that draw, so reordering the draws inside MissileHit would fail here.
        const int first = twin.Next(listening ? 2 : 8);
        const int second = twin.Next(listening ? 7 : 8);
        const int third = twin.Next(8);
        normal.Sim.MissileHit(missile);
        EXPECT_EQ(100 - normal.Sim.Health, 4 + (listening ? third : first)) << listening;
        (void)second;
    }
}

TEST(FallSim, Pickups) {
    // The ninth and later pickups are never radar targets.
    Fall radar(MakeSetup(1, 1));
    radar.PastIntro();
    // The X value doubles as a label: the first eight pickups have 1000 to 1007, so a target of
    // 1008 or more would be the ninth or later. The choice is random, hence the 300 tries.
    for (int i = 0; i < 12; ++i) {
        auto pickup = std::make_shared<FallSim::Pickup>();
        pickup->Position = {1000.0f + static_cast<float>(i), 0, 0};
        radar.Sim.Pickups.push_back(pickup);
    }
    for (int i = 0; i < 300; ++i) {
        Vector2 target = radar.Sim.ChooseRadarTarget();
        EXPECT_LT(target.X, 1008.0f);
    }

    // A pickup collected in the step its chute opens counts; with the chute closed it is flown
    // through; a health pickup changes the health.
    Fall fall(MakeSetup(1, 1, {"SW_H25"}));
    fall.PastIntro();
    fall.Sim.Health = 50;
    fall.Sim.Camera.Z = fall.Sim.Position.Z + 10;
    auto closed = std::make_shared<FallSim::Pickup>();
    closed->Name = "SW_H25";
    closed->Position = fall.Sim.Position;
    // The chute tick is far ahead of the pickup's age, so the chute stays closed although the
    // player is at the same spot.
    closed->ChuteTick = 1000;
    fall.Sim.Pickups = {closed};
    fall.Sim.UpdatePickups(1.0f / 30.0f, 1);
    EXPECT_TRUE(fall.Sim.Collected.empty());
    EXPECT_EQ(fall.Sim.Pickups.size(), 1u);

    // The list holds the same object, so these changes reach the simulation. The chute is now due
    // in the single tick that follows, and position and velocity are reset because the earlier
    // update may have moved the pickup.
    closed->ChuteTick = closed->Age + 1;
    closed->Position = fall.Sim.Position;
    closed->Velocity = {};
    fall.Sim.UpdatePickups(1.0f / 30.0f, 1);
    EXPECT_EQ(fall.Sim.Collected, (std::vector<std::string>{"SW_H25"}));
    EXPECT_GT(fall.Sim.Health, 50);
    EXPECT_EQ(fall.CountSound("P_CHUTE"), 1);
    EXPECT_EQ(fall.CountSound("P_COLL"), 1);
}

TEST(FallSim, SegmentAgainstTheHitBox) {
    const Vector3 player{0, 0, 100};
    EXPECT_TRUE(FallSim::SegmentHitsBox(player, {50, 0, 100}, {3, 3, 104}));   // ends inside
    EXPECT_TRUE(FallSim::SegmentHitsBox(player, {-20, 0, 100}, {20, 0, 100}));  // passes through
    // The segment crosses the player's x range but stays 5 off in y. With no motion along y there
    // is no crossing point to compute on that axis, so the offset alone must decide.
    EXPECT_FALSE(FallSim::SegmentHitsBox(player, {-20, 5, 100}, {20, 5, 100})); // beside, no y motion
    // Stopping 6 short of the player misses, while the same line carried on to z 80 hits: the test
    // covers the segment, not its endless extension.
    EXPECT_FALSE(FallSim::SegmentHitsBox(player, {0, 0, 120}, {0, 0, 106}));
    EXPECT_TRUE(FallSim::SegmentHitsBox(player, {0, 0, 120}, {0, 0, 80}));
}

bool SameRun(int seed) {
    // Each call builds a new fall and a new input generator from the same seeds, so the two runs
    // share no state. Equal sounds, health and pickups then mean the simulation draws its
    // randomness only from the generator it is given.
    auto run = [seed] {
        Fall fall(MakeSetup(seed % 5, seed % 3, {"SW_H25", "SW_HOME", "SW_DUMMY"}), seed);
        Qor::Random inputs(seed + 1000);
        for (int step = 0; step < 5000 && fall.Sim.State == FallSim::Running; ++step) {
            fall.Sim.Step(0.1f * inputs.NextSingle(), static_cast<float>(inputs.Next(-1, 2)),
                          static_cast<float>(inputs.Next(-1, 2)));
        }
        return std::tuple{fall.Sounds, fall.Sim.Health, fall.Sim.Collected};
    };
    return run() == run();
}

TEST(FallSim, SeededFallsKeepTheirBounds) {
    for (int seed = 1; seed <= 1000; ++seed) {
        // 5 and 3 have no common factor, so the seeds go through all 15 pairs of fall index and
        // difficulty.
        Fall fall(MakeSetup(seed % 5, seed % 3, {"SW_H25", "SW_HOME", "SW_DUMMY", "SW_TWIST"}), seed);
        Qor::Random inputs(seed);
        float x = 0, y = 0;
        for (int step = 0; step < 5000 && fall.Sim.State == FallSim::Running; ++step) {
            // Steering is held for 15 steps at a time, so the player travels far enough to press
            // against the edges instead of jittering near the centre.
            if (step % 15 == 0) {
                x = static_cast<float>(inputs.Next(-1, 2));
                y = static_cast<float>(inputs.Next(-1, 2));
            }
            ASSERT_NO_THROW(fall.Sim.Step(0.1f * inputs.NextSingle(), x, y));
            ASSERT_LE(std::fabs(fall.Sim.Position.X), 1000.0f / 17.0f) << seed;
            ASSERT_LE(std::fabs(fall.Sim.Position.Y), 600.0f / 17.0f) << seed;
            ASSERT_GE(fall.Sim.Health, 0);
            ASSERT_LT(fall.Sim.ZoomFrame, 16);
            ASSERT_LT(fall.Sim.CloudPhase, 8.0f);
        }
        // 5000 steps of up to 0.1 s are ample for the intro and the fall, so a run still going
        // here is stuck.
        EXPECT_NE(fall.Sim.State, FallSim::Running) << seed;
        const int end = fall.Sim.State;
        fall.Sim.Step(0.05f, 1, 1);
        EXPECT_EQ(fall.Sim.State, end);
    }
    for (int seed : {3, 11, 500}) {
        EXPECT_TRUE(SameRun(seed)) << seed;
    }
}

} // namespace
} // namespace Qor::Game::Fall
