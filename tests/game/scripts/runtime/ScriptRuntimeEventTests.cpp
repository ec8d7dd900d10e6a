/*
 * Drives the runtime's special events: codes that end the level, switch the camera or start and
 * stop sequences, and the time-out that queues a message. Ending the level creates an EndLevel,
 * which queues the current arena's triangles, tears them into rising pieces, lifts and spins the
 * player and reports the game over once. Scripts have already run by the time EventRig is built,
 * so the tests compare counters with values read just before a tick. What the break-up reads at
 * its start, such as sprites, triangle flags and the current arena, has to be set before the
 * event.
 */
#include "RuntimeRig.h"

#include "game/collision/CollisionFixtures.h"
#include "game/hud/Messages.h"
#include "game/scripts/behaviours/MotionMath.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "tools/authoring/pictures/FontWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/RecordingRenderTarget.h"
#include "tools/authoring/pictures/SpriteWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// The runtime level with the sounds the end of the level plays; the player stands in HALL
// after one tick. GUARD #5 (HALL) counts in global 1, GUARD #6 (YARD) in 2 and XB #7 in 3.
struct EventRig : RuntimeRig {
    explicit EventRig(const Tests::LevelFixture& fixture = Tests::RuntimeLevel()) : RuntimeRig(fixture) {
        Sounds["NUKE"] = {TestSound(2), 32767};
        Sounds["TORNADO"] = {TestSound(2), 32767};
        WalkTo({5, 5, 0});
    }

    ScriptRuntime::ObjectPtr Guard() const { return FindInstance(5); }
    // An XB spawned in HALL: its spawn script counts in global 0.
    ScriptRuntime::ObjectPtr Other() {
        // Spawned on first use and then kept, so later calls in a test return the same object
        // instead of adding another XB that would also count in global 0. The guard is the
        // spawner, which puts the XB in HALL.
        if (!m_other) {
            m_other = Runtime->SpawnObject(*Guard(), "XB", {4, 4, 0}, 0, 0, 0, 0);
        }
        return m_other;
    }
    ScriptRuntime::ObjectPtr m_other;
    ScriptRuntime::ObjectPtr OfType(const std::string& type) const {
        for (const auto& object : Runtime->Objects) {
            if (object->TypeName == type) {
                return object;
            }
        }
        return nullptr;
    }

    // The level's number of the arena, for its session flags.
    std::size_t HallIndex() const { return *Level->IndexOf(*Level->FindArena("HALL")); }

