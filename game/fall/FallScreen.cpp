/*
 * Runs the fall between two levels: it loads the fall's files, then each frame feeds input to the
 * simulation, sets the looping sounds, draws and presents. The simulation owns the rules and
 * reports sounds and messages through callbacks, while the view draws from its state. Update
 * returns 0 while the fall goes on and an event code once it ends or the pause menu yields one. An
 * open pause menu takes over the whole frame, so the simulation stands still. Leave gives back the
 * window's look mode and any virtual key hold.
 */
#include "game/fall/FallScreen.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/GameFile.h"
#include "formats/data/QorData.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/media/Sni.h"
#include "formats/pictures/Bni.h"
#include "game/audio/SoundBank.h"
#include "game/fall/FallNames.h"
#include "game/fall/FallSim.h"
#include "game/fall/FallView.h"
#include "game/run/Event.h"
#include "game/run/GameState.h"
#include "game/run/LevelOrder.h"
#include "game/run/Settings.h"
#include "game/hud/Messages.h"
#include "game/menu/PauseMenu.h"
#include "game/menu/Ui.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/math/Random.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Qor::Game::Fall {

using Engine::Platform::Action;

namespace {

constexpr std::int32_t LastFallIndex = 4;
constexpr std::int32_t PickupNameWidth = 12;
constexpr std::int32_t LookOn = 1;
constexpr std::int32_t LookOff = 0;
constexpr float MaxMessageStep = 0.1f;
constexpr float TraceInterval = 1.0f;
constexpr float FullWind = 3072.0f;
constexpr float WindGain = 0.625f;
constexpr float GrindRiseSeconds = 30.0f;
constexpr std::int32_t WindShift = 8;


float Held(const Engine::Platform::Input& input, Action action) {
    return input.IsDown(action) ? 1.0f : 0.0f;
}

// Loads the animation through the model cache, so the view later finds it already read. A missing
// entry throws, which ends the construction of the screen.
AnimationTiming TimingOf(FallModels& models, std::string_view name) {
    const std::shared_ptr<const Formats::ModelAnimation> animation = models.Animation(std::string(name));
    // The speed the animation stores after its name is what the fall advances per tick.
    return {animation->FrameCount, animation->FramesPerSecond};
}

} // namespace

FallScreen::FallScreen(Menu::Ui& ui, Flow::GameState& runState, ViewerOptions options,
                       std::shared_ptr<Qor::Random> random)
    : m_ui(ui), m_runState(runState), m_options(std::move(options)) {
    SetLookModeUnlessCapturing();
    const std::int32_t index = FallIndexOf(m_runState.Level);
    // File and entry names count falls from 1, while the simulation and the view take the index
    // from 0.
    const std::int32_t n = index + 1;
    const Formats::QorData& data = *m_ui.Data;
    std::shared_ptr<Formats::Bni> archive = Formats::ReadGameFile(
        data, FallNames::BitmapArchive, [](const std::string& path) { return Formats::Bni::Load(path); });
    std::shared_ptr<const Formats::TextureArchive> textures =
        Formats::ReadGameFile(data, fmt::format(fmt::runtime(FallNames::TextureArchive), n),
                              [](const std::string& path) { return Formats::TextureArchive::Load(path, false); });
    m_sounds = Audio::SoundBank::Build({Formats::ReadGameFile(data, FallNames::SoundArchive, [](const std::string& path) {
                                           return Formats::Sni::Load(path);
                                       })},
                                       {});

    // The view and the set-up decode the archive's pictures, palettes and models.
    FallSetup setup;
    Formats::WithGameFile(FallNames::BitmapArchive, [&] {
        // The view comes first because the timings below are read through its models. The
        // simulation in turn needs the finished set-up, so it is created last.
        m_view = std::make_unique<FallView>(m_ui.GetRenderer(), archive, std::move(textures), index,
                                            m_ui.MenuArchive, m_ui.ModImages(m_runState.Level));
        setup.PickupNames = PickupNames(*archive, fmt::format(fmt::runtime(FallNames::PickupList), n));
        FallModels& models = *m_view->Models();
        setup.Fall = TimingOf(models, FallNames::PlayerFalling);
        setup.Hit = TimingOf(models, FallNames::PlayerHit);
        setup.Zibbo = TimingOf(models, FallNames::ZibboFalling);
    });
    m_pauseMenu = std::make_shared<Menu::PauseMenu>(m_ui);
    setup.FallIndex = index;
    setup.Difficulty = static_cast<std::int32_t>(m_ui.GetSettings().Difficulty);

    m_sim = std::make_unique<FallSim>(setup, random ? std::move(random) : std::make_shared<Qor::Random>());
    // Both callbacks hold this screen's address, so they are valid only while the screen stays
    // alive and in place.
    m_sim->OnSound = [this](const std::string& name) { PlaySound(name); };
    m_sim->OnMessage = [this](const std::string& name) { ShowMessage(name); };
    m_windVoice = StartLoop(std::string(FallNames::WindLoop));

    const FallSim& sim = *m_sim;
    Qor::Console::WriteLine(
        fmt::format("Fall: index {} difficulty {} beam {:.2f} missiles {} spread {:.2f} missile gap {} radar gap {} "
                    "pickups {}",
                    index, setup.Difficulty, sim.BeamSpeed, sim.MissileCount, sim.Spread, sim.MissileGap,
                    sim.RadarGap, String::Join(",", setup.PickupNames)));
}

