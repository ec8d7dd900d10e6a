#pragma once
// Flying debris: random tetrahedra (bullet impacts, objects without a broken model, fan puffs), one
// piece per visible part of a broken model, and the triangles of an arena's triangle group torn
// out of the level. Pieces fly, spin, bounce off the arena's collision, ride the fans' updraft,
// may leave trail puffs, and go back to a pool of spares when their lifetime runs out. At most
// MaxPieces fly; spares are reused most recently freed first, so play spawns without allocating.
// Speeds are per script tick, and every random draw comes from the runtime's generator in a
// fixed order.
//
// Without raycast pieces pass through the world, without fanLift fans do not lift them, without
// emitTrail no puffs appear and without groupTriangles nothing shatters.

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

    // What a shatter hands to every triangle it tears off.
    struct ShatterSettings {
        std::string arena;
        std::shared_ptr<const std::vector<std::string>> textureNames;
        // The largest squared cross product of a triangle that stays whole.
        float limit = 0;
        float lifetimeSeconds = 0;
        float speed = 0;
        Vector3 centre;
        // Unit length, or zero for pieces flying out from the centre.
        Vector3 direction;
        float radiusSquared = 0;
    };

    static constexpr std::size_t PoolSize = 600;
    static constexpr std::size_t MaxPieces = 600;
    // Spawn mode that places one piece exactly at the point, at rest.
    static constexpr std::int32_t PlaceAtRest = 1;

    // Callbacks empty, the pool filled with PoolSize spare pieces.
    explicit Debris(std::shared_ptr<Random> random);

    // count tetrahedra of about size around the point, until MaxPieces fly.
    void Spawn(const std::string& arena, Vector3 point, std::int32_t count, float size, std::int32_t paletteBase,
               std::int32_t paletteSpan, float speed, std::int32_t mode);
    // One piece per part of the (broken) model that the object does not hide.
    void SpawnParts(Objects::QorObject& object, const Formats::Model& model);
    // The triangles of the arena's group, split until small enough for size, flying along the
    // direction or, when it is zero, away from the centre.
    void ShatterGroup(const std::string& arena, std::int32_t group, float lifetimeSeconds, float size, float speed,
                      Vector3 centre, Vector3 direction);
    void Shatter(const std::string& arena, std::int32_t group, float lifetimeSeconds, float size, float speed,
                 Vector3 centre, Vector3 direction) {
        ShatterGroup(arena, group, lifetimeSeconds, size, speed, centre, direction);
    }
    void Update(float dt);

    // The steps: a spare piece reset to its new values; a piece's random flight; one triangle's
    // pieces; one tick of flight.
    PiecePtr Take();
    void Randomize(Piece& piece, const std::string& arena, float speed);
    void AddTriangle(Vector3 p0, Vector3 p1, Vector3 p2, Vector2 t0, Vector2 t1, Vector2 t2, std::int32_t material,
                     const ShatterSettings& settings);
    void Move(Piece& piece, float dt);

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
