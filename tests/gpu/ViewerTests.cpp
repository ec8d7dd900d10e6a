// The level screen over the runtime's fixture level (three arenas, placed objects with scripts,
// the sprite and font archives) with the real renderer on a hidden window, a muted audio engine,
// input fed by calls and a temporary user folder.

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/devtools/GameCommands.h"
#include "game/run/GameState.h"
#include "game/run/LoadProgress.h"
#include "game/run/SaveGames.h"
#include "game/run/Settings.h"
#include "game/hud/HudView.h"
#include "game/hud/Messages.h"
#include "game/level/LevelData.h"
#include "game/menu/PauseMenu.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/mods/Gltf.h"
#include "game/mods/ModImages.h"
#include "game/mods/ModModels.h"
#include "game/player/Yelt.h"
#include "game/scripts/behaviours/Effects.h"
#include "game/viewer/FollowCamera.h"
#include "game/viewer/LevelObjectViews.h"
#include "game/viewer/SnapshotRestoreException.h"
#include "game/player/YeltSprite.h"
#include "game/viewer/SniperView.h"
#include "game/viewer/Viewer.h"
#include "game/viewer/ViewerObjectViews.h"
#include "game/views/EffectsView.h"
#include "game/views/LevelView.h"
#include "game/views/ObjectView.h"
#include "game/views/RopeView.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/PilImage.h"
#include "fixtures/PlayerAnimations.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/RuntimeLevelBuilder.h"
#include "fixtures/TempFolder.h"
#include "gpu/GpuTestSupport.h"
#include "gpu/MenuFixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>

namespace Qor::Game {
namespace {

using Engine::Platform::Action;
using Engine::Platform::MenuKey;
using Tests::ScopedOutCapture;

// Level time advances in fixed steps of this size. A frame of exactly this length runs one step,
// so the tests below can count frames and level steps as the same thing.
constexpr float Step = 1.0f / 60.0f;

// Each test builds its own level folder, user folder, window, renderer and Ui. A test sets
// options, settings and state first and then calls Make, since the screen takes its start
// conditions while it is constructed. After that it drives the screen by putting presses into
// input and calling Update, whose return value is the screen's event, 0 while the level goes on.
class ViewerTests : public ::testing::Test {
protected:
    // Takes the validation reports left by earlier suites, so that the check in TearDown fails
    // only for what these tests cause.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    // The level the screen plays.
    virtual Tests::LevelFixture FixtureLevel() const {
        // Starts from the shared fixture level and changes a copy of it. A derived fixture can
        // override this method and build on the result, as SetUp calls it through virtual dispatch
        // once the whole object exists.
        Tests::LevelFixture level = Tests::RuntimeLevel();
        level.Description.StartPosition = {3, 6, 0}; // inside HALL, the start arena
        // The player's animation sprites are added to the level's own sprites instead of replacing
        // them.
        for (auto& entry : Tests::PlayerAnimations())
            level.Sprites.push_back(std::move(entry));
        return level;
    }

