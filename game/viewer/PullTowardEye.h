#pragma once
// Keeps a ridden object visible in front of nearby walls: when a surface between the eye and the
// object touches the object (the board sinking into a bank of snow, say), the object is drawn
// scaled toward the eye so that it covers the same pixels but lies in front of the surface.

#include "game/collision/ArenaSpace.h"
#include "game/objects/QorObject.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

namespace Qor::Game {

// The world matrix of the object, pulled toward the eye (looking along forward) as far as the
// nearest surface hit on the way to a point of the object's box asks; unchanged without a model
// or without such a hit. A hit counts only when it lies within the box's diagonal of the point.
Matrix4x4 PullTowardEye(const Matrix4x4& world, const Objects::QorObject& object, Vector3 eye, Vector3 forward,
                        Collision::ArenaSpace& space);

} // namespace Qor::Game
