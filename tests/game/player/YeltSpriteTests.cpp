// The player sprite: frame choice over a fixture sprite archive of 1 to 8 frames per animation,
// and the placement of the drawn picture read back from the recorded vertices.

#include "game/collision/ArenaSpace.h"
#include "game/player/YeltSprite.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/RecordingRenderTarget.h"
#include "tools/authoring/pictures/SpriteWriter.h"
#include "fixtures/TempFolder.h"
#include "game/mods/ModFixtures.h"
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace Qor::Game::Yelt::Tests {
namespace {

using Choice = YeltSprite::FrameChoice;
using Qor::Authoring::ArchiveEntry;
using Qor::Tests::RecordingRenderTarget;

constexpr float Fov = 71.5f;
const Vector3 Eye{0, 0, 5};
const Vector3 Forward{1, 0, 0};
const Vector3 Up{0, 0, 1};

// Frames of 4 x 64 pixels of one colour each (10 + frame), hot spot column 1; the hot spot row
// lies 32 pixels below the top row, so the picture stands 32 pixels above the player and 32 below.
Qor::Authoring::Bytes AnimationEntry(std::int32_t frames, std::int16_t offsetY = -101 + 32) {
    std::vector<Qor::Authoring::SpriteFrameRecord> records;
    for (std::int32_t i = 0; i < frames; ++i) {
        records.push_back(
            Qor::Authoring::CodedFrame(4, 64, Qor::Authoring::Bytes(4 * 64, static_cast<std::uint8_t>(10 + i)), 1, offsetY));
    }
    return Qor::Authoring::SpriteEntry(records);
}

// Every animation of the states with 8 frames, "K_CHUTEC" with 4 and "K_MUZZF" with 2, with the
// given changes (a count below 0 leaves the animation out).
std::shared_ptr<Formats::Bni> SpriteArchive(const std::map<std::string, std::int32_t>& changes = {}) {
    std::map<std::string, std::int32_t> frames;
    for (const auto& entry : YeltSprite::StateAnimations()) {
        frames[entry.second.Name] = 8;
    }
    frames["K_CHUTEC"] = 4;
    frames["K_MUZZF"] = 2;
    frames["K_BCKUP"] = 3;
    for (const auto& [name, count] : changes) {
        frames[name] = count;
    }
    std::vector<ArchiveEntry> entries;
    for (const auto& [name, count] : frames) {
        if (count >= 0) {
            entries.push_back({name, AnimationEntry(count)});
        }
    }
    return Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Qor::Authoring::BniFile(entries)));
}

std::shared_ptr<const Formats::Dti> LevelWithPalette() {
    auto level = std::make_shared<Formats::Dti>();
    level->Palette = Formats::Palette::FromRgb(Formats::ByteVector(768, 40));
    return level;
}

struct SpriteRig {
    explicit SpriteRig(const std::map<std::string, std::int32_t>& changes = {})
        : Archive(SpriteArchive(changes)), Sprite(Target, Archive, LevelWithPalette(), 0, nullptr) {}

    std::optional<Choice> Choose(State state, float time) {
        Player().state = state;
        Player().anim_frame = time;
        return Sprite.ChooseFrame(Player());
    }
    Yelt& Player() { return *Rig.Player; }

    // The vertices of the last body update after a draw of the player at position.
    std::vector<Engine::Render::Vertex> DrawAt(Vector3 position, Collision::ArenaSpace& space) {
        Target.VertexUpdates.clear();
        Sprite.Draw(Player(), position, Eye, Forward, Up, Fov, space);
        return Target.VertexUpdates.empty() ? std::vector<Engine::Render::Vertex>{} : Target.VertexUpdates[0].Vertices;
    }

    PlayerRig Rig;
    RecordingRenderTarget Target;
    std::shared_ptr<Formats::Bni> Archive;
    YeltSprite Sprite;
};

