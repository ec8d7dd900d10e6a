// The sniper view over the recording double and the script runtime of the runtime tests: the
// rounds in flight, the scope snapshot, the round cameras and the chamber as overlay layers, and
// the strike scene played frame by frame.

#include "game/viewer/SniperView.h"

#include "game/scripts/runtime/RuntimeRig.h"
#include "game/collision/CollisionFixtures.h"
#include "game/views/FrameBlend.h"
#include "game/views/ObjectView.h"

#include "fixtures/HudFixtures.h"
#include "fixtures/RecordingRenderTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Qor::Game {
namespace {

using Scripts::RuntimeTests::RuntimeRig;
using Tests::RecordingRenderTarget;

// HALL as a wide floor at z 0 with the plain round's and the strike round's models.
Tests::LevelFixture SniperLevel() {
    namespace C = Tests::Collision;
    Tests::LevelFixture level = Tests::RuntimeLevel();
    // The floor gives a shot aimed downward something to hit, while one aimed upward finds
    // nothing.
    level.Arenas[0].Geometry = C::ChainGeometry({C::Floor(-500, -500, 500, 500, 0)});
    level.Arenas[0].Geometry.Materials = {"FLOOR"};
    // The rounds' triangle is of colour code -5, which the object view draws untextured.
    Authoring::ModelFixture round = Tests::SmallModel();
    round.Parts[0].Triangles[0].Material = -5;
    level.Scripts.Templates.push_back({"SW_SHOT", round});
    level.Scripts.Templates.push_back({"SW_ZIBBO", Tests::SmallModel()});
    return level;
}

// One call of the draw callback. The pointers are borrowed, so a record is to be read while the
// rig that filled it still lives.
struct Drawn {
    const Objects::QorObject* Object = nullptr;
    const Level::PaletteSet* Palettes = nullptr;
    Matrix4x4 World;
};

// Joins the script runtime with a view whose draw callback only records, so tests can read what
// would be drawn. The callback holds a pointer to the rig, so a rig must stay where it was built.
// Blending is off, and tests write Blend.Reload themselves to choose the chamber's state. The rig
// starts in sniper mode in HALL with three rounds loaded and no reload running.
struct SniperRig : RuntimeRig {
    SniperRig() : RuntimeRig(SniperLevel()), Blend(false) {
        WalkTo({5, 5, 0});
        Runtime->CurrentArena = "HALL";
        const std::vector<Authoring::ArchiveEntry> sprites = Tests::HudSprites();
        auto archive = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::BniFile(sprites)));
        auto description = std::make_shared<Formats::Dti>();
        description->Palette = Formats::Palette::FromRgb(Formats::ByteVector(768, 9));
        Overlay = std::make_shared<Hud::SniperOverlay>(Target, *archive, description, 0, nullptr);
        View = std::make_unique<SniperView>(
            Target,
            [this](const Objects::QorObject& object, const Game::Level::PaletteSet& palettes, const Matrix4x4& world,
                   const Objects::PartMeshes&) { Draws.push_back({&object, &palettes, world}); },
            Level, Overlay);
        Player->sniper_mode = true;
        Player->scope->chamber = 3;
        Player->scope->reload_timer = 0;
    }

    // Clears what was recorded and then draws a single frame, so the counts a test reads belong to
    // that frame alone. StrikeCamera is called on the view directly, so its draws add up in Draws
    // instead.
    void Draw() {
        Draws.clear();
        Target.LayerPushes.clear();
        Target.LayerClears = 0;
        View->Draw(*Player, *Runtime, Blend, 1.0f / 60.0f);
    }

    RecordingRenderTarget Target;
    FrameBlend Blend;
    std::shared_ptr<Hud::SniperOverlay> Overlay;
    std::unique_ptr<SniperView> View;
    std::vector<Drawn> Draws;
};

