#pragma once
// A headless level session for the soak and scripted tests: a level of five arenas written to a
// temporary data folder and loaded with its collision, runtime and player (RuntimeRig).
//
//   YARD   floor x 0..10, y 0..10 at z 0; its box reaches up to z 110, over LOFT   spot (8, 8)
//   LOFT   floor at z 98 over x 0..4 and x 6..10, y 0..10: a hole at x 4..6     spot (2, 2)
//          (the boxes of all but YARD reach 10 units above their floors)
//   NORTH  floor x 20..30, y 0..10 at z 0                                        spot (25, 5)
//   TWIN   the same floor and spot as NORTH
//   SOUTH  floor x 40..50, y 0..10 at z 0                                        spot (45, 5)
//
// YARD is the description's start arena; the others are solid through a portal each (far off at
// x 200). The script file has the templates DOOR (a connecting door is spawned from it), GUARD
// and XE.

#include "game/objects/QorObject.h"
#include "game/scripts/ScriptRuntime.h"

#include "../scripts/runtime/RuntimeRig.h"
#include "fixtures/RuntimeLevelBuilder.h"

#include <array>
#include <string>
#include <vector>

namespace Qor::Tests::Soak {

inline constexpr float LoftHeight = 98;

// Floors at one height, each a rectangle (x0, y0, x1, y1), under one root node of that plane; a
// loose vertex raises the arena's box to the room above (so that spots 4 units up lie in it).
inline Authoring::GeometryFixture Floors(const std::vector<std::array<float, 4>>& rectangles, float z, float room = 10) {
    Authoring::GeometryFixture geometry;
    geometry.Materials = {"FLOOR"};
    for (const auto& [x0, y0, x1, y1] : rectangles)
        Authoring::AppendQuad(geometry, {{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}});
    geometry.Vertices.push_back({rectangles[0][0], rectangles[0][1], z + room});
    Authoring::NodeFixture root;
    root.Normal = {0, 0, 1};
    root.D = -z;
    root.FirstCount = static_cast<std::uint16_t>(geometry.Triangles.size());
    geometry.Nodes = {root};
    return geometry;
}

inline Authoring::ArenaFixture SoakArena(const std::string& name, std::uint8_t seed, Authoring::GeometryFixture geometry) {
    Authoring::ArenaFixture arena;
    arena.Name = name;
    arena.Colours = DataFolderBuilder::ArenaColours(seed);
    arena.Geometry = std::move(geometry);
    return arena;
}

inline Authoring::DtiArenaRecord SoakArenaInfo(const std::string& name, std::array<float, 3> spot, std::int32_t portal) {
    Authoring::DtiArenaRecord info{name, 0.0f, {PlacementSpot(2, 1, "GUARD", spot, 0)}};
    if (portal > 0)
        info.Spots.push_back(PortalSpot(portal, 0, {200, 0, -1}, {200, 10, 20}));
    return info;
}

inline LevelFixture SoakLevel() {
    LevelFixture level = RuntimeLevel();
    level.Description.StartArena = 0;
    level.Description.Arenas = {
        SoakArenaInfo("YARD", {8, 8, 0}, 0),        SoakArenaInfo("LOFT", {2, 2, LoftHeight}, 1),
        SoakArenaInfo("NORTH", {25, 5, 0}, 2),      SoakArenaInfo("TWIN", {25, 5, 0}, 3),
        SoakArenaInfo("SOUTH", {45, 5, 0}, 4),
    };
    level.Arenas = {
        SoakArena("YARD", 1, Floors({{0, 0, 10, 10}}, 0, 110)),
        SoakArena("LOFT", 2, Floors({{0, 0, 4, 10}, {6, 0, 10, 10}}, LoftHeight)),
        SoakArena("NORTH", 3, Floors({{20, 0, 30, 10}}, 0)),
        SoakArena("TWIN", 4, Floors({{20, 0, 30, 10}}, 0)),
        SoakArena("SOUTH", 5, Floors({{40, 0, 50, 10}}, 0)),
    };
    level.Scripts.Templates = {{"BANG", SmallModel()}, {"DOOR", SmallModel()}, {"GUARD", SmallModel()},
                               {"XE", SmallModel()}};
    level.Scripts.ObjectScripts = {};
    level.Scripts.SpawnScripts = {};
    level.Scripts.Arenas = {};
    for (const Authoring::ArenaFixture& arena : level.Arenas)
        level.Scripts.Arenas.push_back({arena.Name, "", {}});
    return level;
}

// The session of the soak level with the player standing in YARD.
struct SoakRig {
    SoakRig() : Session(SoakLevel()) {
        Session.Runtime->TeleportPlayer("YARD", {5, 5, 0}, 0);
        Session.Player->on_ground = true;
    }

    // An object of the template spawned in the arena (by the arena's controller).
    Game::Scripts::ScriptRuntime::ObjectPtr Spawn(const std::string& type, const std::string& arena, Vector3 at) {
        auto controller = Session.Runtime->ArenaStateOf(arena)->Controller;
        return Session.Runtime->SpawnObject(*controller, type, at, 0, -1, 0, 0);
    }

    // A visible, open door in YARD that leads to LOFT.
    Game::Scripts::ScriptRuntime::ObjectPtr Door() {
        auto door = Spawn("DOOR", "YARD", {9, 5, 0});
        door->Flags |= Game::Scripts::ScriptRuntime::DoorFlag;
        door->DoorState = 0;
        door->Connects = "LOFT";
        door->Visible = true;
        return door;
    }

    Game::Scripts::RuntimeTests::RuntimeRig Session;
};

} // namespace Qor::Tests::Soak