TEST(YeltSpriteFrames, ChoosesTheFrameOfTheStateFromTheAnimationTime) {
    struct Case {
        const char* Label;
        State PlayerState;
        float Time;
        Choice Expected;
    };
    const Case cases[] = {
        {"helmet off plays backwards from the last frame", State::HelmetOff, 0, {"K_HELM", 7}},
        {"helmet off at 2.5", State::HelmetOff, 2.5f, {"K_HELM", 5}},
        {"helmet on plays forwards", State::HelmetOn, 2.5f, {"K_HELM", 2}},
        {"a non-looping state stays on its last frame", State::Jump, 20, {"K_JUMP", 7}},
        {"a non-looping state before its start", State::Jump, -3, {"K_JUMP", 0}},
        {"a looping state wraps", State::Run, 10, {"K_RUN", 2}},
        {"a looping state at -1 shows the last frame", State::Run, -1, {"K_RUN", 7}},
        {"knocked and dead share one animation", State::Dead, 1, {"K_BANG", 1}},
        {"the chute opening before frame 5", State::Chute, 4.9f, {"K_CHUTE", 4}},
        {"the swing starts at 5", State::Chute, 5, {"K_CHUTEC", 0}},
        {"the swing goes up", State::Chute, 8, {"K_CHUTEC", 3}},
        {"and back", State::Chute, 9, {"K_CHUTEC", 2}},
        {"down to its first frame", State::Chute, 11, {"K_CHUTEC", 0}},
        {"and up again", State::Chute, 12, {"K_CHUTEC", 1}},
        {"a NaN time counts as 0", State::Run, std::nanf(""), {"K_RUN", 0}},
        {"a huge time saturates", State::Jump, 1e20f, {"K_JUMP", 7}},
    };
    SpriteRig rig;
    for (const Case& c : cases) {
        EXPECT_EQ(rig.Choose(c.PlayerState, c.Time), c.Expected) << c.Label;
    }
}

TEST(YeltSpriteFrames, FoldedChuteRideAndBackingUpTakeOverTheStatesAnimation) {
    SpriteRig rig;
    rig.Player().chute_folded = true;
    EXPECT_EQ(rig.Choose(State::Run, 3), (Choice{"K_CHUTE", 7}));
    EXPECT_EQ(rig.Choose(State::Dead, 0), (Choice{"K_CHUTE", 7}));
    rig.Player().chute_folded = false;

    rig.Player().forward_speed = -5;
    EXPECT_EQ(rig.Choose(State::Run, 4), (Choice{"K_RUN", 4})) << "not on a beta level";
    rig.Player().beta_moves = true;
    EXPECT_EQ(rig.Choose(State::Run, 4), (Choice{"K_BCKUP", 1})) << "looping over its 3 frames";
    EXPECT_EQ(rig.Choose(State::Side, 4), (Choice{"K_SIDE", 4})) << "only while running";
    rig.Player().forward_speed = 5;
    EXPECT_EQ(rig.Choose(State::Run, 4), (Choice{"K_RUN", 4})) << "running forwards";

    SpriteRig withoutBackUp({{"K_BCKUP", -1}});
    withoutBackUp.Player().beta_moves = true;
    withoutBackUp.Player().forward_speed = -5;
    EXPECT_EQ(withoutBackUp.Choose(State::Run, 4), (Choice{"K_RUN", 4}));

    // A riding animation wins, frame numbers wrap both ways; without frames it falls back.
    std::vector<Qor::Authoring::ArchiveEntry> rides{{"K_SURF", AnimationEntry(6)}, {"K_SURFJ", AnimationEntry(0)}};
    auto sounds = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Qor::Authoring::BniFile(rides)));
    rig.Sprite.AddAnimation(sounds->GetSpriteAnimation("K_SURF"));
    rig.Sprite.AddAnimation(sounds->GetSpriteAnimation("K_SURFJ"));
    rig.Sprite.AddAnimation(nullptr);
    rig.Player().ride_animation = Yelt::RideAnimation{"K_SURF", -1};
    EXPECT_EQ(rig.Choose(State::Run, 4), (Choice{"K_SURF", 5}));
    rig.Player().ride_animation = Yelt::RideAnimation{"K_SURF", 13};
    EXPECT_EQ(rig.Choose(State::Run, 4), (Choice{"K_SURF", 1}));
    rig.Player().ride_animation = Yelt::RideAnimation{"K_SURFJ", 2};
    EXPECT_EQ(rig.Choose(State::Jump, 1), (Choice{"K_JUMP", 1}));
    rig.Player().ride_animation = Yelt::RideAnimation{"K_NOSUCH", 2};
    EXPECT_EQ(rig.Choose(State::Jump, 1), (Choice{"K_JUMP", 1}));
    EXPECT_EQ(rig.Sprite.FrameCount("K_SURF"), 6);
}

