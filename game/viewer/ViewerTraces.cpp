// The level screen's developer options: scripted inputs, the one-second actions, capture mode
// and its end, the status line, and the trace and profile lines.

#include "game/viewer/Viewer.h"

#include "engine/platform/Input.h"
#include "engine/render/Renderer.h"
#include "game/audio/LevelMusic.h"
#include "game/audio/VolumeToGain.h"
#include "game/collision/ArenaSpace.h"
#include "game/devtools/RideTest.h"
#include "game/devtools/SoakTest.h"
#include "game/run/FrameCapture.h"
#include "game/run/SaveGames.h"
#include "game/menu/Ui.h"
#include "game/player/Yelt.h"
#include "game/scripts/behaviours/Debris.h"
#include "game/scripts/behaviours/Effects.h"
#include "game/scripts/behaviours/EndLevel.h"
#include "game/scripts/behaviours/Fans.h"
#include "game/scripts/behaviours/Items.h"
#include "game/scripts/behaviours/Ribbon.h"
#include "game/scripts/behaviours/Rides.h"
#include "game/scripts/behaviours/Twister.h"
#include "game/scripts/vm/ScriptVm.h"
#include "game/views/FrameBlend.h"
#include "game/views/RopeView.h"
#include "game/viewer/LevelStateText.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Qor::Game {

using Engine::Platform::Action;

