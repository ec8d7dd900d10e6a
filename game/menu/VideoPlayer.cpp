/*
 * Decodes movies picture by picture and shows them on paletted images. Play or PlayMve opens a
 * reader and shows the first picture; Update then spends the elapsed time on further ones, and
 * Draw paints the latest. Each decoded picture passes through NextFrame, ShowFrame and then the
 * frame callback, and MVE sound is queued after that. Callbacks may close a movie or start another
 * from inside these calls, so the code tests the readers again after running them. The unraised
 * palette is kept apart from the shown one, so the white flash can change at any time.
 */
#include "game/menu/VideoPlayer.h"

#include "engine/audio/AudioEngine.h"
#include "formats/data/QorData.h"
#include "formats/media/Flc.h"
#include "formats/media/Mve.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "runtime/core/Console.h"
#include "runtime/io/File.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace Qor::Game::Menu {

namespace {

constexpr float MicrosecondsPerSecond = 1'000'000.0f;
constexpr float StreamGain = 1.0f;
constexpr int MaxByte = 255;

// Opens a movie of the data folder with the reader's Open; none when the file is missing, and
// none with one line when the reader refuses it.
template <typename Reader>
std::shared_ptr<Reader> OpenMovie(const Ui& ui, const std::string& path) {
    const std::string full = ui.Data->GetPath(path);
    if (!Qor::File::Exists(full)) {
        return nullptr;
    }
    try {
        return Reader::Open(full);
    } catch (const std::exception& error) {
        Qor::Console::Error().WriteLine(fmt::format("Movie {} not played: {}", path, error.what()));
        return nullptr;
    }
}

} // namespace

VideoPlayer::VideoPlayer(Ui& ui) : m_ui(ui), m_target(ui.GetRenderer()) {}

VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::Play(const std::string& path) {
    m_flc = OpenMovie<Formats::Flc>(m_ui, path);
    if (!m_flc) {
        return false;
    }
    m_flcPath = path;
    m_movieCanvas = FlcCanvas;
    m_clock = 0;
    HoldTime = 0;
    // Both callbacks can run before Play returns. A movie without a picture still counts as
    // played: the result is true and the end callback reports the end.
    if (NextFlcFrame()) {
        ShowFlcFrame();
    } else {
        End();
    }
    return true;
}

bool VideoPlayer::PlayMve(const std::string& path) {
    m_mve = OpenMovie<Formats::Mve>(m_ui, path);
    if (!m_mve) {
        return false;
    }
    m_mvePath = path;
    m_movieCanvas = MveCanvas;
    m_clock = 0;
    HoldTime = 0;
    if (!NextMveFrame()) {
        m_mve.reset();
        return false;
    }
    ShowFrame(m_mve->Width(), m_mve->Height(), m_mve->Frame(), m_mve->PaletteRgb());
    m_frameSound = !m_mve->Samples().empty();
    // The callback may stop the movie, which is why the reader is tested again before its sample
    // rate is read.
    Shown(m_mve->FrameCount());
    // A movie without a sound track is paced by its clock alone and needs no stream.
    if (m_mve && m_mve->SampleRate() > 0) {
        m_soundVoice = m_ui.GetAudio().PlayStream(m_mve->SampleRate(), StreamGain);
    }
    // The first picture's samples wait until the stream exists; later pictures queue theirs in
    // ShowMveFrame.
    QueueMovieSound();
    return true;
}

void VideoPlayer::Update(float dt) {
    if (m_mve) {
        UpdateMve(dt);
    } else if (m_flc) {
        UpdateFlc(dt);
    }
}

void VideoPlayer::UpdateMve(float dt) {
    m_clock += dt * MicrosecondsPerSecond;
    while (m_mve) {
        const auto duration = static_cast<float>(m_mve->FrameTime());
        // The frame time is read anew for each picture. A picture is due when the clock reaches
        // it, or sooner when the queued sound runs short.
        if (m_clock < duration && !SoundRunningLow()) {
            return;
        }
        // With a frame time of 60000, a clock of 70000 leaves 10000 for the next picture. A
        // picture decoded early at 20000 would leave -40000, and the clamp to 0 keeps that debt
        // from delaying the next one.
        m_clock = std::max(0.0f, m_clock - duration);
        if (!NextMveFrame()) {
            End();
            return;
        }
        ShowMveFrame();
    }
}

