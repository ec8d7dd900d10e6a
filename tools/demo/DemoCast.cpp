/*
 * Derives a level's placed things from its layout: CastOf copies the doors and the lift, offsets
 * the rest from the rooms, the start and the ramp, and leaves the pickups to PlacePickups, which
 * deals one shared name list out over the levels. The layout must hold at least one room, as the
 * exit stands in the last.
 */
#include "tools/demo/DemoCast.h"

namespace Qor::Demo {
namespace {

constexpr float LiftClearance = 0.4f;
// Where in a room (from its floor's middle) a guard turns back, a pickup lies and the exit is.
constexpr Vector3 PatrolWest{-7, 1, 0};
constexpr Vector3 PatrolEast{10, 1, 0};
constexpr Vector3 RoomPickup{6, -6, 0.5f};
constexpr Vector3 ExitPlace{4, 6, 0};
// From the start: the yard's pickup.
constexpr Vector3 YardPickup{6, -8, 0.5f};
constexpr float PickupRaise = 0.5f;
constexpr float WallBeforeRamp = 1.5f;

std::vector<DemoPickup> PlacePickups(const DemoLevel& level, const DemoLayout& layout) {
    const auto& names = PickupNames();
    std::vector<Vector3> places = {layout.Start + YardPickup, layout.Terrace + Vector3{0, 0, PickupRaise}};
    for (std::size_t room = 1; room < layout.Rooms.size(); ++room) {
        places.push_back(layout.Rooms[room] + RoomPickup);
    }
    std::vector<DemoPickup> pickups;
    const std::size_t share = DemoLevels().size();
    // With six levels the first takes names 0, 6, 12 and 18 of the 21, the fourth 3, 9 and 15.
    // Level numbers must run without gaps for each name to be dealt once.
    for (std::size_t k = static_cast<std::size_t>(level.Number - DemoLevels().front().Number); k < names.size();
         k += share) {
        // The count so far picks the place; a layout with fewer places than names makes at()
        // throw.
        pickups.push_back({names[k], places.at(pickups.size())});
    }
    return pickups;
}

} // namespace

const std::vector<std::string>& PickupNames() {
    static const std::vector<std::string> names = {
        "SW_HOME", "SW_SGREN", "SW_HGREN", "SW_LGREN", "SW_ZIBBO", "SW_H25",   "SW_H50",
        "SW_H100", "SW_H150",  "SW_H01",   "SW_VOZ",   "ZIBBFLC",  "SW_DUMMY", "SW_INTER",
        "SW_TWIST", "SW_THUMP", "SW_HBOMB", "SW_GATT", "SW_KEY",   "SW_SEAL",  "SW_SZIBB",
    };
    return names;
}

DemoCast CastOf(const DemoLevel& level, const DemoLayout& layout) {
    DemoCast cast;
    cast.Doors = layout.Doors;
    cast.LiftFoot = layout.LiftFoot;
    cast.LiftRise = layout.LiftRise;
    // The clearance comes off both sides: a half size of 2 gives 3.2.
    cast.LiftSide = 2 * (layout.LiftHalfSize - LiftClearance);
    for (std::size_t room = 1; room < layout.Rooms.size(); ++room) {
        cast.Guards.push_back({layout.Rooms[room] + PatrolWest, layout.Rooms[room] + PatrolEast});
    }
    cast.Pickups = PlacePickups(level, layout);
    cast.Wall = layout.RampFoot - Vector3{0, WallBeforeRamp, 0};
    cast.WallWidth = 10;
    cast.WallHeight = 6;
    cast.Exit = layout.Rooms.back() + ExitPlace;
    cast.ExitSide = 4;
    return cast;
}

} // namespace Qor::Demo