namespace {

// To int with NaN as 0 and values beyond the range saturated.
std::int32_t SaturatedInt(double value) {
    // NaN compares false with both limits, so it needs its own test. The limits are tested before
    // the cast because converting a double outside the int range is undefined.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// A coordinate rounded to a whole number, printed with one decimal; a rounded -0 prints as 0.0.
std::string Rounded(float value) {
    // For example, 3.5 prints as 4.0, and -0.4 rounds to -0, which compares equal to 0 and so
    // takes the plain zero.
    const float rounded = std::round(value);
    return fmt::format("{:.1f}", rounded == 0 ? 0.0f : rounded);
}

} // namespace

// Works out the scripted holds from the options and the time alone, so the same arguments give the
// same list. With a Delay of 2 and a Walk of 3, Forward is held from 2 to 5 seconds, both ends
// included, while Jump and Fire stay held from 2 seconds on. UseItem ignores the Delay and has a
// fixed window of a tenth of a second.
std::vector<std::pair<Action, bool>> Viewer::ScriptedHolds(const ViewerOptions& options, float t) {
    const float delay = options.Delay;
    std::vector<std::pair<Action, bool>> holds = {
        {Action::Forward, delay <= t && t <= delay + options.Walk},
        {Action::Jump, options.Jump && t >= delay},
        {Action::Fire, options.Fire && t >= delay},
        {Action::UseItem, options.Use && 1.0f <= t && t <= 1.1f},
    };
    // A roll is listed only when the option is set, so otherwise ScriptedInputs leaves both roll
    // actions untouched. A value of 0 rolls left, any other value right.
    if (options.Roll)
        holds.emplace_back(*options.Roll != 0 ? Action::RollRight : Action::RollLeft, t >= delay);
    return holds;
}

// Runs with the current level time and writes 0 as well as 1, since a hold whose window has passed
// would otherwise stay down.
void Viewer::ScriptedInputs(Engine::Platform::Input& input) {
    for (const auto& [action, held] : ScriptedHolds(m_options, m_levelTime))
        input.SetVirtualHold(action, held ? 1 : 0);
    // The flag lets the teleport happen once; without it the player would be put back on each call
    // after the delay.
    if (m_options.BetaTeleport && !m_betaTeleportDone && m_levelTime >= m_options.Delay) {
        m_betaTeleportDone = true;
        BetaTeleport(*m_options.BetaTeleport);
    }
}

// Does its work on the first call at or after one second of level time. The flag is set before the
// actions, so they are not tried again, even if the event finds no controller to run on.
void Viewer::OneSecondActions() {
    if (m_oneSecondDone || m_levelTime < 1.0f)
        return;
    m_oneSecondDone = true;
    if (m_options.Die)
        m_player->TakeDamage(1000);
    if (m_options.Event) {
        // The event runs as if the current arena's controller had raised it.
        const auto arena = m_runtime->ArenaStateOf(m_runtime->CurrentArena);
        // An arena may have no state or no controller, and then the event is dropped.
        if (arena && arena->Controller)
            m_runtime->SpecialEvent(*arena->Controller, *m_options.Event);
    }
}

// Gives the file name for this frame's capture, or nothing while capture is off or the Wait time
// has not passed.
std::optional<std::string> Viewer::FrameCaptureFile() {
    if (!m_options.Frames || m_levelTime < m_options.Wait)
        return std::nullopt;
    // The counter advances on every call that gets this far, whatever name comes back, because
    // FinishCapture measures the length of the capture by it.
    const std::int32_t n = m_frameCounter++;
    return FrameCapture::FileNameFor(*m_options.Frames, n);
}

// Returns nothing while frames are still to be captured; after that it writes the snapshot, prints
// the closing lines and returns the quit event. When a screenshot is asked for as well, the frame
// count does not hold back the end.
std::optional<std::int32_t> Viewer::FinishCapture() {
    if (m_options.Frames && !m_options.Screenshot) {
        // A Step below 1 counts as 1, which also avoids a division by zero. With a Step of 5 and a
        // Count of 3, the capture goes on until the counter reaches 11, when frames 0, 5 and 10
        // have been counted.
        const std::int32_t step = std::max(m_options.Frames->Step, 1);
        if ((m_frameCounter - 1) / step < m_options.Frames->Count - 1)
            return std::nullopt;
    }
    if (m_options.Snapshot) {
        std::string text;
        // A state that cannot be saved must not stop the run from ending, so an exception becomes
        // an empty text, which is then reported as not saved.
        try {
            text = m_stateText->Save(*m_runtime);
        } catch (const std::exception&) {
            text.clear();
        }
        // The empty text is tested first, so no save is written from it.
        const bool written = !text.empty() && Flow::SaveGames(m_ui.UserFolder).Write(*m_options.Snapshot,
                                                                                     InLevelSave(text));
        // The hash is printed even when the save failed; it is then the hash of the empty text.
        Say(fmt::format("snapshot hash {}, objects {}", StateHash(text), m_runtime->Objects.size()));
        if (!written)
            Say(fmt::format("Snapshot {} not saved", *m_options.Snapshot));
    }
    Say(StatusLine());
    if (m_soakTest)
        Say(m_soakTest->Report(*m_runtime, *m_player, m_levelTime));
    return static_cast<std::int32_t>(Flow::Event::Quit);
}

// The arena is looked up from the player's position in the arena space, not taken from the
// runtime's CurrentArena, and is left blank where no arena contains the point.
std::string Viewer::StatusLine() const {
    const Vector3 p = m_player->position;
    return fmt::format("Yelt at {:.2f} {:.2f} {:.2f} yaw {:.0f} {} floor {} arena {} health {}", p.X, p.Y, p.Z,
                       m_player->yaw, StateName(static_cast<std::int32_t>(m_player->state)),
                       m_player->on_ground ? "True" : "False", m_arenaSpace->ArenaNameAt(p).value_or(""),
                       m_player->health);
}

// Prints the blended positions of one frame: the player and camera first, then object poses,
// debris, effects and the sniper scope. The lines carry the same level time, so those of one frame
// can be matched up.
void Viewer::TraceLines(const CameraView& view) {
    const float t = m_levelTime;
    std::string suffix;
    // An active ride takes precedence over the object the player stands on. With neither, the
    // suffix stays empty and the line ends after the camera.
    std::shared_ptr<Objects::QorObject> under =
        m_runtime->Rides && m_runtime->Rides->ride ? m_runtime->Rides->ride : ObjectUnder(m_player->standing_on);
    if (under) {
        const Vector3 at = m_frameBlend->BlendedPosition(*under);
        suffix = fmt::format(" on {} {:.2f} {:.2f} {:.2f}", under->TypeName, at.X, at.Y, at.Z);
    }
    const Vector3 yelt = m_frameBlend->Position;
    Say(fmt::format("trace {:.3f} yelt {:.2f} {:.2f} {:.2f} camera {:.2f} {:.2f} {:.2f}{}", t, yelt.X, yelt.Y, yelt.Z,
                    view.Eye.X, view.Eye.Y, view.Eye.Z, suffix));
    for (const auto& object : m_runtime->Objects) {
        // Only live, visible objects with an animation in the current arena get a pose line.
        if (!object->Animation || object->Dead || !object->Visible || object->Arena != m_runtime->CurrentArena)
            continue;
        Vector3 sum;
        std::size_t count = 0;
        for (const auto& part : m_frameBlend->BlendedFrame(*object)) {
            for (const Vector3& vertex : part) {
                sum = sum + vertex;
                ++count;
            }
        }
        // The mean over the vertices of all parts reduces a pose to one point that moves with the
        // animation. An object without vertices gives the zero vector instead of a division by
        // zero.
        const Vector3 mean = count ? sum * (1.0f / static_cast<float>(count)) : Vector3();
        Say(fmt::format("blend pose {:.3f} {}_{} {:.3f} {:.3f} {:.3f}", t, object->TypeName, object->InstanceId,
                        mean.X, mean.Y, mean.Z));
    }
    // With blending off, the fraction 1 puts everything at its position of the latest tick.
    const float fraction = m_blendEnabled ? m_frameBlend->TickFraction : 1.0f;
    if (m_runtime->Debris) {
        // The number printed is the place in the list, not a lasting identity, so a piece can
        // change number when the list changes.
        std::int32_t i = 0;
        for (const auto& piece : m_runtime->Debris->pieces) {
            const Vector3 at = FrameBlend::LerpPiecePosition(*piece, fraction);
            Say(fmt::format("blend piece {:.3f} {} {:.3f} {:.3f} {:.3f}", t, i++, at.X, at.Y, at.Z));
        }
    }
    if (m_runtime->Effects) {
        std::int32_t i = 0;
        for (const auto& effect : m_runtime->Effects->effects) {
            // An effect without a previous position starts from its current one, so the fraction
            // has no influence. Otherwise, going from 10 to 14 at a fraction of 0.25 gives 11.
            const Vector3 from = effect->hasPrevious ? effect->previousPosition : effect->position;
            const Vector3 at = from + (effect->position - from) * fraction;
            Say(fmt::format("blend effect {:.3f} {} {:.3f} {:.3f} {:.3f}", t, i++, at.X, at.Y, at.Z));
        }
    }
    if (m_player->sniper_mode) {
        Say(fmt::format("blend scope {:.3f} scope {:.4f} {:.3f} {:.4f}", t, m_frameBlend->Zoom,
                        m_frameBlend->ScopePitch, m_frameBlend->Reload));
        if (m_runtime->SniperRounds) {
            for (std::int32_t slot = 0; slot < 3; ++slot) {
                const auto round = m_runtime->SniperRounds->BlendedPosition(slot, fraction);
                // A slot with Mode 0 has no round to print, but the slot numbers of the others
                // stay the same.
                if (round.Mode == 0)
                    continue;
                Say(fmt::format("blend round {:.3f} {} {:.2f} {:.2f} {:.2f}", t, slot, round.Point.X, round.Point.Y,
                                round.Point.Z));
            }
        }
    }
}

void Viewer::TwisterAndRopeLines() {
    const auto& runtime = *m_runtime;
    const std::size_t twisters = runtime.Items ? runtime.Items->twisters.size() : 0;
    std::size_t ribbonTriangles = 0;
    // Items can be null, and a twister or its ribbon can be too, so each is tested before the
    // points are counted, three to a triangle.
    if (runtime.Items) {
        for (const auto& twister : runtime.Items->twisters) {
            if (twister && twister->ribbon)
                ribbonTriangles += twister->ribbon->Points().size() / 3;
        }
    }
    Say(fmt::format("  twisters {}, ribbon triangles {}", twisters, ribbonTriangles));
    std::vector<Vector3> points;
    for (const auto& object : runtime.Objects) {
        if (object->RopeMask == 0 || object->Dead)
            continue;
        // The vector is reused between objects and must be emptied first, or the count would
        // include the ropes of earlier objects. Each line takes two points.
        points.clear();
        Objects::RopeView::RopeSegments(*object, *m_frameBlend, points);
        Say(fmt::format("  rope {}_{} lines {} colour {}", object->TypeName, object->InstanceId, points.size() / 2,
                        object->RopeColor));
    }
}

// Prints a report of the runtime's state. The parts of the runtime held by pointer may be absent,
// so each is tested before use and counts as 0 or is left out.
void Viewer::ProfileLines() {
    const auto& runtime = *m_runtime;
    Say(fmt::format("Profile {:.0f}s: objects {}, arena {}, second {}{}", m_levelTime, runtime.Objects.size(),
                    runtime.CurrentArena, runtime.SecondArena, runtime.SecondActive ? " (active)" : ""));
    Say(fmt::format("  effects {}, debris pieces {}, fans {}", runtime.Effects ? runtime.Effects->effects.size() : 0,
                    runtime.Debris ? runtime.Debris->pieces.size() : 0, runtime.Fans ? runtime.Fans->fans.size() : 0));
    for (const auto& object : runtime.Objects) {
        if (object->Arena != runtime.CurrentArena)
            continue;
        std::string line = fmt::format("  {}_{} {} ({}, {}, {}) yaw {} ", object->TypeName, object->InstanceId,
                                       object->Arena, Rounded(object->Position.X), Rounded(object->Position.Y),
                                       Rounded(object->Position.Z), SaturatedInt(object->Yaw));
        line += fmt::format("move {} path {} anim {} frame {} ", object->MoveCommand, object->Path,
                            object->Animation ? object->Animation->Name : std::string("-"), object->AnimationFrame);
        // Flags and the door state are printed in hexadecimal, and the door state only for objects
        // with the door flag.
        line += fmt::format("speed {:.1f} health {} flags {:x}{}", object->Speed, object->Health, object->Flags,
                            (object->Flags & Scripts::ScriptRuntime::DoorFlag) != 0
                                ? fmt::format(" door {:x}", object->DoorState)
                                : std::string());
        Say(line);
    }
    if (runtime.CutsceneCameraActive()) {
        Say(fmt::format("  cutscene {:x} shot {} camera ({}, {}, {}) yaw {:.0f} pitch {:.0f}", runtime.Sequence,
                        runtime.CameraMode, Rounded(runtime.CameraEye.X), Rounded(runtime.CameraEye.Y),
                        Rounded(runtime.CameraEye.Z), runtime.CameraYaw, runtime.CameraPitch));
    }
    TwisterAndRopeLines();
    if (runtime.AnimatedTextures) {
        for (const auto& [key, frame] : runtime.AnimatedTextures->Frames)
            Say(fmt::format("  texture {} {} frame {:.2f}", key.first, key.second, frame));
    }
    m_rideTest->Status(runtime);
    if (runtime.EndLevel)
        Say(runtime.EndLevel->Describe());
    if (runtime.Vm && runtime.Vm->UnhandledCounts().Count() > 0) {
        std::vector<std::string> entries;
        for (const auto& [id, count] : runtime.Vm->UnhandledCounts())
            entries.push_back(fmt::format("{}x{}", id, count));
        Say(fmt::format("  unimplemented opcodes: {}", fmt::join(entries, ", ")));
    }
    static constexpr const char* BackgroundNames[] = {"Sky", "Clear", "Keep"};
    // The names are picked by the enum's numeric value, so the array must keep the enum's order. A
    // value outside it prints an empty name.
    const auto mode = static_cast<std::int32_t>(m_renderer.Background);
    Say(fmt::format("  sky {} ({})", runtime.SkyMode, mode >= 0 && mode < 3 ? BackgroundNames[mode] : ""));
    const auto& current = m_music->CurrentTrack();
    const auto& fading = m_music->FadingTrack();
    // The gain is turned into decibels as 20 times its base-10 logarithm: 1 gives 0 and 0.1 gives
    // -20. A gain of 0 gives minus infinity, which SaturatedInt turns into the lowest int.
    Say(fmt::format("  music {} {}dB, fading {}", current.Name.value_or(""),
                    SaturatedInt(std::round(20.0 * std::log10(Audio::VolumeToGain(current.Volume)))),
                    fading.Name.value_or("-")));
}

} // namespace Qor::Game
