/*
 * Watches a level while it is played, one fixed step at a time. The constructor collects the
 * tour's spots; each Update then moves the player if the tour is due, records the current arena,
 * heals, and runs the checks. A check whose condition has to last counts consecutive steps in a
 * timer of its own. Findings go through Problem and Note, whose sets drop repeats, and Report sums
 * up what was gathered. Timers and positions carry over between steps, so Update must run once for
 * every step.
 */
#include "game/devtools/SoakTest.h"

#include "game/collision/ArenaSpace.h"
#include "game/collision/Bsp.h"
#include "game/level/ArenaSpots.h"
#include "game/level/LevelData.h"
#include "game/objects/FrameRounding.h"
#include "game/player/Yelt.h"
#include "game/scripts/ScriptRuntime.h"
#include "runtime/core/Console.h"
#include "runtime/text/NumberFormatting.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Qor::Game {

namespace {

using State = Yelt::Yelt::State;

// The time of a timer of that many steps.
float Elapsed(std::int32_t steps) { return static_cast<float>(steps) * SoakTest::StepSeconds; }

bool IsFinite(Vector3 v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

Vector3 Raised(Vector3 v, float height) { return {v.X, v.Y, v.Z + height}; }

std::string StateText(State state) { return std::string(Yelt::Yelt::StateName(state)); }

} // namespace

SoakTest::SoakTest(const Level::LevelData& level, Collision::ArenaSpace& space, bool tour, float duration)
    : m_duration(duration) {
    if (tour)
        CollectSpots(level, space);
}

// Keeps one spot per solid arena that has a placement, in the level's order. The number of spots
// left sets how long the tour stays at each.
void SoakTest::CollectSpots(const Level::LevelData& level, Collision::ArenaSpace& space) {
    for (const auto& arena : level.Arenas) {
        if (!level.IsSolidArena(arena->Name))
            continue;
        const std::optional<Vector3> spot = Level::FindArenaSpot(level, space, arena->Name);
        if (!spot)
            continue;
        // If two arenas yield the very same point, only the first keeps it, so the tour does not
        // spend two stretches at one place.
        const bool repeated = std::any_of(m_spots.begin(), m_spots.end(), [&](const Spot& taken) {
            return taken.Position.X == spot->X && taken.Position.Y == spot->Y && taken.Position.Z == spot->Z;
        });
        if (!repeated)
            m_spots.push_back({arena->Name, *spot});
    }
}

void SoakTest::Update(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Collision::ArenaSpace& space, float t) {
    Tour(player, runtime, space, t);
    m_visitedArenas.insert(runtime.CurrentArena);
    // Lifts 49 to 100 but leaves 50 alone. A dead player is not revived.
    if (player.health < HealBelow && player.state != State::Dead) {
        player.health = FullHealth;
        ++m_heals;
    }
    Check(player, runtime, space, t);
}

void SoakTest::Tour(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Collision::ArenaSpace& space, float t) {
    // No tour flag or no usable spot. Returning here also keeps a count of 0 out of the division
    // and the clamp below.
    if (m_spots.empty())
        return;
    const auto count = static_cast<std::int32_t>(m_spots.size());
    // The whole part toward zero, saturated (NaN gives 0): each spot has duration / n seconds.
    std::int32_t index = Objects::TruncateFrameTime(t / (m_duration / static_cast<float>(count)));
    // With 60 s and 4 spots each gets 15 s: t 31 gives index 2, and t 60 gives 4, which is held at
    // the last index, 3.
    index = std::clamp(index, 0, count - 1);
    if (index == m_currentSpot)
        return;
    m_currentSpot = index;
    const Spot& spot = m_spots[static_cast<std::size_t>(index)];
    Qor::Console::WriteLine(fmt::format("Soak t {:.1f}: teleport to {} {:.0f} {:.0f} {:.0f}", t, spot.Arena,
                                        spot.Position.X, spot.Position.Y, spot.Position.Z));
    runtime.CloseAllDoors();
    runtime.TeleportPlayer(spot.Arena, spot.Position, player.yaw);
    space.SetActive({spot.Arena});
    m_outsideSteps = 0;
    m_offArenaSteps = 0;
    m_pitSteps = 0;
    m_lastStood = spot.Position;
    // Without this the teleport itself could look like a fall when the new spot lies lower and
    // less than 10 units away.
    m_previousPosition = spot.Position;
}

void SoakTest::Check(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Collision::ArenaSpace& space, float t) {
    const std::string arena = runtime.CurrentArena;
    const Vector3 p = player.position;
    const bool dead = player.state == State::Dead;
    if (!IsFinite(p) || !std::isfinite(player.yaw)) {
        Problem(t, arena, "Yelt's position is not a number",
                fmt::format("{} yaw {}", VectorText(p), Qor::Single::ToString(player.yaw)));
    }
    CheckObjects(runtime, t);
    if (player.on_ground && !dead)
        m_lastStood = p;

    const std::optional<std::string> inside = space.ArenaNameAt(p);
    // A death outside every arena goes into the notes, so it does not raise the problem count.
    if (dead && !inside)
        Note(arena, "Yelt fell out of the arena", Where(player));
    // Only a living player on the ground counts, so a jump resets the timer; the report needs 180
    // steps in a row.
    if (!inside && !dead && player.on_ground) {
        ++m_outsideSteps;
        if (Elapsed(m_outsideSteps) >= OutsideSeconds)
            Problem(t, arena, "Yelt outside every arena", Where(player));
    } else {
        m_outsideSteps = 0;
    }

    if (!dead && player.on_ground && StandsOnForeignFloor(space, arena, p)) {
        ++m_offArenaSteps;
        if (Elapsed(m_offArenaSteps) >= OutsideSeconds) {
            Problem(t, arena, "Yelt stands outside his arena",
                    fmt::format("on {}, {}", space.ArenaNameAt(p).value_or(""), Where(player)));
        }
    } else {
        m_offArenaSteps = 0;
    }

    CheckDoors(player, runtime, arena, t);
    // Either kind of support ends the count. Otherwise the steps add up, whether he rises or
    // falls, and 360 in a row, 6 s, make the note below.
    if (player.on_ground || player.standing_on != nullptr)
        m_pitSteps = 0;
    else
        ++m_pitSteps;
    // Must come before the previous position is overwritten, as it compares the two.
    CheckFall(player, space, arena, t);
    m_previousPosition = p;
    if (Elapsed(m_pitSteps) >= PitSeconds)
        Note(arena, "Yelt falls into a pit", Where(player));
}

void SoakTest::CheckObjects(const Scripts::ScriptRuntime& runtime, float t) {
    for (const auto& object : runtime.Objects) {
        if (IsFinite(object->Position))
            continue;
        // Reported in the object's own arena: one report per type and arena.
        Problem(t, object->Arena, fmt::format("{} position is not a number", object->TypeName),
                fmt::format("{}_{} {}", object->TypeName, object->InstanceId, VectorText(object->Position)));
    }
}

void SoakTest::CheckDoors(const Yelt::Yelt& player, const Scripts::ScriptRuntime& runtime, const std::string& arena,
                          float t) {
    const auto& shown = runtime.ShownArenaList;
    // The first visible, live door that is not closed and leads to a named arena missing from the
    // shown list. The timer runs as long as some door fits, and the one reported is the one found
    // in this step.
    const auto open = std::find_if(runtime.Objects.begin(), runtime.Objects.end(), [&](const auto& object) {
        return object->Visible && !object->Dead && (object->Flags & Scripts::ScriptRuntime::DoorFlag) != 0 &&
               (object->DoorState & DoorClosedBit) == 0 && !object->Connects.empty() &&
               std::find(shown.begin(), shown.end(), object->Connects) == shown.end();
    });
    if (open == runtime.Objects.end()) {
        m_doorSteps = 0;
        return;
    }
    ++m_doorSteps;
    if (Elapsed(m_doorSteps) >= DoorSeconds) {
        const auto& door = **open;
        Problem(t, arena, "open door shows an undrawn arena",
                fmt::format("{}_{} in {} to {}, {}", door.TypeName, door.InstanceId, door.Arena, door.Connects,
                            Where(player)));
    }
}

void SoakTest::CheckFall(const Yelt::Yelt& player, Collision::ArenaSpace& space, const std::string& arena, float t) {
    const Vector3 p = player.position;
    // The comparisons are negated so that a NaN coordinate, which makes them false, returns here
    // instead of reaching the cast.
    if (player.on_ground || !(m_previousPosition.Z > p.Z) ||
        !(Vector3::Distance(m_previousPosition, p) < LongestFall)) {
        return;
    }
    Vector3 hit;
    // From height 10 down to 9 the ray starts at 10.05: a floor at 9.9 is 0.9 above the player and
    // is reported, one at 9.3 is only 0.3 above and is not.
    if (space.RayCast(Raised(m_previousPosition, FallCastLift), p, hit) && hit.Z - p.Z > FloorMargin)
        Problem(t, arena, "Yelt fell through a floor", fmt::format("{}, floor at {:.1f}", Where(player), hit.Z));
}

bool SoakTest::StandsOnForeignFloor(Collision::ArenaSpace& space, const std::string& arena, Vector3 p) {
    m_arenasScratch.clear();
    space.ArenasAt(p, m_arenasScratch);
    bool anyHit = false;
    for (Collision::Bsp* bsp : m_arenasScratch) {
        Vector3 hit;
        if (bsp->RayCast(Raised(p, 1), Raised(p, -1), Collision::Bsp::AllSurfaces, hit, Collision::Bsp::UseArenaMask) <
            0) {
            continue;
        }
        // Several arenas can hold p, so one hit on the named arena's floor settles it, whatever
        // the others gave. With no floor hit at all the result is false too.
        if (bsp->GetArena()->Name == arena)
            return false;
        anyHit = true;
    }
    return anyHit;
}

void SoakTest::Problem(float t, const std::string& arena, const std::string& problem, const std::string& detail) {
    // The key leaves out time and detail, so a changed position or another object of the same type
    // in that arena prints nothing new. The set's size is the problem count in Report.
    if (m_reportedProblems.insert(fmt::format("{} in {}", problem, arena)).second)
        Qor::Console::WriteLine(fmt::format("Soak problem t {:.2f} in {}: {}: {}", t, arena, problem, detail));
}

void SoakTest::Note(const std::string& arena, const std::string& note, const std::string& detail) {
    if (m_reportedNotes.insert(fmt::format("{} in {}", note, arena)).second)
        Qor::Console::WriteLine(fmt::format("Soak note in {}: {}: {}", arena, note, detail));
}

std::string SoakTest::Where(const Yelt::Yelt& player) const {
    const Vector3 p = player.position;
    return fmt::format("at {:.1f} {:.1f} {:.1f} {} vz {:.1f}, stood at {:.1f} {:.1f} {:.1f}", p.X, p.Y, p.Z,
                       StateText(player.state), player.vertical_speed, m_lastStood.X, m_lastStood.Y, m_lastStood.Z);
}

std::string SoakTest::VectorText(Vector3 v) {
    return fmt::format("<{}, {}, {}>", Qor::Single::ToString(v.X), Qor::Single::ToString(v.Y),
                       Qor::Single::ToString(v.Z));
}

std::string SoakTest::Report(const Scripts::ScriptRuntime& runtime, const Yelt::Yelt& player, float t) const {
    // The record takes the current arena's name as it is, so an empty one is left out of the
    // count.
    const auto arenas = std::count_if(m_visitedArenas.begin(), m_visitedArenas.end(),
                                      [](const std::string& name) { return !name.empty(); });
    const Scripts::GameStats& stats = *runtime.Stats;
    const Vector3 p = player.position;
    return fmt::format("Soak end t {:.1f}: arenas {} ({}), objects {}, ", t, arenas, runtime.CurrentArena,
                       runtime.Objects.size()) +
           fmt::format("shots {}, hits {}, kills {}, heals {}, ", stats.Shots, stats.ShotHits, stats.Kills, m_heals) +
           fmt::format("Yelt at {:.0f} {:.0f} {:.0f} {}, problems {}", p.X, p.Y, p.Z, StateText(player.state),
                       m_reportedProblems.size());
}

} // namespace Qor::Game