    // The order matters: the level files must be written before QorData opens the folder, the
    // renderer needs the window, and the Ui needs all of the devices. The Ui works on the
    // fixture's input and settings themselves, so a test can change either one after this and the
    // Ui sees it.
    void SetUp() override {
        builder.Level(FixtureLevel());
        window = std::make_unique<Engine::Platform::Window>("QOR", 320, 240, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        // The offscreen picture gets the window's size, so frames written to files are 320 by 240
        // and the pixel arithmetic in the tests can use the picture's own width and height.
        renderer->OffscreenWidth = 320;
        renderer->OffscreenHeight = 240;
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        ui = std::make_unique<Menu::Ui>(std::make_shared<const Formats::QorData>(builder.Root()), *window, *renderer,
                                        *audio, input, settings, user.Path());
        options.Level = 3;
    }

    // Frees in the reverse order of construction, as the Ui uses the devices and the renderer uses
    // the window. Member destructors would keep the same order, but they run after this method.
    // The explicit resets let the last line also catch validation reports raised while the
    // renderer is being freed.
    void TearDown() override {
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // Builds a new screen from the current options and state. The progress object lives only for
    // this call. Its clock is not the real one: each reading adds 2,000,000 to a static counter,
    // so time moves on between readings however fast the machine is. The reported fractions
    // collect in reports, over all calls within a test.
    std::shared_ptr<Viewer> Make() {
        Flow::LoadProgress progress([this](float f) { reports.push_back(f); }, [] { return ticks += 2'000'000; });
        return std::make_shared<Viewer>(*ui, options, state, progress);
    }

    // A level screen whose runtime has run its first ticks (arena and objects in place).
    std::shared_ptr<Viewer> MakeRunning() {
        // Sixty frames of one step each are one second of level time. The checks are EXPECT and
        // not ASSERT because a function that returns a value can't use the ASSERT macros.
        auto viewer = Make();
        for (int i = 0; i < 60; ++i)
            viewer->Update(Step, nullptr);
        EXPECT_EQ(viewer->Runtime()->CurrentArena, "HALL");
        EXPECT_FALSE(viewer->Runtime()->Objects.empty());
        return viewer;
    }

    // Frames of dt until the screen returns an event; the number of frames run, or -1.
    static int FramesUntilEvent(Viewer& viewer, float dt, int limit, std::int32_t& event) {
        // Counts from 1, so an event in the very first frame gives 1. When the limit runs out,
        // event holds the 0 of the last frame and the result is -1, which callers can tell from
        // any real count.
        for (int frame = 1; frame <= limit; ++frame) {
            event = viewer.Update(dt, nullptr);
            if (event != 0)
                return frame;
        }
        return -1;
    }

    // The declaration order is also the order of safe destruction: what the Ui refers to (window,
    // renderer, audio, input, settings) stands before it and so outlives it, even if SetUp stops
    // half way.
    Tests::DataFolderBuilder builder;
    Tests::TempFolder user;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Flow::Settings settings;
    std::unique_ptr<Menu::Ui> ui;
    Flow::GameState state;
    ViewerOptions options;
    // The fractions passed to the progress callback, in the order they came.
    std::vector<float> reports;
    // Static, so the lambda in Make can change it without a capture. It keeps counting from one
    // test to the next, so no test may rely on its absolute value.
    static inline std::int64_t ticks = 0;
};

// Checks what the constructor alone does; no Update runs here. The output capture has to exist
// before Make, since the level line is written during construction.
TEST_F(ViewerTests, ConstructionReportsItsProgressAndStartsThePlayerAboveTheStart) {
    ScopedOutCapture out;
    auto viewer = Make();
    // Compares the whole list exactly, so a loading stage that is added, dropped or reordered
    // changes this test. The list ends at 1.0, the finished load.
    EXPECT_EQ(reports, (std::vector<float>{0.06f, 0.46f, 0.55f, 0.86f, 0.89f, 1.0f}));
    EXPECT_TRUE(std::regex_search(out.Text(), std::regex(R"(Level 3: 3 arenas, \d+ triangles, \d+ outlines, loaded in \d+ ms)")))
        << out.Text();
    // No position option: 3.0 above the description's start point, its start arena's music.
    EXPECT_EQ(viewer->Player()->position, Vector3(3, 6, 3));
    // The Original look: no level light, no mods line.
    EXPECT_EQ(viewer->Light(), nullptr);
    EXPECT_FALSE(out.Has("Mods:"));
    // Mode 1 is the captured pointer of normal play. Capture runs and the open pause menu use 0.
    EXPECT_EQ(window->LookMode(), 1);
    EXPECT_FALSE(viewer->CaptureMode());
}

// The look is read when a screen is made, so the same mod folder is tried with two screens: first
// with the default look, then with the Enhanced one.
TEST_F(ViewerTests, EnabledModsReplaceTheLevelsTexturesUnderTheEnhancedLookOnly) {
    // The tool writes a 2 by 2 picture of one flat colour under the name of the level's FLOOR
    // texture. Without that file the rest would test nothing, hence the ASSERT on the exit code.
    const Tests::ToolRun run = Tests::RunTool({Tests::Python, Tests::FixturePath("png/pil_flat.py"),
                                               user / "mods/castle/textures/LEVEL3/FLOOR.png=2x2:20c040ff"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    {
        // The inner block ends the first screen and its capture before the second ones are made,
        // so the text searched later comes from the Enhanced screen alone.
        ScopedOutCapture out;
        auto viewer = Make();
        EXPECT_FALSE(out.Has("Mods:")) << out.Text();
    }
    settings.Graphics = Engine::Render::Shading::Enhanced;
    ScopedOutCapture out;
    auto viewer = Make();
    // The pattern asks for at least one replaced texture: "[1-9]" rejects a count of 0, which
    // would mean the image was found but matched no texture of the level.
    EXPECT_TRUE(std::regex_search(
        out.Text(), std::regex(R"(Mods: mods 1: 1 images, 0 models; textures [1-9]\d* of [1-9]\d*, colour textures \d+ MB)")))
        << out.Text();
    // The same summary appears in the screen's description, there without the "Mods:" prefix and
    // the texture counts.
    const std::vector<std::string> lines = viewer->Describe();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "mods 1: 1 images, 0 models"), lines.end());
}

TEST_F(ViewerTests, EnabledModsReplaceTheLevelsModelsUnderTheEnhancedLookOnly) {
    // GUARD, a script template of one unnamed part, gets a triangle; XB's file is broken.
    Mods::GltfModel gltf;
    // The smallest mesh that can be drawn: three corners and one index triple. The texture
    // coordinates are all zero but there must be one for each position.
    Mods::GltfPrimitive triangle;
    triangle.Positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    triangle.TexCoords.assign(3, {0, 0});
    triangle.Indices = {0, 1, 2};
    gltf.Meshes.push_back({"GUARD", {triangle}});
    // One model lies directly in the models folder and one in the level's own subfolder, so both
    // places are covered. The good file has a lower case name, yet the model is listed as GUARD.
    Qor::Directory::CreateDirectory(user / "mods/castle/models/LEVEL3");
    Qor::File::WriteAllBytes(user / "mods/castle/models/guard.glb", Mods::Gltf::Write(gltf));
    Qor::File::WriteAllText(user / "mods/castle/models/LEVEL3/XB.glb", "broken");
    // The start of the error line expected for the broken file. Only the part up to the path is
    // compared, leaving the wording of the reason open.
    const std::string broken = fmt::format("Mod model {}: ", user / "mods/castle/models/LEVEL3/XB.glb");
    // Gets the mod models through the concrete views class. The result is null when the screen has
    // other views, no object view or no models loaded, so a null alone doesn't say which; under
    // the Original look null is the expected answer.
    const auto modelsOf = [](Viewer& viewer) {
        auto* views = dynamic_cast<ViewerObjectViews*>(viewer.ObjectViews().get());
        return views != nullptr && views->ObjectView() ? views->ObjectView()->ModModels : nullptr;
    };
    {
        // The Original look opens no model file.
        Tests::ScopedErrorCapture errors;
        ScopedOutCapture out;
        auto viewer = Make();
        EXPECT_EQ(modelsOf(*viewer), nullptr);
        EXPECT_EQ(errors.Text().find("Mod model"), std::string::npos) << errors.Text();
    }
    settings.Graphics = Engine::Render::Shading::Enhanced;
    Tests::ScopedErrorCapture errors;
    ScopedOutCapture out;
    auto viewer = Make();
    const auto models = modelsOf(*viewer);
    ASSERT_NE(models, nullptr);
    // The broken XB file is reported and left out, while the good model beside it is still loaded
    // and the screen is still built.
    EXPECT_EQ(models->Names, std::vector<std::string>{"GUARD"});
    EXPECT_NE(errors.Text().find(broken), std::string::npos) << errors.Text();
    EXPECT_TRUE(out.Has("Mods: mods 1: 0 images, 1 models; textures ")) << out.Text();
    const std::vector<std::string> lines = viewer->Describe();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "mods 1: 0 images, 1 models"), lines.end());
}

// Follows one cache through its rules: the same object while the enabled set is unchanged, a new
// one when a mod is switched, a new one after ReloadMods. The old pointers are held on purpose,
// since a freed object's address could be used again and make two different objects look the same.
TEST_F(ViewerTests, SharedModImagesAreLoadedAgainOnlyWhenTheEnabledSetChanges) {
    // An empty mod.txt is enough for a folder to count as a mod.
    for (const char* mod : {"a", "b"}) {
        Qor::Directory::CreateDirectory(user / fmt::format("mods/{}", mod));
        Qor::File::WriteAllText(user / fmt::format("mods/{}/mod.txt", mod), "");
    }
    // Only b gets an entry. Mod a has none and still counts as enabled, which is why one index is
    // expected below and not zero.
    settings.Mods["b"] = Flow::ModState::Off;
    ui->ReloadMods();
    EXPECT_EQ(ui->ModImages(), nullptr); // the Original look
    const auto first = ui->SharedModImages();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Indexes().size(), 1u);
    EXPECT_EQ(ui->SharedModImages(), first);
    // No ReloadMods follows this change: the next call has to notice by itself that the enabled
    // set differs from the one it loaded.
    settings.Mods["b"] = Flow::ModState::On;
    const auto second = ui->SharedModImages();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Indexes().size(), 2u);
    settings.Graphics = Engine::Render::Shading::Enhanced;
    // Under the Enhanced look ModImages hands out the shared object, where it gave null under the
    // Original look.
    EXPECT_EQ(ui->ModImages(), second);
    ui->ReloadMods();
    EXPECT_NE(ui->ModImages(), second);
    // With a level number each call makes a separate object. Both temporaries live until the end
    // of the comparison, so their addresses can't coincide by reuse.
    EXPECT_NE(ui->ModImages(3), ui->ModImages(3));
}