FallScreen::~FallScreen() = default;

std::int32_t FallScreen::FallIndexOf(std::int32_t level) {
    // Any level order outside the range is pulled to its nearest end, so n is always 1 to 5 and
    // the formatted names stay within the five falls.
    return std::clamp(Flow::LevelOrder::IndexOf(level), 0, LastFallIndex);
}

std::vector<std::string> FallScreen::PickupNames(const Formats::Bni& archive, const std::string& entry) {
    std::vector<std::string> names;
    // A fall without a list entry simply has no pickups.
    if (!archive.Index()->Contains(entry)) {
        return names;
    }
    const Formats::ByteVector bytes = archive.Index()->GetBytes(entry);
    // The list is made of 12-byte records and ends at a record that starts with zero or when fewer
    // than 12 bytes remain: 30 bytes hold at most two names.
    for (std::size_t at = 0; at + PickupNameWidth <= bytes.size() && bytes[at] != 0; at += PickupNameWidth) {
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        // A name shorter than its record stops at the first zero; one that fills all 12 bytes
        // needs no terminator.
        names.emplace_back(first, std::find(first, first + PickupNameWidth, std::uint8_t{0}));
    }
    return names;
}

void FallScreen::SetLookModeUnlessCapturing() {
    Engine::Platform::Window& window = m_ui.GetWindow();
    // The look mode is left alone when the window serves for capturing.
    if (!window.CaptureWindow()) {
        window.SetLookMode(LookOn);
    }
}

std::int32_t FallScreen::StartLoop(const std::string& name) {
    const std::optional<Audio::SoundMixer::Entry> sound = m_sounds->Find(name);
    if (!sound) {
        // 0 stands for no voice, which UpdateLoops relies on for the grind sound.
        return 0;
    }
    // Starts at level 0; UpdateLoops sets the audible level on each frame.
    return m_ui.GetAudio().Play(sound->Sound, 0, 1, 0, 0);
}

void FallScreen::PlaySound(const std::string& name) {
    Engine::Audio::AudioEngine& audio = m_ui.GetAudio();
    // Finished voices are removed first so that they do not count towards the limit. At the limit
    // a new sound is dropped, not queued for later.
    std::erase_if(m_voices, [&](std::int32_t voice) { return audio.FindVoice(voice) == nullptr; });
    if (m_voices.size() >= MaxSounds) {
        return;
    }
    if (const std::optional<Audio::SoundMixer::Entry> sound = m_sounds->Find(name)) {
        m_voices.push_back(audio.Play(sound->Sound, 1, 1, 0, 0));
    }
}

