// The level screen's frame: the four modes, the fixed 1/60 s steps, the drawing order and the
// other screen operations.

#include "game/viewer/Viewer.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/GameFile.h"
#include "formats/levels/Dti.h"
#include "game/audio/LevelMusic.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/devtools/DevSession.h"
#include "game/devtools/OverlayView.h"
#include "game/devtools/ProfileScope.h"
#include "game/devtools/RideTest.h"
#include "game/devtools/SniperTest.h"
#include "game/devtools/SoakTest.h"
#include "game/hud/HudView.h"
#include "game/hud/Messages.h"
#include "game/level/LevelData.h"
#include "game/level/LevelLight.h"
#include "game/menu/PauseMenu.h"
#include "game/menu/SavePrompt.h"
#include "game/menu/Ui.h"
#include "game/player/Yelt.h"
#include "game/scripts/behaviours/Bomber.h"
#include "game/scripts/behaviours/Rides.h"
#include "game/scripts/behaviours/StrikeScene.h"
#include "game/viewer/CutsceneCamera.h"
#include "game/viewer/FollowCamera.h"
#include "game/views/FrameBlend.h"
#include "game/viewer/FreeCamera.h"
#include "game/viewer/LevelObjectViews.h"
#include "game/viewer/PullTowardEye.h"
#include "game/viewer/ViewerLightSource.h"
#include "game/views/LevelView.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <cmath>