// The blocks share options and state, so each one undoes what it set or checks that the
// constructor used it up. Otherwise a setting would leak into the next block.
TEST_F(ViewerTests, ConstructionTableOfStartStates) {
    {
        // A beta level without the beta demo.
        options.Level = 961;
        // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the
        // exception and checks its type.
        EXPECT_THROW(
            {
                try {
                    Make();
                } catch (const Qor::InvalidOperationException& error) {
                    EXPECT_STREQ(error.what(), "The 1996 demo wasn't found");
                    throw;
                }
            },
            Qor::InvalidOperationException);
        options.Level = 3;
    }
    {
        // The fall's health of -5 starts at 0, after the pickups (a medkit among them).
        state.FallResult = Flow::FallResult{-5, {"MEDKIT"}};
        ScopedOutCapture out;
        auto viewer = Make();
        EXPECT_EQ(viewer->YeltHealth(), 0);
        // The fall's result is taken out of the state, so it counts for one level start only.
        EXPECT_FALSE(state.FallResult.has_value());
        EXPECT_TRUE(out.Has("Level starts with the fall's health -5 and pickups MEDKIT")) << out.Text();
    }
    {
        // A start arena without a spot.
        state.StartArena = "NOWHERE";
        ScopedOutCapture out;
        auto viewer = Make();
        EXPECT_TRUE(out.Has("No arena NOWHERE")) << out.Text();
        // The arena is cleared even though it wasn't found, so a wrong name is reported once and
        // not at each later start.
        EXPECT_FALSE(state.StartArena.has_value());
    }
    {
        // Capture without fps: no blending, the pointer stays free.
        options.Screenshot = Path::Combine(user.Path(), "shot.bmp");
        // No Update runs in this block, so the wait is not reached and no picture is written. Only
        // the mode chosen by the constructor is tested.
        options.Wait = 100;
        auto viewer = Make();
        EXPECT_TRUE(viewer->CaptureMode());
        EXPECT_EQ(window->LookMode(), 0);
        options.Screenshot.reset();
    }
    {
        // A pending message is shown and written.
        state.Message = "Game loaded";
        ScopedOutCapture out;
        auto viewer = Make();
        EXPECT_TRUE(out.Has("Game loaded"));
        EXPECT_FALSE(state.Message.has_value());
    }
}

TEST_F(ViewerTests, StepsAreFixedAndTheBacklogIsCapped) {
    auto viewer = Make();
    viewer->Update(0.01f, nullptr);
    EXPECT_EQ(viewer->LevelTime(), 0.0f);
    viewer->Update(0.01f, nullptr);
    EXPECT_EQ(viewer->LevelTime(), Step);
    EXPECT_NEAR(viewer->Backlog(), 0.0033333f, 1e-5f);
    // A long frame runs ten steps: the backlog is capped at 1/6 s.
    float expected = Step;
    // The expected time is summed step by step like the level's. Eleven times Step could differ in
    // the last bit, and the comparison below is exact.
    for (int i = 0; i < 10; ++i)
        expected += Step;
    // The backlog would be 1.0033 s, or 60 steps, but the cap of 1/6 s leaves 10. With the one
    // step from before that makes 11.
    viewer->Update(1.0f, nullptr);
    EXPECT_EQ(viewer->LevelTime(), expected);
}

// Covers the ways a level ends by itself: finished gives 6, ended gives 7, a sequence 9 and the
// player's death 8. The first two come after a delay, the others in the next frame. Each case
// needs a new screen, because a result stays once it is set.
TEST_F(ViewerTests, EventsOfTheLevelsEndDeathAndSequence) {
    struct Case {
        Scripts::ScriptRuntime::GameOver Value;
        std::int32_t Event;
        float Delay;
    };
    for (const Case& c : {Case{Scripts::ScriptRuntime::GameOver::Finished, 6, 0.5f},
                          Case{Scripts::ScriptRuntime::GameOver::Ended, 7, 5.0f}}) {
        auto viewer = Make();
        viewer->Runtime()->OnGameOver(c.Value);
        // The delay runs down by the same float steps as the screen's.
        float delay = c.Delay;
        // Counting with the loop instead of dividing keeps the rounding: 0.5 / Step is 30 on
        // paper, but the float remainder after 30 subtractions may lie just above zero and cost
        // one more frame. The limit of 400 leaves room for the 5 s case of about 300 frames.
        int expectedFrames = 0;
        while (delay > 0) {
            delay -= Step;
            ++expectedFrames;
        }
        std::int32_t event = 0;
        EXPECT_EQ(FramesUntilEvent(*viewer, Step, 400, event), expectedFrames);
        EXPECT_EQ(event, c.Event);
    }
    {
        auto viewer = Make();
        viewer->Runtime()->OnSequence();
        // A sequence has no delay: the event comes with the first frame after the call.
        EXPECT_EQ(viewer->Update(Step, nullptr), 9);
    }
    {
        auto viewer = Make();
        ScopedOutCapture out;
        // Set before the death, to see it carried from the level's statistics into the game state,
        // which outlives the screen.
        viewer->Runtime()->Stats->StrikeUsed = true;
        viewer->Player()->OnDied();
        EXPECT_EQ(viewer->Update(Step, nullptr), 8);
        EXPECT_TRUE(out.Has("Yelt died"));
        EXPECT_EQ(state.Level, 3);
        // The state is shared by all screens of this test, so a count of 1 also shows that the
        // finished and ended levels above added no death.
        EXPECT_EQ(state.Deaths, 1);
        EXPECT_TRUE(state.StrikeUsed);
    }
}

TEST_F(ViewerTests, PauseMenuStopsTheLevelTimeButMessagesRunDown) {
    auto viewer = Make();
    viewer->Update(0.1f, nullptr);
    // The reference for the whole pause: neither the frame that opens the menu nor the sixty after
    // it may add a step to it.
    const float time = viewer->LevelTime();
    viewer->Hud()->GetMessages()->AddText("HELLO", 3, 0.5f);
    input.PressMenuKey(MenuKey::Back);
    EXPECT_EQ(viewer->Update(Step, nullptr), 0);
    // Presses stay in the input until they are cleared. Without this line the next Update would
    // see the same Back again and close the menu it has just opened.
    input.ClearFrameEvents();
    EXPECT_TRUE(viewer->Pause()->IsOpen());
    EXPECT_EQ(window->LookMode(), 0);
    EXPECT_EQ(viewer->Describe().back(), "pause menu");
    // One second of frames, longer than the message's 0.5 s, so the message must have run down
    // although the level stood still.
    for (int i = 0; i < 60; ++i)
        viewer->Update(Step, nullptr);
    EXPECT_EQ(viewer->LevelTime(), time);
    const auto& messages = *viewer->Hud()->GetMessages();
    EXPECT_TRUE(!messages.Current() || messages.Remaining() < 0.5f);
    EXPECT_TRUE(messages.Queue().empty());
    // Back on the main page closes the menu, the pointer is captured again and the next frame
    // steps the level again.
    input.PressMenuKey(MenuKey::Back);
    EXPECT_EQ(viewer->Update(Step, nullptr), 0);
    input.ClearFrameEvents();
    EXPECT_FALSE(viewer->Pause()->IsOpen());
    EXPECT_EQ(window->LookMode(), 1);
    viewer->Update(Step, nullptr);
    EXPECT_GT(viewer->LevelTime(), time);
}

