// The player's sprite standing on a fixture floor and the default touch layout of a 1920 x 1080
// window, drawn on software Vulkan, read back from the frame's screenshot and compared with
// reviewed golden pictures; and pixel checks that do not depend on them.

#include "GoldenPicture.h"
#include "FrameShot.h"
#include "GpuTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/TouchControls.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/geometry/Mto.h"
#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/run/Settings.h"
#include "game/hud/TouchView.h"
#include "game/player/YeltSprite.h"
#include "game/views/CameraView.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Path.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "tools/authoring/pictures/FontWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/PilImage.h"
#include "fixtures/PlayerArena.h"
#include "tools/authoring/pictures/SpriteWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game {
namespace {

using Engine::Platform::Window;
using Engine::Render::GpuBackend;
using Engine::Render::Renderer;

// Only the golden comparisons get this slack per colour channel; the pixel checks and the repeat
// checks below compare exactly.
constexpr int ChannelTolerance = 2;
// Blue 0.25 reads back as 64 (0.25 * 255 = 63.75, rounded), the value that the pixel checks expect
// as {0, 0, 64}.
const Engine::Render::Colour Background{0, 0, 0.25f, 1};

// Palette entries of the fixture: the floor, the sprite's body and its outline.
constexpr std::uint8_t FloorIndex = 3;
constexpr std::uint8_t BodyIndex = 200;
constexpr std::uint8_t OutlineIndex = 201;

// 256 entries of three bytes, so entry 200 starts at byte 600. Entries that are not set stay
// black. The level and the expected colours are both built from this, so a change here moves both
// together, except for the floor colours, which the test spells out.
Formats::ByteVector FixtureRgb() {
    Formats::ByteVector rgb(768, 0);
    const auto set = [&](std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        rgb[index * 3u] = r;
        rgb[index * 3u + 1] = g;
        rgb[index * 3u + 2] = b;
    };
    set(FloorIndex, 40, 120, 60);
    set(FloorIndex + 1, 60, 150, 80);
    set(BodyIndex, 250, 30, 40);
    set(OutlineIndex, 240, 220, 30);
    return rgb;
}

// Holds the devices in the order in which they depend on each other: the window, the renderer on
// it, the target on the renderer, and then the view under test. A derived fixture calls Open first
// in its SetUp, queues its drawing through the target and ends each picture with Shoot.
class PlayerViewsFrameTests : public ::testing::Test {
protected:
    // Takes the reports that are already waiting, so that the check in TearDown concerns this
    // suite's own drawing.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    // The offscreen size is set to the requested size, so that the picture does not depend on how
    // large a window the screen allows.
    void Open(int width, int height, bool touchControls) {
        window = std::make_unique<Window>("QOR", width, height, true, touchControls);
        renderer = std::make_unique<Renderer>(*window, GpuBackend::Auto);
        renderer->OffscreenWidth = width;
        renderer->OffscreenHeight = height;
        renderer->RenderFrame({}, Background);
        target = std::make_unique<Level::RendererTarget>(*renderer);
    }