TEST(SniperView, RoundsInFlightAreAlwaysDrawnAndTheOverlayOnlyHearsSniperMode) {
    SniperRig rig;
    ASSERT_TRUE(rig.Runtime->SniperRounds->Fire(0, {5, 5, 50}, 0, 0, nullptr));
    ASSERT_EQ(rig.Runtime->SniperRounds->FlyingObjects().size(), 1u);
    const Objects::QorObject* round = rig.Runtime->SniperRounds->FlyingObjects()[0].get();

    rig.Player->sniper_mode = false;
    rig.Draw();
    ASSERT_EQ(rig.Draws.size(), 1u);
    EXPECT_EQ(rig.Draws[0].Object, round);
    EXPECT_FALSE(rig.Overlay->Active());
    EXPECT_TRUE(rig.Target.LayerPushes.empty());

    rig.Player->sniper_mode = true;
    rig.Draw();
    EXPECT_TRUE(rig.Overlay->Active());
    // Three views are there although one round flies; the second reports mode 0 and gets no camera
    // layer, which is why only two layers follow.
    ASSERT_EQ(rig.View->RoundViews().size(), 3u);
    EXPECT_EQ(rig.View->RoundViews()[0].Mode, Scripts::SniperRounds::Flying);
    EXPECT_EQ(rig.View->RoundViews()[1].Mode, 0);
    // The round's camera first, a layer of the main picture over its box (the 4:3 canvas puts
    // the 640 x 480 frame at scale 0.75 from x 0), then the chamber's own layer over the window.
    ASSERT_EQ(rig.Target.LayerPushes.size(), 2u);
    const auto& camera = rig.Target.LayerPushes[0];
    EXPECT_EQ(camera.OwnList, 0);
    EXPECT_EQ(camera.AfterOverlay, 0);
    // At the scale of 0.75 this is x 69 and y 52.5, and the size of 105 by 52.5 stands for a box
    // of 140 by 70 in the frame.
    EXPECT_FLOAT_EQ(camera.Rect.X, 92 * 0.75f);
    EXPECT_FLOAT_EQ(camera.Rect.Y, 70 * 0.75f);
    EXPECT_FLOAT_EQ(camera.Rect.Width, 105);
    EXPECT_FLOAT_EQ(camera.Rect.Height, 52.5f);
    EXPECT_TRUE(camera.View.HasCamera);
    EXPECT_EQ(camera.View.Eye, rig.View->RoundViews()[0].Point);
    const auto& chamber = rig.Target.LayerPushes[1];
    EXPECT_EQ(chamber.OwnList, 1);
    EXPECT_EQ(chamber.AfterOverlay, 1);
    EXPECT_EQ(chamber.Rect, (Engine::Render::Rect{15, 45, 450, 270}));
    EXPECT_EQ(rig.Target.LayerClears, 2) << "every layer is left at once";
}

TEST(SniperView, TheStrikeAnswerNeedsTheStrikeRoundReadyAndATarget) {
    SniperRig rig;
    Yelt::Yelt& player = *rig.Player;
    struct Case {
        const char* Label;
        std::int32_t Ammo;
        float Reload;
        float Pitch;
        std::int32_t Answer;
    };
    // The answer is 0 unless the strike round, ammunition 5 here, is selected and no reload runs.
    // After that it is 1 with nothing in the line of aim and 2 with a target. A positive pitch
    // aims down, so 45 reaches the floor and -45 the sky.
    const Case cases[] = {
        {"another round", 0, 0, 45, 0},
        {"reloading", 5, 0.5f, 45, 0},
        {"ready with the floor in reach", 5, 0, 45, 2},
        {"ready, aiming at the sky", 5, 0, -45, 1},
    };
    for (const Case& c : cases) {
        player.inventory->selected_ammo = c.Ammo;
        player.scope->reload_timer = c.Reload;
        player.scope->pitch = c.Pitch;
        EXPECT_EQ(SniperView::StrikeAnswer(player, *rig.Runtime), c.Answer) << c.Label;
    }
}