// The frame that opens the menu runs no level step, so the plain and the paused picture show the
// same moment of the level and can be compared pixel by pixel.
TEST_F(ViewerTests, PausedFrameIsTheLevelsPictureDimmedUnderTheMenu) {
    auto viewer = MakeRunning();
    const std::string plainPath = Path::Combine(user.Path(), "plain.bmp");
    const std::string pausedPath = Path::Combine(user.Path(), "paused.bmp");
    viewer->Update(Step, &plainPath);
    input.PressMenuKey(MenuKey::Back);
    viewer->Update(Step, nullptr);
    input.ClearFrameEvents();
    viewer->Update(Step, &pausedPath);
    const Tests::PilImage plain = Tests::ReadWithPil(plainPath);
    const Tests::PilImage paused = Tests::ReadWithPil(pausedPath);
    ASSERT_TRUE(plain.Ok && paused.Ok) << plain.Output << paused.Output;
    ASSERT_EQ(paused.Width, plain.Width);

    // Away from the rows and the hint line (both in the middle third of the canvas), the level
    // and its HUD keep 0.4 of their brightness: nothing is drawn over the dimming.
    const Menu::ScreenView& view = *ui->View;
    // Picture pixels per canvas unit, the canvas being 360 units high: 240 / 360 = 0.667. The
    // lambdas turn a pixel back into the menu's coordinates by dividing by this, then taking off
    // the view's offset and scale. Pixel column 160, for instance, is 240 units from the left
    // before the offset.
    const float perUnit = static_cast<float>(paused.Height) / 360;
    auto virtualX = [&](int x) { return (static_cast<float>(x) / perUnit - view.OffsetX) / view.Scale; };
    auto virtualY = [&](int y) { return (static_cast<float>(y) / perUnit - view.OffsetY) / view.Scale; };
    int compared = 0;
    int different = 0;
    bool lit = false;
    for (int y = 0; y < paused.Height; ++y) {
        for (int x = 0; x < paused.Width; ++x) {
            const float vx = virtualX(x);
            const float vy = virtualY(y);
            // Leaves out the middle columns where the menu's rows and hint are drawn. The band
            // from 240 to 325 in those same columns is still compared.
            if (vx > 200 && vx < 400 && (vy < 240 || (vy > 325 && vy < 360)))
                continue;
            const std::vector<std::uint8_t> before = plain.At(x, y);
            const std::vector<std::uint8_t> after = paused.At(x, y);
            ++compared;
            // At least one bright pixel must be in the plain picture. Two black pictures would
            // meet the 0.4 rule everywhere and prove nothing.
            lit = lit || before[0] > 100 || before[1] > 100 || before[2] > 100;
            for (std::size_t c = 0; c < 3; ++c) {
                // The tolerance of 1.5 covers rounding to whole colour values. A value of 101
                // should become 40.4, so 39 to 41 pass. The break counts a pixel once, however
                // many of its channels differ.
                if (std::abs(after[c] - 0.4 * before[c]) > 1.5) {
                    ++different;
                    break;
                }
            }
        }
    }
    EXPECT_TRUE(lit) << "the HUD's bar is lit";
    // Of the 76,800 pixels more than 38,400 must have been compared, so that a wrong offset or
    // scale can't skip most of the picture unnoticed.
    EXPECT_GT(compared, paused.Width * paused.Height / 2);
    EXPECT_EQ(different, 0);
}

TEST_F(ViewerTests, PauseMenuOfALevelWithAQuickSaveAndItsResults) {
    auto viewer = MakeRunning();
    // The save has to exist before the menu opens, as the expected list of rows includes Quick
    // load.
    ASSERT_TRUE(viewer->SaveToSlot("QUICK"));
    struct Case {
        int Downs;
        std::int32_t Event;
    };
    // From Resume: Quick save, Quick load, Options, Main menu, Quit.
    for (const Case& c : {Case{4, 2}, Case{5, 1}}) {
        SCOPED_TRACE(c.Event);
        Tests::ScopedOutCapture out;
        // The frame that opens the menu returns 0 and leaves the press to no one else.
        input.PressMenuKey(MenuKey::Back);
        EXPECT_EQ(viewer->Update(Step, nullptr), 0);
        EXPECT_TRUE(viewer->Pause()->IsOpen());
        input.ClearFrameEvents();
        // Only the first line of the output is compared, the one written when the menu opens.
        // Later lines may follow as the selection moves.
        EXPECT_EQ(out.Text().substr(0, out.Text().find('\n')),
                  "Menu: Resume | Quick save | Quick load | Options | Main menu | Quit");
        for (int i = 0; i < c.Downs; ++i) {
            input.PressMenuKey(MenuKey::Down);
            EXPECT_EQ(viewer->Update(Step, nullptr), 0);
            input.ClearFrameEvents();
        }
        input.PressMenuKey(MenuKey::Accept);
        EXPECT_EQ(viewer->Update(Step, nullptr), c.Event);
        input.ClearFrameEvents();
        // No key is pressed in this frame: the result is kept and returned again, so a caller that
        // misses one frame still gets it.
        EXPECT_EQ(viewer->Update(Step, nullptr), c.Event);
        if (c.Event == 2) {
            // The old screen is freed before the new one is built, since assigning directly would
            // keep both alive during the construction.
            viewer.reset(); // a result stays for the level's life
            viewer = MakeRunning();
        }
    }
}

TEST_F(ViewerTests, TheFollowCameraIsClippedAtSolidObjectsByTheRuntime) {
    auto viewer = MakeRunning();
    auto& runtime = *viewer->Runtime();
    ASSERT_TRUE(viewer->Follow()->ClipSegment);
    // A solid object of the player's arena with a model: a camera blocker.
    const auto found = std::find_if(runtime.Objects.begin(), runtime.Objects.end(), [&](const auto& o) {
        return o->Model && !o->Dead && o->Health != 0 && o->Arena == runtime.CurrentArena;
    });
    ASSERT_NE(found, runtime.Objects.end());
    const auto& object = *found;
    // Clears the bits 0x10 and 0x800 and sets 0x1000000, whatever the object's script chose, so
    // that it blocks the camera. The other flags are kept.
    object->Flags = (object->Flags & ~0x1000810u) | 0x1000000u;
    // A segment of 120 units along X with the object's position at its middle, so the clip must
    // shorten it well before the far end.
    const Vector3 from = object->Position + Vector3(-60, 0, 0);
    const Vector3 to = object->Position + Vector3(60, 0, 0);
    const Vector3 clipped = viewer->Follow()->ClipSegment(from, to);
    // The camera's own function must give the same point as the runtime's, which shows that the
    // screen connected the two.
    EXPECT_EQ(clipped, runtime.ClipToObjects(from, to));
    EXPECT_NE(clipped, to) << "the segment passes through the object's box";
}

