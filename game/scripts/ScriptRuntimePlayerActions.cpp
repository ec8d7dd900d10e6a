// Where script objects touch the player and the player touches them: hurting and pushing the
// player, touch damage of an object's parts, projectiles, connectors between two arenas, the
// object the player stands on, and the objects' part boxes offered to the player's collision.

#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/ScriptRuntimeRideLink.h"

#include "game/objects/ScriptGeometry.h"

#include <cmath>

namespace Qor::Game::Scripts {

namespace {

// Half of the box's side, so the player is 1.2 wide in X and Y.
constexpr float kPlayerHalfWidth = 0.6f;
constexpr float kPlayerHeight = 5.0f;
// Either flag alone exempts an object from another object's touch damage.
constexpr std::uint32_t kTouchImmuneFlags = Objects::QorObject::NotTargetFlag | Objects::QorObject::NonBlockingFlag;
constexpr std::uint32_t kProjectileFlags = 0x80820;
constexpr std::int32_t kProjectileCommand = 61;
constexpr std::uint32_t kConnectorFlags = 0x1108000;

// Scripts can write "no arena" as an empty name or as NONE; both must be treated alike.
bool IsNoArenaName(const std::string& arena) {
    return arena.empty() || arena == "NONE";
}

// Operand lists come from scripts and may be short, so the index is checked here and a missing
// operand goes to ThrowVectorRange instead of being read past the end.
const Formats::Scripts::Operand& ItemAt(const Formats::Scripts::OperandList& operands, std::size_t index) {
    if (index >= operands.size()) {
        Formats::Scripts::ThrowVectorRange();
    }
    return operands[index];
}

float Item(const Formats::Scripts::OperandList& operands, std::size_t index) {
    return ItemAt(operands, index).AsSingle();
}

} // namespace

// The position is the middle of the box's bottom face: a player at (10, 20, 3) gets a box from
// (9.4, 19.4, 3) to (10.6, 20.6, 8).
Formats::Box ScriptRuntime::PlayerBox() const {
    const Vector3 p = Player->position;
    return {{p.X - kPlayerHalfWidth, p.Y - kPlayerHalfWidth, p.Z},
            {p.X + kPlayerHalfWidth, p.Y + kPlayerHalfWidth, p.Z + kPlayerHeight}};
}

// A ride shields its player: damage reaches the player when there is no ride or while Rides->board
// is set, and otherwise comes off the ride's health.
void ScriptRuntime::HurtPlayer(std::int32_t damage) {
    // Holding a copy of the pointer keeps the ride alive through KillObject, even if Rides lets go
    // of it meanwhile.
    const ObjectPtr ride = Rides->ride;
    if (!ride || Rides->board) {
        Player->TakeDamage(damage);
        return;
    }
    // Health above this limit marks an object that cannot be hurt, so the hit is dropped
    // altogether.
    if (ride->Health > Object::IndestructibleHealth) {
        return;
    }
    ride->Health -= damage;
    if (ride->Health <= 0) {
        KillObject(*ride, 0);
    }
}

// Operand 0 picks the layout. Nonzero means away from the object, with strength in 1 and lift in
// 2; zero means relative to the object's heading, with two strengths in 1 and 2 and lift in 3.
void ScriptRuntime::PushPlayer(Object& object, const Formats::Scripts::OperandList& operands) {
    using State = Yelt::Yelt::State;
    // A player already knocked down, getting up or out of health is left alone, so repeated calls
    // do not stack pushes.
    if (Player->state == State::Knocked || Player->state == State::GetUp || Player->health <= 0) {
        return;
    }
    Vector2 push;
    float lift = 0;
    if (ItemAt(operands, 0).AsInt32() != 0) {
        const Vector2 d{Player->position.X - object.Position.X, Player->position.Y - object.Position.Y};
        const float length = std::sqrt(d.X * d.X + d.Y * d.Y);
        const float strength = Item(operands, 1);
        // An offset of (3, 4) has length 5, so strength 10 gives (6, 8). With both at the same
        // spot there is no direction to divide out, and +X is used.
        push = length == 0 ? Vector2{strength, 0} : Vector2{d.X / length * strength, d.Y / length * strength};
        lift = Item(operands, 2);
    } else {
        const Vector2 heading = YawVector(object.Yaw);
        const float a = Item(operands, 1);
        const float b = Item(operands, 2);
        push = {-a * heading.X - b * heading.Y, -b * heading.X - a * heading.Y};
        lift = Item(operands, 3);
    }
    Player->KnockBack(push);
    // Lift adds to the vertical speed left after KnockBack; it does not replace it.
    Player->vertical_speed += lift;
}

// Null while the player is off the ground. The raw pointer does not keep the object alive, so use
// it before anything can delete the object.
const ScriptRuntime::Object* ScriptRuntime::PlayerGroundObject() const {
    // The object the player stands on may be gone: only a live object of the level counts.
    return Player->on_ground ? m_rideLink->ObjectOf(Player->standing_on).get() : nullptr;
}

// Bit 1 of flags tests the player and bit 2 the other objects; the result tells whether either was
// touched. Bit 1 of flags2 makes the object die from its own hit.
bool ScriptRuntime::ApplyTouchDamage(Object& object, std::int32_t flags, std::int32_t damage, std::int32_t flags2) {
    bool hit = false;
    const Formats::Box box = WorldBox(object);
    // The whole box is a quick rejection before the parts are tested.
    if ((flags & 1) != 0 && BoxesOverlap(box, PlayerBox())) {
        const Formats::Box player = PlayerBox();
        const auto& parts = object.PartBoxes();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if ((object.HiddenParts & Object::PartBit(static_cast<std::int32_t>(i))) != 0 || !parts[i].Valid) {
                continue;
            }
            // Damage is dealt per overlapping part: two parts touching the player at damage 5 make
            // two calls of 5.
            if (BoxesOverlap(WorldBox(object, Formats::Box{parts[i].Min, parts[i].Max}), player)) {
                Player->TakeDamage(damage);
                hit = true;
            }
        }
    }
    if ((flags & 2) != 0) {
        // Works on a copy because KillObject below may change Objects during the loop.
        const std::vector<ObjectPtr> list = Objects;
        for (const ObjectPtr& other : list) {
            if (other.get() == &object || other->Dead || other->Arena != object.Arena ||
                (other->Flags & kTouchImmuneFlags) != 0 || !BoxesOverlap(WorldBox(*other), box)) {
                continue;
            }
            // The hit is recorded before the health test, so an indestructible object still
            // registers it and still counts as touched.
            other->HitEvent = -3;
            other->HitType = -4;
            other->HitDirection = object.Yaw;
            hit = true;
            if (other->Health <= Object::IndestructibleHealth) {
                other->Health -= damage;
                if (other->Health <= 0) {
                    KillObject(*other, 0);
                }
            }
        }
    }
    // Comes last, so the object's box, arena and yaw are used before its own death.
    if ((flags2 & 1) != 0 && hit) {
        KillObject(object, 0);
    }
    return hit;
}

