/*
 * Creates flying pieces in three ways and steps them until they expire. Spawn builds tetrahedra,
 * SpawnParts copies the parts of a model, and ShatterGroup feeds level triangles to AddTriangle,
 * which splits large ones. Each takes a spare from the pool through Take, fills it and appends it
 * to the flying list. Update spins and moves each piece through Move, counts its life down and
 * returns it to the pool at the end. Time is counted in ticks of 1/30 second, and velocities are
 * per tick.
 */
#include "game/scripts/behaviours/Debris.h"

#include "game/objects/FrameRounding.h"
#include "runtime/math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Qor::Game::Scripts {

namespace {

// 64 units/s² at 30 ticks per second, per tick².
constexpr float Gravity = 0.071111f;
// Ticks a bounce takes off a piece.
constexpr std::int32_t BounceCost = 20;
// The normal speed is reversed and 0.4 of it kept.
constexpr float BounceReflection = 1.4f;
// A ray hit this close to the piece's own position is not a bounce: the piece moves on.
constexpr float SameSpotSquared = 1.0000001e-6f;
// Spin steps in degrees per unit of a draw's distance from the centre 16834 (not 16384).
constexpr float SpinStep = 0.0008544921875f;
constexpr float ShatterSpinStep = 0.000854492f;
constexpr float SpinCentre = 16834.0f;
// Script ticks per second.
constexpr float TicksPerSecond = 30.0f;

float Draw(Random& random) { return static_cast<float>(random.Next(32768)); }

Quaternion Spin(Random& random, float step) {
    const float yaw = (Draw(random) - SpinCentre) * step;
    const float pitch = (Draw(random) - SpinCentre) * step;
    const float roll = (Draw(random) - SpinCentre) * step;
    return Quaternion::CreateFromYawPitchRoll(ToRadians(yaw), ToRadians(pitch), ToRadians(roll));
}

Vector2 ToVector2(Formats::TexCoord t) { return {t.U, t.V}; }

} // namespace

Debris::Debris(std::shared_ptr<Random> random) : random(std::move(random)) {
    for (std::size_t i = 0; i < PoolSize; ++i) {
        pool.push_back(std::make_shared<Piece>());
    }
}

Debris::PiecePtr Debris::Take() {
    // The pool starts with as many pieces as may fly, so while pieces only pass between the two
    // lists this allocation is just a fallback.
    if (pool.empty()) {
        return std::make_shared<Piece>();
    }
    PiecePtr piece = std::move(pool.back());
    pool.pop_back();
    // Back to a new piece's values; the lists keep their capacity.
    Piece& p = *piece;
    // A field added to Piece needs a reset here as well. Randomize, for one, sets trailInterval on
    // only some pieces, so a leftover value would give others a trail.
    p.arena.clear();
    p.textureNames.reset();
    p.textureIndices.clear();
    p.corners.clear();
    p.texelCoordinates.clear();
    p.paletteBase = 0;
    p.paletteSpan = 0;
    p.trailInterval = 0;
    p.trailCounter = 0;
    p.position = Vector3::Zero();
    p.velocity = Vector3::Zero();
    p.rotation = Quaternion::Identity();
    p.spin = Quaternion::Identity();
    p.lifetime = 0;
    p.previousPosition = Vector3::Zero();
    p.previousRotation = Quaternion::Identity();
    p.hasPrevious = false;
    return piece;
}

void Debris::Randomize(Piece& piece, const std::string& arena, float speed) {
    piece.arena = arena;
    // Draws run from 0 to 32767, so X and Y lie between -1 and 1 but Z between -0.125 and 1.875,
    // which throws most pieces upward.
    const float vx = (Draw(*random) - 16384.0f) / 16384.0f;
    const float vy = (Draw(*random) - 16384.0f) / 16384.0f;
    const float vz = (Draw(*random) - 2048.0f) / 16384.0f;
    piece.velocity = Vector3{vx, vy, vz} * speed;
    piece.spin = Spin(*random, SpinStep);
    // The shift leaves 0 to 63, so a piece lives 60 to 123 ticks, about 2 to 4 seconds.
    piece.lifetime = (random->Next(32768) >> 9) + 60;
    if (random->Next(4) == 0) {
        piece.trailInterval = random->Next(2) + 1;
    }
}

