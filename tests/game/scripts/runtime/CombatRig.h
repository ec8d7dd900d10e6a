#pragma once
// The runtime over the feature level with HALL's wall and spots (WalledRuntimeLevel.h), HALL
// current and the player standing in it, and objects of hand-made box models: every part an axis-aligned box with its own name, so world
// boxes, weak parts and part boxes have known sizes.

#include "RuntimeRig.h"

#include "fixtures/WalledRuntimeLevel.h"

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {

struct NamedBox {
    std::string Name;
    Vector3 Min;
    Vector3 Max;
};

// A model whose parts are the given boxes.
inline std::shared_ptr<const Formats::Model> PartBoxModel(const std::vector<NamedBox>& boxes) {
    auto model = std::make_shared<Formats::Model>();
    std::optional<Formats::Box> bounds;
    for (const NamedBox& box : boxes) {
        const Vector3 size = box.Max - box.Min;
        const Vector3 centre = (box.Min + box.Max) * 0.5f;
        auto part = std::make_shared<Formats::Model::Part>(*ScriptRuntime::BuildBoxModel(size, box.Name)->Parts[0]);
        for (Vector3& vertex : part->Vertices) {
            vertex = vertex + centre;
        }
        part->Name = box.Name;
        part->Bounds = {box.Min, box.Max};
        model->Parts.push_back(part);
        bounds = bounds ? Formats::Box{Vector3::Min(bounds->Min, box.Min), Vector3::Max(bounds->Max, box.Max)}
                        : Formats::Box{box.Min, box.Max};
    }
    model->Name = "PARTS";
    model->Bounds = *bounds;
    return model;
}

struct CombatRig : RuntimeRig {
    explicit CombatRig(std::int32_t seed = 7) : RuntimeRig(Tests::WalledHall::WalledRuntimeLevel(), seed) {
        Sounds["RICO1"] = {TestSound(0.05f), 32767};
        Sounds["RICO2"] = {TestSound(0.05f), 32767};
        Sounds["RICO3"] = {TestSound(0.05f), 32767};
        Sounds["EXPLODE"] = {TestSound(0.05f), 32767};
        Runtime->CurrentArena = "HALL";
        Runtime->Objects.clear();
    }

    // An object of the given part boxes in HALL, newest first in the list.
    std::shared_ptr<Objects::QorObject> Place(const std::vector<NamedBox>& parts, Vector3 position,
                                              const std::string& type = "CRATE") {
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        auto object = Runtime->SpawnBoxObject(*controller, position, {1, 1, 1}, type, 0);
        object->Model = PartBoxModel(parts);
        object->TypeName = type;
        object->Health = 100;
        object->MaxHealth = 100;
        return object;
    }

    // A single box of the given size centred on its position's x and y, standing on it.
    std::shared_ptr<Objects::QorObject> PlaceBox(Vector3 position, Vector3 size, const std::string& type = "CRATE") {
        return Place({{"BODY", {-size.X / 2, -size.Y / 2, 0}, {size.X / 2, size.Y / 2, size.Z}}}, position, type);
    }

    void SetSpots(const std::string& arena, ScriptRuntime::SpotList spots) {
        Runtime->SpotCache.GetOrAdd(arena) = std::move(spots);
    }
};

inline Formats::Dti::Spot MakeSpot(std::int32_t kind, std::int32_t id, Vector3 point, Vector3 point2 = {}) {
    Formats::Dti::Spot spot;
    spot.Kind = kind;
    spot.Number = id;
    spot.Point = point;
    spot.Point2 = point2;
    return spot;
}

} // namespace Qor::Game::Scripts::RuntimeTests