namespace Qor::Game {

namespace {

// These give the timing slots the names used in this file. The follow camera's update is also
// counted under PlayerSection.
constexpr std::int32_t DrawSection = DevTools::FrameTimings::SceneSlot;
constexpr std::int32_t RenderSection = DevTools::FrameTimings::RenderSlot;
constexpr std::int32_t PlayerSection = DevTools::FrameTimings::PhysicsSlot;
constexpr std::int32_t ScriptSection = DevTools::FrameTimings::ScriptsSlot;
constexpr std::int32_t SoundSection = DevTools::FrameTimings::AudioSlot;

std::optional<std::string> CaptureOf(const std::string* capture) {
    return capture ? std::optional<std::string>(*capture) : std::nullopt;
}

// Builds the unit vector at right angles to the aim that leans upward. For aim (3, 0, 4) the flat
// length is 3, up becomes (-4, 0, 3) and scales to (-0.8, 0, 0.6); its product with the aim is
// -2.4 + 2.4 = 0.
Vector3 PerpendicularUp(Vector3 aim) {
    const Vector3 flat(aim.X, aim.Y, 0);
    const float length = std::sqrt(flat.X * flat.X + flat.Y * flat.Y);
    // An aim straight up or down has no flat direction to divide by, so world up is returned.
    // Written as a negation, the test also catches a length that is not a number.
    if (!(length > 0))
        return {0, 0, 1};
    // Up in the aim's vertical plane: the flat direction tilted back by the aim's climb.
    const Vector3 horizontal(flat.X / length, flat.Y / length, 0);
    const Vector3 up = Vector3(0, 0, length) - horizontal * aim.Z;
    const float size = std::sqrt(up.X * up.X + up.Y * up.Y + up.Z * up.Z);
    return size > 0 ? up * (1.0f / size) : Vector3(0, 0, 1);
}

} // namespace

// A frame takes one of four paths: save prompt, pause menu, strike scene or play. The first three
// return before Step, so the level does not advance in them. The prompt is tested first because it
// can lie over an open menu. The return value is an event for the caller, or 0 when there is none.
std::int32_t Viewer::Update(float dt, const std::string* capture) {
    Engine::Platform::Input& input = m_ui.GetInput();
    if (m_savePrompt || m_pauseMenu->IsOpen())
        input.ClearHeld();
    if (m_savePrompt)
        return SavePromptFrame(input, dt, capture);
    if (m_pauseMenu->IsOpen())
        return PauseFrame(input, dt, capture);
    const bool strikePlaying = m_runtime->StrikeScene && m_runtime->StrikeScene->Playing;
    // While the strike scene plays, Back does not open the menu; StrikeFrame passes the Escape
    // action to the scene's camera instead. Opening the menu ends the frame without a picture, and
    // PauseFrame draws it from the next one.
    if (input.WasMenuKeyPressed(Engine::Platform::MenuKey::Back) && !strikePlaying) {
        m_pauseMenu->Open();
        m_ui.GetWindow().SetLookMode(0);
        return 0;
    }
    if (const auto strike = StrikeFrame(input, dt, capture))
        return *strike;

    // A command can set m_result or open the save prompt here, yet the frame still runs to its
    // end. A new prompt takes over at the next Update.
    Commands(input);
    // Mouse look is applied once per frame and not once per step, so turning stays smooth when the
    // frame rate differs from 60. The turn is also given to the frame blend, which supplies the
    // yaw for the blended camera.
    if (!m_flying && !m_captureMode) {
        m_frameBlend->AddLook(m_player->ApplyMouseLook(input));
        m_followCamera->MouseLook(*m_player, input);
    }
    Step(input, dt);
    // Holds the event that ends the level and the seconds left until then, counted in frame time.
    // The strike flag is handed back before the result is set, so it is in place when the caller
    // acts on it.
    if (m_pendingEnd) {
        m_pendingEnd->second -= dt;
        if (m_pendingEnd->second <= 0) {
            HandBackStrikeFlag();
            m_result = m_pendingEnd->first;
        }
    }
    CameraView view;
    Draw(view, dt);
    if (m_options.Trace)
        TraceLines(view);

    // One picture goes to one file at most, so the first source with a path wins: the option or
    // key, then the frame capture, then the caller's path.
    std::optional<std::string> file = ScreenshotPath(m_options, input, CaptureTime());
    if (!file)
        file = FrameCaptureFile();
    if (!file)
        file = CaptureOf(capture);
    SetBackground();
    bool written = false;
    {
        DevTools::ProfileScope timing(DevTools::TimingsOf(m_ui.Dev.get()), RenderSection);
        written = RenderTo(view, file);
    }
    if (file) {
        if (written)
            Say(fmt::format("Saved {}", *file));
        // FinishCapture is asked even when the write failed, so a failed picture does not by
        // itself keep a capture run going.
        if (m_captureMode) {
            if (const auto end = FinishCapture())
                return *end;
        }
    }
    return m_result;
}

// Returns true when the frame was rendered, with or without a file. Only an IOException from a
// frame that had a file is taken as a failed picture; without one it is passed on.
bool Viewer::RenderTo(const CameraView& view, const std::optional<std::string>& file) {
    // A picture the renderer cannot write is reported and the level goes on.
    try {
        m_renderer.RenderFrame(view.ToRenderView(), BackgroundColour(), file);
        return true;
    } catch (const Qor::IOException& error) {
        if (!file)
            throw;
        Say(fmt::format("Not saved {}: {}", *file, error.what()));
        return false;
    }
}

// The level is queued as a backdrop without being stepped, then the menu's Update runs, so the
// menu lies on top. Paused seconds are counted separately in m_pausedTime because level time does
// not move.
std::int32_t Viewer::PauseFrame(Engine::Platform::Input& input, float dt, const std::string* capture) {
    m_pausedTime += dt;
    CameraView view;
    Draw(view, dt);
    const auto menuResult = static_cast<std::int32_t>(m_pauseMenu->Update(dt));
    // The frame's camera view once more, without queueing the level again: a second picture
    // would land on top of the menu.
    view = FrameView();
    SetBackground();
    std::optional<std::string> file = CaptureOf(capture);
    // ScreenshotPath is asked only when the options name a file, so the screenshot key has no
    // effect while the menu is open.
    const bool asked = !file && m_options.Screenshot;
    if (asked)
        file = ScreenshotPath(m_options, input, CaptureTime());
    const bool written = RenderTo(view, file);
    if (asked && file) {
        if (written)
            Say(fmt::format("Saved {}", *file));
        if (const auto end = FinishCapture())
            return *end;
    }
    // The menu may have closed in its Update above. If it left a save prompt behind,
    // SavePromptFrame restores the look mode instead.
    if (!m_pauseMenu->IsOpen() && !m_savePrompt)
        RestoreLookMode();
    // A choice made in the menu outranks a result that was already waiting.
    return menuResult != 0 ? menuResult : m_result;
}

// Shows the strike scene in place of the level, or returns nothing when there is no strike view,
// and Update goes on to play.
std::optional<std::int32_t> Viewer::StrikeFrame(Engine::Platform::Input& input, float dt, const std::string* capture) {
    const auto view =
        m_objectViews->StrikeCamera(*m_runtime, input.WasPressed(Engine::Platform::Action::Escape), dt);
    if (!view)
        return std::nullopt;
    // Step does not run during the scene, so its seconds are counted here and added to the capture
    // time. With CaptureTime at 3, two seconds of the scene satisfy a Wait of 5.
    m_strikeTime += dt;
    std::optional<std::string> file = ScreenshotPath(m_options, input, m_strikeTime + CaptureTime());
    if (!file)
        file = CaptureOf(capture);
    SetBackground();
    const bool written = RenderTo(*view, file);
    if (!file)
        return 0;
    // In capture mode the first frame that had a file ends the run, whether or not the write
    // succeeded.
    if (m_captureMode) {
        if (written)
            Say(fmt::format("Saved {} (strike)", *file));
        return static_cast<std::int32_t>(Flow::Event::Quit);
    }
    return 0;
}

// The player holds only a surface pointer, while the frame blend wants the object's own pointer.
// The search compares addresses as ISurface pointers, so both sides refer to the same base. A
// surface that is no runtime object gives null.
FrameBlend::ObjectPtr Viewer::ObjectUnder(const Collision::Solids::ISurface* surface) const {
    for (const auto& object : m_runtime->Objects) {
        if (static_cast<const Collision::Solids::ISurface*>(object.get()) == surface)
            return object;
    }
    return nullptr;
}

void Viewer::RestoreLookMode() { m_ui.GetWindow().SetLookMode(m_captureMode ? 0 : 1); }

void Viewer::StepPlayer(Engine::Platform::Input& input) {
    // The input resolves keys and the wheel through the zoom bindings first while in the scope.
    input.SniperMode = m_player->sniper_mode;
    m_player->Update(input, StepSeconds);
    input.SniperMode = m_player->sniper_mode;
}

// Frame time is saved up in m_backlog and spent in whole steps. From an empty backlog, a frame of
// 0.04 s runs two steps and leaves about 0.0067 s, unless the cap is lower; FrameView turns that
// rest into a blend of 0.4. Inside a step the player moves first, then the scripts, then the
// camera, and the frame blend records the outcome.
void Viewer::Step(Engine::Platform::Input& input, float dt) {
    DevTools::DevSession* dev = m_ui.Dev.get();
    m_backlog += dt;
    // After a long stall the time above the cap is dropped, which bounds the steps one frame can
    // run.
    if (m_backlog >= MaxBacklog)
        m_backlog = MaxBacklog;
    while (m_backlog >= StepSeconds) {
        // Time is worked out from the step count and not summed, so rounding errors do not build
        // up: step 600 is 10 s.
        m_levelTime = static_cast<float>(static_cast<double>(++m_levelSteps) * StepSeconds);
        m_backlog -= StepSeconds;
        if (!m_soakTest)
            ScriptedInputs(input);
        OneSecondActions();
        m_sniperTest->Update(*m_player, *m_runtime, input, m_levelTime);
        m_rideTest->Update(*m_player, *m_runtime, input, m_levelTime);
        {
            DevTools::ProfileScope timing(DevTools::TimingsOf(dev), PlayerSection);
            // In flight the player gets no update, but the scripts below still run.
            if (m_flying)
                m_freeCamera->Update(input, StepSeconds);
            else
                StepPlayer(input);
        }
        {
            DevTools::ProfileScope timing(DevTools::TimingsOf(dev), ScriptSection);
            // Code that a damaged script file jumps out of fails its decode: the file is named.
            Formats::WithGameFile(m_scriptFileName, [&] { m_runtime->Update(StepSeconds); });
        }
        // Comes after the scripts, so the camera follows where they left the player and
        // TargetPitch sees the camera track of this step.
        if (!m_flying) {
            DevTools::ProfileScope timing(DevTools::TimingsOf(dev), PlayerSection);
            m_followCamera->Update(*m_player, TargetPitch(), input, StepSeconds);
        }
        // Runs once per step, not once per frame. A frame too short for a step leaves the input as
        // it is, and in a frame with two steps the second works with what this call leaves.
        input.ClearHeld();

        const auto& rides = m_runtime->Rides;
        // On the bomber the ride is passed as the carrier and the ride object stays null. On other
        // rides it is passed as the ride object, and the carrier is whatever object the player
        // stands on, if any.
        const bool bomber = rides && rides->bomber && rides->ride;
        FrameBlend::ObjectPtr carrier;
        if (bomber)
            carrier = rides->ride;
        else if (m_player->on_ground && m_player->standing_on)
            carrier = ObjectUnder(m_player->standing_on);
        FrameBlend::ObjectPtr rideObject = (!bomber && rides) ? rides->ride : nullptr;
        m_frameBlend->Capture(*m_player, carrier, rideObject, m_runtime->TickCount);
        {
            DevTools::ProfileScope timing(DevTools::TimingsOf(dev), SoundSection);
            m_music->Play(m_runtime->CurrentArena);
            m_music->Update(StepSeconds);
        }
        if (const auto arena = m_level->FindArena(m_runtime->CurrentArena))
            m_hud->SetPalette(m_level->PaletteFor(*arena));
        if (m_runtime->CutsceneCameraActive())
            m_cutsceneCamera->Capture(*m_runtime);
        // Set after the scripts have run, so the next step's player movement meets the arenas they
        // now ask for.
        m_arenaSpace->SetActive(m_runtime->CollisionArenas());
        if (m_soakTest)
            m_soakTest->Update(*m_player, *m_runtime, *m_arenaSpace, m_levelTime);
        // Turns 60 steps a second into about 30 HUD ticks: the product grows by 0.5 per step, so
        // its whole part changes on about every second step. The profile lines below use the same
        // test for whole seconds.
        if (std::floor(m_levelTime * 30) > std::floor((m_levelTime - StepSeconds) * 30))
            m_hud->Tick();
        if (m_options.Profile && std::floor(m_levelTime) > std::floor(m_levelTime - StepSeconds))
            ProfileLines();
    }
}

// A running camera track wins and is not cached, since it is temporary. Otherwise the arena's
// pitch is looked up once and kept by name; an arena without a record caches NoRecordPitch, so it
// is not searched for again.
float Viewer::TargetPitch() {
    if (m_runtime->CameraTrackTicks > 0)
        return m_runtime->CameraTrackPitch;
    const std::string& arena = m_runtime->CurrentArena;
    if (const auto cached = m_cameraPitch.find(arena); cached != m_cameraPitch.end())
        return cached->second;
    const Formats::Dti::ArenaInfo* info = m_level->FindArenaInfo(arena);
    const float pitch = info ? info->CameraPitch : NoRecordPitch;
    m_cameraPitch.emplace(arena, pitch);
    return pitch;
}

// Works out the camera for a moment between two steps. With half a step in the backlog t is 0.5;
// fraction is the matching share as the runtime reckons it. Nothing is queued for drawing, which
// lets PauseFrame call this a second time.
CameraView Viewer::FrameView() {
    const float t = m_backlog / StepSeconds;
    const float fraction = m_runtime->BlendFraction(m_backlog);
    // Has to come first: the blended camera reads the position and yaw it sets. It runs with
    // blending off too, because Draw places the player with that position.
    m_frameBlend->BlendPlayer(*m_player, t, fraction);
    const bool cutscene = m_runtime->CutsceneCameraActive();
    if (m_blendEnabled && !m_flying) {
        if (cutscene)
            m_cutsceneCamera->Blend(fraction);
        m_followCamera->BlendedView(*m_player, m_frameBlend->Position, m_frameBlend->Yaw, t);
    }
    const float aspect = m_renderer.GetAspectRatio();
    if (m_flying)
        return m_freeCamera->View(aspect);
    // The scope comes after flight but before a cutscene. Position and zoom are blended, while the
    // aim is taken live because mouse look already changes it each frame.
    if (m_player->sniper_mode)
        return m_blendEnabled ? CameraView::ForScope(m_frameBlend->Position, m_player->AimDirection(),
                                                     m_frameBlend->Zoom, aspect)
                              : CameraView::ForPlayerScope(*m_player, aspect);
    if (cutscene)
        return m_cutsceneCamera->View(aspect);
    return m_followCamera->View(aspect);
}

// The view is filled in first because sound, lighting and drawing all take the eye from it. The
// HUD is drawn last, over the level.
void Viewer::Draw(CameraView& view, float dt) {
    view = FrameView();
    const bool cutscene = m_runtime->CutsceneCameraActive();

    Vector3 forward, up, right;
    float fieldOfView = 0;
    if (m_flying) {
        forward = m_freeCamera->Forward();
        right = m_freeCamera->Right();
        up = {0, 0, 1};
        fieldOfView = FreeCamera::FieldOfView;
    } else if (cutscene) {
        forward = m_cutsceneCamera->Forward;
        up = m_cutsceneCamera->Up;
        right = m_cutsceneCamera->Right;
        fieldOfView = Yelt::FollowCamera::FieldOfView;
    } else {
        forward = m_followCamera->Forward;
        up = m_followCamera->Up;
        right = m_followCamera->Right;
        fieldOfView = Yelt::FollowCamera::FieldOfView;
    }
    {
        DevTools::ProfileScope timing(DevTools::TimingsOf(m_ui.Dev.get()), SoundSection);
        Audio::SoundMixer::Listener listener;
        listener.Position = view.Eye;
        listener.Right = right;
        // The listener stands at the camera but faces where the player aims. Its up vector is
        // rebuilt from that aim to stay at right angles to it.
        listener.Forward = m_player->AimDirection();
        listener.Up = PerpendicularUp(listener.Forward);
        listener.Zoom = m_player->sniper_mode && !m_flying && m_player->scope ? m_frameBlend->Zoom : 0;
        m_mixer->SetListener(listener);
        m_mixer->Update(dt);
    }
    m_runtime->CameraPosition = view.Eye;
    if (m_levelLight)
        m_levelLight->Apply(*m_lightSource);

    // This timer lives until the function returns, so everything from the level to the HUD counts
    // as drawing.
    DevTools::ProfileScope timing(DevTools::TimingsOf(m_ui.Dev.get()), DrawSection);
    const std::string cameraArena = m_runtime->CameraArena(view.Eye);
    m_levelView->Draw(m_runtime->ActiveArenaList, *m_runtime->AnimatedTextures, cameraArena);
    m_levelView->DrawEndLevel(m_runtime->EndLevel.get(), cameraArena);
    DrawObjects(cameraArena, view.Eye, forward);
    m_objectViews->DrawRopes(*m_runtime, *m_frameBlend, cameraArena);
    m_objectViews->DrawSniperView(*m_player, *m_runtime, *m_frameBlend, dt);
    // With blending off, 1 shows the effects at the end of their tick.
    m_objectViews->DrawEffects(*m_runtime, view, m_blendEnabled ? m_frameBlend->TickFraction : 1.0f, cameraArena);
    m_objectViews->DrawPlayer(*m_player, m_frameBlend->Position, view.Eye, forward, up, fieldOfView, *m_arenaSpace);
    m_hud->GetMessages()->Update(dt);
    m_hud->Draw(BuildHudState());
}

// The board being ridden is held back and drawn after the other objects, with its matrix put
// through PullTowardEye. With no such board the pointer is null, matches no object, and the loop
// draws every visible one.
void Viewer::DrawObjects(const std::string& cameraArena, Vector3 eye, Vector3 forward) {
    const auto& rides = m_runtime->Rides;
    const Objects::QorObject* board = rides && rides->board && rides->ride ? rides->ride.get() : nullptr;
    for (const auto& object : m_runtime->Objects) {
        if (!object->Visible || object.get() == board)
            continue;
        m_renderer.FarLayer = object->Arena != cameraArena;
        m_objectViews->DrawObject(*object, PaletteSetFor(object->Arena), m_frameBlend->BlendedWorldMatrix(*object),
                                  m_frameBlend->BlendedFrame(*object));
    }
    // FarLayer is renderer state and keeps its last value, so it is cleared before the board and
    // the later drawing. The board is thus drawn near even if its arena is not the camera's.
    m_renderer.FarLayer = false;
    if (board && board->Visible) {
        const Matrix4x4 world = PullTowardEye(m_frameBlend->BlendedWorldMatrix(*board), *board, eye, forward, *m_arenaSpace);
        m_objectViews->DrawObject(*board, PaletteSetFor(board->Arena), world, m_frameBlend->BlendedFrame(*board));
    }
}

Hud::HudState Viewer::BuildHudState() {
    Hud::HudState state;
    state.Health = m_player->health;
    state.RedFlash = m_player->hurt_flash;
    state.WhiteFlash = m_player->white_flash;
    state.Dead = m_player->state == Yelt::Yelt::State::Dead;
    // The slots are copied into a member whose storage is reused from frame to frame.
    m_hudItems.assign(m_player->inventory->slots.begin(), m_player->inventory->slots.end());
    state.Items = m_hudItems;
    state.Selected = m_player->inventory->selected;
    state.SpecialCount = m_player->inventory->super_chain_gun;
    if (m_runtime->HealthBarTime > 0) {
        // A live object is read directly, so the bar follows its damage. Once the pointer is null,
        // the stored health figures keep the bar up until its time runs out.
        const auto& object = m_runtime->HealthBarObject;
        state.BarValue = object ? object->Health : m_runtime->HealthBarHealth;
        state.BarMax = object ? object->MaxHealth : m_runtime->HealthBarMaxHealth;
    }
    const auto& rides = m_runtime->Rides;
    if (rides && rides->bomber) {
        if (const auto mark = rides->bomber->HudMark())
            state.Bomber = Hud::BomberMark{mark->X, mark->Y, mark->Bombs};
    }
    state.TimeFraction = m_runtime->TownTimeFraction();
    return state;
}

// Each path that renders calls this just before RenderTo. BackgroundColour reads the same SkyMode,
// so a change to the modes must be made in both.
void Viewer::SetBackground() {
    const std::int32_t mode = m_runtime->SkyMode;
    m_renderer.Background = mode == 0   ? Engine::Render::BackgroundMode::Sky
                            : mode == 1 ? Engine::Render::BackgroundMode::Clear
                                        : Engine::Render::BackgroundMode::Keep;
}

Engine::Render::Colour Viewer::BackgroundColour() const {
    if (m_runtime->SkyMode == 1)
        return {0, 0, 0, 1};
    // The description's top sky colour is its background colour.
    const Formats::Dti& description = *m_level->Dti;
    // The low byte picks a palette entry of four bytes: a TopColour of 0x0102 gives entry 2, so
    // the colour is read from bytes 8, 9 and 10. The fourth byte is not used and alpha is fixed at
    // 1.
    const auto index = static_cast<std::size_t>(description.TopColour & 0xFF) * 4;
    const auto& colours = description.Palette->Colours;
    return {colours[index] / 255.0f, colours[index + 1] / 255.0f, colours[index + 2] / 255.0f, 1.0f};
}

// When the prompt lies over the open menu, only the menu is named, the reverse of the order in
// which Update tests them.
std::vector<std::string> Viewer::Describe() {
    std::vector<std::string> lines = DevTools::OverlayView::LevelLines(
        m_levelCommands->Describe(), m_runtime->Objects.size(), StateName(static_cast<std::int32_t>(m_player->state)));
    if (m_modsReport.Mods >= 1)
        lines.push_back(m_modsReport.Summary());
    if (m_pauseMenu->IsOpen())
        lines.emplace_back("pause menu");
    else if (m_savePrompt)
        lines.emplace_back("save prompt");
    return lines;
}

// A finished prompt does not count, even if it has not been destroyed yet.
bool Viewer::IsTextEntryActive() { return m_savePrompt && m_savePrompt->IsTyping() && !m_savePrompt->IsDone(); }

// The audio, renderer and window are shared with the other screens, so what the level set on them
// is put back here.
void Viewer::Leave() {
    m_audio.StopAll();
    m_renderer.Background = Engine::Render::BackgroundMode::Sky;
    m_ui.GetWindow().SetLookMode(0);
}

// The range is checked before the cast, so a number outside the enum gives an empty string and not
// a bad lookup.
std::string Viewer::StateName(std::int32_t state) {
    if (state < 0 || state >= Yelt::Yelt::StateCount)
        return "";
    return std::string(Yelt::Yelt::StateName(static_cast<Yelt::Yelt::State>(state)));
}

} // namespace Qor::Game
