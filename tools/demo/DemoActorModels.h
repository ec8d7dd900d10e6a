#pragma once
// The models of the levels' scripted things, built of boxes: the guard and its bolt, the door
// and its slide, the lift, the breakable wall, the exit pad, the pickups, the falling cow and the
// blast. Every model stands on its origin (z up) and looks along +x, the way yaw 0 faces.

#include "tools/demo/Writers.h"

#include <string>

namespace Qor::Demo {

using Bytes = std::vector<std::uint8_t>;

// A guard about 9 units tall with parts "BODY", "HEAD" and "GUN" (the gun ahead along +x).
ModelFixture GuardModel();
// The guard's shot: a short glowing rod along +x.
ModelFixture BoltModel();

// The door fills an opening of the given width and height in a wall whose plane is x = 0.
inline constexpr float DoorWidth = 6;
inline constexpr float DoorHeight = 8;
// One part "BODY" of the material named.
ModelFixture DoorModel(const std::string& material);
// The door's animation: the panel slides up out of its opening when opening, down into it
// when not.
Bytes DoorSlide(bool opening);

// A square platform of the side, its top at z = 0.
ModelFixture LiftModel(float side, const std::string& material);
// A wall of the material along the x axis, its foot's middle at the origin.
ModelFixture BreakableWallModel(float width, float height, const std::string& material);
// A flat glowing pad marking the level's exit.
ModelFixture ExitPadModel(float side);
// A pickup: a small box of a colour drawn from its name, resting on the origin.
ModelFixture PickupModel(const std::string& name);
// The cow that a pickup drops from the sky.
ModelFixture CowModel();
// The explosion left behind by whatever is blown up.
ModelFixture BlastModel();

} // namespace Qor::Demo