    // Runs ticks until the break-up is done, at most the limit.
    std::int32_t TicksUntilDone(std::int32_t limit = 1000) {
        std::int32_t ticks = 0;
        // The loop also stops when there is no break-up, giving 0, or at the limit, so done has to
        // be checked to tell a finished break-up from a run cut short.
        while (Runtime->EndLevel && !Runtime->EndLevel->done && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }
};

TEST(ScriptRuntimeEventTests, EventCodesEndTheLevelChangeTheCameraOrDoNothing) {
    struct Case {
        std::int32_t code;
        bool ends;
        std::int32_t cameraMode;
    };
    // Codes 0 and 50 end the level, 55 sets camera mode 2, and -1 and 200 change nothing. The
    // camera starts in mode 0, so the row for 54 shows only that the mode is 0 afterwards.
    const Case cases[] = {{0, true, 0}, {50, true, 0}, {54, false, 0}, {55, false, 2}, {-1, false, 0}, {200, false, 0}};
    for (const Case& c : cases) {
        EventRig rig;
        ScriptRuntime& runtime = *rig.Runtime;
        runtime.GlobalFlags = 0x1234;
        runtime.SpecialEvent(*rig.Guard(), c.code);
        EXPECT_EQ(runtime.LevelEnded, c.ends) << c.code;
        EXPECT_EQ(runtime.EndLevel != nullptr, c.ends) << c.code;
        EXPECT_EQ(runtime.Stats->TownFlags, c.ends ? 0x1234 : 0) << c.code;
        EXPECT_EQ(runtime.CameraMode, c.cameraMode) << c.code;
        EXPECT_EQ(runtime.Sequence, 0) << c.code;
        EXPECT_EQ(rig.Player->in_sequence, c.ends) << c.code << ": the break-up holds the player";
        EXPECT_EQ(rig.Player->level_ending, c.ends) << c.code;
        EXPECT_EQ(rig.Mixer->IsPlaying("NUKE"), c.ends) << c.code;
    }
}

TEST(ScriptRuntimeEventTests, ASecondEndOfTheLevelPlaysTheSoundsOnceAndKeepsTheBreakUp) {
    EventRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    const std::size_t before = rig.Mixer->VoiceCount();
    runtime.SpecialEvent(*rig.Guard(), 0);
    const auto first = runtime.EndLevel;
    const std::size_t voices = rig.Mixer->VoiceCount();
    EXPECT_EQ(voices, before + 2);
    // The flags differ between the two events: a second copy would put 99 into TownFlags, where
    // the first event stored 0.
    runtime.GlobalFlags = 99;
    runtime.SpecialEvent(*rig.Guard(), 0);
    EXPECT_EQ(rig.Mixer->VoiceCount(), voices);
    EXPECT_EQ(runtime.EndLevel, first);
    EXPECT_EQ(runtime.Stats->TownFlags, 0) << "the flags are taken once";
}

TEST(ScriptRuntimeEventTests, DuringSequence52TheBoltsRunUnseenAndOtherTypesStop) {
    EventRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    // Only the name changes. The object keeps its script, which counts in global 1, so its runs
    // can be told from those of the XB, which counts in global 0.
    rig.Guard()->TypeName = "BOLT";
    const auto other = rig.Other();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Arena, "HALL"); // another type in the current arena
    const auto xbn = rig.OfType("MEDKIT");
    ASSERT_TRUE(xbn);
    // Sequence 52 looks for an object of type XBN; the renamed medkit supplies it and becomes
    // SequenceObject.
    xbn->TypeName = "XBN";
    rig.Player->firing = true;
    runtime.SpecialEvent(*rig.Guard(), 52);
    ASSERT_EQ(runtime.Sequence, 52);
    EXPECT_EQ(runtime.SequenceObject, xbn);
    EXPECT_EQ(runtime.CameraMode, 0);
    EXPECT_TRUE(rig.Player->in_sequence);
    EXPECT_FALSE(rig.Player->firing);

    const float bolt = rig.Global(1);
    // Global 0 is the counter of the XB from Other(); the object from Guard() counts in global 1,
    // read as bolt above.
    const float guard = rig.Global(0);
    const float controller = runtime.ArenaStateOf("HALL")->Variables[0];
    rig.Tick();
    EXPECT_EQ(rig.Global(1), bolt + 1) << "the bolt runs its script";
    EXPECT_FALSE(rig.Guard()->Visible);
    EXPECT_EQ(rig.Global(0), guard) << "another type does not run";
    EXPECT_FALSE(other->Visible);
    EXPECT_TRUE(xbn->Visible);
    EXPECT_EQ(runtime.ArenaStateOf("HALL")->Variables[0], controller) << "no controllers in a sequence";
    EXPECT_FALSE(rig.Player->visible);
    EXPECT_NE(runtime.CameraEye, Vector3()) << "the sequence camera moved";

    // Without a live object of the type nothing starts.
    EventRig none;
    // No object in this rig is named XBN or XPELMAM, so events 52 and 61 find nothing to follow
    // and the player stays free.
    none.Runtime->SpecialEvent(*none.Guard(), 52);
    none.Runtime->SpecialEvent(*none.Guard(), 61);
    EXPECT_EQ(none.Runtime->Sequence, 0);
    EXPECT_FALSE(none.Player->in_sequence);
}

