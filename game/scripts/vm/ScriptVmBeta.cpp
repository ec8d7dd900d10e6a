// Effects of the dispatch ids that only the beta dialect's byte code produces.

#include "game/scripts/vm/ScriptAngles.h"
#include "game/scripts/vm/ScriptVm.h"

#include <cmath>

namespace Qor::Game::Scripts {
namespace {

constexpr std::uint32_t kPathStartClears = 0x400 | 0x10000 | 0x8000000;
constexpr float kBoltSpeed = 75.0f;
constexpr std::int32_t kBoltDamage = 10;
// The bolt aims this far above the target.
constexpr float kAimRise = 3.0f;

} // namespace

void ScriptVm::BetaFollowPath(ScriptObject& object, std::int32_t path) {
    if (path == 0) {
        object.Path = 0;
        return;
    }
    // Naming the path already being followed doesn't restart it; only the stop is reset. A script
    // may therefore repeat the instruction without sending the object back to the start.
    if (path == object.Path) {
        object.PathStop = -1;
        return;
    }
    // The bits are cleared before StartPath, so that anything the call sets in them isn't wiped.
    object.Flags &= ~kPathStartClears;
    m_runtime.StartPath(object, path, 0, Vector3());
}

void ScriptVm::BetaFireBolt(ScriptObject& object, const OperandList& origin, std::int32_t aim, float range,
                            float accuracy) {
    const auto bolt = m_runtime.FireProjectile(object, origin, "BOLT", 0);
    if (!bolt) {
        return;
    }
    if (aim != 0) {
        const Vector3 target = m_runtime.GetTargetPosition();
        const Vector3 from = bolt->Position;
        bolt->Yaw = bolt->AngleTo(target);
        bolt->Pitch = std::atan2(kAimRise + target.Z - from.Z, std::hypot(target.X - from.X, target.Y - from.Y)) *
                      ScriptAngles::kDegrees;
        // Full accuracy draws no random numbers.
        if (accuracy != 100.0f) {
            // The added 0.1 keeps the divisor above zero when the target is at the bolt's
            // position.
            const float d = Vector3::Distance(from, target) + 0.1f;
            const auto r1 = static_cast<float>(m_runtime.Random.Next(20));
            const auto r2 = static_cast<float>(m_runtime.Random.Next(20));
            // The error shrinks with distance. At accuracy 80 and d = 100, a draw of 0 turns the
            // yaw by -10 * 20 / 100 = -2 degrees and the pitch by a quarter of that, -0.5.
            bolt->Yaw = ScriptAngles::ReduceYaw(bolt->Yaw + (r1 - 10.0f) * (100.0f - accuracy) / d);
            bolt->Pitch += (r2 - 10.0f) * (100.0f - accuracy) / (4.0f * d);
        }
    }
    bolt->Speed = kBoltSpeed;
    // Range over speed is the flight time: a range of 150 gives 2.
    bolt->Parameter = range / kBoltSpeed;
    bolt->TouchDamage = kBoltDamage;
}

} // namespace Qor::Game::Scripts
