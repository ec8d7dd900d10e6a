#pragma once
// The menu services over the real renderer on software Vulkan and a muted audio engine, for the
// movie player, the slideshow, the intro splash and the end movie. The data folder holds the
// font archive; each test writes its movies, slides and archives into it. Frames mix the audio
// engine by their time, as the frame loop does, so that queued sound drains at the simulated rate.

#include "GpuTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/Settings.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "runtime/io/Path.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {

class MovieRig : public ::testing::Test {
protected:
    // A 4:3 target: the 2D canvas is 480 x 360 units of 4/3 pixels each.
    static constexpr int Width = 640;
    static constexpr int Height = 480;

    static void SetUpTestSuite() { ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        // In the folder "MISC" that the movies and slides are written to.
        data.FontArchive("MISC/QORFONT.FTI");
        window = std::make_unique<Engine::Platform::Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        renderer->RenderFrame({}, {0, 0, 0, 1}); // the canvas takes the target's aspect ratio
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), *window,
                                              *renderer, *audio, input, settings, user.Path());
    }
    void TearDown() override {
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
        ValidationLayer::Instance().ExpectNoReports();
    }

    // The frame loop's part after a screen's update: the frame's time of sound is mixed and the
    // frame's presses are cleared.
    void EndFrame(float dt) {
        audio->Mix(dt);
        input.ClearFrameEvents();
    }

    // Presents what is queued into a picture file and reads it back with PIL.
    PilImage Capture() {
        const std::string path = Path::Combine(shots.Path(), "frame" + std::to_string(++shotCount) + ".bmp");
        ui->Present(path);
        PilImage image = ReadWithPil(path);
        EXPECT_TRUE(image.Ok) << image.Output;
        return image;
    }

    // The window pixel at the centre of the virtual canvas point (x, y) for a canvas of that size
    // fitted to the 480 x 360 units of the window.
    static std::pair<int, int> PixelOf(float x, float y, float canvasWidth = 600, float canvasHeight = 360) {
        constexpr float UnitsWide = 480;
        constexpr float UnitsHigh = 360;
        constexpr float PixelsPerUnit = static_cast<float>(Height) / UnitsHigh;
        const float scale = std::min(UnitsWide / canvasWidth, UnitsHigh / canvasHeight);
        const float offsetX = (UnitsWide - canvasWidth * scale) / 2;
        const float offsetY = (UnitsHigh - canvasHeight * scale) / 2;
        return {static_cast<int>((x * scale + offsetX) * PixelsPerUnit),
                static_cast<int>((y * scale + offsetY) * PixelsPerUnit)};
    }

    static std::vector<std::uint8_t> Rgb(const std::vector<std::uint8_t>& palette, std::uint8_t index) {
        const std::size_t at = std::size_t{index} * 3;
        return {palette[at], palette[at + 1], palette[at + 2]};
    }

    DataFolderBuilder data;
    TempFolder user;
    TempFolder shots;
    int shotCount = 0;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Game::Flow::Settings settings;
    std::unique_ptr<Game::Menu::Ui> ui;
};

// The frames of a movie or picture as PIL decodes them: each frame's palette indices, and the
// palette of the first frame.
struct PilFrames {
    bool Ok = false;
    std::vector<std::vector<std::uint8_t>> Frames;
    std::vector<std::uint8_t> Palette;
    std::string Output;
};

inline PilFrames ReadFramesWithPil(const std::string& path, std::size_t frameBytes) {
    PilFrames result;
    const std::string raw = path + ".frames";
    const ToolRun run = RunTool({Python, FixturePath("pil_frames.py"), path, raw});
    result.Output = run.Output;
    if (run.ExitCode != 0) {
        return result;
    }
    const std::vector<std::uint8_t> bytes = File::ReadAllBytes(raw);
    if (bytes.size() < 768 || (bytes.size() - 768) % frameBytes != 0) {
        return result;
    }
    for (std::size_t at = 0; at + 768 < bytes.size(); at += frameBytes) {
        result.Frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
    }
    result.Palette.assign(bytes.end() - 768, bytes.end());
    result.Ok = true;
    return result;
}

} // namespace Qor::Tests