TEST(ScriptRuntimeEventTests, Sequence81StopsAndHidesTheArenaAndEndingASequenceShowsEveryObject) {
    EventRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    bool told = false;
    runtime.OnSequence = [&] { told = true; };
    // Event 81 takes the object that raised it as SequenceObject, with no search by type, and
    // calls OnSequence before it returns.
    runtime.SpecialEvent(*rig.Guard(), 81);
    EXPECT_TRUE(told);
    EXPECT_EQ(runtime.SequenceObject, rig.Guard());
    const float guard = rig.Global(1);
    rig.Other()->Visible = false;
    rig.Tick();
    EXPECT_EQ(rig.Global(1), guard);
    EXPECT_FALSE(rig.Guard()->Visible);
    EXPECT_TRUE(rig.Player->visible);

    runtime.SpecialEvent(*rig.Guard(), 53);
    EXPECT_EQ(runtime.Sequence, 0);
    EXPECT_FALSE(runtime.SequenceObject);
    EXPECT_FALSE(rig.Player->in_sequence);
    EXPECT_TRUE(rig.Player->visible);
    for (const auto& object : runtime.Objects) {
        EXPECT_TRUE(object->Visible) << object->TypeName;
    }
    rig.Tick();
    EXPECT_EQ(rig.Global(1), guard + 1) << "the normal tick is back";
}

TEST(ScriptRuntimeEventTests, TheTimeOutNamesItsMessageAfterThePlayOrderAndSetsAFlag) {
    Tests::LevelFixture fixture = Tests::RuntimeLevel();
    fixture.Number = 3; // the third level of the play order
    struct Case {
        std::uint32_t flags;
        const char* text;
        std::uint32_t expected;
    };
    // The bit 0x80000000 chooses both the name and the new flag. With it the text is OOT_L3A and
    // 0x20000000 is added, giving 0xA0000000; without it the text is OOT_L3 and 0x40000000 is set.
    // The 3 in the name is the level's number.
    const Case cases[] = {
        {0x80000000u, "OOT_L3A", 0x80000000u | 0x20000000u},
        {0, "OOT_L3", 0x40000000u},
    };
    for (const Case& c : cases) {
        EventRig rig(fixture);
        ScriptRuntime& runtime = *rig.Runtime;
        Tests::RecordingRenderTarget target;
        // The archive holds just the expected name, so a message reading TIME shows that the
        // runtime asked for that name.
        auto texts = Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(
            Authoring::FtiFile({{c.text, {'T', 'I', 'M', 'E', 0}}})));
        const Formats::ByteVector glyphs = Authoring::FontEntry({Authoring::PatternGlyph('T', 5, 1, 5, 1)});
        auto font = std::make_shared<const Hud::FontView>(
            target.CreateFont(Formats::Font::Read(glyphs, 6), Formats::ByteVector(1024, 1), nullptr, "FONTBIG"));
        runtime.Messages = std::make_shared<Hud::Messages>(target, texts, font, font);
        std::vector<float> shakes;
        runtime.OnShake = [&](float level) { shakes.push_back(level); };
        runtime.GlobalFlags = static_cast<std::int32_t>(c.flags);
        runtime.TownTicks = 1;
        rig.Tick();
        EXPECT_EQ(static_cast<std::uint32_t>(runtime.GlobalFlags), c.expected) << c.text;
        EXPECT_EQ(shakes, std::vector<float>{5.0f}) << c.text;
        const auto& queue = runtime.Messages->Queue();
        const auto& current = runtime.Messages->Current();
        // The message may already have moved from the queue to the display within the same tick,
        // so Current is tried first and the queue only when nothing is shown.
        const Hud::Message* message = current ? &*current : (queue.empty() ? nullptr : &queue.front());
        ASSERT_NE(message, nullptr) << c.text;
        EXPECT_EQ(message->Lines, std::vector<std::string>{"TIME"}) << c.text;
        EXPECT_EQ(message->Kind, 3) << c.text;
        EXPECT_EQ(message->Duration, 5.0f) << c.text;
        EXPECT_FALSE(runtime.LevelEnded) << "the level goes on";
    }

    // Without the HUD's queue only the flags change.
    EventRig bare(fixture);
    bare.Runtime->TownTicks = 1;
    bare.Tick();
    EXPECT_EQ(static_cast<std::uint32_t>(bare.Runtime->GlobalFlags), 0x40000000u);
}