TEST(YeltSpriteFrames, AnimationsWithoutFramesShowNothingAndAOneFrameSwingStays) {
    SpriteRig empty({{"K_RUN", 0}, {"K_JUMP", 0}, {"K_CHUTEC", 0}});
    EXPECT_EQ(empty.Choose(State::Run, 3), std::nullopt) << "looping";
    EXPECT_EQ(empty.Choose(State::Jump, 3), std::nullopt) << "non-looping";
    EXPECT_EQ(empty.Choose(State::Chute, 7), std::nullopt) << "swing without frames";
    EXPECT_EQ(empty.Choose(State::Chute, 2), (Choice{"K_CHUTE", 2}));

    SpriteRig single({{"K_CHUTEC", 1}});
    for (float time : {5.0f, 6.0f, 100.0f}) {
        EXPECT_EQ(single.Choose(State::Chute, time), (Choice{"K_CHUTEC", 0})) << time;
    }

    // Nothing is drawn for a state whose animation has no frames.
    Collision::ArenaSpace space;
    empty.Player().state = State::Run;
    empty.Sprite.Draw(empty.Player(), {8, 0, 0}, Eye, Forward, Up, Fov, space);
    EXPECT_TRUE(empty.Target.TakeDraws().empty());
}

TEST(YeltSpriteFrames, UnknownStatesAndAnimationsThrowTheDictionarysError) {
    SpriteRig rig({{"K_IDLE", -1}});
    const auto expectMissing = [](const auto& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "The given key was not present in the dictionary.");
        }
    };
    expectMissing([&] { rig.Choose(static_cast<State>(26), 0); });
    expectMissing([&] { (void)rig.Sprite.FrameCount(static_cast<State>(-1)); });
    expectMissing([&] { rig.Choose(State::Idle, 0); });
    expectMissing([&] { (void)rig.Sprite.Animation("K_NOSUCH"); });
    // A name the archive lacks was skipped at construction and counts no frames.
    EXPECT_EQ(rig.Sprite.FrameCount(State::Idle), 0);
    EXPECT_EQ(rig.Sprite.FrameCount(State::Run), 8);
}

