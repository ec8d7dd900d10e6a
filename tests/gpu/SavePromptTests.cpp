// The save-name prompt over the menu services on software Vulkan: keys and the pointer come
// through SDL's event queue, typed text through the input's own fields. The name entry's rules,
// the question's pointer bands and keys, the saves it writes (read back with Python's json
// module) and its failures, what it draws, and its name entry against a reviewed golden picture.

#include "GoldenPicture.h"
#include "GpuTestSupport.h"
#include "MenuFixture.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/SaveGame.h"
#include "game/run/SaveGames.h"
#include "game/run/Settings.h"
#include "game/hud/Fonts.h"
#include "game/menu/SavePrompt.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/PilImage.h"
#include "fixtures/StatsFixtures.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Flow::SaveGame;
using Tests::ScopedOutCapture;

// A 480 x 360 window: the 2D canvas is 480 x 360 units, one per pixel, and the 600 x 360 menu
// canvas fits at scale 0.8, 36 units from the top.
constexpr int Width = 480;
constexpr int Height = 360;
constexpr float Scale = 0.8f;
constexpr float Top = 36;
constexpr float Tick = 1.0f / 30.0f;

// The pointer moved to a height of the menu canvas (window units are canvas units here).
using Tests::MenuDevices;

// A key pressed and released.
void Press(SDL_Scancode key) {
    MenuDevices::PushKey(key, true);
    MenuDevices::PushKey(key, false);
}

// The pointer moved to a height of the menu canvas (window units are canvas units here).
void PushCanvasPointer(float virtualY) {
    MenuDevices::PushMotion(300 * Scale, virtualY * Scale + Top);
}

// The left button clicked where the pointer is.
void Click(float virtualY) {
    MenuDevices::PushButton(SDL_BUTTON_LEFT, true, 300 * Scale, virtualY * Scale + Top);
    MenuDevices::PushButton(SDL_BUTTON_LEFT, false, 300 * Scale, virtualY * Scale + Top);
}

SaveGame SaveOf(std::int32_t type, std::int32_t level) {
    SaveGame save;
    save.Type = type;
    save.Level = level;
    save.Time = "2024-03-09T07:05:02";
    if (type == SaveGame::InLevel) {
        save.Snapshot = R"({"objects":[1,2]})";
    }
    return save;
}

class SavePromptTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        data.File("misc/QorFont.FTI", Tests::PromptFontArchive());
        window = std::make_unique<Engine::Platform::Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        renderer->RenderFrame({}, {0, 0, 0, 1}); // the canvas takes the target's aspect ratio
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        ui = std::make_unique<Ui>(std::make_shared<const Formats::QorData>(data.Root()), *window, *renderer, *audio,
                                  input, settings, user.Path());
        Level::RendererTarget target(*renderer);
        fonts = std::make_shared<Fonts>(target, *ui->MenuArchive, nullptr, nullptr);
        window->PumpEvents(input); // the window's own start-up events
    }
    void TearDown() override {
        fonts.reset();
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    std::unique_ptr<SavePrompt> Make(std::int32_t type, const std::string& name, std::int32_t level = 6) {
        return std::make_unique<SavePrompt>(*ui, fonts, Flow::SaveGames(user.Path()), SaveOf(type, level), name);
    }

    // One frame of 1/30 s: the queued events, then the typed text, then the prompt's update and
    // its drawing; the frame's draws are dropped unless asked for.
    void Frame(SavePrompt& prompt, const std::string& typed = "") {
        window->PumpEvents(input);
        input.TypedText += typed;
        ui->View->Fit();
        prompt.Update(input, Tick);
        prompt.Draw();
        renderer->Queue.Discard();
    }

    // The virtual tops (rounded to a tenth) of the glyphs one frame of the prompt draws.
    std::multiset<float> GlyphTops(SavePrompt& prompt) {
        window->PumpEvents(input);
        ui->View->Fit();
        prompt.Update(input, Tick);
        prompt.Draw();
        std::multiset<float> tops;
        for (const Tests::QueuedQuad& quad : Tests::QueuedQuads(*renderer)) {
            if (quad.Material.Texture == fonts->Big->AtlasTexture) {
                tops.insert(std::round((quad.Rect.Y - Top) / Scale * 10) / 10);
            }
        }
        renderer->Queue.Discard();
        return tops;
    }

    std::string SavePath(const std::string& name) const { return Flow::SaveGames(user.Path()).PathOf(name); }

    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    Tests::TempFolder folder;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Flow::Settings settings;
    std::unique_ptr<Ui> ui;
    std::shared_ptr<Fonts> fonts;
};

