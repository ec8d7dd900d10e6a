#pragma once
// The life of the player's items once thrown: the throw from the inventory, the flight until the
// item lands, hits something or runs out of time, and what each kind then becomes (a walking
// decoy, an interceptor, a twister spawner, a thumper, a bomb, a nuke, a bait to pick up again).
// It keeps the two item slots that scripts and the runtime query (bomb and decoy), the cache of
// the items' model animations, the live twisters, the pickups' per-tick motion and the blasts:
// area damage at a point to the objects of the current arena (down to their weak parts), the
// player and the triangle groups that scripts watch for hits.

#include "formats/geometry/Box.h"
#include "formats/geometry/ModelAnimation.h"
#include "formats/pictures/Bni.h"
#include "game/objects/QorObject.h"
#include "runtime/math/Vector3.h"
#include "runtime/text/Dictionary.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Scripts {

class IBehaviourRuntime;
class Twister;

// The thrown object's type by item number (the inventory's numbers); 0 is no item.
inline constexpr std::array<std::string_view, 10> ItemNames = {
    "", "SW_DUMMY", "SW_INTER", "SW_TWIST", "SW_THUMP", "SW_HBOMB", "SW_GATT", "SW_KEY", "SW_SEAL", "SW_SBONE",
};

class Items {
public:
    using Object = Objects::QorObject;
    using ObjectPtr = std::shared_ptr<Objects::QorObject>;
    using AnimationPtr = std::shared_ptr<const Formats::ModelAnimation>;

    // Item numbers (ThrownKind) with a behaviour of their own.
    enum Kind : std::int32_t {
        Decoy = 1,
        Interceptor = 2,
        TwisterItem = 3,
        Thumper = 4,
        HomingBomb = 5,
        ChainGun = 6,
        Key = 7,
        Seal = 8,
        Bone = 9,
        BomberBomb = 129,
    };

    // Flags bits of thrown items and pickups.
    static constexpr std::uint32_t ThrownFlags = 0x818a6;
    static constexpr std::uint32_t Activated = 0x4000;
    static constexpr std::uint32_t LandedPickup = 0x20000;
    static constexpr std::uint32_t CountdownSpinner = 0x40000;
    // ScriptFlags bits of a resting seal or bone.
    static constexpr std::int32_t HeldByScript = 0x1;
    static constexpr std::int32_t RestStarted = 0x2;

    // The animations the thrown items play, read ahead by the level's preload.
    static constexpr std::array<std::string_view, 7> ModelNames = {"SW_DUM_I", "SW_DUM_M", "SW_INTER", "SW_THUMP",
                                                                   "SW_NUKE",  "H150_R",   "H150_I"};
    // The thumper's animation frames at which it thumps.
    static constexpr std::array<std::int32_t, 15> ThumpFrames = {28, 54, 64, 71, 77, 82, 87, 92,
                                                                 97, 102, 107, 112, 117, 122, 127};

    // The damage a box takes from a blast, and its distance; no distance when out of reach.
    struct Falloff {
        std::int32_t Damage = 0;
        std::optional<float> Distance;
    };
    // The best damage a blast did to one of an object's weak parts, the part's distance and
    // centre, and the number (index + 1) of the last part it destroyed, 0 for none.
    struct PartHit {
        std::int32_t Damage = 0;
        float Distance = 0;
        Vector3 Centre;
        std::int32_t Destroyed = 0;
    };

    Items(std::shared_ptr<Formats::Bni> archive, IBehaviourRuntime& runtime);
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;

    // Throws the player's selected item in front of the player.
    void Throw();
    // The per-tick step of a thrown item, after its move.
    void UpdateItem(Object& object);
    void Activate(Object& object);
    void KindStep(Object& object);
    // Whether the item touches another object this tick (inside its world box, or entering it
    // since the last tick).
    bool TouchesObject(Object& object);
    // A blast at the item, its explosion and sound; the item goes.
    void Explode(Object& item, std::int32_t damage, std::int32_t playerDamage, float radius, std::int32_t hitType,
                 const ObjectPtr& directHit, float size);
    // Empties the slots that hold the object.
    void Forget(const Object& object);

    // The per-tick step of a pickup, after its move.
    void UpdateSpinner(Object& object);
    void ChuteStep(Object& object);
    void RunnerStep(Object& object);

    // The per-tick update of the twisters of the current arena.
    void UpdateRibbons();

    // A blast at the point: part mask bit 2 hurts the objects, bit 1 the player, bit 4 the
    // triangle groups, in that order. The flag turns off the one-hit rule and the kill count.
    void Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t partMask, std::int32_t hitType,
               const ObjectPtr& directHit, std::int32_t flag);
    void ObjectBlast(Vector3 point, std::int32_t damage, float radius, std::int32_t hitType,
                     const ObjectPtr& directHit, std::int32_t flag);
    void PlayerBlast(Vector3 point, std::int32_t damage, float radius);
    void GroupBlast(Vector3 point, std::int32_t damage, float radius, std::int32_t hitType, std::int32_t flag);
    PartHit PartBlast(Object& object, Vector3 point, std::int32_t damage, float radius, std::int32_t flag);
    Falloff BoxFalloff(const Formats::Box& box, Vector3 point, std::int32_t damage, float radius);

    // The model animation of that name: cached, else read from the level archive's entry of that
    // name; none (cached as well) when the archive has no such entry.
    AnimationPtr FindModel(const std::string& name);
    // The items' animations that the archive has, in the order of ModelNames.
    std::vector<AnimationPtr> Models();

    ObjectPtr bomb;
    ObjectPtr decoy;
    Dictionary<std::string, AnimationPtr> animations;
    std::vector<std::shared_ptr<Twister>> twisters;
    IBehaviourRuntime& runtime;
    std::shared_ptr<Formats::Bni> archive;

private:
    void InterceptorStep(Object& object);
    void TwisterSpawnerStep(Object& object);
    void ThumperStep(Object& object);
    void ArmNuke(Object& object);
    void NukeStep(Object& object);
    void RestStep(Object& object);
    void CountdownStep(Object& object);
    void Thump(Object& thumper);
};

// The part of the object nearest the line through the point along the player's heading, drawn
// among those within 1.5 of the nearest; -1 when the object has no visible part with a box.
std::int32_t NearestAttachPoint(IBehaviourRuntime& runtime, const Objects::QorObject& object, Vector3 point);

} // namespace Qor::Game::Scripts
