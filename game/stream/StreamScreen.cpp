/*
 * Runs one ride around the simulation's state. The constructor loads the archives, then builds the
 * tube, the view and the simulation in that order, because the simulation needs animation timings
 * that are looked up through the view. Update steps the simulation first and then reads its Events
 * and Sounds, which hold a single step's entries because the next step clears them. One-shot
 * sounds are cached by name, and the handles of playing voices are kept to limit how many run
 * together.
 */
#include "game/stream/StreamScreen.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Fti.h"
#include "game/run/LevelOrder.h"
#include "game/run/Settings.h"
#include "game/menu/Ui.h"
#include "game/stream/StreamNames.h"
#include "game/stream/StreamTube.h"
#include "runtime/core/Console.h"
#include "runtime/io/Bytes.h"
#include "runtime/text/NumberFormatting.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Qor::Game::Stream {

using Engine::Platform::Action;
using Engine::Platform::MenuKey;

namespace {

constexpr std::int32_t EffectsBus = 0;
constexpr float FullVolume = 1.0f;
constexpr std::int32_t Looped = 1;
constexpr std::int32_t Once = 0;
// Colours 0 to 63 are the system's, the rest the ride's own.
constexpr std::int32_t SystemColourBytes = 192;
constexpr std::int32_t PaletteRgbBytes = 768;

std::string Text(std::string_view name) {
    return std::string(name);
}

// A frame time the simulation can take: anything but a finite number of 0 or more counts as 0,
// since the simulation would keep a NaN and fail on it at its next step.
float UsableStep(float step) {
    return std::isfinite(step) && step >= 0 ? step : 0.0f;
}

// Two keys held for the same direction count as one: turn right plus strafe right gives 2, which
// becomes 1.
int SignOf(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

// The clamp gives places past the fifth the last stream, so place 5 yields 4, and a negative place
// yields 0.
std::int32_t StreamScreen::StreamIndexOf(std::int32_t level) {
    return std::clamp(Flow::LevelOrder::IndexOf(level), 0, LastStreamIndex);
}

// Tests the unclamped place, so place 5 is a Pelmar ride too although its stream index is 4.
bool StreamScreen::IsPelmarRide(std::int32_t level) {
    return Flow::LevelOrder::IndexOf(level) >= PelmarIndex;
}

// At 3 bytes a colour, 64 system colours take 192 bytes and the ride's 192 colours the other 576,
// together the 768 bytes passed to FromRgb. The ride's own first 64 colours are skipped, so colour
// 64 is read from byte 192 in both the source entry and the result.
std::shared_ptr<const Formats::Palette> StreamScreen::BuildPalette(Formats::ByteSpan systemPalette,
                                                                   Formats::ByteSpan ridePalette) {
    Formats::ByteVector rgb = Formats::Bytes::Slice(systemPalette, 0, SystemColourBytes);
    const Formats::ByteVector own =
        Formats::Bytes::Slice(ridePalette, SystemColourBytes, PaletteRgbBytes - SystemColourBytes);
    rgb.insert(rgb.end(), own.begin(), own.end());
    return Formats::Palette::FromRgb(rgb);
}

// Everything Update dereferences is created here, so a ride whose loading throws never exists half
// built. The generator is drawn from by the tube before the simulation sees it; swapping their
// construction would change the random sequence of the ride.
StreamScreen::StreamScreen(Menu::Ui& ui, std::int32_t level, std::int32_t health, std::shared_ptr<WatcomRandom> random)
    : m_ui(ui), m_level(level) {
    // Look mode is switched on just for a window that is not a capture window; Leave sets it to 0
    // in either case.
    if (!m_ui.GetWindow().CaptureWindow()) {
        m_ui.GetWindow().SetLookMode(1);
    }
    const std::int32_t streamIndex = StreamIndexOf(level);
    const bool pelmar = IsPelmarRide(level);
    const auto difficulty = static_cast<std::int32_t>(m_ui.GetSettings().Difficulty);
    m_archive = Formats::ReadGameFile(*m_ui.Data, StreamNames::BitmapArchive,
                                      [](const std::string& path) { return Formats::Bni::Load(path); });
    m_chasedModel = Text(pelmar ? StreamNames::Pelmar : StreamNames::PowerUp);
    m_chasedAnimation = Text(pelmar ? StreamNames::PelmarAnimation : StreamNames::PowerUpAnimation);
    // The tube generates its first segments at once, drawing from the shared generator.
    auto tube = std::make_shared<StreamTube>(streamIndex, difficulty, pelmar ? 1 : 0, random);
    // The system palette comes from a different archive than the ride's, so it is fetched
    // beforehand and kept in a local that the palette building below can use.
    const Formats::ByteVector system = Formats::WithGameFile(Formats::GameFiles::FontArchive, [this] {
        return m_ui.MenuArchive->GetBytes(Formats::GameFiles::SystemPaletteEntry);
    });
    std::shared_ptr<const Formats::TextureArchive> textures =
        Formats::ReadGameFile(*m_ui.Data, StreamNames::TextureArchive,
                              [](const std::string& path) { return Formats::TextureArchive::Load(path, false); });
    // The view and the animations' timing decode the archive's pictures and models.
    AnimationTiming yelt;
    AnimationTiming zibbo;
    AnimationTiming chased;
    // The view has to exist before the three timings are read, since AnimationTimingOf goes
    // through m_view. All of it runs inside WithGameFile for the bitmap archive because these
    // calls decode its entries.
    Formats::WithGameFile(StreamNames::BitmapArchive, [&] {
        const std::shared_ptr<const Formats::Palette> palette =
            BuildPalette(system, m_archive->GetBytes(StreamNames::Palette));
        m_view = std::make_unique<StreamView>(m_ui.GetRenderer(), m_archive, palette, std::move(textures),
                                              m_ui.ModImages());
        yelt = AnimationTimingOf(Text(StreamNames::PlayerFlying));
        zibbo = AnimationTimingOf(Text(StreamNames::Rescue));
        chased = AnimationTimingOf(m_chasedAnimation);
    });
    // The tube is passed as a shared copy because the log line below still reads it, while the
    // generator can be moved as this is its last use. The constructor of the simulation also takes
    // the spawns the tube has already produced, which is where LightCount comes from.
    m_sim = std::make_unique<StreamSim>(tube, pelmar ? 1 : 0, difficulty, std::move(random), health, yelt, zibbo,
                                        chased);
    // The wind loops until the next screen change stops every sound.
    PlayEffect(Menu::Ui::LoadSound(*m_archive, StreamNames::Wind, Looped));

    // Next is one past the newest ring, and the centres sit in a circular store, so the ring
    // number is reduced modulo Slots to find its place.
    const std::int32_t ring = tube->Next - 1;
    const Vector3 centre = tube->Centres[static_cast<std::size_t>(ring % StreamTube::Slots)];
    Qor::Console::WriteLine(fmt::format("Stream after LEVEL{}: {}, turn {}, radius {}-{}, {} lights, ring {} at "
                                        "{:.3f} {:.3f} {:.3f}",
                                        level, pelmar ? "Pelmar" : "Normal", Single::ToString(tube->Turn),
                                        Single::ToString(tube->RadiusMin), Single::ToString(tube->RadiusMax),
                                        m_sim->LightCount, ring, centre.X, centre.Y, centre.Z));
}

StreamScreen::~StreamScreen() = default;

// The animation's FramesPerSecond value goes unscaled into FramesPerTick, which the simulation
// multiplies by its 30 ticks per second.
AnimationTiming StreamScreen::AnimationTimingOf(const std::string& name) {
    const std::shared_ptr<const Formats::ModelAnimation> animation = m_view->GetAnimation(name);
    return {animation->FrameCount, animation->FramesPerSecond};
}

// Opposite keys cancel: turn right, strafe right and strafe left together give 1 + 1 - 1 = 1, and
// forward with back gives 0. The vertical value needs no SignOf because one action feeds each
// direction.
std::pair<int, int> StreamScreen::ReadSteering() const {
    const Engine::Platform::Input& input = m_ui.GetInput();
    const auto held = [&](Action action) { return input.IsDown(action) ? 1 : 0; };
    const int horizontal = SignOf(held(Action::TurnRight) + held(Action::StrafeRight) - held(Action::TurnLeft) -
                                  held(Action::StrafeLeft));
    const int vertical = held(Action::Forward) - held(Action::Back);
    return {horizontal, vertical};
}

// Returns 0 while the ride goes on and the closing event once the simulation has ended. The frame
// is still drawn on the step that ends it. A further call after the end returns the same event,
// because an ended simulation ignores steps and keeps its health.
std::int32_t StreamScreen::Update(float step, const std::string* capture) {
    // Back raises the same flag as a natural finish, so the ride still fades out before Ended is
    // set and the result still depends on the health left.
    if (m_ui.GetInput().WasMenuKeyPressed(MenuKey::Back)) {
        m_sim->FinishReached = true;
    }
    const auto [horizontal, vertical] = ReadSteering();
    // The step must come before the sounds, the log and the drawing, which all read what it leaves
    // behind.
    m_sim->Step(UsableStep(step), horizontal, vertical);
    PlaySounds();
    LogEvents();
    // Zibbo carries Yelt in his own animation.
    const std::string animation = Text(m_sim->Rescuer ? StreamNames::Rescue : StreamNames::PlayerFlying);
    m_view->Draw(*m_sim, animation, m_chasedModel, m_chasedAnimation);
    const CameraView camera = m_view->BuildCamera(*m_sim);
    m_ui.GetRenderer().RenderFrame(camera.ToRenderView(), {0, 0, 0, 1},
                                   capture ? std::optional<std::string>(*capture) : std::nullopt);
    if (!m_sim->Ended) {
        return 0;
    }
    return m_sim->Health <= 0 ? 2 : 12;
}

std::vector<std::string> StreamScreen::Describe() {
    return {fmt::format("stream after LEVEL{} segment {} t {:.1f} speed {:.3f} health {}", m_level,
                        m_sim->Tube->First, m_sim->Elapsed, m_sim->Player->Speed, m_sim->Health)};
}

void StreamScreen::Leave() {
    // The game stops every sound when it switches screens.
    m_ui.GetWindow().SetLookMode(0);
}

std::int32_t StreamScreen::Health() const {
    return m_sim->Health;
}

// A failed load is stored as well, so a missing sound is looked for once and not again at each
// request.
StreamScreen::SoundPtr StreamScreen::GetSound(const std::string& name) {
    if (auto found = m_sounds.find(name); found != m_sounds.end()) {
        return found->second;
    }
    SoundPtr sound = Menu::Ui::LoadSound(*m_archive, name, Once);
    m_sounds.emplace(name, sound);
    return sound;
}

std::int32_t StreamScreen::PlayEffect(const SoundPtr& sound) const {
    return m_ui.PlaySound(sound, EffectsBus, FullVolume);
}

// The wall hit has its own handle and is not counted in m_voices, so it can still sound when the
// limit of 8 is reached. The hurt cries queued by the same hit do count.
void StreamScreen::PlaySounds() {
    Engine::Audio::AudioEngine& audio = m_ui.GetAudio();
    const bool hit = std::find(m_sim->Events.begin(), m_sim->Events.end(), WallHit) != m_sim->Events.end();
    // A new hit is silent while the previous hit sound is playing, which keeps scraping along a
    // wall from stacking copies. m_hitVoice starts at 0, the handle for no voice.
    if (hit && audio.FindVoice(m_hitVoice) == nullptr) {
        m_hitVoice = PlayEffect(GetSound(Text(StreamNames::WallHit)));
    }
    // Finished voices are removed before the loop so that their places are free for this frame.
    // With 7 still playing and two sounds queued, the first starts and the second is dropped.
    std::erase_if(m_voices, [&](std::int32_t voice) { return audio.FindVoice(voice) == nullptr; });
    for (const std::string& name : m_sim->Sounds) {
        if (static_cast<std::int32_t>(m_voices.size()) >= VoiceLimit) {
            break; // the rest of this frame's sounds are dropped
        }
        m_voices.push_back(PlayEffect(GetSound(name)));
    }
}

// Runs after the step, so the segment, health and time logged are those at its end and not at the
// moment of the event.
void StreamScreen::LogEvents() {
    const StreamSim& sim = *m_sim;
    const std::int32_t segment = sim.Tube->First;
    for (const std::int32_t event : sim.Events) {
        switch (event) {
        case WallHit:
            // Each hit is counted but the first alone is logged, since one ride can have many.
            if (m_wallHits++ == 0) {
                // The player's y offset is the game's z.
                Qor::Console::WriteLine(fmt::format(
                    "Stream: first wall hit at segment {}, t {:.3f} x {:.3f} z {:.3f} yaw {:.2f} speed {:.3f} "
                    "health {}",
                    segment, sim.Player->T, sim.Player->X, sim.Player->Y, sim.Player->Yaw, sim.Player->Speed,
                    sim.Health));
            }
            break;
        case RescueStarted:
            Qor::Console::WriteLine(fmt::format("Stream: Zibbo comes at segment {}, health {}, {:.1f} s", segment,
                                                sim.Health, sim.Elapsed));
            break;
        case PlayerDied:
            Qor::Console::WriteLine(fmt::format("Stream: Yelt died at segment {}, {:.1f} s", segment, sim.Elapsed));
            break;
        case HealthBonus:
            Qor::Console::WriteLine(fmt::format("Stream: health bonus, health {}", sim.Health));
            break;
        case RideEnded:
            Qor::Console::WriteLine(fmt::format("Stream ended after LEVEL{}: {}, health {}, segment {}, {:.1f} s",
                                                m_level, sim.Health <= 0 ? "Died" : "Survived", sim.Health, segment,
                                                sim.Elapsed));
            break;
        default:
            break;
        }
    }
}

} // namespace Qor::Game::Stream