void VideoPlayer::UpdateFlc(float dt) {
    // The whole step goes to the hold and none to the clock: a hold of 0.01 s and a step of 0.03 s
    // end it, but the next picture waits for a later Update.
    if (HoldTime > 0) {
        HoldTime -= dt;
        return;
    }
    m_clock += dt;
    // All three conditions are tested for each picture, because a callback may set a hold or close
    // the movie. A step of 0.1 s from a clock of 0 shows two pictures and leaves 0.032 s.
    while (HoldTime <= 0 && m_clock >= FlcFrameSeconds && m_flc) {
        m_clock -= FlcFrameSeconds;
        if (NextFlcFrame()) {
            ShowFlcFrame();
        } else {
            End();
        }
    }
}

bool VideoPlayer::SoundRunningLow() const {
    // Decoding ahead only helps while the pictures bring sound to a stream that still plays.
    const Engine::Audio::AudioEngine& audio = m_ui.GetAudio();
    // Once the voice is gone the answer is false, so the pictures fall back to the clock instead
    // of being decoded in one rush.
    return m_frameSound && m_soundVoice != 0 && audio.FindVoice(m_soundVoice) != nullptr &&
           audio.StreamPosition(m_soundVoice) < SoundAheadSeconds;
}

bool VideoPlayer::NextFlcFrame() {
    return NextFrame(*m_flc, m_flcPath);
}

bool VideoPlayer::NextMveFrame() {
    return NextFrame(*m_mve, m_mvePath);
}

// A reader error is logged and turned into false, so during Update a damaged movie ends just like
// a finished one, end callback included.
template <typename Reader>
bool VideoPlayer::NextFrame(Reader& reader, const std::string& path) {
    try {
        if (!reader.NextFrame()) {
            return false;
        }
    } catch (const std::exception& error) {
        Fail(path, error.what());
        return false;
    }
    // A movie that shows a picture before it has a picture size has nothing to show.
    if (reader.Width() <= 0 || reader.Height() <= 0) {
        Fail(path, "a picture without a size");
        return false;
    }
    return true;
}

void VideoPlayer::Fail(const std::string& path, std::string_view reason) {
    Qor::Console::Error().WriteLine(fmt::format("Movie {} ended: {}", path, reason));
}

void VideoPlayer::ShowFlcFrame() {
    ShowFrame(m_flc->Width(), m_flc->Height(), m_flc->Frame(), m_flc->PaletteRgb());
    Shown(m_flc->FramesDecoded());
}

void VideoPlayer::ShowMveFrame() {
    ShowFrame(m_mve->Width(), m_mve->Height(), m_mve->Frame(), m_mve->PaletteRgb());
    m_frameSound = !m_mve->Samples().empty();
    // The callback may close the movie, so QueueMovieSound checks the reader before it takes the
    // samples.
    Shown(m_mve->FrameCount());
    QueueMovieSound();
}

void VideoPlayer::Shown(std::int32_t framesShown) {
    if (FrameCallback) {
        // A copy, so that the callback may replace itself.
        const std::function<void(std::int32_t)> callback = FrameCallback;
        callback(framesShown);
    }
}

void VideoPlayer::Draw() const {
    if (!m_image) {
        return;
    }
    ScreenView& view = *m_ui.View;
    const auto [canvasWidth, canvasHeight] = m_movieCanvas;
    view.Fit(false, Vector2{canvasWidth, canvasHeight});
    // A 320 x 200 picture on the 600 x 360 canvas is placed at (140, 80).
    m_image->Draw(view, {(canvasWidth - static_cast<float>(m_image->Width())) / 2,
                         (canvasHeight - static_cast<float>(m_image->Height())) / 2});
    // The view is shared with the other screens, so the menu canvas is put back for whatever draws
    // next.
    view.Fit();
}