void Debris::Spawn(const std::string& arena, Vector3 point, std::int32_t count, float size, std::int32_t paletteBase,
                   std::int32_t paletteSpan, float speed, std::int32_t mode) {
    for (std::int32_t i = 0; i < count && pieces.size() < MaxPieces; ++i) {
        PiecePtr piece = Take();
        piece->paletteBase = paletteBase;
        piece->paletteSpan = paletteSpan;
        // The factor runs from 0.5 to just under 1.5, so size 2 gives scales between 1 and 3.
        const float scale = (Draw(*random) - 16384.0f) / 32768.0f + 1.0f;
        const float o = scale * size;
        // Corner offsets of a tetrahedron, each coordinate jittered by its own draw.
        static constexpr Vector3 Shape[4] = {{0, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}};
        Vector3 c[4];
        for (int k = 0; k < 4; ++k) {
            const float jx = (Draw(*random) - 16384.0f) * 0.00002f;
            const float jy = (Draw(*random) - 16384.0f) * 0.00002f;
            const float jz = (Draw(*random) - 16384.0f) * 0.00002f;
            c[k] = (Vector3{jx, jy, jz} + Shape[k]) * o;
        }
        // Four faces of three corners. Two faces that share an edge walk it in opposite
        // directions, which gives all four the same winding.
        piece->corners.insert(piece->corners.end(),
                              {c[0], c[2], c[1], c[0], c[3], c[2], c[0], c[1], c[3], c[1], c[2], c[3]});
        const float ox = (Draw(*random) - 16384.0f) / 16384.0f;
        const float oy = (Draw(*random) - 16384.0f) / 16384.0f;
        const float oz = (Draw(*random) - 16384.0f) / 32768.0f;
        piece->position = point + Vector3{ox, oy, oz};
        Randomize(*piece, arena, speed);
        // Comes after Randomize so that this mode uses up the same draws as the others and leaves
        // the generator in step.
        if (mode == PlaceAtRest) {
            piece->velocity = Vector3::Zero();
            piece->position = point;
        }
        if (o < 1.0f) {
            // Small pieces never smoke.
            piece->trailInterval = 0;
        }
        pieces.push_back(std::move(piece));
    }
}

void Debris::SpawnParts(Objects::QorObject& object, const Formats::Model& model) {
    // Roll and yaw only: the object's pitch and scale are not applied.
    const Matrix4x4 orientation =
        Matrix4x4::CreateRotationX(ToRadians(object.Roll)) * Matrix4x4::CreateRotationZ(ToRadians(object.Yaw));
    auto names = std::make_shared<const std::vector<std::string>>(model.Materials);
    for (const std::shared_ptr<const Formats::Model::Part>& part : model.Parts) {
        if (pieces.size() >= MaxPieces) {
            return;
        }
        const std::int32_t index = object.FindPart(part->Name);
        // A part whose name the object does not know has a negative index, cannot be hidden and
        // still becomes a piece.
        if (index >= 0 && (object.HiddenParts & Objects::QorObject::PartBit(index)) != 0) {
            continue;
        }
        PiecePtr piece = Take();
        piece->textureNames = names;
        for (std::int32_t t = 0; t < part->TriangleCount(); ++t) {
            if (part->IsTriangleMarked(t)) {
                continue;
            }
            piece->textureIndices.push_back(part->TriangleMaterials[static_cast<std::size_t>(t)]);
            // Vertices are reached through the index list, while texture coordinates are stored
            // per corner and read with k directly.
            for (std::size_t k = 3 * static_cast<std::size_t>(t); k < 3 * static_cast<std::size_t>(t) + 3; ++k) {
                const Vector3 vertex = part->Vertices[static_cast<std::size_t>(part->Indices[k])];
                piece->corners.push_back(Vector3::Transform(vertex, orientation));
                piece->texelCoordinates.push_back(ToVector2(part->TexCoords[k]));
            }
        }
        piece->position = object.Position + Vector3{0, 0, 2.0f};
        Randomize(*piece, object.Arena, 1.0f);
        // Adds the object's last movement, so the wreck carries on the way the object was
        // travelling.
        piece->velocity += object.Position - object.PreviousPosition;
        pieces.push_back(std::move(piece));
    }
}