// The sequence camera against the formulas worked out here.
TEST(ScriptRuntimeEventTests, TheSequenceCameraFollowsItsModes) {
    constexpr float Rad = 3.14159265f / 180.0f;
    const auto degrees = [](double radians) { return static_cast<float>(radians * 180.0 / 3.14159265358979); };
    struct Case {
        const char* name;
        std::int32_t mode;
        std::int32_t blend;
        Vector3 object;
        float yaw;
        Vector3 eye;
        float cameraYaw;
        float pitch;
        float distance;
        std::int32_t modeAfter;
        std::int32_t blendAfter;
    };
    const Vector3 focus{100, 200, -2250};
    const float startYaw = 30;
    const float startPitch = -10;
    const float startDistance = 10;
    std::vector<Case> cases;
    {
        // Orbit, mode 1, blending: d = 0.9 x 10 + 1.2.
        const float d = 10.2f;
        const Vector3 o{50, 60, -2255};
        // The eye stands on a circle round the object at the object's yaw plus 150, here 190
        // degrees, which puts it near x 40, y 58.2 before any mixing.
        const float a = (40 + 150) * Rad;
        Vector3 p{o.X + d * std::cos(a), o.Y + d * std::sin(a), -2258};
        // While the blend runs, the eye takes a fifth of the new point and four fifths of the old
        // focus: z becomes 0.2 x -2258 + 0.8 x -2250 = -2251.6. The pitch is worked out from this
        // mixed height, so the mixing has to come first.
        p = p * 0.2f + focus * 0.8f;
        const float target = -degrees(std::atan2(o.Z + 3 - p.Z, d));
        // Yaw is 0.2 x 80 + 0.8 x 30 = 40. The pitch target is about 2.25, so the pitch is 0.45 -
        // 8 = -7.55. The blend count drops from 5 to 4.
        cases.push_back({"orbit 1 blending", 1, 5, o, 40, p, 0.2f * (120 - 40) + 0.8f * startYaw,
                         0.2f * target + 0.8f * startPitch, d, 1, 4});
        // The same after the blend: no mixing of the point, the other weights.
        const Vector3 q{o.X + d * std::cos(a), o.Y + d * std::sin(a), -2258};
        const float target2 = -degrees(std::atan2(o.Z + 3 - q.Z, d));
        // The weights differ between the angles: yaw takes 0.3 of its target, 24 + 21 = 45, while
        // pitch takes 0.7 of its own, about 0.7 x -30.5 - 3 = -24.3. The blend count stays at 0
        // and does not go negative.
        cases.push_back({"orbit 1 after blending", 1, 0, o, 40, q, 0.3f * (120 - 40) + 0.7f * startYaw,
                         0.7f * target2 + 0.3f * startPitch, d, 1, 0});
        // Mode 2 keeps the height just above the focus, at most -2246.
        const float d2 = 11.5f;
        // One above the focus is -2250 + 1 = -2249, still under the limit of -2246. The eye is now
        // higher than the point it aims at, 3 above the object at -2252, so the pitch target turns
        // positive, about 14.6.
        const Vector3 r{o.X + d2 * std::cos(a), o.Y + d2 * std::sin(a), -2249};
        const float target3 = -degrees(std::atan2(o.Z + 3 - r.Z, d2));
        cases.push_back({"orbit 2", 2, 0, o, 40, r, 0.3f * 80 + 0.7f * startYaw, 0.7f * target3 + 0.3f * startPitch,
                         d2, 2, 0});
    }
    {
        // Fixed point: looks from the focus.
        const Vector3 o{130, 240, -2240};
        // The offset is (30, 40, 10), so the distance is the root of 2600, about 51, and the yaw
        // is 90 - 53.1 = 36.9. Both angles are set outright, with no weight on the old ones, and
        // the blend count becomes 1800.
        const Vector3 off = o - focus;
        const float d = std::sqrt(off.X * off.X + off.Y * off.Y + off.Z * off.Z);
        cases.push_back({"fixed point", 12, 0, o, 0, focus, -degrees(std::atan2(40.0, 30.0)) + 90,
                         -degrees(std::atan2(o.Z + 3 - focus.Z, d)), d, 12, 1800});
    }
    {
        // Approach: close stays in mode 0, far switches to the orbit.
        const Vector3 near{428, 85, -2250};
        // The eye is 5 away in x and 10 in z, a distance of about 11.2, and the mode stays 0. In
        // the far case below, 15 in y and 25 in z give about 29.2, which changes the mode to 1, so
        // the next call would orbit.
        const Vector3 pn{423, 85, -2260};
        const float dn = std::sqrt(25.0f + 100.0f);
        cases.push_back({"approach near", 0, 0, near, 0, pn, -degrees(std::atan2(0.0, 5.0)) + 90,
                         -degrees(std::atan2(near.Z + 3 - pn.Z, dn)), dn, 0, 1800});
        const Vector3 far{423, 100, -2200};
        const Vector3 pf{423, 85, -2225};
        const float df = std::sqrt(225.0f + 625.0f);
        cases.push_back({"approach far", 0, 0, far, 0, pf, -degrees(std::atan2(15.0, 0.0)) + 90,
                         -degrees(std::atan2(far.Z + 3 - pf.Z, df)), df, 1, 1800});
    }
    // Mode 11 holds the angles set by its event.
    cases.push_back({"held", 11, 0, {0, 0, 0}, 0, focus, startYaw, startPitch, startDistance, 11, 0});

    for (const Case& c : cases) {
        EventRig rig;
        ScriptRuntime& runtime = *rig.Runtime;
        const auto object = rig.Guard();
        object->Position = c.object;
        object->Yaw = c.yaw;
        runtime.Sequence = 61;
        runtime.SequenceObject = object;
        runtime.CameraMode = c.mode;
        runtime.CameraBlendTicks = c.blend;
        runtime.CameraFocus = focus;
        runtime.CameraYaw = startYaw;
        runtime.CameraPitch = startPitch;
        runtime.CameraDistance = startDistance;
        runtime.SequenceCamera();
        EXPECT_NEAR(runtime.CameraEye.X, c.eye.X, 1e-2f) << c.name;
        EXPECT_NEAR(runtime.CameraEye.Y, c.eye.Y, 1e-2f) << c.name;
        EXPECT_NEAR(runtime.CameraEye.Z, c.eye.Z, 1e-2f) << c.name;
        // A call ends with the focus equal to the eye. The next one mixes from that focus, which
        // is what makes a blend gradual over several ticks.
        EXPECT_EQ(runtime.CameraFocus, runtime.CameraEye) << c.name;
        EXPECT_NEAR(runtime.CameraYaw, c.cameraYaw, 1e-3f) << c.name;
        EXPECT_NEAR(runtime.CameraPitch, c.pitch, 1e-3f) << c.name;
        EXPECT_NEAR(runtime.CameraDistance, c.distance, 1e-3f) << c.name;
        EXPECT_EQ(runtime.CameraMode, c.modeAfter) << c.name;
        EXPECT_EQ(runtime.CameraBlendTicks, c.blendAfter) << c.name;
    }
}

