#pragma once
// The level the snapshot tests save and restore: the runtime's feature level with the script
// animations appended and two fan spots (kind 7, ids 1 and 2) in HALL. A source rig is populated
// through the runtime's own spawners; restores go into a second rig, a fresh runtime of the same
// level that has not ticked.

#include "RuntimeRig.h"

#include "fixtures/RuntimeFeatureLevel.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Qor::Game::Scripts::RuntimeTests {

inline Tests::LevelFixture SnapshotLevel() {
    Tests::LevelFixture level = Tests::RuntimeFeatureLevel();
    auto& hall = level.Description.Arenas[0].Spots;
    hall.push_back(Tests::TriggerSpot(7, 1, {1, 1, 0}, {3, 3, 5}));
    hall.push_back(Tests::TriggerSpot(7, 2, {6, 6, 0}, {8, 8, 5}));
    return level;
}

struct SnapshotRig : RuntimeRig {
    SnapshotRig() : RuntimeRig(SnapshotLevel()) {
        Animations = Tests::AddScriptAnimations(*Scripts);
        Scripts = Animations.Scripts;
        MakeRuntime(7);
    }

    ScriptRuntime::ObjectPtr Controller(const std::string& arena = "HALL") {
        return Runtime->ArenaStateOf(arena)->Controller;
    }

    ScriptRuntime::ObjectPtr Spawn(const std::string& type, Vector3 position = {5, 5, 0}) {
        return Runtime->SpawnObject(*Controller(), type, position, 0, -1, 0, 0);
    }

    // Three objects in HALL on an unticked runtime, newest first in Objects: XB, GUARD, GUARD.
    void SpawnThree() {
        Runtime->CurrentArena = "HALL";
        Spawn("GUARD", {2, 2, 0});
        Spawn("GUARD", {3, 3, 0});
        Spawn("XB", {4, 4, 0});
    }

    nlohmann::json State() { return nlohmann::json::parse(Runtime->SaveStateJson()); }

    Tests::ScriptAnimations Animations;
};

} // namespace Qor::Game::Scripts::RuntimeTests