void Debris::ShatterGroup(const std::string& arena, std::int32_t group, float lifetimeSeconds, float size,
                          float speed, Vector3 centre, Vector3 direction) {
    if (!groupTriangles) {
        return;
    }
    const std::optional<Group> found = groupTriangles(arena, group);
    if (!found || found->triangles.empty()) {
        return;
    }
    Vector3 low = found->triangles.front().corners[0];
    Vector3 high = low;
    for (const Group::Triangle& triangle : found->triangles) {
        for (Vector3 corner : triangle.corners) {
            low = Vector3::Min(low, corner);
            high = Vector3::Max(high, corner);
        }
    }
    ShatterSettings settings;
    settings.arena = arena;
    settings.textureNames = found->textureNames;
    // AddTriangle compares this with a squared cross product, which is four times the squared
    // area. Size 4 gives a limit of 4, so triangles up to area 1 stay whole.
    settings.limit = size * size * 0.25f;
    settings.lifetimeSeconds = lifetimeSeconds;
    settings.speed = speed;
    settings.centre = centre;
    // A zero direction has no length to divide by. It is passed on as zero, which AddTriangle
    // reads as flying out from the centre.
    settings.direction = direction == Vector3::Zero() ? direction : Vector3::Normalize(direction);
    const Vector3 a = low - centre;
    const Vector3 b = high - centre;
    // The farthest reach on each axis bounds the position of every piece, which keeps the falloff
    // in AddTriangle between 0 and 1.
    const Vector3 reach{std::max(std::fabs(a.X), std::fabs(b.X)), std::max(std::fabs(a.Y), std::fabs(b.Y)),
                        std::max(std::fabs(a.Z), std::fabs(b.Z))};
    settings.radiusSquared = reach.LengthSquared();
    for (const Group::Triangle& t : found->triangles) {
        AddTriangle(t.corners[0], t.corners[1], t.corners[2], t.texelCoordinates[0], t.texelCoordinates[1],
                    t.texelCoordinates[2], t.material, settings);
    }
}

void Debris::AddTriangle(Vector3 p0, Vector3 p1, Vector3 p2, Vector2 t0, Vector2 t1, Vector2 t2,
                         std::int32_t material, const ShatterSettings& settings) {
    if (pieces.size() >= MaxPieces) {
        return;
    }
    const float area = Vector3::Cross(p1 - p0, p1 - p2).LengthSquared();
    // An infinite size (a corner at infinity) is never split: halving it would not end.
    if (area > settings.limit && std::isfinite(area)) {
        const Vector3 p[3] = {p0, p1, p2};
        const Vector2 t[3] = {t0, t1, t2};
        const float edges[3] = {(p1 - p0).LengthSquared(), (p2 - p1).LengthSquared(), (p0 - p2).LengthSquared()};
        int e = edges[1] > edges[0] ? 1 : 0;
        if (edges[2] > edges[e]) {
            e = 2;
        }
        // Cutting the longest edge in the middle halves the area and avoids slivers. The squared
        // measure drops to a quarter: legs of 2 and 2 measure 16, so under a limit of 4 one cut
        // leaves two halves of 4, which stay whole.
        const int a = e;
        const int b = (e + 1) % 3;
        const int c = (e + 2) % 3;
        const Vector3 m = (p[a] + p[b]) / 2.0f;
        const Vector2 tm = (t[a] + t[b]) / 2.0f;
        // Both halves keep the corner order of the whole triangle, and so its winding.
        AddTriangle(p[a], m, p[c], t[a], tm, t[c], material, settings);
        AddTriangle(m, p[b], p[c], tm, t[b], t[c], material, settings);
        return;
    }
    PiecePtr piece = Take();
    piece->arena = settings.arena;
    piece->textureNames = settings.textureNames;
    piece->position = (p0 + p1 + p2) / 3.0f;
    piece->textureIndices.push_back(material);
    piece->corners.insert(piece->corners.end(), {p0 - piece->position, p1 - piece->position, p2 - piece->position});
    piece->texelCoordinates.insert(piece->texelCoordinates.end(), {t0, t1, t2});
    const Vector3 away = piece->position - settings.centre;
    // With radiusSquared 25, a piece 3 units from the centre gets 1 - 9 / 25 = 0.64 of the speed
    // and spin, and one at full reach gets none.
    const float falloff = settings.radiusSquared > 0 ? 1.0f - away.LengthSquared() / settings.radiusSquared : 1.0f;
    if (settings.direction != Vector3::Zero()) {
        piece->velocity = settings.direction * (falloff * settings.speed);
    } else if (away == Vector3::Zero()) {
        // A piece exactly at the centre has no outward direction, so it goes straight up instead
        // of dividing by a zero length.
        piece->velocity = {0, 0, falloff * settings.speed};
    } else {
        piece->velocity = away * (falloff * settings.speed / away.Length());
    }
    piece->spin = Spin(*random, falloff * ShatterSpinStep);
    piece->lifetime = Objects::RoundFrameTime(settings.lifetimeSeconds * TicksPerSecond);
    pieces.push_back(std::move(piece));
}