TEST_F(ViewerTests, TargetPitchComesFromTrackingTheCacheOrTheArenaRecord) {
    auto viewer = MakeRunning();
    EXPECT_TRUE(viewer->StartCommandReady());
    auto& runtime = *viewer->Runtime();
    runtime.CurrentArena = "NOWHERE";
    // An arena without a record gives the fallback pitch of 4.0. Going back to HALL afterwards
    // must give HALL's 0.25 and not the fallback that was just returned.
    EXPECT_EQ(viewer->TargetPitch(), 4.0f);
    runtime.CurrentArena = "HALL";
    EXPECT_EQ(viewer->TargetPitch(), 0.25f);
    // Camera tracking neither reads nor changes the cache.
    runtime.CameraTrackTicks = 3;
    runtime.CameraTrackPitch = 12.0f;
    EXPECT_EQ(viewer->TargetPitch(), 12.0f);
    runtime.CameraTrackTicks = 0;
    EXPECT_EQ(viewer->TargetPitch(), 0.25f);
}

// The way of a save from end to end: the key press writes the snapshot's hash and opens the
// prompt, the prompt stores the game under a name, a second screen loads it into the state, and a
// third restores it. Comparing the hash of the first step with that of the last shows that nothing
// was lost on the way.
TEST_F(ViewerTests, QuickSaveThroughThePromptAndRestoreInANewScreen) {
    std::string hashLine;
    {
        ScopedOutCapture out;
        auto viewer = MakeRunning();
        input.PressAction(Action::QuickSave);
        viewer->Update(Step, nullptr);
        input.ClearFrameEvents();
        // The match refers into the captured text instead of owning it, so the two parts are
        // copied into hashLine straight away, before more output is added.
        const std::smatch found = [&] {
            std::smatch m;
            std::regex_search(out.Text(), m, std::regex(R"(snapshot hash ([0-9a-f]{16}), objects (\d+))"));
            return m;
        }();
        ASSERT_FALSE(found.empty()) << out.Text();
        hashLine = found[1].str() + ", objects " + found[2].str();
        // The prompt opens on the name entry with the level's place in the order, "3".
        EXPECT_TRUE(viewer->IsTextEntryActive());
        EXPECT_EQ(viewer->Describe().back(), "save prompt");
        // The default name erased and another typed, then Accept.
        Tests::MenuDevices::PushKey(SDL_SCANCODE_BACKSPACE, true);
        window->PumpEvents(input);
        input.TypedText += "mine";
        viewer->Update(Step, nullptr);
        EXPECT_FALSE(out.Has("Game saved"));
        Tests::MenuDevices::PushKey(SDL_SCANCODE_RETURN, true);
        window->PumpEvents(input);
        viewer->Update(Step, nullptr);
        EXPECT_TRUE(out.Has("Saved game MINE: level 3")) << out.Text();
        EXPECT_TRUE(out.Has("Game saved")) << out.Text();
        // The name is typed in lower case and stored in capitals. It stays in the state, which is
        // how a later screen knows what to load.
        EXPECT_EQ(state.SaveName, "MINE");
        EXPECT_FALSE(viewer->IsTextEntryActive());
        EXPECT_EQ(window->LookMode(), 1);
        EXPECT_TRUE(viewer->QuickSaveExists());
    }
    // A save written later under another name: the quick load still takes the saved name.
    Flow::SaveGame other;
    // The different level makes a wrong choice visible: loading the newest save would report level
    // 4 instead of 3.
    other.Level = 4;
    ASSERT_TRUE(Flow::SaveGames(user.Path()).Write("OTHER", other));
    auto viewer = Make();
    ScopedOutCapture out;
    input.PressAction(Action::QuickLoad);
    // Event 3 asks the caller to start the loaded game. The running screen doesn't change; it only
    // leaves the snapshot in the state, and the next constructor picks it up.
    EXPECT_EQ(viewer->Update(Step, nullptr), 3);
    input.ClearFrameEvents();
    EXPECT_TRUE(out.Has("Loaded game MINE: level 3")) << out.Text();
    ASSERT_TRUE(state.Snapshot.has_value());
    viewer.reset();
    auto restored = Make();
    EXPECT_TRUE(out.Has("restored hash " + hashLine)) << out.Text();
    EXPECT_TRUE(out.Has("Game loaded"));
}

TEST_F(ViewerTests, SavesAreRefusedWhenTheLevelCannotBeSaved) {
    auto viewer = MakeRunning();
    auto& runtime = *viewer->Runtime();
    // A refusal has to come before anything else happens: no hash line is written and no name
    // prompt is opened.
    const auto refused = [&](const char* what) {
        ScopedOutCapture out;
        viewer->QuickSave();
        EXPECT_TRUE(out.Has("Can't save now")) << what;
        EXPECT_FALSE(out.Has("snapshot hash")) << what;
        EXPECT_EQ(viewer->Describe().back().find("save prompt"), std::string::npos) << what;
    };
    // Each condition is undone before the next one is set, so that every refusal has a single
    // cause.
    runtime.Sequence = 1;
    runtime.SequenceObject = runtime.Objects.front();
    refused("sequence");
    runtime.Sequence = 0;
    runtime.SequenceObject.reset();
    viewer->Player()->sniper_mode = true;
    refused("sniper mode");
    viewer->Player()->sniper_mode = false;
    // The bytes ff and fe don't occur in UTF-8 text, so a snapshot with this type name can't be
    // written. The name is left as it is, and the direct SaveToSlot below is refused for the same
    // reason.
    runtime.Objects.front()->TypeName = "GU\xff\xfeRD";
    refused("not UTF-8");
    ScopedOutCapture out;
    EXPECT_FALSE(viewer->SaveToSlot("slot"));
    EXPECT_TRUE(out.Has("Can't save now"));
}

TEST_F(ViewerTests, QuickLoadWithoutSavesSaysSo) {
    auto viewer = Make();
    ScopedOutCapture out;
    EXPECT_FALSE(viewer->QuickSaveExists());
    viewer->QuickLoad();
    EXPECT_TRUE(out.Has("Nothing to load"));
    // With nothing to load no event is set, so the level simply goes on.
    EXPECT_EQ(viewer->Result(), 0);
}

TEST_F(ViewerTests, TypedLettersAreUpperCasedAndOthersIgnored) {
    auto viewer = Make();
    ScopedOutCapture out;
    // The code toggles the setting, so it must be on beforehand for "Gore off" to be the outcome.
    settings.Gore = true;
    // The gore code typed in lower case with digits and punctuation in between.
    input.TypedText = "plum1ket.va9wris";
    viewer->Update(Step, nullptr);
    input.ClearFrameEvents();
    EXPECT_TRUE(out.Has("Gore off")) << out.Text();
    EXPECT_EQ(viewer->Runtime()->Option, 0);
}

