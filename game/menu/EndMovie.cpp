/*
 * Plays two movies in turn on one shared VideoPlayer, steered by its callbacks. The constructor
 * starts the first movie, whose frame callback fires the cues and the flash and whose end callback
 * runs PlayMovie; that replaces both callbacks and starts the second. A first movie that cannot
 * start goes through PlayMovie too, so there is a single way into the second. m_result stays 0
 * until Back is pressed, the second movie ends or it fails to start, and Update returns it after
 * presenting.
 */
#include "game/menu/EndMovie.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioFormat.h"
#include "engine/platform/Input.h"
#include "formats/data/GameFile.h"
#include "formats/data/QorData.h"
#include "formats/pictures/Bni.h"
#include "game/run/Event.h"
#include "game/menu/FramePresenter.h"
#include "game/menu/MovieFiles.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/menu/VideoPlayer.h"
#include "runtime/io/File.h"

#include <cmath>

namespace Qor::Game::Menu {

namespace {

constexpr std::string_view LoopedCue = "DOGSHIP";
// The picture at which the looped cue stops.
constexpr std::int32_t LoopEndFrame = 188;
// The white flash: rising from 210 to full white at 233, held there, then falling until 260.
constexpr std::int32_t FlashStart = 210;
constexpr std::int32_t FlashPeak = 233;
constexpr std::int32_t FlashEnd = 260;
constexpr float FlashHoldSeconds = 1.0f;
constexpr float Levels = 255.0f;
constexpr float CueGain = 1.0f;

} // namespace

const std::map<std::int32_t, std::string_view>& EndMovie::Cues() {
    // Built once, on first use; the language guards the initialisation.
    static const std::map<std::int32_t, std::string_view> cues{
        {1, LoopedCue}, {129, "DROP"}, {133, "FLYBY"}, {186, "EXPLODE1"}, {194, "ENDEXP"}, {196, "EXPLODE1"},
    };
    return cues;
}

// Rises over 23 pictures and falls over 27, so picture 220 gives 10/23, rounded to 111/255, and
// picture 245 gives 15/27, rounded to 142/255. The peak itself takes the falling branch, where
// 27/27 is exactly 1.
float EndMovie::Whiteness(std::int32_t frame) {
    if (frame < FlashStart || frame > FlashEnd) {
        return 0;
    }
    const float rise = frame < FlashPeak ? static_cast<float>(frame - FlashStart) / static_cast<float>(FlashPeak - FlashStart)
                                         : static_cast<float>(FlashEnd - frame) / static_cast<float>(FlashEnd - FlashPeak);
    return std::nearbyint(rise * Levels) / Levels;
}

EndMovie::EndMovie(Ui& ui, FramePresenter& presenter) : m_ui(ui), m_presenter(presenter) {
    m_video = std::make_shared<VideoPlayer>(ui);
    const std::string finish = ui.Data->GetPath(MovieFiles::FinishArchive);
    // The archive is optional: without it m_finish stays null, PlayCue returns early and the movie
    // runs without its cues.
    if (Qor::File::Exists(finish)) {
        m_finish = Formats::ReadGameFile(*ui.Data, MovieFiles::FinishArchive,
                                         [](const std::string& path) { return Formats::Bni::Load(path); });
    }
    // Both callbacks must be in place before Play, because the first picture, with the cue of
    // picture 1, arrives during that call.
    m_video->FrameCallback = [this](std::int32_t frame) { OnFrame(frame); };
    m_video->EndCallback = [this] { PlayMovie(); };
    if (!m_video->Play(std::string(MovieFiles::EndFlic))) {
        PlayMovie();
    }
}

EndMovie::~EndMovie() = default;

std::int32_t EndMovie::Update(float step, const std::string* capture) {
    m_ui.View->Fit();
    // Back only sets the result; this frame is still advanced, drawn and presented before the
    // caller sees it.
    if (m_ui.GetInput().WasMenuKeyPressed(Engine::Platform::MenuKey::Back)) {
        m_result = static_cast<std::int32_t>(Flow::Event::MainMenu);
    }
    m_video->Update(step);
    m_video->Draw();
    m_presenter.Present(capture);
    return m_result;
}

std::vector<std::string> EndMovie::Describe() {
    return {m_video->IsPlaying() ? "end movies" : "end movies: done"};
}

void EndMovie::Leave() {
    m_video->Stop();
    m_ui.GetAudio().StopAll();
}

void EndMovie::OnFrame(std::int32_t frame) {
    const auto cue = Cues().find(frame);
    if (cue != Cues().end()) {
        PlayCue(std::string(cue->second));
    }
    // The looped cue would not end by itself, so it is stopped here. Without the archive no voice
    // was stored and the lookup finds nothing.
    if (frame == LoopEndFrame) {
        const auto loop = m_voices.find(std::string(LoopedCue));
        if (loop != m_voices.end()) {
            m_ui.GetAudio().Stop(loop->second);
        }
        m_video->SetWhiteness(0);
    } else if (frame >= FlashStart && frame <= FlashEnd) {
        m_video->SetWhiteness(Whiteness(frame));
        // The level is 1 at this picture, so holding it for a second keeps the screen fully white
        // before the fall begins.
        if (frame == FlashPeak) {
            m_video->HoldTime = FlashHoldSeconds;
        }
    } else {
        m_video->SetWhiteness(0);
    }
}

void EndMovie::PlayCue(const std::string& name) {
    if (!m_finish) {
        return;
    }
    const bool looped = name == LoopedCue;
    const Ui::SoundPtr sound = Ui::LoadSound(*m_finish, name, looped ? 1 : 0);
    m_voices[name] = m_ui.PlaySound(sound, Engine::Audio::AudioFormat::EffectsBus, CueGain);
}

void EndMovie::PlayMovie() {
    m_video->EndCallback = nullptr;
    // The second movie carries no cues and no flash.
    m_video->FrameCallback = nullptr;
    for (const auto& [name, voice] : m_voices) {
        m_ui.GetAudio().Stop(voice);
    }
    m_video->SetWhiteness(0);
    // Set before PlayMve so that the end of the second movie finds this callback and not the one
    // that leads back into PlayMovie.
    m_video->EndCallback = [this] { m_result = static_cast<std::int32_t>(Flow::Event::MainMenu); };
    if (!m_video->PlayMve(std::string(MovieFiles::EndMve))) {
        m_result = static_cast<std::int32_t>(Flow::Event::MainMenu);
    }
}

} // namespace Qor::Game::Menu