void FallScreen::ShowMessage(const std::string& name) {
    m_view->Hud()->GetMessages()->Add(name, MessageKind, MessageSeconds);
}

std::int32_t FallScreen::Update(float dt, const std::string* capture) {
    // The simulation keeps a NaN through its clamp, which would stop the fall's clock for good.
    if (!std::isfinite(dt) || dt < 0) {
        dt = 0;
    }
    if (m_pauseMenu->IsOpen()) {
        return UpdatePaused(dt, capture);
    }
    Engine::Platform::Input& input = m_ui.GetInput();
    // The frame that opens the menu returns at once, without a simulation step or a picture; the
    // next call goes to UpdatePaused.
    if (input.WasMenuKeyPressed(Engine::Platform::MenuKey::Back)) {
        m_pauseMenu->Open();
        m_ui.GetWindow().SetLookMode(LookOff);
        return 0;
    }
    // Comes before the keys are read, so that the virtual Forward hold is set by the time steerY
    // asks for it.
    ApplyWalkHold();
    const float right = Held(input, Action::TurnRight) + Held(input, Action::StrafeRight) -
                        Held(input, Action::TurnLeft) - Held(input, Action::StrafeLeft);
    // Turning and strafing count alike, and only the sign is kept: both right keys together sum to
    // 2 but steer by 1, and left against right cancels out.
    const float steerX = static_cast<float>((right > 0) - (right < 0));
    const float steerY = Held(input, Action::Forward) - Held(input, Action::Back);
    m_sim->Step(dt, steerX, steerY);
    UpdateLoops();

    if (!m_sim->IntroRunning()) {
        // A long frame advances the messages by a tenth of a second at most, so a stall does not
        // use up their display time.
        m_view->Hud()->GetMessages()->Update(std::min(dt, MaxMessageStep));
        m_view->Hud()->Update(*m_sim->Inventory, m_sim->Ticks);
        // Writes at most one line per frame. After a long frame the next trace time still lies
        // behind, and the following frames catch up one second each.
        if (m_options.Profile && m_nextTraceTime <= m_sim->FallTime) {
            m_nextTraceTime += TraceInterval;
            Trace("Fall");
        }
    }
    // The picture is presented before the outcome is looked at, so the last state of the fall is
    // still shown.
    Present(DrawFrame(), capture);
    return Result();
}

void FallScreen::ApplyWalkHold() {
    // Written as a negation so that a NaN length also counts as no walk.
    if (!(m_options.Walk > 0)) {
        return;
    }
    const float t = m_sim->FallTime;
    // The window is half open in fall time: a delay of 2 and a walk of 3 hold Forward from 2 up
    // to, but not including, 5 seconds. Outside it the hold is set to 0 on each frame.
    const bool hold = !m_sim->IntroRunning() && m_options.Delay <= t && t < m_options.Delay + m_options.Walk;
    m_ui.GetInput().SetVirtualHold(Action::Forward, hold ? 1 : 0);
}

Engine::Render::View FallScreen::DrawFrame() {
    const Engine::Render::View camera = m_view->Draw(*m_sim);
    if (!m_sim->IntroRunning()) {
        // The status display is drawn after the scene and before the overlays, and only once the
        // intro is over.
        m_view->Hud()->Draw(m_sim->Health, *m_sim->Inventory, m_sim->Dying, m_sim->RedOut);
    }
    m_view->DrawOverlays(*m_sim);
    return camera;
}