TEST_F(ViewerTests, AScreenshotThatCannotBeWrittenIsReportedAndTheLevelGoesOn) {
    const std::string blocker = Path::Combine(user.Path(), "file");
    // An ordinary file stands where the path needs a folder, so the write fails on every platform
    // without touching access rights.
    File::WriteAllText(blocker, "not a folder");
    options.Screenshot = Path::Combine(blocker, "shot.bmp");
    auto viewer = Make();
    ScopedOutCapture out;
    // The failure doesn't change the event: the capture still ends with 1, and the line with the
    // player's position is still written.
    EXPECT_EQ(viewer->Update(Step, nullptr), 1);
    EXPECT_TRUE(out.Has("Not saved " + *options.Screenshot + ": ")) << out.Text();
    EXPECT_FALSE(out.Has("Saved " + *options.Screenshot));
    EXPECT_TRUE(out.Has("Yelt at "));
}

TEST_F(ViewerTests, ACaptureSnapshotThatCannotBeWrittenKeepsItsHashLine) {
    // A file named "saves" takes the place of the save folder, so storing the snapshot fails while
    // the picture, which goes directly into the user folder, can still be written.
    File::WriteAllText(Path::Combine(user.Path(), "saves"), "not a folder");
    options.Screenshot = Path::Combine(user.Path(), "shot.bmp");
    options.Snapshot = "snap";
    auto viewer = Make();
    ScopedOutCapture out;
    EXPECT_EQ(viewer->Update(Step, nullptr), 1);
    EXPECT_TRUE(out.Has("Saved " + *options.Screenshot)) << out.Text();
    EXPECT_TRUE(std::regex_search(out.Text(), std::regex(R"(snapshot hash [0-9a-f]{16}, objects \d+)")));
    EXPECT_TRUE(out.Has("Snapshot snap not saved"));
}

TEST_F(ViewerTests, APendingSnapshotWithoutLevelLeavesTheConstructor) {
    // Valid text with a player but no level, so reading it works and restoring it is what fails.
    // The constructor throws, and no half restored screen comes out of it.
    state.Snapshot = R"({"yelt":{"health":5,"position":[0,0,0],"yaw":0}})";
    try {
        Make();
        FAIL() << "no exception";
    } catch (const SnapshotRestoreException& error) {
        // rfind with start position 0 looks only at the beginning, so this checks that the message
        // starts with the prefix.
        EXPECT_EQ(std::string(error.what()).rfind("Saved game not restored: ", 0), 0u) << error.what();
    }
}

// ScriptedHolds depends only on the options and the time, so no screen is needed. With a delay of
// 1.0 and a walk of 0.5 Forward is held from 1.0 s to 1.5 s, which is 30 steps.
TEST_F(ViewerTests, ScriptedHoldsFollowTheDelayWalkAndUseTimes) {
    options.Walk = 0.5f;
    options.Delay = 1.0f;
    options.Use = true;
    int forward = 0;
    int use = 0;
    float t = 0;
    // A negative time means that no hold was seen yet. If Forward were not held at all, first
    // would stay at -1 and fail the check against 1.0.
    float first = -1;
    float last = -1;
    for (int i = 0; i < 180; ++i) {
        t += Step;
        for (const auto& [action, held] : Viewer::ScriptedHolds(options, t)) {
            if (action == Action::Forward && held) {
                ++forward;
                if (first < 0)
                    first = t;
                last = t;
            }
            if (action == Action::UseItem && held)
                ++use;
        }
    }
    EXPECT_GE(first, 1.0f);
    EXPECT_LE(last, 1.5f);
    EXPECT_GE(forward, 30);
    // The use key is held for about a tenth of a second. The rounding of the summed time decides
    // whether the step at the border still counts, so 6 and 7 are both right.
    EXPECT_TRUE(use == 6 || use == 7) << use;
}

TEST_F(ViewerTests, FrameCaptureWritesEveryFourthFrameAndQuits) {
    // Three pictures, one every fourth frame.
    options.Frames = Flow::FrameCapture{user.Path(), 3, 4};
    auto viewer = Make();
    ScopedOutCapture out;
    std::int32_t event = 0;
    int frames = 0;
    // The limit of 50 frames keeps a capture that fails to end from hanging the test.
    while (event == 0 && frames < 50) {
        event = viewer->Update(Step, nullptr);
        ++frames;
    }
    EXPECT_EQ(event, 1);
    // The counter starts at 0, so the frame with counter 8 is the ninth, and the event comes with
    // the last picture.
    EXPECT_EQ(frames, 9); // counters 0, 4 and 8
    for (const char* name : {"frame000.bmp", "frame001.bmp", "frame002.bmp"}) {
        const Tests::PilImage image = Tests::ReadWithPil(Path::Combine(user.Path(), name));
        ASSERT_TRUE(image.Ok) << image.Output;
        EXPECT_EQ(image.Width, 320);
        EXPECT_EQ(image.Height, 240);
    }
    EXPECT_FALSE(File::Exists(Path::Combine(user.Path(), "frame003.bmp")));
    EXPECT_TRUE(out.Has("Yelt at ")) << out.Text();
}

TEST_F(ViewerTests, TraceAndProfileLinesDescribeTheRunningLevel) {
    options.Trace = true;
    options.Profile = true;
    auto viewer = Make();
    ScopedOutCapture out;
    // One frame more than a second: sixty float steps may add up to just under 1.0, and the
    // profile is written only when the time passes it.
    for (int i = 0; i < 61; ++i)
        viewer->Update(Step, nullptr);
    EXPECT_TRUE(std::regex_search(out.Text(), std::regex(R"(trace \d+\.\d{3} yelt 3\.00 6\.00 [-\d.]+ camera )")))
        << out.Text();
    // Once, in the step where the level time passes 1 s.
    const std::string profile = "Profile 1s: objects ";
    const auto first = out.Text().find(profile);
    ASSERT_NE(first, std::string::npos) << out.Text();
    // A second search behind the first hit finds nothing, so the profile was written once and not
    // in each step after the first second.
    EXPECT_EQ(out.Text().find(profile, first + 1), std::string::npos);
    EXPECT_TRUE(out.Has(", arena HALL, second "));
    EXPECT_TRUE(out.Has("  effects 0, debris pieces 0, fans "));
    EXPECT_TRUE(std::regex_search(out.Text(), std::regex(R"(  GUARD_5 HALL \(2\.0, 5\.0, -?\d+\.0\) yaw \d+ move )")))
        << out.Text();
    EXPECT_TRUE(out.Has("  sky 0 (Sky)"));
    EXPECT_TRUE(out.Has("  music "));
    // The description begins with the overlay's two level lines.
    const std::vector<std::string> lines = viewer->Describe();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Yelt -?\d+\.\d\d -?\d+\.\d\d -?\d+\.\d\d yaw -?\d+ \w+)")))
        << lines[0];
    EXPECT_EQ(lines[1].rfind("level 3 arena HALL, objects ", 0), 0u) << lines[1];
}

