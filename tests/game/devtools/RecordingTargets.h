/*
 * Lets tests see which commands the console gave, in what order and with what arguments, without a
 * game behind it. Commands append their line to a list, then answer from public fields a test sets
 * beforehand or from fixed rules on the argument. The game target owns the list, and a level
 * entered through it writes to the same one, so calls to both stay in order. Plain reads
 * (CurrentLevel, ModsInUse and Describe) leave no line.
 */
#pragma once
// Command targets that record every call as a line of text and answer with settable results, for
// the tests of the console's commands and of the console itself.

#include "game/devtools/ICommandTarget.h"
#include "game/devtools/ILevelTarget.h"
#include "runtime/text/NumberFormatting.h"

#include <fmt/format.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Qor::Tests {

// Keeps a reference to the caller's list, which therefore has to outlive the level.
class RecordingLevel final : public Game::DevTools::ILevelTarget {
public:
    explicit RecordingLevel(std::vector<std::string>& calls) : Calls(calls) {}

    const Game::Mods::ModsReport& ModsInUse() const override { return Mods; }
    Game::DevTools::LevelStatus Describe() const override { return Status; }
    bool Teleport(const std::string& arena, const std::optional<Vector3>& point) override {
        // The point is left out of the line when there is none. An empty arena name still takes
        // its place, so a teleport by point alone reads "Teleport" and two spaces before the first
        // coordinate.
        Calls.push_back(point ? fmt::format("Teleport {} {} {} {}", arena, Single::ToString(point->X),
                                            Single::ToString(point->Y), Single::ToString(point->Z))
                              : fmt::format("Teleport {}", arena));
        return TeleportResult;
    }
    // Answers with the number it was given, without reducing it to 0 or 1 as the level commands
    // do.
    std::int32_t SetGod(std::int32_t value) override { return Record("SetGod", value); }
    std::int32_t SetNoclip(std::int32_t value) override { return Record("SetNoclip", value); }
    std::int32_t SetOneHit(std::int32_t value) override { return Record("SetOneHit", value); }
    bool Give(const std::string& name) override {
        Calls.push_back("Give " + name);
        // Success is the default; a test lists the names that should fail. The call is recorded
        // either way.
        return !Useless.contains(name);
    }
    void SetHealth(std::int32_t health) override { Record("SetHealth", health); }
    std::int32_t KillEnemies() override {
        Calls.emplace_back("KillEnemies");
        return Killed;
    }
    bool Save(const std::string& slot) override {
        Calls.push_back("Save " + slot);
        return SaveResult;
    }
    void SetDifficulty(std::int32_t difficulty) override { Record("SetDifficulty", difficulty); }
    std::optional<std::string> Snapshot() override {
        Calls.emplace_back("Snapshot");
        return SnapshotText;
    }

    std::vector<std::string>& Calls;
    Game::Mods::ModsReport Mods;
    Game::DevTools::LevelStatus Status{3, "HALL", Vector3(1.0f, 2.5f, -3.126f), 89.5f};
    bool TeleportResult = true;
    // The pickups that have no effect.
    std::set<std::string> Useless;
    std::int32_t Killed = 0;
    bool SaveResult = true;
    // Empty until a test sets it, which stands for a level that cannot be saved at the moment.
    std::optional<std::string> SnapshotText;

private:
    std::int32_t Record(const char* name, std::int32_t value) {
        Calls.push_back(fmt::format("{} {}", name, value));
        return value;
    }
};

class RecordingGame final : public Game::DevTools::ICommandTarget {
public:
    std::shared_ptr<Game::DevTools::ILevelTarget> CurrentLevel() override { return Level; }
    bool LoadLevel(std::int32_t level, const std::string& arena) override {
        Calls.push_back(fmt::format("LoadLevel {} '{}'", level, arena));
        // Level 2 is the one refused, so a test gets the failure answer without setting anything
        // up. LoadGame does the same with the slot "missing".
        return level != 2;
    }
    bool LoadGame(const std::string& slot) override {
        Calls.push_back("LoadGame " + slot);
        return slot != "missing";
    }
    std::int32_t ToggleGod() override { return Toggle("ToggleGod", God); }
    std::int32_t ToggleNoclip() override { return Toggle("ToggleNoclip", Noclip); }
    std::int32_t ToggleOneHit() override { return Toggle("ToggleOneHit", OneHit); }
    void SetDifficulty(std::int32_t difficulty) override { Calls.push_back(fmt::format("SetDifficulty {}", difficulty)); }
    bool SetLook(std::int32_t look) override {
        Calls.push_back(fmt::format("SetLook {}", look));
        // True with a level in place, as if it were being restarted. The snapshot, which the game
        // commands also need for that, is not looked at.
        return Level != nullptr;
    }
    void SetAntialiasing(std::int32_t antialiasing) override {
        Calls.push_back(fmt::format("SetAntialiasing {}", antialiasing));
    }
    void SetStereo(std::int32_t mode, std::optional<float> separation, std::optional<float> convergence) override {
        // An absent value is written as "-", so a mode given alone is recorded as "SetStereo 0 -
        // -" and cannot be confused with a value of 0.
        Calls.push_back(fmt::format("SetStereo {} {} {}", mode, separation ? Single::ToString(*separation) : "-",
                                    convergence ? Single::ToString(*convergence) : "-"));
    }
    void SetTimeScale(float scale) override { Calls.push_back("SetTimeScale " + Single::ToString(scale)); }
    std::int32_t ToggleOverlay() override { return Toggle("ToggleOverlay", Overlay); }
    void Quit() override { Calls.emplace_back("Quit"); }
    std::vector<std::string> ListMods() override {
        Calls.emplace_back("ListMods");
        return ModLines;
    }

    // Puts a recording level in place; it records into the same calls.
    RecordingLevel& EnterLevel() {
        // The reference returned is kept alive by Level. Entering another level replaces it, so an
        // earlier reference must not be used after that.
        auto level = std::make_shared<RecordingLevel>(Calls);
        Level = level;
        return *level;
    }

    std::vector<std::string> Calls;
    std::shared_ptr<RecordingLevel> Level;
    std::vector<std::string> ModLines;
    std::int32_t God = 0;
    std::int32_t Noclip = 0;
    std::int32_t OneHit = 0;
    std::int32_t Overlay = 0;

private:
    // Flips the caller's flag in place and answers with its new value: 1 becomes 0, and anything
    // else becomes 1. The line holds the name only, and a level in place is not told.
    std::int32_t Toggle(const char* name, std::int32_t& flag) {
        Calls.emplace_back(name);
        flag = flag == 1 ? 0 : 1;
        return flag;
    }
};

} // namespace Qor::Tests