TEST(YeltSpriteFrames, NamesKeysAndOneTexturePerFrame) {
    const std::vector<std::string> names = YeltSprite::AnimationNames();
    ASSERT_EQ(names.size(), 24u + 3u + 2u) << "24 names of the states, three by name, two new riding names";
    EXPECT_EQ(names.front(), "K_STILL");
    EXPECT_EQ(names[23], "K_HELM");
    EXPECT_EQ(names[24], "K_CHUTEC");
    EXPECT_EQ(names[26], "K_BCKUP");
    EXPECT_EQ(names[27], "K_SURF");
    EXPECT_EQ(names.back(), "K_SURFJ");
    EXPECT_EQ(YeltSprite::AnimationKey("K_RUN", 3), "K_RUN_3");

    SpriteRig rig({{"K_IDLE", -1}});
    // 23 distinct state animations of 8 frames (K_IDLE missing), the swing's 4, the flash's 2 and
    // K_BCKUP's 3, and the level palette.
    EXPECT_EQ(rig.Target.IndexTextures.size(), 23u * 8u + 4u + 2u + 3u);
    EXPECT_EQ(rig.Target.PaletteTextures.size(), 1u);
    Collision::ArenaSpace space;
    const std::int32_t before = rig.Target.TextureCount();
    for (float time = 0; time < 16; ++time) {
        rig.Choose(State::Run, time);
        rig.Sprite.Draw(rig.Player(), {8, 0, 0}, Eye, Forward, Up, Fov, space);
    }
    EXPECT_EQ(rig.Target.TextureCount(), before) << "drawing makes no textures";
    const std::vector<Engine::Render::DrawItem> draws = rig.Target.TakeDraws();
    ASSERT_EQ(draws.size(), 16u);
    EXPECT_EQ(draws[0].Buffer, rig.Sprite.BodyBuffer());
    EXPECT_EQ(draws[0].Material.Palette, rig.Sprite.PaletteTexture());
    EXPECT_EQ(draws[0].Material.Kind, Engine::Render::DrawKind::DoubleSided);
}

TEST(YeltSpriteFrames, ModImagesReplaceFramesByTheirKeysOnlyUnderTheEnhancedLook) {
    Qor::Tests::TempFolder folder;
    const auto mods = Qor::Tests::FolderModImages(
        folder / "mod", {"textures/K_STILL_0.png=2x3:ff0000ff", "textures/K_IDLE_1.png=2x3:00ff00ff",
                         "textures/K_RUN.png=2x3:0000ffff", "images/K_JUMP_0.png=2x3:0000ffff"});
    const std::map<std::string, std::int32_t> few{{"K_CHUTEC", -1}, {"K_MUZZF", -1}, {"K_BCKUP", -1}};
    RecordingRenderTarget original;
    YeltSprite plain(original, SpriteArchive(few), LevelWithPalette(), 0, mods);
    EXPECT_TRUE(mods->Replaced().empty());
    EXPECT_TRUE(original.ArrayImages.empty());

    // Frames are asked by their keys in the textures folder: K_RUN.png names no frame and the
    // images folder is not for textures.
    RecordingRenderTarget enhanced;
    YeltSprite sprite(enhanced, SpriteArchive(few), LevelWithPalette(), YeltSprite::EnhancedShading, mods);
    EXPECT_EQ(mods->Replaced(), (std::vector<std::string>{"K_STILL_0", "K_IDLE_1"}));
    ASSERT_EQ(enhanced.ArrayImages.size(), 2u);
    EXPECT_EQ(enhanced.ArrayImages[0].Material.Shading, YeltSprite::EnhancedShading);
    EXPECT_EQ(enhanced.ArrayImages[0].Material.Frames, 1);
    EXPECT_EQ(enhanced.ArrayImages[0].Width, 2);
    EXPECT_EQ(enhanced.ArrayImages[0].LayerHeight, 3);
    EXPECT_EQ(enhanced.ArrayImages[0].Bytes, 2u * 3u * 4u);
    EXPECT_EQ(enhanced.ReservedLayers.size(), 24u * 8u);
}

// The depth of a vertex along the view as a share of the player's depth d.
float DepthShare(const Engine::Render::Vertex& v, float d) {
    return Vector3::Dot(Vector3{v.X, v.Y, v.Z} - Eye, Forward) / d;
}

// A vertex on the screen in canvas units from the middle (right, up).
Vector2 OnCanvas(const Engine::Render::Vertex& v) {
    const Vector3 p = Vector3{v.X, v.Y, v.Z} - Eye;
    const float depth = Vector3::Dot(p, Forward);
    const float unitsPerSlope = 180.0f / std::tan(Fov * 0.5f * 3.1415927f / 180.0f);
    return {-p.Y / depth * unitsPerSlope, p.Z / depth * unitsPerSlope};
}