// Switches on several drivers at once to see that they run side by side in one capture. The wait
// of 1.5 s is about 90 frames, well inside the limit of 200, and a result of -1 would fail the
// check for more than 0.
TEST_F(ViewerTests, TheTestDriversRunInTheStepsAndTheSoakReportEndsTheCapture) {
    options.Soak = 7;
    options.Walk = 5; // a press of the level's own that the soak run leaves out
    options.Delay = 0.5f; // the guard is there by then
    options.Ride = "GUARD";
    options.Profile = true;
    options.Screenshot = Path::Combine(user.Path(), "end.bmp");
    options.Wait = 1.5f;
    auto viewer = Make();
    ScopedOutCapture out;
    std::int32_t event = 0;
    EXPECT_GT(FramesUntilEvent(*viewer, Step, 200, event), 0);
    EXPECT_EQ(event, 1);
    // With this delay and walk Forward would be held from 0.5 s to 5.5 s, so at the end of the
    // capture at 1.5 s it would still be down if the soak run had not left it out.
    EXPECT_FALSE(input.VirtualHeld.contains(Action::Forward));
    // The ride test mounted the guard; the profile lines give the ride status.
    EXPECT_TRUE(out.Has("\nriding GUARD\n")) << out.Text();
    EXPECT_TRUE(std::regex_search(out.Text(), std::regex("\nSoak end t 1\\.5: arenas 1 \\(HALL\\), objects \\d+, shots 0, "
                                                         "hits 0, kills 0, heals 0, Yelt at -?\\d+ -?\\d+ -?\\d+ "
                                                         "\\w*, problems \\d+\n")))
        << out.Text();
}

TEST_F(ViewerTests, CheatsSwitchedOnInAMenuHoldInTheNextLevel) {
    // The commands get a target function that returns null, as in a menu where no level is
    // running. The cheats must therefore be kept outside the level and be applied when the next
    // screen is built.
    DevTools::GameCommands commands(*ui, state, [] { return std::shared_ptr<DevTools::ILevelTarget>(); });
    EXPECT_EQ(commands.ToggleGod(), 1);
    EXPECT_EQ(commands.ToggleOneHit(), 1);
    auto viewer = Make();
    EXPECT_EQ(viewer->Player()->god_mode, 1);
    // A cheat that wasn't switched on stays off, so the screen takes over each one separately.
    EXPECT_EQ(viewer->Player()->noclip, 0);
    EXPECT_TRUE(viewer->Runtime()->OneHit);
    ASSERT_NE(viewer->LevelTarget(), nullptr);
    EXPECT_EQ(viewer->LevelTarget()->Describe().Level, 3);
}

// Weak pointers watch the parts of a level without keeping them alive. After the screen is gone
// all of them must have expired; one that hasn't points to a cycle or to a forgotten owner.
TEST_F(ViewerTests, DestroyingTheScreenFreesTheLevel) {
    std::weak_ptr<Scripts::ScriptRuntime> runtime;
    std::weak_ptr<Yelt::Yelt> player;
    std::weak_ptr<Yelt::FollowCamera> camera;
    std::weak_ptr<Level::LevelView> levelView;
    std::weak_ptr<Hud::HudView> hud;
    std::weak_ptr<ILevelObjectViews> views;
    std::weak_ptr<Objects::QorObject> first;
    std::weak_ptr<Objects::QorObject> second;
    {
        auto viewer = MakeRunning();
        for (int i = 0; i < 10; ++i)
            viewer->Update(Step, nullptr);
        runtime = viewer->Runtime();
        player = viewer->Player();
        camera = viewer->Follow();
        levelView = viewer->LevelViewOf();
        hud = viewer->Hud();
        views = viewer->ObjectViews();
        auto& objects = viewer->Runtime()->Objects;
        ASSERT_GE(objects.size(), 2u);
        // The two objects refer to each other. If such links own their target, reference counts
        // alone wouldn't free the pair, so the level's end has to break the link.
        objects[0]->Linked = objects[1];
        objects[1]->Linked = objects[0];
        first = objects[0];
        second = objects[1];
        // Called before the last pointer to the screen goes, so both the leaving and the
        // destruction belong to what is tested.
        viewer->Leave();
    }
    EXPECT_TRUE(runtime.expired());
    EXPECT_TRUE(player.expired());
    EXPECT_TRUE(camera.expired());
    EXPECT_TRUE(levelView.expired());
    EXPECT_TRUE(hud.expired());
    EXPECT_TRUE(views.expired());
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
}

// The level screen over the fixture level whose guards are a cross of two upright squares, 4
// units wide and high around the model's origin, in one palette colour.
class ViewerObjectTests : public ViewerTests {
protected:
    // An index into the palette, also used with a minus sign as the triangles' material.
    static constexpr std::int16_t GuardColour = 200;

    // Changes only the GUARD template and keeps the rest of the base fixture, so the arenas and
    // placements the other helpers count on stay the same.
    Tests::LevelFixture FixtureLevel() const override {
        Tests::LevelFixture level = ViewerTests::FixtureLevel();
        for (auto& [type, model] : level.Scripts.Templates) {
            if (type == "GUARD")
                model = CrossModel();
        }
        return level;
    }