TEST(ScriptRuntimeEventTests, Event61AimsTheHeldCameraAtTheObjectAndSequence93KeepsItsFocus) {
    EventRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    const auto pelmam = rig.Other();
    // Event 61 searches for this type by name. At yaw 90 the direction ahead of the object is +y,
    // so the focus lies 45 further in y, and 3 higher.
    pelmam->TypeName = "XPELMAM";
    pelmam->Yaw = 90;
    runtime.SpecialEvent(*rig.Guard(), 61);
    ASSERT_EQ(runtime.Sequence, 61);
    EXPECT_EQ(runtime.CameraMode, 11);
    EXPECT_NEAR(runtime.CameraFocus.X, pelmam->Position.X, 1e-3f);
    EXPECT_NEAR(runtime.CameraFocus.Y, pelmam->Position.Y + 45, 1e-3f);
    EXPECT_NEAR(runtime.CameraFocus.Z, pelmam->Position.Z + 3, 1e-3f);
    EXPECT_EQ(runtime.CameraYaw, 180.0f);
    EXPECT_EQ(runtime.CameraPitch, -20.0f);
    EXPECT_EQ(runtime.CameraDistance, 45.0f);

    runtime.SpecialEvent(*rig.Guard(), 93);
    EXPECT_EQ(runtime.Sequence, 93);
    EXPECT_EQ(runtime.SequenceObject, rig.Guard()) << "a new sequence replaces the old one";
    rig.Tick();
    EXPECT_EQ(runtime.CameraFocus, (Vector3{1158, 5006, 315}));
    EXPECT_EQ(runtime.CameraEye, runtime.CameraFocus);
}