    // Releases each object before the one it was built on. The reports are checked last, so that
    // those raised while the devices are destroyed count too.
    void TearDown() override {
        touch.reset();
        sprite.reset();
        target.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // Renders what was queued since the last picture. The counter gives every shot its own file
    // (frame1.bmp, frame2.bmp), so a test can take two without overwriting the first.
    Tests::PilImage Shoot(const Engine::Render::View& view = {}) {
        const std::string path = Path::Combine(folder.Path(), "frame" + std::to_string(++shots) + ".bmp");
        return Tests::RenderAndRead(*renderer, view, Background, path);
    }

    Tests::TempFolder folder;
    int shots = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Level::RendererTarget> target;
    std::unique_ptr<Yelt::YeltSprite> sprite;
    std::unique_ptr<Hud::TouchView> touch;
};

// At 480 x 360 one canvas unit is one pixel. The eye stands 5 above the yard's floor and looks
// along +x at the player 10 units away.
constexpr int SpriteWidth = 480;
constexpr int SpriteHeight = 360;
const Vector3 Eye{0, 0, 5};
const Vector3 Forward{1, 0, 0};
const Vector3 Up{0, 0, 1};
const Vector3 PlayerAt{10, 0, 0};
constexpr float Fov = 71.5f;

// A scene without any update step: the player, the floor and the camera are fixed, so whatever
// Frame draws depends on the constants above alone.
class SpriteFrame : public PlayerViewsFrameTests {
protected:
    void SetUp() override {
        Open(SpriteWidth, SpriteHeight, false);
        auto level = std::make_shared<Formats::Dti>();
        level->Palette = Formats::Palette::FromRgb(FixtureRgb());
        // "K_STILL": 12 x 40, the body's colour inside a one-pixel outline, its hot spot at the
        // bottom middle, so that the picture stands on the player's position.
        Formats::ByteVector pixels(12 * 40, BodyIndex);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 12; ++x) {
                if (x == 0 || x == 11 || y == 0 || y == 39) {
                    pixels[static_cast<std::size_t>(y * 12 + x)] = OutlineIndex;
                }
            }
        }
        // The hot spot's 6 is half of the width of 12, which centres the picture on the player's
        // column; the body check samples that column.
        const std::vector<Authoring::ArchiveEntry> entries{
            {"K_STILL", Authoring::SpriteEntry({Authoring::CodedFrame(12, 40, pixels, 6, -101 + 40)})}};
        auto archive =
            Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::BniFile(entries)));
        sprite = std::make_unique<Yelt::YeltSprite>(*target, archive, level, 0, nullptr);
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(Tests::PlayerArena::MtoBytes());
        // The arena has to be in the space before SetActive can name it, and the player is then
        // built on the space.
        space.Add(Formats::Mto::Read(bytes)->GetArena(Tests::PlayerArena::Name));
        space.SetActive({Tests::PlayerArena::Name});
        player = std::make_shared<Yelt::Yelt>(space, mixer, [](Yelt::Yelt::State) { return 1; });
        // The floor: a checked quad over x 0..40, y -20..20 at z 0.
        const Formats::ByteVector checks{FloorIndex, FloorIndex + 1, FloorIndex + 1, FloorIndex};
        floorTexture = target->CreateIndexTexture(2, 2, checks);
        // Two triangles without an index list: these six vertices are the count that Frame passes
        // to Draw. The texture coordinates grow by 8 over 40 units, which is 1 for every 5 units
        // of floor.
        const std::vector<Engine::Render::Vertex> quad{
            {0, -20, 0, 0, 0, 255, 255, 255, 255},  {40, -20, 0, 8, 0, 255, 255, 255, 255},
            {40, 20, 0, 8, 8, 255, 255, 255, 255},  {0, -20, 0, 0, 0, 255, 255, 255, 255},
            {40, 20, 0, 8, 8, 255, 255, 255, 255},  {0, 20, 0, 0, 8, 255, 255, 255, 255},
        };
        floorMesh = target->CreateMesh(quad);
    }

    // The sprite and the camera must get the same eye, axes and field of view, or the sprite would
    // no longer stand where the floor's projection puts the player. The aspect of 4:3 is that of
    // 480 x 360.
    Tests::PilImage Frame() {
        Engine::Render::Material floor;
        floor.Texture = floorTexture;
        // The floor borrows the sprite's palette texture, so its indices 3 and 4 find their
        // colours in the same fixture palette.
        floor.Palette = sprite->PaletteTexture();
        floor.Kind = Engine::Render::DrawKind::DoubleSided;
        target->Draw(floorMesh, 0, 6, floor, 0);
        sprite->Draw(*player, PlayerAt, Eye, Forward, Up, Fov, space);
        const CameraView camera = CameraView::Build(Eye, Forward, Up, Fov, 4.0f / 3.0f, 0.5f, 20000);
        return Shoot(camera.ToRenderView());
    }

    Engine::Audio::AudioEngine audio{true};
    // The lookup finds no sound for any name, so the mixer needs no sound data. The engine is
    // declared before the mixer that is initialised from it, and both come before the player,
    // which is therefore destroyed first.
    Audio::SoundMixer mixer{audio, [](const std::string&) { return std::nullopt; }};
    Collision::ArenaSpace space;
    std::shared_ptr<Yelt::Yelt> player;
    std::int32_t floorTexture = -1;
    std::int32_t floorMesh = -1;
};

TEST_F(SpriteFrame, TheSpritesColourShowsAtThePlayersProjectedPosition) {
    const Tests::PilImage image = Frame();
    ASSERT_TRUE(image.Ok);
    // The player's feet lie 5 below the eye at depth 10: half a unit of the canvas per unit of
    // slope, on the middle column.
    const float slope = 180.0f / std::tan(Fov * 0.5f * 3.1415927f / 180.0f);
    // With a field of view of 71.5 degrees, slope is about 180 / 0.72 = 250, so the feet land on
    // row 180 + 125 = 305 and the body is sampled on row 285.
    const int feetY = static_cast<int>(std::lround(180 + 0.5f * slope));
    const std::shared_ptr<const Formats::Palette> palette = Formats::Palette::FromRgb(FixtureRgb());
    const auto& colours = palette->Colours;
    const std::vector<std::uint8_t> body = image.At(SpriteWidth / 2, feetY - 20);
    for (std::size_t c = 0; c < 3; ++c) {
        // Colours holds four bytes per entry, hence the factor 4; the fourth is not compared.
        EXPECT_EQ(body[c], colours[BodyIndex * 4 + c]) << "channel " << c;
    }
    // The floor shows beside the player and below its feet, the background above the horizon.
    for (const auto& [x, y] : {std::pair{SpriteWidth / 2 + 40, feetY - 5}, std::pair{SpriteWidth / 2, feetY + 20}}) {
        const std::vector<std::uint8_t> floor = image.At(x, y);
        // Either check colour passes, because which square lies under the point is not worked out
        // here.
        EXPECT_TRUE(floor == (std::vector<std::uint8_t>{40, 120, 60}) ||
                    floor == (std::vector<std::uint8_t>{60, 150, 80}))
            << x << "," << y << ": " << int(floor[0]) << " " << int(floor[1]) << " " << int(floor[2]);
    }
    // The eye looks level, so the horizon is the middle row, 180, and row 10 lies far above the
    // floor.
    EXPECT_EQ(image.At(SpriteWidth / 2, 10), (std::vector<std::uint8_t>{0, 0, 64}));
}

