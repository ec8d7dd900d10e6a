#pragma once
// Plays an FLC or MVE movie into a paletted image on the menu canvas: a callback after each shown
// picture with the count shown so far, one when the movie has no more pictures, a white flash
// that only raises the palette, and a copy of the last picture that outlives the movie. FLC
// movies play at one picture per 0.034 s whatever their header says; MVE movies follow their
// frame time and decode ahead while less than a quarter second of their sound is queued.
//
// Every picture size shown keeps its image, which later pictures of that size reuse, so that
// movies and slides of a few sizes make their textures once per screen.

#include "game/menu/PalettedImage.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Bytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Qor::Formats {
class Flc;
class Mve;
} // namespace Qor::Formats
namespace Qor::Engine::Audio {
struct StereoFrame;
}

namespace Qor::Game::Menu {

class Ui;

using RgbPalette = std::array<std::uint8_t, 768>;

// One 8-bit picture with its palette of 256 RGB triplets.
struct MoviePicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    Formats::ByteVector Pixels;
    RgbPalette Palette{};
};

class VideoPlayer {
public:
    // Seconds each FLC picture stays, whatever the movie's header says.
    static constexpr float FlcFrameSeconds = 0.034f;
    // Sound queued ahead of the MVE's pictures, in seconds, below which the next picture is decoded.
    static constexpr float SoundAheadSeconds = 0.25f;
    static constexpr std::pair<float, float> FlcCanvas{600, 360};
    static constexpr std::pair<float, float> MveCanvas{640, 480};

    explicit VideoPlayer(Ui& ui);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Opens an FLC movie (relative to the data folder) and shows its first picture, or ends at
    // once when it has none; false when the file is missing or is no FLC movie.
    bool Play(const std::string& path);
    // Opens an MVE movie, shows its first picture and starts its sound; false when the file is
    // missing or its first picture does not decode (then no end callback runs).
    bool PlayMve(const std::string& path);
    // Shows the pictures that are due after dt seconds.
    void Update(float dt);
    // The picture centred in the movie's canvas fitted to the screen; the view is left on the
    // menu canvas.
    void Draw() const;
    // Closes the movie and stops its sound; the picture and the kept copy stay.
    void Stop();
    // Raises every palette byte of the picture by round(w x 255).
    void SetWhiteness(float w);
    // Shows a picture, reusing the image of its size when there is one.
    void ShowFrame(std::int32_t width, std::int32_t height, Formats::ByteSpan pixels, Formats::ByteSpan palette);
    // The palette raised by the whiteness, capped at 255.
    RgbPalette Whiten(const RgbPalette& palette) const;

    // Whether a movie is open.
    bool IsPlaying() const { return m_flc != nullptr || m_mve != nullptr; }
    const std::shared_ptr<PalettedImage>& Image() const { return m_image; }
    const std::optional<MoviePicture>& Kept() const { return m_kept; }
    std::int32_t SoundVoice() const { return m_soundVoice; }
    std::pair<float, float> MovieCanvas() const { return m_movieCanvas; }
    float Whiteness() const { return m_whiteness; }

private:
    void UpdateMve(float dt);
    void UpdateFlc(float dt);
    // Decodes the next picture of the open movie; false when there is none or the reader refuses
    // it (then the movie has ended), or when it has no size.
    bool NextFlcFrame();
    bool NextMveFrame();
    void ShowFlcFrame();
    void ShowMveFrame();
    // Whether the MVE's sound stream holds less than SoundAheadSeconds while its pictures bring sound.
    bool SoundRunningLow() const;
    void End();
    template <typename Reader>
    bool NextFrame(Reader& reader, const std::string& path);
    // The line of a reader error, which ends the movie where it stands.
    static void Fail(const std::string& path, std::string_view reason);
    void QueueMovieSound();
    void Shown(std::int32_t framesShown);

public:
    // Run after each shown picture with the number of pictures shown so far (1 for the first).
    std::function<void(std::int32_t)> FrameCallback;
    // Run once when the open movie has no more pictures; it may start the next movie.
    std::function<void()> EndCallback;

private:
    Ui& m_ui;
    // The renderer that the images are made on; it outlives them.
    Level::RendererTarget m_target;
    std::shared_ptr<Formats::Flc> m_flc;
    std::shared_ptr<Formats::Mve> m_mve;
    std::shared_ptr<PalettedImage> m_image;
    std::pair<float, float> m_movieCanvas = FlcCanvas;
    // FLC: seconds not yet spent on pictures; MVE: microseconds.
    float m_clock = 0;

public:
    // Seconds during which Update only counts down (the FLC picture stays).
    float HoldTime = 0;

private:
    float m_whiteness = 0;
    std::int32_t m_soundVoice = 0;
    RgbPalette m_palette{};
    std::optional<MoviePicture> m_kept;

    // The image of each picture size shown, by width and height.
    std::map<std::pair<std::int32_t, std::int32_t>, std::shared_ptr<PalettedImage>> m_images;
    std::string m_flcPath;
    std::string m_mvePath;
    // Whether the last MVE picture brought sound, so that decoding ahead can feed the stream.
    bool m_frameSound = false;
    std::vector<Engine::Audio::StereoFrame> m_soundFrames;
};

} // namespace Qor::Game::Menu
