#pragma once
// A level for the level view's tests, built through the data-folder fixture:
// ROOM (the start arena, drawn by default), triangles by group:
//   group 1: t0 FLOOR (2 x 2 texture) and t1 FLOOR lying on t0 (decal layer 1);
//   group 2: t2 colour 5, outlined on two edges; t3 colour 5 but left out (flag 0x2);
//            t7 colour 5 away from t2 (same material and layer as t2);
//   group 3: t4 of a material no archive knows;
//   group 4: t5 the animated GRASS (two frames), t6 a mirror shade, outlined.
// SIDE (not drawn by default): t0 colour 7 in group 1.

#include "formats/data/QorData.h"
#include "game/level/LevelData.h"
#include "game/level/MaterialResolver.h"
#include "game/level/TriangleGroups.h"
#include "game/views/LevelView.h"

#include "fixtures/DataFolderBuilder.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/RecordingRenderTarget.h"

#include <memory>

namespace Qor::Tests {

constexpr std::int32_t Outlined = 0x800000 | 0x100000 | 0x200000;
constexpr std::int32_t LeftOut = 0x02;

inline std::int32_t InGroup(std::int32_t group, std::int32_t flags = 0) {
    return (group << 24) | flags;
}

inline Authoring::TriangleFixture ViewTriangle(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t material,
                                    std::int32_t flags) {
    Authoring::TriangleFixture t;
    t.A = a;
    t.B = b;
    t.C = c;
    t.Material = material;
    t.Uv = {0, 0, 2, 0, 2, 2};
    t.Trailer = flags;
    return t;
}

inline Authoring::NodeFixture RootNode(std::uint16_t count) {
    Authoring::NodeFixture node;
    node.Normal = {0, 0, 1};
    node.FirstCount = count;
    return node;
}

inline LevelFixture ViewLevel() {
    LevelFixture level = DataFolderBuilder::TinyLevel();
    level.Description.Arenas = {{"ROOM", 0.0f, {}}, {"SIDE", 0.0f, {}}};
    level.Description.StartArena = 0;

    Authoring::ArenaFixture room;
    room.Name = "ROOM";
    room.Colours = DataFolderBuilder::ArenaColours(1);
    room.Textures = {{"FLOOR", 0, 0, Authoring::PictureRecord(2, 2, {1, 2, 3, 4})},
                     {"GRASS", 0x10000, 0, Authoring::AnimatedRecord(2, 1, 1, {5, 6})}};
    room.Geometry.Materials = {"FLOOR", "NOWHERE", "GRASS"};
    room.Geometry.Vertices = {{0, 0, 0},  {10, 0, 0}, {10, 10, 0}, {6, 1, 0},  {9, 1, 0},  {9, 4, 0},
                              {0, 0, 5},  {4, 0, 5},  {4, 4, 5},   {20, 0, 0}, {24, 0, 0}, {24, 4, 0},
                              {0, 20, 0}, {4, 20, 0}, {4, 24, 0}};
    room.Geometry.Triangles = {
        ViewTriangle(0, 1, 2, 0, InGroup(1)),             // t0
        ViewTriangle(3, 4, 5, 0, InGroup(1)),             // t1
        ViewTriangle(6, 7, 8, -5, InGroup(2, Outlined)),  // t2
        ViewTriangle(6, 8, 7, -5, InGroup(2, LeftOut)),   // t3
        ViewTriangle(9, 10, 11, 1, InGroup(3)),           // t4
        ViewTriangle(12, 13, 14, 2, InGroup(4)),          // t5
        ViewTriangle(9, 11, 10, -1000, InGroup(4, Outlined)), // t6
        ViewTriangle(12, 14, 13, -5, InGroup(2)),         // t7
    };
    room.Geometry.Nodes = {RootNode(8)};

    Authoring::ArenaFixture side;
    side.Name = "SIDE";
    side.Colours = DataFolderBuilder::ArenaColours(2);
    side.Geometry.Materials = {"PEN_7"};
    side.Geometry.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    side.Geometry.Triangles = {ViewTriangle(0, 1, 2, 0, InGroup(1))};
    side.Geometry.Nodes = {RootNode(1)};

    level.Arenas = {room, side};
    level.Objects = {};
    level.Scripts.Arenas = {{"ROOM", "", {}}, {"SIDE", "", {}}};
    return level;
}

// The level data, groups, resolver and view over a recording render target.
struct LevelViewFixture {
    explicit LevelViewFixture(Engine::Render::Shading look = Engine::Render::Shading::Original,
                              const LevelFixture& fixture = ViewLevel()) {
        Builder.Level(fixture);
        Level = std::make_shared<Game::Level::LevelData>(Formats::QorData(Builder.Root()), fixture.Number);
        Groups = std::make_shared<Game::Level::TriangleGroups>(Level);
        Groups->OnChanged = [this](const std::string& arena, std::int32_t id) { Notices.emplace_back(arena, id); };
        Resolver = std::make_shared<Game::Level::MaterialResolver>(Target, Level->Dti, look, nullptr);
        Resolver->PreloadLevel(*Level);
        View = std::make_unique<Game::Level::LevelView>(Target, Level, Groups, look, Resolver);
    }

    DataFolderBuilder Builder;
    RecordingRenderTarget Target;
    std::shared_ptr<Game::Level::LevelData> Level;
    std::shared_ptr<Game::Level::TriangleGroups> Groups;
    std::shared_ptr<Game::Level::MaterialResolver> Resolver;
    std::unique_ptr<Game::Level::LevelView> View;
    std::vector<std::pair<std::string, std::int32_t>> Notices;
};

} // namespace Qor::Tests