TEST_F(SavePromptTests, NameEntryTable) {
    struct Case {
        const char* What;
        std::string DefaultName;
        std::vector<SDL_Scancode> Keys;
        std::string Typed;
        std::string Name;
        std::int32_t Cursor;
    };
    const std::vector<Case> cases = {
        {"11 characters cut to 8, typing past them ignored", "ABCDEFGHIJK", {}, "XY", "ABCDEFGH", 8},
        {"after moving back a typed one replaces the last", "ABCDEFGHIJK", {SDL_SCANCODE_LEFT}, "z", "ABCDEFGZ", 8},
        {"typing over the start", "XYZ", {SDL_SCANCODE_HOME}, "ab", "ABZ", 2},
        {"Backspace at the start", "XYZ", {SDL_SCANCODE_HOME, SDL_SCANCODE_BACKSPACE}, "", "XYZ", 0},
        {"Backspace at the end", "XYZ", {SDL_SCANCODE_BACKSPACE}, "", "XY", 2},
        {"Delete at the end", "XYZ", {SDL_SCANCODE_DELETE}, "", "XYZ", 3},
        {"Delete under the cursor", "XYZ", {SDL_SCANCODE_HOME, SDL_SCANCODE_DELETE}, "", "YZ", 0},
        {"Right stops at the end", "XYZ", {SDL_SCANCODE_HOME, SDL_SCANCODE_RIGHT, SDL_SCANCODE_END, SDL_SCANCODE_RIGHT},
         "", "XYZ", 3},
        {"other characters ignored", "XY", {}, "-. /\xc3\xa9", "XY", 2},
        {"digits, _ and $ appended", "", {}, "7_$q", "7_$Q", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const auto prompt = Make(SaveGame::InLevel, c.DefaultName);
        for (const SDL_Scancode key : c.Keys) {
            Press(key);
        }
        Frame(*prompt, c.Typed);
        EXPECT_EQ(prompt->Name(), c.Name);
        EXPECT_EQ(prompt->Cursor(), c.Cursor);
        EXPECT_TRUE(prompt->IsTyping());
        EXPECT_FALSE(prompt->IsDone());
    }
}

TEST_F(SavePromptTests, AcceptIsIgnoredWithoutANameOrWithATypedSpace) {
    ScopedOutCapture out;
    const auto empty = Make(SaveGame::InLevel, "");
    Press(SDL_SCANCODE_RETURN);
    Frame(*empty);
    EXPECT_FALSE(empty->IsDone());
    EXPECT_TRUE(empty->IsTyping());

    // The space bar is bound to Accept and types a space in the same frame.
    const auto named = Make(SaveGame::InLevel, "AB");
    Press(SDL_SCANCODE_SPACE);
    Frame(*named, " ");
    EXPECT_FALSE(named->IsDone());
    EXPECT_EQ(named->Name(), "AB");
    EXPECT_EQ(out.Text(), "");
    EXPECT_FALSE(File::Exists(SavePath("AB")));
    Press(SDL_SCANCODE_RETURN);
    Frame(*named);
    EXPECT_TRUE(named->IsSaved());
}

TEST_F(SavePromptTests, QuestionTable) {
    const auto prompt = Make(SaveGame::AtBriefing, "2");
    EXPECT_FALSE(prompt->IsTyping());
    EXPECT_EQ(prompt->Row(), 0);
    struct Step {
        const char* What;
        float PointerY; // NaN: the pointer stays
        std::vector<SDL_Scancode> Keys;
        std::int32_t Row;
    };
    const std::vector<Step> steps = {
        {"pointer on the second band", 200, {}, 1},
        {"pointer above the bands", 100, {}, 1},
        {"pointer on the first band", 150, {}, 0},
        {"pointer below the bands", 250, {}, 0},
        {"Down", NAN, {SDL_SCANCODE_DOWN}, 1},
        {"Up", NAN, {SDL_SCANCODE_UP}, 0},
        {"Up again: back to the same answer", NAN, {SDL_SCANCODE_UP}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        // Let the selected answer grow fully first.
        for (int i = 0; i < 6; ++i) {
            Frame(*prompt);
        }
        ASSERT_EQ(prompt->Grow(), SavePrompt::FullGrowth);
        const std::int32_t before = prompt->Row();
        if (!std::isnan(step.PointerY)) {
            PushCanvasPointer(step.PointerY);
        }
        for (const SDL_Scancode key : step.Keys) {
            Press(key);
        }
        Frame(*prompt);
        EXPECT_EQ(prompt->Row(), step.Row);
        // A change restarts the growth from 0.65; otherwise the answer stays grown.
        EXPECT_EQ(prompt->Grow(), step.Row != before ? 0.0f : SavePrompt::FullGrowth);
        EXPECT_FLOAT_EQ(prompt->RowScaleOf(step.Row), step.Row != before ? 0.65f : 1.0f);
        EXPECT_FLOAT_EQ(prompt->RowScaleOf(1 - step.Row), 0.65f);
        EXPECT_FALSE(prompt->IsDone());
    }
    // Growth: one tick of 1/30 s adds 0.07 to the scale.
    Frame(*prompt);
    EXPECT_FLOAT_EQ(prompt->RowScaleOf(1), 0.72f);
}

TEST_F(SavePromptTests, ClicksChooseTheSelectedAnswer) {
    ScopedOutCapture out;
    // A click outside the bands chooses the answer already selected: the second leaves unsaved.
    const auto leave = Make(SaveGame::LevelStart, "6");
    Press(SDL_SCANCODE_DOWN);
    Frame(*leave);
    PushCanvasPointer(250);
    Click(250);
    Frame(*leave);
    EXPECT_TRUE(leave->IsDone());
    EXPECT_FALSE(leave->IsSaved());

    // A click on the first band selects and chooses it: the name entry follows.
    const auto save = Make(SaveGame::LevelStart, "6");
    Press(SDL_SCANCODE_DOWN);
    Frame(*save);
    PushCanvasPointer(160);
    Click(160);
    Frame(*save);
    EXPECT_FALSE(save->IsDone());
    EXPECT_TRUE(save->IsTyping());

    // Accept on the first answer does the same.
    const auto accept = Make(SaveGame::LevelStart, "6");
    Press(SDL_SCANCODE_RETURN);
    Frame(*accept);
    EXPECT_TRUE(accept->IsTyping());
    EXPECT_EQ(out.Text(), "");
    EXPECT_FALSE(Directory::Exists(Flow::SaveGames(user.Path()).Folder()));
}

TEST_F(SavePromptTests, BackLeavesWithNothingSaved) {
    for (const std::int32_t type : {SaveGame::LevelStart, SaveGame::InLevel}) {
        SCOPED_TRACE(type);
        const auto prompt = Make(type, "4");
        Press(SDL_SCANCODE_ESCAPE);
        Frame(*prompt);
        EXPECT_TRUE(prompt->IsDone());
        EXPECT_FALSE(prompt->IsSaved());
    }
    EXPECT_FALSE(Directory::Exists(Flow::SaveGames(user.Path()).Folder()));
}

TEST_F(SavePromptTests, SavesParseWithPythonsJsonAndHoldTheirTypeAndLevel) {
    struct Case {
        std::int32_t Type;
        std::int32_t Level;
        const char* Expected; // type, level, snapshot
    };
    const Case cases[] = {
        {SaveGame::LevelStart, 5, "3 5 None"},
        {SaveGame::AtBriefing, 4, "6 4 None"},
        {SaveGame::InLevel, 8, "1003 8 [1, 2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        ScopedOutCapture out;
        const std::string name = "S" + std::to_string(c.Type);
        const auto prompt = Make(c.Type, name, c.Level);
        if (c.Type != SaveGame::InLevel) {
            Press(SDL_SCANCODE_RETURN);
            Frame(*prompt);
        }
        Press(SDL_SCANCODE_RETURN);
        Frame(*prompt);
        // Done and saved in the frame of the save, with one line.
        EXPECT_TRUE(prompt->IsDone());
        EXPECT_TRUE(prompt->IsSaved());
        EXPECT_EQ(out.Text(), "Saved game " + name + ": level " + std::to_string(c.Level) + "\n");
        const Tests::ToolRun run = Tests::RunTool(
            {Tests::Python, "-c",
             "import json, sys\n"
             "save = json.load(open(sys.argv[1]))\n"
             "print(save['type'], save['level'], save.get('snapshot', {}).get('objects'))",
             SavePath(name)});
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_EQ(run.Output, std::string(c.Expected) + "\n");
    }
}

TEST_F(SavePromptTests, AFailedWriteStaysInTheNameEntryAndSaysWhy) {
    ScopedOutCapture out;
    Directory::CreateDirectory(SavePath("ABC"));
    const auto prompt = Make(SaveGame::InLevel, "ABC");
    Press(SDL_SCANCODE_RETURN);
    Frame(*prompt);
    EXPECT_FALSE(prompt->IsDone());
    EXPECT_TRUE(prompt->IsTyping());
    EXPECT_EQ(out.Text().find("Saved game ABC: level"), std::string::npos) << out.Text();
    EXPECT_EQ(out.Text().rfind("Saved game ABC not written: ", 0), 0u) << out.Text();
    EXPECT_NE(out.Text().find("ABC.sav"), std::string::npos) << out.Text();
    out.Clear();

    // Another name: the last character replaced.
    Press(SDL_SCANCODE_BACKSPACE);
    Frame(*prompt, "d");
    EXPECT_EQ(prompt->Name(), "ABD");
    Press(SDL_SCANCODE_RETURN);
    Frame(*prompt);
    EXPECT_TRUE(prompt->IsSaved());
    EXPECT_EQ(out.Text(), "Saved game ABD: level 6\n");
    EXPECT_TRUE(Flow::SaveGames(user.Path()).Read("ABD").has_value());
}

TEST_F(SavePromptTests, AFailedSaveShowsItsLineOnThePromptForAFewSeconds) {
    // A regular file in the place of the saves folder: the write fails even for root.
    const std::string savesFolder = Path::GetDirectoryName(SavePath("ABC"));
    if (Directory::Exists(savesFolder)) {
        Directory::Delete(savesFolder, true);
    }
    File::WriteAllText(savesFolder, "not a folder");
    const auto prompt = Make(SaveGame::InLevel, "ABC");
    const auto capture = [&](const std::string& name) {
        window->PumpEvents(input);
        ui->View->Fit();
        prompt->Update(input, Tick);
        prompt->Draw();
        const std::string path = Path::Combine(folder.Path(), name);
        ui->Present(path);
        return Tests::ReadWithPil(path);
    };
    const Tests::PilImage before = capture("before.bmp");
    Press(SDL_SCANCODE_RETURN);
    const Tests::PilImage after = capture("after.bmp");
    ASSERT_TRUE(before.Ok && after.Ok) << before.Output << after.Output;
    EXPECT_FALSE(prompt->IsDone());
    EXPECT_TRUE(prompt->IsTyping());
    ASSERT_TRUE(prompt->FailureLine().IsShown());
    EXPECT_EQ(prompt->FailureLine().Text().rfind("Saved game ABC not written: ", 0), 0u) << prompt->FailureLine().Text();

    // The line's band, low on the canvas, changed; the name entry above it did not move.
    const auto changedRows = [&](int fromY, int toY) {
        int changed = 0;
        for (int y = fromY; y < toY; ++y) {
            for (int x = 0; x < Width; ++x) {
                changed += before.At(x, y) != after.At(x, y) ? 1 : 0;
            }
        }
        return changed;
    };
    const int bandTop = static_cast<int>(Top + 300 * Scale);
    EXPECT_GE(changedRows(bandTop, Height), 4);
    EXPECT_EQ(changedRows(0, static_cast<int>(Top + 150 * Scale)), 0);

    // The line goes after its few seconds; the prompt is still open for another name.
    for (int i = 0; i < 6 * 30; ++i) {
        Frame(*prompt);
    }
    EXPECT_FALSE(prompt->FailureLine().IsShown());
    EXPECT_FALSE(prompt->IsDone());
}

TEST_F(SavePromptTests, TheCursorBlinksEveryEightTicks) {
    struct Case {
        float Blink;
        bool Shown;
    };
    const Case cases[] = {
        {0, false},
        {7.99f, false},
        {8, true},
        {15.5f, true},
        {16, false},
        {24, true},
        {NAN, false},
        {-2147483648.0f, false},
        {-1e20f, false},
        {2147483648.0f, true},
        {1e20f, true},
        {std::numeric_limits<float>::infinity(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SavePrompt::CursorShown(c.Blink), c.Shown) << c.Blink;
    }
}

TEST_F(SavePromptTests, ANameEntryShowsTheTitleAndTheNameButNeverTheQuestion) {
    // Glyph tops: the title at 31 - 12, the name at 200 - 12, the cursor "_" (no ascent) at 200.
    const std::multiset<float> title = {19, 19, 19, 19, 19, 19, 19, 19};
    const auto prompt = Make(SaveGame::InLevel, "AB");
    for (int tick = 1; tick <= 16; ++tick) {
        SCOPED_TRACE(tick);
        std::multiset<float> expected = title;
        expected.insert({188, 188});
        if (tick >= 8) {
            expected.insert(200);
        }
        if (tick == 16) {
            expected.erase(200);
        }
        EXPECT_EQ(GlyphTops(*prompt), expected);
    }

    // The question: "SAVE" at 139, the selected "YES" at 175 growing, "NO" at 211, all at 0.65.
    const auto question = Make(SaveGame::LevelStart, "AB");
    const float small = 12 * 0.65f;
    const std::multiset<float> tops = GlyphTops(*question);
    const auto count = [&](float top) { return tops.count(std::round(top * 10) / 10); };
    EXPECT_EQ(count(139 - small), 4u);
    EXPECT_EQ(count(175 - 12 * (0.65f + 0.07f)), 3u); // one tick of growth
    EXPECT_EQ(count(211 - small), 2u);
    EXPECT_EQ(tops.size(), 9u);
}

TEST_F(SavePromptTests, MissingTextsDrawAsEmptyTexts) {
    data.File("misc/QorFont.FTI", Tests::DataFolderBuilder::FontArchiveBytes());
    Ui bare(std::make_shared<const Formats::QorData>(data.Root()), *window, *renderer, *audio, input, settings,
            user.Path());
    SavePrompt question(bare, fonts, Flow::SaveGames(user.Path()), SaveOf(SaveGame::LevelStart, 6), "A");
    window->PumpEvents(input);
    bare.View->Fit();
    question.Update(input, Tick);
    question.Draw();
    // Only the black fill: no glyph of a missing text.
    ASSERT_EQ(renderer->Queue.Batches().size(), 1u);
    EXPECT_EQ(renderer->Queue.Batches()[0].Material.Texture, -1);
    EXPECT_EQ(renderer->Queue.Batches()[0].VertexCount, 6);
    renderer->Queue.Discard();
}

TEST_F(SavePromptTests, TheNameEntryMatchesItsGoldenPicture) {
    const auto prompt = Make(SaveGame::InLevel, "ABC");
    // Eight ticks: the cursor after the name is shown.
    for (int i = 0; i < 7; ++i) {
        Frame(*prompt);
    }
    window->PumpEvents(input);
    ui->View->Fit();
    prompt->Update(input, Tick);
    prompt->Draw();
    const std::string path = Path::Combine(folder.Path(), "prompt.bmp");
    ui->Present(path);
    const Tests::PilImage image = Tests::ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    ASSERT_EQ(image.Width, Width);
    ASSERT_EQ(image.Height, Height);
    Tests::ExpectGoldenPicture(image, "save_prompt_name", 2);
}

} // namespace
} // namespace Qor::Game::Menu