void Debris::Update(float dt) {
    const std::int32_t ticks = Objects::RoundFrameTime(dt);
    // Walking backwards means an erase shifts only pieces that were already updated.
    for (std::size_t i = pieces.size(); i-- > 0;) {
        // The copied pointer keeps the piece alive between the erase and its return to the pool.
        const PiecePtr piece = pieces[i];
        piece->previousPosition = piece->position;
        piece->previousRotation = piece->rotation;
        piece->hasPrevious = true;
        // Normalizing after each turn keeps rounding errors from building up in the rotation.
        piece->rotation = Quaternion::Normalize(Quaternion::Concatenate(piece->rotation, piece->spin));
        Move(*piece, dt);
        // Move may already have taken off the bounce cost, so a piece with 15 ticks left that
        // bounces ends in this very update.
        piece->lifetime -= ticks;
        if (piece->lifetime <= 0) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
            pool.push_back(piece);
        } else if (piece->trailInterval != 0 && emitTrail) {
            piece->trailCounter += ticks;
            if (piece->trailCounter >= piece->trailInterval) {
                piece->trailCounter = 0;
                emitTrail(piece->arena, piece->position);
            }
        }
    }
}

void Debris::Move(Piece& piece, float dt) {
    const Vector3 step = piece.velocity * dt;
    bool bounced = false;
    if (step != Vector3::Zero() && raycast) {
        const std::optional<RayHit> hit = raycast(piece.arena, piece.position, piece.position + step);
        if (hit && Vector3::DistanceSquared(hit->Point, piece.position) > SameSpotSquared) {
            const Vector3 n = hit->Normal;
            piece.position = hit->Point;
            // On a floor whose normal points up, a fall of -2 becomes -2 + 1.4 * 2 = 0.8, while
            // motion along the surface is untouched. The arithmetic needs a normal of unit length.
            piece.velocity -= n * (BounceReflection * Vector3::Dot(piece.velocity, n));
            piece.lifetime -= BounceCost;
            bounced = true;
        }
    }
    if (!bounced) {
        // Also a piece at rest: it starts to fall.
        piece.position += step;
        piece.velocity.Z -= Gravity * dt;
    }
    if (fanLift) {
        // The callback works in seconds, so 0.5 per tick goes in as 15 per second and the result
        // is scaled back. Not-a-number means that the speed stays as it is.
        const float lifted = fanLift(piece.arena, piece.position, piece.velocity.Z * TicksPerSecond, dt / TicksPerSecond);
        if (!std::isnan(lifted)) {
            piece.velocity.Z = lifted / TicksPerSecond;
        }
    }
}

bool Debris::AnyInArena(const std::string& arena) const {
    return std::any_of(pieces.begin(), pieces.end(), [&](const PiecePtr& p) { return p->arena == arena; });
}

} // namespace Qor::Game::Scripts