void FallScreen::Present(const Engine::Render::View& camera, const std::string* capture) {
    // The background is the working colour of entry 0, so it follows the palette's wash unless
    // that entry is being kept.
    Engine::Render::Colour clear = m_view->Palette()->ColourOf(0);
    clear.A = 1;
    try {
        m_ui.GetRenderer().RenderFrame(camera, clear, capture ? std::optional<std::string>(*capture) : std::nullopt);
    } catch (const Qor::IOException& failure) {
        // A picture that cannot be written is reported; the fall goes on.
        if (capture == nullptr || !CaptureFailed) {
            throw;
        }
        CaptureFailed(failure.what());
    }
}

std::int32_t FallScreen::UpdatePaused(float dt, const std::string* capture) {
    // The halted fall is drawn before the menu's update and presented after it, so anything the
    // menu queues belongs to the same frame.
    const Engine::Render::View camera = DrawFrame();
    const auto code = static_cast<std::int32_t>(m_pauseMenu->Update(dt));
    Present(camera, capture);
    // The menu may have closed during its update; the look mode switched off on opening is then
    // turned on again.
    if (!m_pauseMenu->IsOpen()) {
        SetLookModeUnlessCapturing();
    }
    return code;
}

void FallScreen::UpdateLoops() {
    Engine::Audio::AudioEngine& audio = m_ui.GetAudio();
    // The level grows with the wind speed: 1536 gives 0.3125 and 3072 gives 0.625.
    audio.SetVoice(m_windVoice, static_cast<float>(m_sim->WindSpeed) / FullWind * WindGain, 1, 0);
    if (m_sim->IntroRunning()) {
        return;
    }
    // The grind sound starts on the first frame after the intro. If the bank lacks it, the voice
    // stays 0 and the lookup is repeated on the next frame.
    if (m_grindVoice == 0) {
        m_grindVoice = StartLoop(std::string(FallNames::GrindLoop));
    }
    // Rises from two thirds at the start, through about 0.83 after 15 seconds, to full level from
    // 30 seconds on.
    audio.SetVoice(m_grindVoice, (std::min(m_sim->FallTime / GrindRiseSeconds, 1.0f) + 2) / 3, 1, 0);
}

std::int32_t FallScreen::Result() {
    if (m_sim->State == FallSim::Died) {
        Trace("Fall: Yelt died");
        return static_cast<std::int32_t>(Flow::Event::MainMenu);
    }
    if (m_sim->State == FallSim::Finished) {
        Trace("Fall ended");
        // Health and collected pickups are handed to the run only when the fall is finished; after
        // a death the stored result is left as it was.
        m_runState.FallResult = Flow::FallResult{m_sim->Health, m_sim->Collected};
        return static_cast<std::int32_t>(Flow::Event::Play);
    }
    return 0;
}

void FallScreen::Trace(const std::string& prefix) const {
    const FallSim& sim = *m_sim;
    // The wind is printed in units of 256, so a speed of 3072 appears as 12.
    Qor::Console::WriteLine(
        fmt::format("{} t {:.1f} yelt {:.2f} {:.2f} {:.1f} camera {:.1f} wind {} health {} pickups {}", prefix,
                    sim.FallTime, sim.Position.X, sim.Position.Y, sim.Position.Z, sim.Camera.Z,
                    sim.WindSpeed >> WindShift, sim.Health, String::Join(",", sim.Collected)));
}

std::vector<std::string> FallScreen::Describe() {
    const FallSim& sim = *m_sim;
    return {fmt::format("fall{} t {:.1f} yelt z {:.1f} health {} pickups {}", sim.IntroRunning() ? " intro" : "",
                        sim.FallTime, sim.Position.Z, sim.Health, sim.Collected.size())};
}

void FallScreen::Leave() {
    m_ui.GetWindow().SetLookMode(LookOff);
    // Leaving in the middle of the walk window would otherwise keep Forward held after the screen
    // is gone.
    if (m_options.Walk > 0) {
        m_ui.GetInput().SetVirtualHold(Action::Forward, 0);
    }
}

} // namespace Qor::Game::Fall