    // Two squares crossing at right angles show a surface from every horizontal direction, so the
    // test pixel is covered wherever the camera stands around the guard.
    static Authoring::ModelFixture CrossModel() {
        Authoring::ModelFixture model = Tests::SmallModel();
        Authoring::ModelPartFixture& part = model.Parts.front();
        // Vertices 0 to 3 lie in the plane Y = 0 and 4 to 7 in the plane X = 0. Both squares
        // contain the origin, so the object's position is itself a point on the model.
        part.Vertices = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2},
                         {0, -2, -2}, {0, 2, -2}, {0, 2, 2}, {0, -2, 2}};
        part.Triangles.clear();
        for (const std::int16_t first : {0, 4}) {
            // Splits each square into two triangles that share its first corner: (0, 1, 2) and (0,
            // 2, 3), then (4, 5, 6) and (4, 6, 7).
            for (const auto& [b, c] : {std::pair<std::int16_t, std::int16_t>{1, 2}, {2, 3}}) {
                Authoring::TriangleFixture triangle;
                triangle.A = first;
                triangle.B = static_cast<std::int16_t>(first + b);
                triangle.C = static_cast<std::int16_t>(first + c);
                triangle.Material = -GuardColour; // a colour code: palette entry 200
                part.Triangles.push_back(triangle);
            }
        }
        // The box is given as lowest and highest value for each axis. It has to follow the new
        // vertices, for the part as well as for the model.
        part.Box = model.Box = {-2, 2, -2, 2, -2, 2};
        return model;
    }

    // Places the first guard four units before the camera and lets the level run until its
    // drawn pose has caught up; the guard.
    static Objects::QorObject& GuardBeforeTheCamera(Viewer& viewer) {
        Objects::QorObject* guard = nullptr;
        for (const auto& object : viewer.Runtime()->Objects) {
            if (object->TypeName == "GUARD" && object->Arena == "HALL")
                guard = object.get();
        }
        EXPECT_NE(guard, nullptr);
        const Vector3 forward = viewer.Follow()->Forward;
        // The position is written directly, in the camera's line of sight. The eye is taken from
        // the 4:3 view, the shape of the 320 by 240 picture.
        guard->Position = viewer.Follow()->View(CameraView::FourByThree).Eye + forward * 4.0f;
        for (int i = 0; i < 6; ++i)
            viewer.Update(Step, nullptr);
        return *guard;
    }

    // One frame written to a picture, and the pixel that shows the point.
    std::vector<std::uint8_t> PixelOfFrame(Viewer& viewer, Vector3 point) {
        // Draws one frame, which also runs one level step, and then projects the point by hand to
        // find its pixel.
        const std::string path = Path::Combine(user.Path(), "frame.bmp");
        viewer.Update(Step, &path);
        const Tests::PilImage image = Tests::ReadWithPil(path);
        EXPECT_TRUE(image.Ok) << image.Output;
        if (!image.Ok)
            return {};
        // The view that frame was drawn with.
        const Matrix4x4 m = viewer.Follow()->View(renderer->GetAspectRatio()).ViewProjection;
        // The point is a row vector multiplied from the left, so each sum runs down a column of
        // the matrix. Dividing by w gives coordinates from -1 to 1.
        const float w = point.X * m.M14 + point.Y * m.M24 + point.Z * m.M34 + m.M44;
        const float x = (point.X * m.M11 + point.Y * m.M21 + point.Z * m.M31 + m.M41) / w;
        const float y = (point.X * m.M12 + point.Y * m.M22 + point.Z * m.M32 + m.M42) / w;
        EXPECT_GT(w, 0.0f);
        // Maps -1 to 1 onto the picture, with y turned round because picture rows count downwards.
        // The middle, x = 0 and y = 0, becomes pixel (160, 120).
        const int px = static_cast<int>((x + 1) / 2 * static_cast<float>(image.Width));
        const int py = static_cast<int>((1 - y) / 2 * static_cast<float>(image.Height));
        EXPECT_TRUE(px >= 0 && px < image.Width && py >= 0 && py < image.Height) << px << ", " << py;
        // The EXPECT above only records the failure and goes on, so this return keeps At from
        // being called outside the picture.
        if (px < 0 || px >= image.Width || py < 0 || py >= image.Height)
            return {};
        return image.At(px, py);
    }

    std::vector<std::uint8_t> GuardColourOf(const Viewer& viewer) const {
        Level::LevelData& level = *viewer.LevelOf();
        const auto& colours = level.PaletteFor(*level.FindArena("HALL"))->Colours;
        // The palette has four bytes for each entry, so entry 200 starts at byte 800. Only the
        // first three are returned, to match the three channels of a picture's pixel.
        const auto entry = static_cast<std::size_t>(GuardColour) * 4;
        return {colours[entry], colours[entry + 1], colours[entry + 2]};
    }
};

TEST_F(ViewerObjectTests, AnObjectBeforeTheCameraShowsItsColourUnlessHiddenAndRopesAndSpritesReachTheirViews) {
    auto viewer = MakeRunning();
    auto* views = dynamic_cast<ViewerObjectViews*>(viewer->ObjectViews().get());
    ASSERT_NE(views, nullptr) << "the level screen makes its own views";
    ASSERT_NE(views->ObjectView(), nullptr);
    ASSERT_NE(views->EffectsView(), nullptr);
    ASSERT_NE(views->RopeView(), nullptr);
    EXPECT_NE(views->PlayerSprite(), nullptr);
    EXPECT_NE(views->SniperView(), nullptr);
    // The guard's model was prepared while the level was built, under HALL's palette set.
    EXPECT_FALSE(views->ObjectView()->Layouts.empty());
    // Taken before the guard is drawn in front of the camera, so that a layout built late, during
    // drawing, would show up as a higher count.
    const std::int32_t layoutsBuilt = views->ObjectView()->LayoutsBuilt;
    // The palette path of the Original look.
    EXPECT_EQ(views->EffectsView()->Shading, 0);

    Objects::QorObject& guard = GuardBeforeTheCamera(*viewer);
    const Vector3 centre = guard.Position;
    // An exact match is possible because the Original look draws the palette colour unchanged.
    EXPECT_EQ(PixelOfFrame(*viewer, centre), GuardColourOf(*viewer));
    // Drawing it built no Layout: the one prepared is used.
    EXPECT_EQ(views->ObjectView()->LayoutsBuilt, layoutsBuilt);

    // Its one part hidden (the arena tracking sets Visible anew each tick), the floor or the sky
    // shows there.
    guard.HiddenParts = 1;
    EXPECT_NE(PixelOfFrame(*viewer, centre), GuardColourOf(*viewer));

    // A rope from the guard and a sprite of HALL's floor texture reach their views.
    guard.RopeMask = 1;
    // There are four slots for points. With this mask the rope view receives a rope of two, and
    // the remaining slots are only filled up.
    guard.RopePoints = {centre, centre + Vector3(0, 0, 3), Vector3{}, Vector3{}};
    auto effect = std::make_shared<Scripts::Effects::Effect>();
    effect->kind = 3;
    effect->arena = "HALL";
    effect->name = "FLOOR";
    effect->position = centre;
    // Long enough for the effect to outlast the Update below, so that it is still there when the
    // views collect their items.
    effect->remaining = 100;
    viewer->Runtime()->Effects->effects.push_back(effect);
    viewer->Update(Step, nullptr);
    ASSERT_EQ(views->RopeView()->Items.size(), 1u);
    EXPECT_EQ(views->RopeView()->Items.front().Count, 2);
    ASSERT_EQ(views->EffectsView()->Items.size(), 1u);
    EXPECT_FALSE(views->EffectsView()->Items.front().Far);
}

TEST_F(ViewerObjectTests, UnderTheEnhancedLookTheEffectsTakeTheUnlitPathAndTheObjectIsDrawn) {
    settings.Graphics = Engine::Render::Shading::Enhanced;
    // The renderer has its own switch for the look, set here together with the setting before the
    // screen is made.
    renderer->EnhancedLook = true;
    auto viewer = MakeRunning();
    auto* views = dynamic_cast<ViewerObjectViews*>(viewer->ObjectViews().get());
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(views->EffectsView()->Shading, ViewerObjectViews::EnhancedLook);
    ASSERT_NE(viewer->Light(), nullptr);

    Objects::QorObject& guard = GuardBeforeTheCamera(*viewer);
    const Vector3 centre = guard.Position;
    // Lighting changes the colours, so no palette value can be expected here. The test compares
    // the same pixel with the guard shown and hidden instead.
    const std::vector<std::uint8_t> shown = PixelOfFrame(*viewer, centre);
    guard.HiddenParts = 1;
    const std::vector<std::uint8_t> behind = PixelOfFrame(*viewer, centre);
    // A failed picture gives an empty vector, which would also differ from the second pixel. The
    // size check keeps that from passing as a drawn guard.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown, behind) << "the guard covers what is behind it";
}

} // namespace
} // namespace Qor::Game
