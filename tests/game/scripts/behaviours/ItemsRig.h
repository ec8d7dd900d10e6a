#pragma once
// A level session for the thrown items, blasts, pickups and twisters, built over the runtime
// tests' level. HALL becomes an open yard with walls; YARD and CAVE are moved far away and no
// arena has spots, so nothing is placed and the player stays in HALL:
//
//   floor   z = 0 over x -50..150, y -50..50
//   wall A  x = 20 facing -x, y 10..50, z 0..40 (the +y half of the yard only)
//   wall B  y = -40 facing +y, x -50..150, z 0..40
//   panel   triangle group 1: x = 40 facing -x, y 28..32, z 0..4, behind wall A seen from x < 20
//
// Every item type has a one-triangle template except "SW_GATT"; "PRIZE" is a plain pickup. The
// sprite archive holds two-frame item animations "SW_DUM_I", "SW_DUM_M", "SW_THUMP", "H150_R" and
// "H150_I", but no "SW_INTER" and no "SW_NUKE".

#include "game/scripts/runtime/RuntimeRig.h"

#include "tools/authoring/geometry/MtoWriter.h"
#include "fixtures/ObjectModels.h"
#include "fixtures/RuntimeFeatureLevel.h"
#include "fixtures/RuntimeLevelBuilder.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {

inline constexpr float WallAX = 20;
inline constexpr float WallBY = -40;
inline constexpr float PanelX = 40;
inline constexpr std::int32_t PanelGroup = 1;

struct ItemsFace {
    Vector3 Normal;
    float D = 0;
    std::array<Vector3, 4> Corners;
    std::int32_t Group = 0;
};

inline Authoring::GeometryFixture ItemsHallGeometry() {
    const std::vector<ItemsFace> faces = {
        {{0, 0, 1}, 0, {Vector3{-50, -50, 0}, Vector3{150, -50, 0}, Vector3{150, 50, 0}, Vector3{-50, 50, 0}}},
        {{-1, 0, 0}, WallAX, {Vector3{WallAX, 10, 0}, Vector3{WallAX, 50, 0}, Vector3{WallAX, 50, 40}, Vector3{WallAX, 10, 40}}},
        {{0, 1, 0}, -WallBY, {Vector3{-50, WallBY, 0}, Vector3{-50, WallBY, 40}, Vector3{150, WallBY, 40}, Vector3{150, WallBY, 0}}},
        {{-1, 0, 0}, PanelX, {Vector3{PanelX, 28, 0}, Vector3{PanelX, 32, 0}, Vector3{PanelX, 32, 4}, Vector3{PanelX, 28, 4}},
         PanelGroup},
    };
    Authoring::GeometryFixture geometry;
    geometry.Materials = {"FLOOR"};
    for (std::size_t k = 0; k < faces.size(); ++k) {
        const ItemsFace& face = faces[k];
        Authoring::NodeFixture node;
        node.Normal = face.Normal;
        node.D = face.D;
        // Every node leads on to the next face on both sides, so every query meets every face.
        const auto next = static_cast<std::int16_t>(k + 1 < faces.size() ? k + 1 : -1);
        node.Front = next;
        node.Back = next;
        node.FirstStart = node.SecondStart = static_cast<std::int16_t>(geometry.Triangles.size());
        node.FirstCount = node.SecondCount = 2;
        geometry.Nodes.push_back(node);
        Authoring::AppendQuad(geometry, face.Corners);
        for (std::size_t t = geometry.Triangles.size() - 2; t < geometry.Triangles.size(); ++t) {
            geometry.Triangles[t].Trailer = face.Group << 24;
        }
    }
    return geometry;
}

inline Tests::LevelFixture ItemsLevel() {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    for (auto& arena : level.Description.Arenas) {
        arena.Spots.clear();
    }
    level.Arenas[0].Geometry = ItemsHallGeometry();
    level.Arenas[1].Geometry = Tests::FloorGeometry(1020, 1030, "FLOOR");
    level.Arenas[2].Geometry = Tests::FloorGeometry(1040, 1050, "FLOOR");
    for (const char* type : {"SW_DUMMY", "SW_INTER", "SW_TWIST", "SW_THUMP", "SW_HBOMB", "SW_KEY", "SW_SEAL",
                             "SW_SBONE", "SW_NUKE", "SW_CHUTE", "SW_H150", "PRIZE"}) {
        level.Scripts.Templates.push_back({type, Tests::SmallModel()});
    }
    const Authoring::ByteWriter::Bytes animation = Authoring::AnimationBytes(Tests::TwoFrameAnimation("BODY"));
    for (const char* name : {"SW_DUM_I", "SW_DUM_M", "SW_THUMP", "H150_R", "H150_I"}) {
        level.Sprites.push_back({name, animation});
    }
    return level;
}

struct ItemsRig : RuntimeRig {
    ItemsRig() : RuntimeRig(ItemsLevel()) {
        for (const char* name : {"TORNADO", "DUMMY", "EXPLODE", "NUKE", "RUNNER"}) {
            Sounds[name] = {TestSound(0.05f), 32767};
        }
        WalkTo({0, 0, 0});
    }

    ScriptRuntime& R() { return *Runtime; }

    // An object of a plain type in the arena at the point, with a 2 x 2 x 2 box model standing on
    // the point.
    ScriptRuntime::ObjectPtr Target(Vector3 position, const std::string& arena = "HALL",
                                    std::int32_t health = 300) {
        auto controller = Runtime->ArenaStateOf(arena)->Controller;
        ScriptRuntime::ObjectPtr object = Runtime->SpawnObject(*controller, "GUARD", position, 0, -1, 0, 0);
        object->Model = Tests::BoxModel({-1, -1, 0}, {1, 1, 2});
        object->Health = health;
        return object;
    }

    // Puts the item of that number alone in the inventory, selected.
    void Hold(std::int32_t item, std::int32_t count = 1) {
        Player->inventory->slots = {{item, count}};
        Player->inventory->selected = 0;
    }

    // The newest object of the type, none when there is none.
    ScriptRuntime::ObjectPtr Newest(const std::string& type) const {
        for (const auto& object : Runtime->Objects) {
            if (object->TypeName == type && !object->Dead) {
                return object;
            }
        }
        return nullptr;
    }

    std::size_t CountOf(const std::string& type) const {
        std::size_t count = 0;
        for (const auto& object : Runtime->Objects) {
            count += object->TypeName == type && !object->Dead ? 1 : 0;
        }
        return count;
    }
};

} // namespace Qor::Game::Scripts::RuntimeTests