// The break-up through the runtime.

TEST(ScriptRuntimeEventTests, TheEndOfTheLevelReportsItsGameOverOnceWithOrWithoutTheTakeOff) {
    for (const bool takeoff : {false, true}) {
        EventRig rig;
        ScriptRuntime& runtime = *rig.Runtime;
        // A sprite archive of the player's take-off of three frames, or one without it.
        const auto frame = Authoring::CodedFrame(1, 1, {1}, 0, 0);
        std::vector<Authoring::ArchiveEntry> entries = {{"ICON", Authoring::PictureRecord(2, 1, {7, 8})}};
        if (takeoff) {
            entries.push_back({"K_TAKEOF", Authoring::SpriteEntry({frame, frame, frame})});
        }
        // The archive has to be in place before the event, because the frames of K_TAKEOF are
        // counted when the break-up is created: 3 with the entry, 0 without it.
        runtime.Sprites = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::BniFile(entries)));
        std::vector<ScriptRuntime::GameOver> reports;
        runtime.OnGameOver = [&](ScriptRuntime::GameOver value) { reports.push_back(value); };
        runtime.SpecialEvent(*rig.Guard(), 0);
        ASSERT_TRUE(runtime.EndLevel) << takeoff;
        EXPECT_EQ(runtime.EndLevel->takeoffFrames, takeoff ? 3 : 0);
        rig.Tick();
        ASSERT_TRUE(rig.Player->ride_animation);
        EXPECT_EQ(rig.Player->ride_animation->Name, takeoff ? "K_TAKEOF" : "K_FLOATC");
        rig.TicksUntilDone();
        EXPECT_TRUE(runtime.EndLevel->done) << takeoff;
        for (int i = 0; i < 5; ++i) {
            rig.Tick();
        }
        EXPECT_EQ(reports, std::vector<ScriptRuntime::GameOver>{ScriptRuntime::GameOver::Finished}) << takeoff;
    }
}

TEST(ScriptRuntimeEventTests, TheBreakUpTearsVisibleTrianglesHighestFirstInIndexOrder) {
    EventRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    const auto& hall = *runtime.Level->FindArena("HALL");
    ASSERT_EQ(hall.TriangleCount(), 2);
    runtime.SpecialEvent(*rig.Guard(), 0);
    EXPECT_EQ(runtime.EndLevel->Name(), "HALL");
    // Both floor triangles are at height 0: index order.
    EXPECT_EQ(runtime.EndLevel->queue, (std::deque<std::int32_t>{0, 1}));

    // A hidden triangle is never torn.
    EventRig hidden;
    // The bit 0x10 in the session flags hides triangle 0. The event fills the queue at once, so a
    // bit set after it would come too late to keep the triangle out.
    hidden.Level->FlagsOf(hidden.HallIndex())[0] |= 0x10;
    hidden.Runtime->SpecialEvent(*hidden.Guard(), 0);
    EXPECT_EQ(hidden.Runtime->EndLevel->queue, (std::deque<std::int32_t>{1}));
    hidden.TicksUntilDone();
    EXPECT_EQ(hidden.Runtime->EndLevel->torn, (std::vector<std::int32_t>{1}));
}

