#include "game/viewer/PullTowardEye.h"

#include "runtime/math/ScalarMath.h"

#include <optional>

namespace Qor::Game {

namespace {

// Sample points of the box: a 3 x 3 grid on its bottom face, then on its top face.
constexpr int SampleCount = 18;
// The object is drawn this fraction of the way to the surface, and never closer than this to
// the eye.
constexpr float SurfaceMargin = 0.98f;
constexpr float NearestPull = 0.1f;
constexpr float MinDepth = 0.001f;

// The nearest hit of the segment on any surface of the active arenas (or of the first arena at
// its start when none is active).
std::optional<Vector3> NearestHit(Collision::ArenaSpace& space, Vector3 from, Vector3 to) {
    std::optional<Vector3> nearest;
    const auto test = [&](Collision::Bsp* bsp) {
        Vector3 point;
        if (bsp->RayCast(from, to, Collision::Bsp::AllSurfaces, point, 0) >= 0 &&
            (!nearest || Vector3::DistanceSquared(from, point) < Vector3::DistanceSquared(from, *nearest))) {
            nearest = point;
        }
    };
    if (!space.Active().empty()) {
        for (Collision::Bsp* bsp : space.Active()) {
            test(bsp);
        }
    } else if (Collision::Bsp* first = space.FirstArenaAt(from)) {
        test(first);
    }
    return nearest;
}

Vector3 SampleFraction(int i) {
    const float x = static_cast<float>(i % 3) * 0.5f;
    if (i < 9) {
        return {x, static_cast<float>(i / 3) * 0.5f, 0};
    }
    return {x, static_cast<float>(i / 3 - 3) * 0.5f, 1};
}

} // namespace

Matrix4x4 PullTowardEye(const Matrix4x4& world, const Objects::QorObject& object, Vector3 eye, Vector3 forward,
                        Collision::ArenaSpace& space) {
    if (!object.Model) {
        return world;
    }
    const Vector3 min = object.Model->Bounds.Min;
    const Vector3 max = object.Model->Bounds.Max;
    const float diagonal = Vector3::Distance(Vector3::Transform(min, world), Vector3::Transform(max, world));
    float k = 1;
    for (int i = 0; i < SampleCount; ++i) {
        const Vector3 p = Vector3::Transform(min + (max - min) * SampleFraction(i), world);
        const std::optional<Vector3> hit = NearestHit(space, eye, p);
        // A surface far from the object (a wall between the eye and a distant ride) still hides it.
        if (!hit || Vector3::Distance(*hit, p) > diagonal) {
            continue;
        }
        const float depth = Vector3::Dot(p - eye, forward);
        if (!(depth > MinDepth)) {
            continue;
        }
        const float c = ScalarMath::Min(
            ScalarMath::Max(Vector3::Dot(*hit - eye, forward) / depth * SurfaceMargin, NearestPull), 1.0f);
        k = ScalarMath::Min(k, c);
    }
    if (k == 1) {
        return world;
    }
    // Scaled by k about the eye.
    return world * Matrix4x4::CreateScale(k, k, k) * Matrix4x4::CreateTranslation((1 - k) * eye);
}

} // namespace Qor::Game