TEST(SniperView, TheChamberShowsTheLoadedRoundsAtTheirSlots) {
    struct Case {
        const char* Label;
        std::int32_t Chamber;
        float Reload;
        std::vector<float> Slots;
    };
    // The rows fit a slot of round index plus Reload, with slots 0 and 3 not drawn. Three rounds
    // at Reload 0 give 0, 1, 2 and leave 1 and 2; at Reload 1 they give 1, 2, 3 and again leave 1
    // and 2; at 0.5 none falls on an end, so three are drawn.
    const Case cases[] = {
        {"full at rest: round 0 has gone, rounds 1 and 2 wait", 3, 0, {1, 2}},
        {"right after a shot", 3, 1, {1, 2}},
        {"reloading halfway", 3, 0.5f, {0.5f, 1.5f, 2.5f}},
        {"one round at rest", 1, 0, {}},
        {"empty", 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        SniperRig rig;
        rig.Player->scope->chamber = c.Chamber;
        // The scope's own timer stays at 0 in each row, so the slots must come from the blended
        // Reload.
        rig.Blend.Reload = c.Reload;
        rig.Draw();
        ASSERT_EQ(rig.Draws.size(), c.Slots.size());
        for (std::size_t i = 0; i < c.Slots.size(); ++i) {
            const SniperView::Pose pose = SniperView::ChamberPose(c.Slots[i]);
            const Objects::QorObject& round = *rig.Draws[i].Object;
            EXPECT_EQ(round.Position, pose.Position);
            EXPECT_EQ(round.Scale, pose.Scale);
            EXPECT_EQ(round.Flags, Objects::QorObject::RollingFlag);
            EXPECT_TRUE(round.Model);
            EXPECT_EQ(rig.Draws[i].Palettes, &rig.View->PaletteSetFor("HALL"));
            EXPECT_EQ(Vector3::Transform({0, 0, 0}, rig.Draws[i].World), pose.Position);
        }
        EXPECT_EQ(rig.Target.LayerPushes.size(), c.Slots.empty() ? 0u : 1u);
        EXPECT_EQ(rig.Target.LayerClears, c.Slots.empty() ? 0 : 1);
    }
    // A round whose model the arena lacks: an empty chamber.
    SniperRig rig;
    // Three rounds are still loaded, so it is the missing model alone that empties the chamber.
    rig.Player->inventory->selected_ammo = 2;
    rig.Draw();
    EXPECT_TRUE(rig.Draws.empty());
    EXPECT_TRUE(rig.Target.LayerPushes.empty());
}

TEST(SniperView, ThroughTheObjectViewChamberRoundsLandInTheirLayerAndRoundsInFlightInTheMainPicture) {
    SniperRig rig;
    auto resolver = std::make_shared<Game::Level::MaterialResolver>(rig.Target, rig.Level->Dti,
                                                                   Engine::Render::Shading::Original, nullptr);
    auto objects = std::make_shared<Objects::ObjectView>(rig.Target, resolver);
    // This view gets an ObjectView instead of the recording callback, so its draws end up in the
    // target's own queue and rig.Draws is not used.
    SniperView view(rig.Target, objects, rig.Level, rig.Overlay);
    ASSERT_TRUE(rig.Runtime->SniperRounds->Fire(0, {5, 5, 50}, 0, 0, nullptr));
    rig.Blend.Reload = 0.5f;
    view.Draw(*rig.Player, *rig.Runtime, rig.Blend, 1.0f / 60.0f);
    const std::vector<Engine::Render::DrawItem> main = rig.Target.TakeDraws();
    ASSERT_EQ(main.size(), 1u) << "the round in flight";
    const Matrix4x4 pose = rig.Runtime->SniperRounds->BlendedPose(*rig.Runtime->SniperRounds->FlyingObjects()[0], 1);
    EXPECT_EQ(Vector3::Transform({0, 0, 0}, main[0].Model), Vector3::Transform({0, 0, 0}, pose));
    const auto& layers = rig.Target.Queue.Layers();
    ASSERT_EQ(layers.size(), 2u) << "the round's camera and the chamber";
    EXPECT_TRUE(layers[0]->DrawList.empty()) << "the round's camera shows the main picture";
    ASSERT_EQ(layers[1]->DrawList.size(), 3u) << "rounds at slots 0.5, 1.5 and 2.5";
    EXPECT_EQ(Vector3::Transform({0, 0, 0}, layers[1]->DrawList[1].Model), SniperView::ChamberPose(1.5f).Position);
    // No layer is current after Draw, so what is drawn next goes to the main picture.
    EXPECT_EQ(rig.Target.Queue.Current(), nullptr);
}

TEST(SniperView, PaletteSetsAreTheArenasOwnOrTheLevelsAndCached) {
    SniperRig rig;
    const Level::PaletteSet& hall = rig.View->PaletteSetFor("HALL");
    const std::shared_ptr<const Formats::Arena> arena = rig.Level->FindArena("HALL");
    ASSERT_TRUE(arena);
    EXPECT_EQ(hall.Palette, rig.Level->PaletteFor(*arena));
    EXPECT_EQ(hall.Archives, rig.Level->TextureArchivesFor(*arena));
    EXPECT_EQ(&hall, &rig.View->PaletteSetFor("HALL"));
    // For a name with no arena the set falls back to the level's own palette and its single
    // texture archive.
    const Level::PaletteSet& none = rig.View->PaletteSetFor("NONE");
    EXPECT_EQ(none.Palette, rig.Level->Dti->Palette);
    ASSERT_EQ(none.Archives.size(), 1u);
    EXPECT_EQ(none.Archives[0], rig.Level->Textures);
}

TEST(SniperView, ChamberPosesLieBetweenTheKeysOfTheWholeSlots) {
    const SniperView::Pose half = SniperView::ChamberPose(0.5f);
    EXPECT_EQ(half.Position, (Vector3{-214, -242, 86}));
    EXPECT_FLOAT_EQ(half.Scale, 6.5f);
    const float radians = 3.1415927f / 180.0f;
    const Matrix4x4 expected = Matrix4x4::CreateRotationX(45 * radians) * Matrix4x4::CreateRotationY(-180 * radians) *
                               Matrix4x4::CreateRotationZ(-15 * radians);
    // Both matrices are applied to the unit axes, so the tolerance is a distance between
    // directions rather than a difference of matrix entries.
    for (const Vector3 axis : {Vector3::UnitX(), Vector3::UnitY(), Vector3::UnitZ()}) {
        const Vector3 got = Vector3::TransformNormal(axis, half.Rotation);
        const Vector3 want = Vector3::TransformNormal(axis, expected);
        EXPECT_NEAR(Vector3::Distance(got, want), 0, 1e-5f);
    }
    EXPECT_EQ(SniperView::ChamberPose(2).Position, (Vector3{-176, -242, 145}));
    // Slot 2.5 lies halfway from slot 2 to a further key, which the two values place at (-154,
    // -242, 174). A chamber of three thus needs a key for slot 3, where its last round is when
    // Reload is 1.
    EXPECT_EQ(SniperView::ChamberPose(2.5f).Position, (Vector3{-165, -242, 159.5f}));
    // A slot that is not a number still gives a finite position, so it does not spread into the
    // world matrix.
    EXPECT_EQ(SniperView::ChamberPose(std::nanf("")).Position, (Vector3{-225, -242, 65}));
}

// A scene of the given frames whose tracks run the eye along +y and the target along +x.
std::shared_ptr<Scripts::StrikeScene> PlayingScene(std::int32_t frames, std::int32_t* ends) {
    // Track 0 carries the target and track 1 the eye: at frame 4 they are (104, 0, 0) and (0, 4,
    // 10). OnEnd keeps the caller's pointer, so the counter must outlive the scene. The scene and
    // its plane share one animation object, so a change to it reaches both.
    auto scene = std::make_shared<Scripts::StrikeScene>();
    auto animation = std::make_shared<Formats::ModelAnimation>();
    animation->FrameCount = frames;
    animation->FramesPerSecond = 1;
    animation->PointFrames.resize(2);
    for (std::int32_t k = 0; k < frames; ++k) {
        animation->PointFrames[0].push_back({100 + static_cast<float>(k), 0, 0});
        animation->PointFrames[1].push_back({0, static_cast<float>(k), 10});
    }
    scene->Animation = animation;
    scene->PlaneObject->Animation = animation;
    scene->PlaneObject->Arena = "HALL";
    scene->Playing = true;
    scene->OnEnd = [ends] { ++*ends; };
    return scene;
}

TEST(SniperView, AStrikeScenePlaysItsFramesAndEndsOnce) {
    SniperRig rig;
    std::int32_t ends = 0;
    rig.Runtime->StrikeScene = PlayingScene(90, &ends);
    Scripts::StrikeScene& scene = *rig.Runtime->StrikeScene;
    // 90 frames at speed 1 are 3 s: frames of 0.1 s show the scene 29 times, the 30th ends it.
    std::int32_t shown = 0;
    // Scene time counts frames, not seconds: 0.1 s moves it on by 3, so 29 calls reach 87 and the
    // 30th reaches 90, the frame count, where no camera comes back and the plane is not drawn.
    while (rig.View->StrikeCamera(*rig.Runtime, false, 0.1f)) {
        ++shown;
        ASSERT_LT(shown, 100);
    }
    EXPECT_EQ(shown, 29);
    EXPECT_FLOAT_EQ(scene.Time, 90);
    EXPECT_FLOAT_EQ(scene.Heading, 135);
    EXPECT_EQ(ends, 1);
    // A finished scene stays finished: another call gives no camera and does not run OnEnd again.
    EXPECT_FALSE(rig.View->StrikeCamera(*rig.Runtime, false, 0.1f));
    EXPECT_EQ(ends, 1);
    // Each shown frame drew the plane.
    EXPECT_EQ(rig.Draws.size(), 29u);
    EXPECT_EQ(rig.Draws.back().Object, scene.PlaneObject.get());
}

TEST(SniperView, EscapeEndsAStrikeSceneInThatFrame) {
    SniperRig rig;
    std::int32_t ends = 0;
    rig.Runtime->StrikeScene = PlayingScene(90, &ends);
    ASSERT_TRUE(rig.View->StrikeCamera(*rig.Runtime, false, 0.1f));
    // Escape comes with the second call, which clears Playing, runs OnEnd and gives no camera, all
    // at once. A later escape finds nothing playing, so the count stays at 1.
    EXPECT_FALSE(rig.View->StrikeCamera(*rig.Runtime, true, 0.1f));
    EXPECT_FALSE(rig.Runtime->StrikeScene->Playing);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(rig.View->StrikeCamera(*rig.Runtime, true, 0.1f));
    EXPECT_EQ(ends, 1);
}

TEST(SniperView, TheStrikeCameraFollowsTheTracksTurnedWithTheScene) {
    std::int32_t ends = 0;
    std::shared_ptr<Scripts::StrikeScene> scene = PlayingScene(90, &ends);
    scene->Time = 4.5f;
    scene->Heading = 90;
    // Time 4.5 uses frame 4, with no blending toward frame 5. Heading 90 then turns the target
    // from (104, 0, 0) to (0, 104, 0) and the eye from (0, 4, 10) to (-4, 0, 10).
    auto [eye, target] = scene->CameraPoints();
    EXPECT_NEAR(Vector3::Distance(eye, {-4, 0, 10}), 0, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(target, {0, 104, 0}), 0, 1e-4f);
    // Past the last frame the last points hold.
    scene->Time = 500;
    scene->Heading = 0;
    std::tie(eye, target) = scene->CameraPoints();
    EXPECT_EQ(eye, (Vector3{0, 89, 10}));
    // Without tracks the model's extra points 1 and 0.
    auto model = std::make_shared<Formats::Model>();
    model->Points = {{1, 2, 3}, {4, 5, 6}};
    scene->PlaneObject->Model = model;
    // The scene holds its animation as const, so the cast is needed to empty the tracks and make
    // CameraPoints turn to the model.
    std::const_pointer_cast<Formats::ModelAnimation>(scene->Animation)->PointFrames.clear();
    std::tie(eye, target) = scene->CameraPoints();
    EXPECT_EQ(eye, (Vector3{4, 5, 6}));
    EXPECT_EQ(target, (Vector3{1, 2, 3}));

    // The camera looks from the eye at the target with the up vector upright.
    SniperRig rig;
    rig.Runtime->StrikeScene = PlayingScene(90, &ends);
    // A step of 0 s leaves the scene at frame 0. The look runs from (0, 0, 10) to (100, 0, 0), a
    // slight dip, so Up.Z is 100 / sqrt(10100), about 0.995, which is within the 0.01 allowed.
    const std::optional<CameraView> view = rig.View->StrikeCamera(*rig.Runtime, false, 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Eye, (Vector3{0, 0, 10}));
    EXPECT_NEAR(view->Up.Z, 1, 1e-2f);
    EXPECT_NEAR(Vector3::Dot(view->Up, view->Look), 0, 1e-5f);
}

} // namespace
} // namespace Qor::Game