TEST(ScriptRuntimeEventTests, PiecesRiseAndLeaveFiveHundredAboveThePlayerButStayTorn) {
    EventRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    runtime.SpecialEvent(*rig.Guard(), 0);
    EndLevel& breakUp = *runtime.EndLevel;
    for (int i = 0; i < 20 && breakUp.torn.size() < 2; ++i) {
        rig.Tick();
    }
    ASSERT_EQ(breakUp.torn.size(), 2u);
    ASSERT_FALSE(breakUp.pieces.empty());
    const Vector3 centre = rig.Player->position;
    const auto piece = breakUp.pieces.front();
    const Vector3 before = piece->position;
    // Measured in x and y alone, since the piece climbs: it keeps this radius while its angle
    // grows, which makes its path a spiral.
    const float horizontal = std::hypot(before.X - centre.X, before.Y - centre.Y);
    rig.Tick();
    EXPECT_GT(piece->position.Z, before.Z);
    EXPECT_NEAR(std::hypot(piece->position.X - centre.X, piece->position.Y - centre.Y), horizontal, 1e-3f)
        << "pieces spiral round the player";
    EXPECT_GT(piece->angle, 0.0f);

    // At 600 the piece is past the limit of 500 above the player, so the next tick drops it from
    // pieces. The list torn is a record of triangle indices and keeps both entries.
    piece->position.Z = rig.Player->position.Z + 600;
    rig.Tick();
    for (const auto& flying : breakUp.pieces) {
        EXPECT_NE(flying, piece);
    }
    EXPECT_EQ(breakUp.torn.size(), 2u);
}

TEST(ScriptRuntimeEventTests, WithoutAKnownArenaThePlayerStillSpinsRisesTiltsAndFades) {
    EventRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    runtime.CurrentArena = "NOWHERE"; // no record: the tilt aims at (-60 - 4) / 2
    std::int32_t reports = 0;
    runtime.OnGameOver = [&](ScriptRuntime::GameOver) { ++reports; };
    runtime.SpecialEvent(*rig.Guard(), 0);
    EndLevel& breakUp = *runtime.EndLevel;
    EXPECT_TRUE(breakUp.Name().empty());
    EXPECT_TRUE(breakUp.queue.empty());

    const float startHeight = rig.Player->position.Z;
    const float startYaw = rig.Player->yaw;
    std::int32_t tilting = 0;
    std::int32_t afterTilt = 0;
    while (!breakUp.done && tilting + afterTilt < 2000) {
        const float tiltBefore = breakUp.tilt;
        // Called directly instead of through Tick, so the step counts below depend on the break-up
        // alone.
        breakUp.Update(1);
        // A step counts as tilting when it changes the tilt, and as afterTilt once the rise has
        // passed TiltRise and the tilt is at rest. Steps before the tilt begins count in neither,
        // so the bound of 2000 covers only the counted ones.
        if (breakUp.tilt != tiltBefore) {
            ++tilting;
        } else if (breakUp.rise > EndLevel::TiltRise) {
            ++afterTilt;
        }
    }
    EXPECT_TRUE(breakUp.done);
    EXPECT_EQ(breakUp.tilt, -32.0f);
    EXPECT_EQ(rig.Player->camera_tilt, -32.0f);
    EXPECT_EQ(tilting, 43);
    EXPECT_EQ(afterTilt, 38);
    EXPECT_GT(rig.Player->position.Z, startHeight + 100);
    EXPECT_LT(rig.Player->yaw, startYaw - 100);
    EXPECT_EQ(rig.Player->white_flash, 255.0f);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the value of the rise open.
    EXPECT_EQ(breakUp.Describe().rfind("end of level: torn 0, pieces 0, rise ", 0), 0u) << breakUp.Describe();
    EXPECT_EQ(reports, 1);

    // Done: nothing changes any more.
    const float rise = breakUp.rise;
    const Vector3 position = rig.Player->position;
    breakUp.Update(1);
    breakUp.Update(1);
    EXPECT_EQ(breakUp.rise, rise);
    EXPECT_EQ(rig.Player->position, position);
    EXPECT_EQ(reports, 1);
}