// Nothing advances between the two frames, so a difference would mean that drawing itself changes
// state or leaves something behind.
TEST_F(SpriteFrame, MatchesItsGoldenPictureAndRepeatsExactly) {
    const Tests::PilImage first = Frame();
    const Tests::PilImage again = Frame();
    ASSERT_TRUE(first.Ok);
    EXPECT_EQ(first.Rgb, again.Rgb);
    Tests::ExpectGoldenPicture(first, "player_sprite", ChannelTolerance);
}

// The default touch layout of a 1920 x 1080 window, larger than the test X server's screen.
class TouchFrame : public PlayerViewsFrameTests {
protected:
    void SetUp() override {
        Open(1920, 1080, true);
        std::vector<Authoring::GlyphRecord> glyphs;
        // Only capital letters get a glyph; a label with other characters would need more here.
        for (char c = 'A'; c <= 'Z'; ++c) {
            glyphs.push_back(Authoring::PatternGlyph(static_cast<std::uint8_t>(c), 6, 1, 5, 100));
        }
        font = std::make_shared<const Hud::FontView>(target->CreateFont(
            Formats::Font::Read(Authoring::FontEntry(glyphs), 3), Formats::Palette::FromRgb(Authoring::GradientRgb(256))->Colours,
            nullptr, "FONTSML"));
        touch = std::make_unique<Hud::TouchView>(*target, font);
    }

    // Sends the setting through Settings::Apply instead of setting the window directly. The audio
    // engine and the input only serve that call and end with it.
    void Switch(Engine::Platform::TouchSetting setting) {
        Flow::Settings settings;
        settings.TouchControls = setting;
        // Matches the size given to Open, so that Apply does not bring in the default window size
        // of the settings.
        settings.WindowSize = {1920, 1080};
        Engine::Audio::AudioEngine audio(true);
        Engine::Platform::Input input;
        settings.Apply(audio, *window, *renderer, input);
        window->SetLookMode(1);
    }

    Tests::PilImage Frame() {
        touch->Draw(*window);
        return Shoot();
    }

    std::shared_ptr<const Hud::FontView> font;
};

TEST_F(TouchFrame, TheDefaultLayoutMatchesItsGoldenPictureAndRepeatsExactly) {
    Switch(Engine::Platform::TouchSetting::On);
    Engine::Platform::TouchControls* controls = window->ActiveTouchControls();
    ASSERT_NE(controls, nullptr);
    // A finger on the second button and one moving the stick.
    Engine::Platform::Input input;
    const std::vector<Engine::Platform::TouchButton> buttons = controls->Layout(1920, 1080);
    // The test presses buttons[1], so a shorter layout must stop it here.
    ASSERT_GE(buttons.size(), 2u);
    const Engine::Platform::TouchRect held = buttons[1].Rect;
    controls->FingerDown(1, {held.X + held.Width / 2, held.Y + held.Height / 2}, 1920, 1080, input);
    const Engine::Platform::TouchRect stick = controls->StickRect();
    const Engine::Platform::TouchPoint base{stick.X + stick.Width / 2, stick.Y + stick.Height / 2};
    controls->FingerDown(2, base, 1920, 1080, input);
    // The first touch at the stick's centre sets the base; the move then goes 60 across and 40 up
    // from it. Finger 2 is separate from finger 1, which keeps holding the button.
    controls->FingerMove(2, {base.X + 60, base.Y - 40}, 1920, 1080, input);
    // Without a stick in use the picture would show it at rest, so this stops the test before the
    // comparison.
    ASSERT_TRUE(controls->MoveStickCentre());
    const Tests::PilImage first = Frame();
    const Tests::PilImage again = Frame();
    ASSERT_TRUE(first.Ok);
    ASSERT_EQ(first.Width, 1920);
    EXPECT_EQ(first.Rgb, again.Rgb);
    Tests::ExpectGoldenPicture(first, "touch_controls", ChannelTolerance);
}

// The plain shot is taken before TouchView draws at all, which makes it the reference for a frame
// in which Draw must add nothing.
TEST_F(TouchFrame, WithTheTouchControlsOffTheFrameIsUnchanged) {
    Switch(Engine::Platform::TouchSetting::Off);
    EXPECT_EQ(window->ActiveTouchControls(), nullptr);
    const Tests::PilImage plain = Shoot();
    const Tests::PilImage drawn = Frame();
    ASSERT_TRUE(drawn.Ok);
    EXPECT_EQ(drawn.Rgb, plain.Rgb);
    // Two equal pictures could both be wrong, so the centre is also checked against the background
    // colour.
    EXPECT_EQ(drawn.At(960, 540), (std::vector<std::uint8_t>{0, 0, 64}));
}

} // namespace
} // namespace Qor::Game
