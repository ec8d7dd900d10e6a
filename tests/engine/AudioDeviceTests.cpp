/*
 * Checks how the audio engine sizes its mixed blocks with and without an output device, using
 * SDL's dummy and disk drivers and a driver name that does not exist. Each test sets the driver
 * hint before it builds an engine, because SDL reads the hint when its audio subsystem starts. A
 * short constant tone is then played and mixed, and the result is read from a capture file, the
 * disk driver's output or the voice's position.
 */
#include "engine/audio/AudioEngine.h"

#include "fixtures/CaptureFile.h"
#include "fixtures/TempFolder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace Qor::Engine::Audio {
namespace {

// SDL's start-up reaches for the session message bus, which libdbus may try to launch through the
// X display and which then leaks inside libdbus at exit. Sound through the dummy and disk drivers
// needs no bus, so these tests keep SDL off it.
class AudioDeviceTests : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1); }
};

// 441 samples at 44100 Hz last 10 ms, so longer mixes depend on the loop; the constant level makes
// any gap at the seam show as a value other than 0.25.
std::shared_ptr<Sound> Hum() {
    auto sound = std::make_shared<Sound>();
    sound->Samples.assign(441, 0.25f);
    sound->Channels = 1;
    sound->Rate = 44100;
    sound->Loop = 1;
    return sound;
}

TEST_F(AudioDeviceTests, TheDummyDeviceIsToppedUpToSixtyMilliseconds) {
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy"));
    Tests::TempFolder folder;
    const std::string path = folder / "device.wav";
    {
        // The inner scope destroys the engine before the capture is read back and SDL's audio
        // state is checked.
        AudioEngine engine(false);
        ASSERT_TRUE(engine.HasOutputStream());
        engine.StartCapture(path);
        engine.Play(Hum(), 1, 1, 0, 0);
        // With a device the block length follows the stream's fill, not the frame time.
        engine.Mix(10.0f);
        // 60 ms at 44100 Hz is 2646 frames of 8 bytes (two float channels) after a 44-byte header;
        // ten seconds of frame time would give 441000 frames.
        EXPECT_EQ(engine.Capture().Size(), 44u + 2646u * 8u);
        engine.Mix(0.0f);
        // The device may have drained any part of the first block by now, so only an upper bound
        // and whole frames can be expected.
        EXPECT_LE(engine.Capture().Size(), 44u + 2u * 2646u * 8u);
        EXPECT_EQ((engine.Capture().Size() - 44u) % 8u, 0u);
    }
    const std::vector<float> samples = Tests::ReadCapture(path).Samples();
    ASSERT_GE(samples.size(), 2u * 2646u);
    for (std::size_t i = 0; i < 2u * 2646u; ++i) {
        ASSERT_EQ(samples[i], 0.25f) << i;
    }
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
}

TEST_F(AudioDeviceTests, TheDiskDeviceReceivesTheMix) {
    Tests::TempFolder folder;
    const std::string output = folder / "disk.raw";
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "disk"));
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, output.c_str()));
    AudioEngine engine(false);
    ASSERT_TRUE(engine.HasOutputStream());
    engine.Play(Hum(), 1, 1, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code error;
    // file_size reports an error until the file exists, so the loop keeps mixing through that as
    // well as through an empty file.
    while (std::filesystem::file_size(output, error) == 0 || error) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the disk device wrote nothing";
        engine.Mix(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(AudioDeviceTests, WithoutADeviceTheEngineMixesByFrameTime) {
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "no-such-driver"));
    AudioEngine engine(false);
    EXPECT_FALSE(engine.HasOutputStream());
    const std::int32_t handle = engine.Play(Hum(), 1, 1, 0, 0);
    engine.Mix(0.005f);
    // 0.005 s at 44100 Hz is 220.5 frames, of which 220 whole ones are mixed.
    EXPECT_EQ(engine.FindVoice(handle)->Position, 220.0);
}

TEST_F(AudioDeviceTests, AMutedEngineLeavesAudioStartedElsewhereRunning) {
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy"));
    // SDL counts subsystem starts, so this one must outlive the engine and is paired with the quit
    // at the end.
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO));
    {
        AudioEngine engine(true);
        EXPECT_FALSE(engine.HasOutputStream());
    }
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_AUDIO));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace
} // namespace Qor::Engine::Audio