// A level of two arenas: HALL (x 0..10) of six floor quads at several heights and materials, and
// YARD (x 20..30) whose one quad lies higher than all of HALL's. Quad k is triangles 2k and 2k + 1.
//   0: z 2, "FLOOR" (a texture)     1: z 0, "FLOOR"          2: z 2, "PEN_7" (a palette colour)
//   3: z 5, "NOSUCH" (no texture)   4: z 3, colour code 300 (none)   5: z 1, colour code 3
Tests::LevelFixture TwoArenaLevel() {
    namespace C = Tests::Collision;
    Tests::LevelFixture level = Tests::RuntimeLevel();
    // The last arena goes from the geometry, the description and the scripts together, along with
    // the last entry of ObjectScripts, so that the lists still belong together. The portal goes
    // too, since the arena it leads to no longer exists.
    level.Arenas.pop_back();
    level.Description.Arenas.pop_back();
    level.Description.Arenas[1].Spots.erase(level.Description.Arenas[1].Spots.begin() + 1); // the portal to CAVE
    level.Scripts.Arenas.pop_back();
    level.Scripts.ObjectScripts.pop_back();

    struct Quad {
        float x0, y0, z;
        std::int16_t material;
    };
    // A material of 0 or more is an index into hall.Materials below, so the order of those names
    // matters. A negative one is a colour code with its sign turned: -300 is code 300 and -3 is
    // code 3.
    const Quad quads[] = {{0, 0, 2, 0}, {5, 0, 0, 0}, {0, 5, 2, 2}, {5, 5, 5, 1}, {2, 2, 3, -300}, {6, 6, 1, -3}};
    std::vector<C::Face> faces;
    for (const Quad& q : quads) {
        faces.push_back(C::Floor(q.x0, q.y0, q.x0 + 4, q.y0 + 4, q.z));
    }
    Authoring::GeometryFixture hall = C::ChainGeometry(faces);
    hall.Materials = {"FLOOR", "NOSUCH", "PEN_7"};
    for (std::size_t k = 0; k < std::size(quads); ++k) {
        hall.Triangles[2 * k].Material = hall.Triangles[2 * k + 1].Material = quads[k].material;
    }
    level.Arenas[0].Geometry = hall;
    level.Arenas[1].Geometry = C::ChainGeometry({C::Floor(20, 0, 30, 10, 9)});
    level.Arenas[1].Geometry.Materials = {"GRASS"};
    return level;
}

TEST(ScriptRuntimeEventTests, TheBreakUpQueuesTheCurrentArenasDrawableTrianglesWithEqualHeightsInIndexOrder) {
    RuntimeRig rig(TwoArenaLevel());
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 1});
    ASSERT_EQ(runtime.CurrentArena, "HALL");
    runtime.SpecialEvent(*rig.FindInstance(5), 0);
    ASSERT_TRUE(runtime.EndLevel);
    // Quads 0 and 2 share z 2, so 0, 1 come before 4, 5; then quad 5 at z 1 gives 10, 11 and quad
    // 1 at z 0 gives 2, 3. Quads 3 and 4 are higher, at 5 and 3, and would lead the queue if they
    // could be drawn.
    const std::deque<std::int32_t> expected{0, 1, 4, 5, 10, 11, 2, 3};
    EXPECT_EQ(runtime.EndLevel->queue, expected);
    for (int tick = 0; tick < 200 && !runtime.EndLevel->done; ++tick) {
        rig.Tick();
    }
    EXPECT_EQ(runtime.EndLevel->torn, std::vector<std::int32_t>(expected.begin(), expected.end()))
        << "the undrawable quads and YARD are never torn";
}

TEST(ScriptRuntimeEventTests, TheTakeOffShowsForItsFramesAndWithoutThemTheFloatFromTheFirstTick) {
    struct Case {
        std::int32_t takeoffFrames;
        std::vector<std::string> names;
    };
    // With n frames the take-off shows for n - 1 updates: 2 frames give one and 3 give two,
    // because the float has taken over by update n.
    const Case cases[] = {
        {0, {"K_FLOATC", "K_FLOATC", "K_FLOATC"}},
        {2, {"K_TAKEOF", "K_FLOATC", "K_FLOATC"}},
        {3, {"K_TAKEOF", "K_TAKEOF", "K_FLOATC"}},
    };
    for (const Case& c : cases) {
        EventRig rig;
        // Built by hand with a frame count, so the sprite archive plays no part here. Start gives
        // it the runtime, and with it the player, so it has to come before the first Update.
        EndLevel breakUp(c.takeoffFrames);
        breakUp.Start(*rig.Runtime);
        std::vector<std::string> names;
        for (int tick = 0; tick < 3; ++tick) {
            breakUp.Update(1);
            ASSERT_TRUE(rig.Player->ride_animation) << c.takeoffFrames;
            names.push_back(rig.Player->ride_animation->Name);
        }
        EXPECT_EQ(names, c.names) << c.takeoffFrames;
    }
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