TEST(YeltSpritePlacement, WithoutGeometryTheLowerPartIsPulledByTheDistance) {
    SpriteRig rig;
    rig.Player().state = State::Still;
    Collision::ArenaSpace space;
    // At distance 8 the upper part stays, the part below half a unit above the feet comes to 0.75.
    std::vector<Engine::Render::Vertex> far = rig.DrawAt({8, 0, 5}, space);
    ASSERT_EQ(far.size(), 12u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(DepthShare(far[i], 8), 1.0f, 1e-5f);
        EXPECT_NEAR(DepthShare(far[i + 6], 8), 0.75f, 1e-5f);
    }
    // At distance 3 half a unit is more than the 32 rows above the feet: all of it at 0.5.
    std::vector<Engine::Render::Vertex> near = rig.DrawAt({3, 0, 5}, space);
    ASSERT_EQ(near.size(), 6u);
    for (const auto& v : near) {
        EXPECT_NEAR(DepthShare(v, 3), 0.5f, 1e-5f);
    }
    EXPECT_EQ(rig.Sprite.RaysCast, 18) << "nine rays a frame";
}

TEST(YeltSpritePlacement, TheSizeOnScreenIsFixedAndRollingLeftMirrors) {
    SpriteRig rig;
    rig.Player().state = State::Still;
    Collision::ArenaSpace space;
    const std::vector<Engine::Render::Vertex> at8 = rig.DrawAt({8, 0, 5}, space);
    const std::vector<Engine::Render::Vertex> at16 = rig.DrawAt({16, 0, 5}, space);
    ASSERT_EQ(at8.size(), 12u);
    ASSERT_EQ(at16.size(), 12u);
    // One sprite pixel is one canvas unit: columns -1 .. 3 about the hot spot, rows 32 above the
    // player's position down to 32 below.
    EXPECT_NEAR(OnCanvas(at8[0]).X, -1, 1e-3f);
    EXPECT_NEAR(OnCanvas(at8[1]).X, 3, 1e-3f);
    EXPECT_NEAR(OnCanvas(at8[0]).Y, 32, 1e-3f);
    EXPECT_NEAR(OnCanvas(at8[11]).Y, -32, 1e-3f);
    // The top and bottom rows (the cut between the parts lies half a unit above the feet, so it
    // moves with the distance).
    for (std::size_t i : {0u, 1u, 3u, 8u, 10u, 11u}) {
        EXPECT_NEAR(OnCanvas(at8[i]).X, OnCanvas(at16[i]).X, 1e-3f) << i;
        EXPECT_NEAR(OnCanvas(at8[i]).Y, OnCanvas(at16[i]).Y, 1e-3f) << i;
    }
    // Twice the distance, twice the world size.
    EXPECT_NEAR(at16[1].Y - at16[0].Y, 2 * (at8[1].Y - at8[0].Y), 1e-4f);

    rig.Player().state = State::RollLeft;
    const std::vector<Engine::Render::Vertex> mirrored = rig.DrawAt({8, 0, 5}, space);
    ASSERT_EQ(mirrored.size(), 12u);
    EXPECT_NEAR(OnCanvas(mirrored[0]).X, 1, 1e-3f);
    EXPECT_NEAR(OnCanvas(mirrored[1]).X, -3, 1e-3f);
    EXPECT_EQ(mirrored[0].U, 0.0f) << "the texture's left column now lies on the right";
}

TEST(YeltSpritePlacement, NothingIsDrawnInSniperModeWhileHiddenOrBehindTheEye) {
    SpriteRig rig;
    Collision::ArenaSpace space;
    struct Case {
        const char* Label;
        bool Sniper;
        bool Visible;
        Vector3 Position;
    };
    const Case cases[] = {
        {"sniper mode", true, true, {8, 0, 5}},
        {"not visible", false, false, {8, 0, 5}},
        {"behind the eye", false, true, {-8, 0, 5}},
        {"level with the eye", false, true, {0, 3, 5}},
    };
    for (const Case& c : cases) {
        rig.Player().sniper_mode = c.Sniper;
        rig.Player().visible = c.Visible;
        EXPECT_TRUE(rig.DrawAt(c.Position, space).empty()) << c.Label;
        EXPECT_TRUE(rig.Target.TakeDraws().empty()) << c.Label;
    }
    EXPECT_EQ(rig.Sprite.RaysCast, 0);
}

