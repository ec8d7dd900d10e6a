#pragma once
// Flying debris: random tetrahedra, the parts of broken models and shattered triangle groups.
// The record with its pool of spare pieces, its callbacks and its queries is complete; spawning
// and the per-tick flight come with the debris' behaviour, so for now nothing flies.

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "formats/geometry/Model.h"
#include "runtime/math/Quaternion.h"
#include "runtime/math/Random.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

class Debris {
public:
    struct Piece {
        std::string arena;
        // Material names of a textured piece; empty for a flat-coloured one.
        std::shared_ptr<const std::vector<std::string>> textureNames;
        std::vector<std::int32_t> textureIndices;
        // Three per triangle, relative to position.
        std::vector<Vector3> corners;
        // In texels.
        std::vector<Vector2> texelCoordinates;
        std::int32_t paletteBase = 0;
        std::int32_t paletteSpan = 0;
        std::int32_t trailInterval = 0;
        std::int32_t trailCounter = 0;
        Vector3 position;
        // Per tick.
        Vector3 velocity;
        Quaternion rotation = Quaternion::Identity();
        Quaternion spin = Quaternion::Identity();
        std::int32_t lifetime = 0;
        Vector3 previousPosition;
        Quaternion previousRotation = Quaternion::Identity();
        bool hasPrevious = false;
    };
    using PiecePtr = std::shared_ptr<Piece>;

    // The triangles of one triangle group of an arena, in world space.
    struct Group {
        struct Triangle {
            std::array<Vector3, 3> corners;
            // In texels.
            std::array<Vector2, 3> texelCoordinates;
            std::int32_t material = 0;
        };
        std::shared_ptr<const std::vector<std::string>> textureNames;
        std::vector<Triangle> triangles;
    };

    using ArenaRaycast = std::function<std::optional<RayHit>(const std::string& arena, Vector3 from, Vector3 to)>;
    using TrailEmitter = std::function<void(const std::string& arena, Vector3 point)>;
    using FanLift = std::function<float(const std::string& arena, Vector3 point, float verticalSpeed, float step)>;
    using GroupSource = std::function<std::optional<Group>(const std::string& arena, std::int32_t group)>;

    static constexpr std::size_t PoolSize = 600;

    // Callbacks empty, the pool filled with PoolSize spare pieces.
    explicit Debris(std::shared_ptr<Random> random);

    void Spawn(const std::string& arena, Vector3 point, std::int32_t count, float size, std::int32_t paletteBase,
               std::int32_t paletteSpan, float speed, std::int32_t mode);
    void SpawnParts(Objects::QorObject& object, const Formats::Model& model);
    void ShatterGroup(const std::string& arena, std::int32_t group, float lifetimeSeconds, float size, float speed,
                      Vector3 centre, Vector3 direction);
    void Update(float dt);

    // True while a flying piece belongs to the arena.
    bool AnyInArena(const std::string& arena) const;
    bool HasGroup(const std::string& arena) const { return AnyInArena(arena); }

    ArenaRaycast raycast;
    TrailEmitter emitTrail;
    FanLift fanLift;
    GroupSource groupTriangles;
    std::shared_ptr<Random> random;
    std::deque<PiecePtr> pool;
    std::vector<PiecePtr> pieces;
};

} // namespace Qor::Game::Scripts
