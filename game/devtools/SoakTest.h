#pragma once
// The level soak test: it watches a level played unattended (usually by the soak key presser) and
// reports what looks broken: positions that are not numbers, a player outside every arena or on
// another arena's floor, an open door that shows an arena which is not drawn, a fall through a
// floor, a fall into a pit. With the tour flag it also moves the player through the level, to one
// placement spot per arena, spread evenly over the run's length. It keeps the player alive by
// healing, counts what it saw and gives one summary line when the run ends.
//
// Each problem and note is printed once per arena and level session, however long its condition
// holds. Every line goes through the console, so it reaches the log as well.

#include "runtime/math/Vector3.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace Qor::Game::Yelt {
class Yelt;
}
namespace Qor::Game::Scripts {
class ScriptRuntime;
}
namespace Qor::Game::Level {
class LevelData;
}
namespace Qor::Game::Collision {
class ArenaSpace;
class Bsp;
}

namespace Qor::Game {

class SoakTest {
public:
    struct Spot {
        std::string Arena;
        Vector3 Position;
    };

    // The fixed step of 1/60 s. The timers count steps and hold steps x this, which reaches 3 s in
    // 180 steps; a float sum of the steps would fall short by its rounding and need 181.
    static constexpr float StepSeconds = 0.016666668f;
    // How long a condition holds before it is reported.
    static constexpr float OutsideSeconds = 3.0f;
    static constexpr float DoorSeconds = 0.5f;
    static constexpr float PitSeconds = 6.0f;
    // Health below this (and not dead) is healed to full.
    static constexpr std::int32_t HealBelow = 50;
    static constexpr std::int32_t FullHealth = 100;
    // A move of this length or more in one step is a teleport, not a fall.
    static constexpr float LongestFall = 10.0f;
    // A floor hit must lie this far above the player's new height to count as fallen through.
    static constexpr float FloorMargin = 0.5f;
    // The cast of a fall starts this far above the previous position.
    static constexpr float FallCastLift = 0.05f;
    // A door state with this bit shows nothing through the door.
    static constexpr std::int32_t DoorClosedBit = 8;

    // Collects the spots when the tour flag is set; duration is the run's length in seconds.
    SoakTest(const Level::LevelData& level, Collision::ArenaSpace& space, bool tour, float duration);

    // One fixed step; t is the level screen's time in seconds.
    void Update(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Collision::ArenaSpace& space, float t);
    // The end line of the run.
    std::string Report(const Scripts::ScriptRuntime& runtime, const Yelt::Yelt& player, float t) const;

    const std::vector<Spot>& Spots() const { return m_spots; }
    std::int32_t Heals() const { return m_heals; }

    // "<x, y, z>" in the shortest round-trip text of each coordinate.
    static std::string VectorText(Vector3 v);
    // True when the floor just under p belongs to another arena than the named one: some arena
    // whose box holds p has a floor within a unit above or below it, and none of those is named.
    bool StandsOnForeignFloor(Collision::ArenaSpace& space, const std::string& arena, Vector3 p);

private:
    void CollectSpots(const Level::LevelData& level, Collision::ArenaSpace& space);
    void Tour(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Collision::ArenaSpace& space, float t);
    void Check(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Collision::ArenaSpace& space, float t);
    void CheckObjects(const Scripts::ScriptRuntime& runtime, float t);
    void CheckDoors(const Yelt::Yelt& player, const Scripts::ScriptRuntime& runtime, const std::string& arena,
                    float t);
    void CheckFall(const Yelt::Yelt& player, Collision::ArenaSpace& space, const std::string& arena, float t);
    void Problem(float t, const std::string& arena, const std::string& problem, const std::string& detail);
    void Note(const std::string& arena, const std::string& note, const std::string& detail);
    std::string Where(const Yelt::Yelt& player) const;

    float m_duration = 0;
    std::vector<Spot> m_spots;
    std::unordered_set<std::string> m_reportedProblems;
    std::unordered_set<std::string> m_reportedNotes;
    std::unordered_set<std::string> m_visitedArenas;
    std::int32_t m_currentSpot = -1;
    // The timers in steps.
    std::int32_t m_outsideSteps = 0;
    std::int32_t m_offArenaSteps = 0;
    std::int32_t m_doorSteps = 0;
    std::int32_t m_pitSteps = 0;
    std::int32_t m_heals = 0;
    Vector3 m_lastStood;
    Vector3 m_previousPosition;
    // The arenas at the player's position, refilled by every StandsOnForeignFloor.
    std::vector<Collision::Bsp*> m_arenasScratch;
};

} // namespace Qor::Game