TEST(YeltSpritePlacement, SurfacesNearThePlayerPullTheWholePictureForward) {
    // The yard: a floor at z 0 and a wall at x 150 facing -x. The eye looks along +x from x 120.
    SpriteRig rig;
    rig.Player().state = State::Still;
    Collision::ArenaSpace& yard = rig.Rig.Space;
    const auto drawFrom = [&](Vector3 position) {
        rig.Target.VertexUpdates.clear();
        rig.Sprite.Draw(rig.Player(), position, {120, 0, 5}, Forward, Up, Fov, yard);
        return rig.Target.VertexUpdates.at(0).Vertices;
    };
    const auto share = [](const Engine::Render::Vertex& v, float d) {
        return (v.X - 120) / d;
    };
    // Standing on the floor 8 units away: the rays to the picture's bottom meet the floor in front
    // of the feet, so the upper part comes forward too.
    const std::vector<Engine::Render::Vertex> onFloor = drawFrom({128, 0, 0});
    ASSERT_EQ(onFloor.size(), 12u);
    EXPECT_LT(share(onFloor[0], 8), 0.98f);
    EXPECT_GT(share(onFloor[0], 8), 0.1f);
    // Just behind the wall (less than half a unit): the wall counts and pulls the picture to it.
    const std::vector<Engine::Render::Vertex> inWall = drawFrom({150.3f, 0, 20});
    EXPECT_NEAR(share(inWall[0], 30.3f), 30 / 30.3f * 0.98f, 1e-3f);
    // Two units behind it the wall is not the player's and is left alone.
    const std::vector<Engine::Render::Vertex> behind = drawFrom({152, 0, 20});
    EXPECT_NEAR(share(behind[0], 32), 1.0f, 1e-5f);
}

TEST(YeltSpritePlacement, TheMuzzleFlashIsDrawnAheadAtItsOffsets) {
    SpriteRig rig;
    Collision::ArenaSpace space;
    rig.Player().state = State::Shot;
    rig.Player().flash_visible = true;
    rig.Player().flash_frame = 1;
    rig.Player().flash_x = 2;
    rig.Player().flash_y = 3;
    rig.Sprite.Draw(rig.Player(), {8, 0, 5}, Eye, Forward, Up, Fov, space);
    ASSERT_EQ(rig.Target.VertexUpdates.size(), 2u);
    EXPECT_EQ(rig.Target.VertexUpdates[1].Id, rig.Sprite.FlashBuffer());
    const std::vector<Engine::Render::Vertex>& flash = rig.Target.VertexUpdates[1].Vertices;
    ASSERT_EQ(flash.size(), 12u);
    for (const auto& v : flash) {
        EXPECT_NEAR(v.X, 8.05f, 1e-4f) << "both parts at the upper scale";
    }
    // Its columns move right by flash_x and its rows down by flash_y, on the billboard of the
    // player's depth moved 0.05 ahead.
    const float ahead = 8 / 8.05f;
    EXPECT_NEAR(OnCanvas(flash[0]).X, (-1 + 2) * ahead, 1e-3f);
    EXPECT_NEAR(OnCanvas(flash[0]).Y, (32 - 3) * ahead, 1e-3f);
    // A flash frame beyond the animation is not drawn.
    rig.Player().flash_frame = 2;
    rig.Target.VertexUpdates.clear();
    rig.Sprite.Draw(rig.Player(), {8, 0, 5}, Eye, Forward, Up, Fov, space);
    EXPECT_EQ(rig.Target.VertexUpdates.size(), 1u);
}

} // namespace
} // namespace Qor::Game::Yelt::Tests