// Unlike End, this runs no callback and also silences the voice. The handle goes back to 0, which
// QueueMovieSound takes as no stream.
void VideoPlayer::Stop() {
    m_flc.reset();
    m_mve.reset();
    m_ui.GetAudio().Stop(m_soundVoice);
    m_soundVoice = 0;
}

void VideoPlayer::SetWhiteness(float w) {
    m_whiteness = w;
    if (m_image) {
        // Starts from the unraised palette each time, so repeated calls do not add up and a lower
        // value darkens the picture again.
        m_image->SetPalette(Whiten(m_palette));
    }
}

void VideoPlayer::ShowFrame(std::int32_t width, std::int32_t height, Formats::ByteSpan pixels,
                            Formats::ByteSpan palette) {
    m_palette.fill(0);
    // A palette shorter than 768 bytes leaves the remaining colours black; a longer one is cut.
    std::copy_n(palette.begin(), std::min(palette.size(), m_palette.size()), m_palette.begin());
    const RgbPalette shown = Whiten(m_palette);
    // The lookup adds an empty entry for a new size, and the reference lets the image made below
    // fill it.
    std::shared_ptr<PalettedImage>& image = m_images[{width, height}];
    if (image) {
        image->SetPixels(pixels);
        image->SetPalette(shown);
    } else {
        image = std::make_shared<PalettedImage>(m_target, width, height, pixels, shown);
    }
    m_image = image;
    if (!m_kept) {
        m_kept.emplace();
    }
    m_kept->Width = width;
    m_kept->Height = height;
    // The caller may pass the kept picture's own pixels back in, and a vector must not be assigned
    // from a range of itself.
    if (pixels.data() != m_kept->Pixels.data()) {
        m_kept->Pixels.assign(pixels.begin(), pixels.end());
    }
    // Kept without the whiteness, so showing this picture again does not raise it twice.
    m_kept->Palette = m_palette;
}

RgbPalette VideoPlayer::Whiten(const RgbPalette& palette) const {
    // Not-a-number counts as no whiteness.
    if (!(m_whiteness > 0)) {
        return palette;
    }
    const float rounded = std::nearbyint(m_whiteness * static_cast<float>(MaxByte));
    // Compared as floats before the cast, since a huge whiteness would not fit an int. At 0.5 the
    // raise is 128: a byte of 100 becomes 228 and one of 200 stops at 255.
    const int raise = rounded >= static_cast<float>(MaxByte) ? MaxByte : static_cast<int>(rounded);
    RgbPalette result;
    std::transform(palette.begin(), palette.end(), result.begin(),
                   [raise](std::uint8_t byte) { return static_cast<std::uint8_t>(std::min(MaxByte, byte + raise)); });
    return result;
}

// The readers are closed before the callback runs; closing them afterwards would discard a movie
// that the callback had just started.
void VideoPlayer::End() {
    m_flc.reset();
    m_mve.reset();
    if (EndCallback) {
        // A copy, so that the callback may install new callbacks or start the next movie.
        const std::function<void()> callback = EndCallback;
        callback();
    }
}

void VideoPlayer::QueueMovieSound() {
    if (!m_mve || m_soundVoice == 0) {
        return;
    }
    const std::vector<Formats::Mve::StereoFrame>& samples = m_mve->Samples();
    if (samples.empty()) {
        return;
    }
    // The buffer is a member so that its memory is reused from picture to picture.
    m_soundFrames.resize(samples.size());
    std::transform(samples.begin(), samples.end(), m_soundFrames.begin(), [](const Formats::Mve::StereoFrame& frame) {
        return Engine::Audio::StereoFrame{frame.Left, frame.Right};
    });
    m_ui.GetAudio().QueueStream(m_soundVoice, m_soundFrames);
}

} // namespace Qor::Game::Menu