// With a nonzero first operand the shot starts at the centre of the named part; with zero, the
// second operand is a number for PartPoint.
ScriptRuntime::ObjectPtr ScriptRuntime::FireProjectile(Object& shooter, const Formats::Scripts::OperandList& origin,
                                                       const std::string& type, std::int32_t code) {
    Vector3 start;
    const Formats::Scripts::Operand& which = ItemAt(origin, 1);
    if (ItemAt(origin, 0).AsInt32() != 0) {
        // A non-string operand or an unknown part name ends as -1, and the shot then starts at the
        // shooter's position.
        const std::int32_t index = which.IsString() ? shooter.FindPart(which.String()) : -1;
        start = index >= 0 ? shooter.PartCenter(index) : shooter.Position;
    } else {
        start = shooter.PartPoint(which.AsInt32());
    }
    ObjectPtr projectile = SpawnObject(shooter, type, start, shooter.Yaw, -1, 0, 0);
    if (!projectile) {
        return nullptr;
    }
    projectile->MoveCommand = kProjectileCommand;
    projectile->Flags |= kProjectileFlags;
    // SpawnObject takes a yaw but no pitch, so the pitch is copied afterwards.
    projectile->Pitch = shooter.Pitch;
    projectile->Restart = code;
    return projectile;
}

// Keeps one connector of a type per pair of arenas by returning a live match before spawning. Null
// means there is nothing to connect or the spawn failed.
ScriptRuntime::ObjectPtr ScriptRuntime::SpawnConnector(const Object& spawner, const std::string& type,
                                                       Vector3 position, float yaw, std::int32_t instance,
                                                       const std::string& connects, std::int32_t code) {
    if (connects == "NONE") {
        return nullptr;
    }
    for (const ObjectPtr& object : Objects) {
        if (object->Dead || object->TypeName != type) {
            continue;
        }
        // Direction does not matter: a connector in A leading to B also serves a request from B to
        // A.
        const bool joins = (object->Arena == spawner.Arena && object->Connects == connects) ||
                           (object->Arena == connects && object->Connects == spawner.Arena);
        if (!joins) {
            continue;
        }
        // A match outside both the current and second arenas is turned to the spawner's side; one
        // in either of them keeps its side.
        if (object->Arena != CurrentArena && object->Arena != SecondArena) {
            object->Arena = spawner.Arena;
            object->Connects = connects;
        }
        return object;
    }
    ObjectPtr connector = SpawnObject(spawner, type, position, yaw, instance, code, 0);
    if (!connector) {
        return nullptr;
    }
    // Flags and Connects are set before SetUpDoor so that it receives a connector with both in
    // place.
    connector->Flags |= kConnectorFlags;
    connector->Connects = connects;
    Behaviors->SetUpDoor(*connector);
    return connector;
}

Yelt::Yelt::SolidList ScriptRuntime::SolidsInBox(const Formats::Box& box) {
    SolidScratch.clear();
    if (IsNoArenaName(CurrentArena)) {
        return SolidScratch;
    }
    for (const ObjectPtr& object : Objects) {
        // The object being ridden is left out, so the player does not collide with their own ride.
        if (object->Dead || object->Arena != CurrentArena || object->Health == 0 || !object->Model ||
            IsRiding(*object)) {
            continue;
        }
        const std::optional<std::int32_t> kind = object->SolidKind();
        if (!kind || !BoxesOverlap(WorldBox(*object), box)) {
            continue;
        }
        const auto& parts = object->PartBoxes();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::uint32_t bit = Object::PartBit(static_cast<std::int32_t>(i));
            // Locked parts are skipped as well as hidden ones, whereas touch damage looks at
            // HiddenParts alone.
            if (((object->HiddenParts | object->LockParts) & bit) != 0 || !parts[i].Valid) {
                continue;
            }
            // Stores the part's index with its object, so a collision can be traced back to the
            // part.
            SolidScratch.push_back({WorldBox(*object, Formats::Box{parts[i].Min, parts[i].Max}), object, *kind,
                                    static_cast<std::int32_t>(i)});
        }
    }
    return SolidScratch;
}

} // namespace Qor::Game::Scripts
