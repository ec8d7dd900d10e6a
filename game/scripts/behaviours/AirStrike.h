#pragma once
// The air strike that the player calls in with the sniper's last round kind: a plane flies a
// strike path of the current arena and bombs the aimed point. Until its flight is built a call
// is refused and no plane flies; the record is complete, so the runtime, the level screen and the
// snapshot can use it now.

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IMotionRuntime.h"
#include "runtime/math/Vector3.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace Qor::Game::Scripts {

class AirStrike {
public:
    explicit AirStrike(MotionRuntime& runtime) : runtime(runtime) {}

    // Per tick; the runtime passes 1. Nothing flies yet.
    void Update(float steps);
    // True while the strike holds a plane that is not dead.
    bool IsFlying() const { return plane && !plane->Dead; }
    // Calls a strike along the aim (a unit direction); false when it is refused. Always refused
    // until the strike's flight is built.
    bool Call(Vector3 origin, Vector3 direction);
    // The strike point for an aim; none until the strike paths are read.
    std::optional<Vector3> FindTarget(Vector3 origin, Vector3 direction) const;
    // The control points of the current arena's strike path nearest the aim line; none until
    // the strike paths are read.
    std::optional<std::vector<Vector3>> FindPath(Vector3 origin, Vector3 direction) const;

    // The one-shot strike of a late level was spent (snapshot "strike_used").
    bool used = false;
    MotionRuntime& runtime;
    std::shared_ptr<Objects::QorObject> plane;
    float travelled = 0;
    float targetDistance = 0;
    float diveDistance = std::numeric_limits<float>::infinity();
    std::int32_t teethDropped = 0;
    bool diving = false;
};

} // namespace Qor::Game::Scripts
