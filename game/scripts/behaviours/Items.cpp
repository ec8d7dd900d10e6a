/*
 * Carries a thrown item from the inventory slot to its end. Throw spawns the object with a
 * countdown in ItemTicks, and UpdateItem then grows it and looks for contacts each tick until a
 * contact or the end of the countdown leads to Activate. That sets the Activated bit and prepares
 * the kind's second life, so later UpdateItem calls go straight to KindStep. The bomb and decoy
 * slots share ownership of their objects, and Forget empties them when an object goes. The model
 * cache and the list of live twisters are kept here too.
 */
#include "game/scripts/behaviours/Items.h"

#include "game/objects/ScriptGeometry.h"
#include "game/player/Yelt.h"
#include "game/scripts/behaviours/IBehaviourRuntime.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "game/scripts/behaviours/ObjectMotion.h"
#include "game/scripts/behaviours/Twister.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Qor::Game::Scripts {

namespace {

constexpr float kThrowHeight = 4.0f;
constexpr float kThrowSpeed = 25.0f;
constexpr float kBombThrowSpeed = 75.0f;
constexpr float kThrowLift = 15.0f;
constexpr float kThrowScale = 0.1f;
// UpdateItem takes one off per tick of 1/30 second, so 150 ticks are 5 seconds and 750 are 25.
constexpr std::int32_t kFlightTicks = 150;
constexpr std::int32_t kRestFlightTicks = 750;
// Any one of these bits ends the flight, and Activate clears the same set.
constexpr std::uint32_t kContactBits = ContactBits::Touched | ContactBits::Landed | ContactBits::TouchedObject;
// Objects an item flies through, and those a bomber's bomb flies through besides.
constexpr std::uint32_t kNotTouched = 0x810;
constexpr std::uint32_t kBombNotTouched = 0x830;
// Objects the lighter items can touch at all.
constexpr std::uint32_t kTouchable = 0x1000000;

} // namespace

// The runtime is held by reference and must outlive this object. The archive may be null, which
// FindModel checks.
Items::Items(std::shared_ptr<Formats::Bni> archive, IBehaviourRuntime& runtime)
    : runtime(runtime), archive(std::move(archive)) {}

// The item is used up in the last statement, so each early return leaves the inventory as it was.
void Items::Throw() {
    Yelt::Yelt* player = runtime.Player();
    if (!player || !player->inventory) {
        return;
    }
    Yelt::Inventory& inventory = *player->inventory;
    if (inventory.slots.empty() || inventory.selected < 0 ||
        static_cast<std::size_t>(inventory.selected) >= inventory.slots.size()) {
        return;
    }
    const std::int32_t n = inventory.slots[static_cast<std::size_t>(inventory.selected)].Number;
    // The number indexes ItemNames, so only 1 to 9 pass. 0 is no item, and a number such as
    // BomberBomb's 129 would read past the table.
    if (n <= 0 || static_cast<std::size_t>(n) >= ItemNames.size() || runtime.CurrentArena().empty()) {
        return;
    }
    const float yaw = Wrap360(player->yaw);
    const ObjectPtr item = runtime.SpawnOwnedObject(std::string(ItemNames[static_cast<std::size_t>(n)]),
                                                    player->position + Vector3{0, 0, kThrowHeight}, yaw);
    if (!item) {
        return;
    }
    item->Flags |= ThrownFlags;
    item->ThrownKind = n;
    item->ItemTicks = n == Seal || n == Bone ? kRestFlightTicks : kFlightTicks;
    item->Friction = 0;
    // Starts small. UpdateItem adds 0.1 per tick, so the item reaches full size after about nine
    // ticks.
    item->Scale = kThrowScale;
    const float speed = n == HomingBomb ? kBombThrowSpeed : kThrowSpeed;
    const Vector2 heading = YawVector(yaw);
    // Under a parachute the throw gets no upward speed and leaves level.
    const float lift = player->state == Yelt::Yelt::State::Chute ? 0.0f : kThrowLift;
    item->Velocity = {heading.X * speed, heading.Y * speed, lift};
    if (n == Decoy) {
        item->PlayAnimation(FindModel("SW_DUM_I"), 0);
        item->AnimationEndFrame = 0;
    }
    inventory.UseSelected();
}

// The order matters: countdown pickups and activated items leave early, so the growth, the contact
// test and the flight timer below apply only to items still in flight.
void Items::UpdateItem(Object& object) {
    if ((object.Flags & CountdownSpinner) != 0) {
        UpdateSpinner(object);
        return;
    }
    if ((object.Flags & Activated) != 0) {
        KindStep(object);
        return;
    }
    object.Scale = std::min(object.Scale + 0.1f, 1.0f);
    if (object.ThrownKind == BomberBomb) {
        // Tips the nose down by 1.5 degrees a tick; from level it points straight down after 60
        // ticks and stays there.
        object.Pitch = std::max(object.Pitch - 1.5f, -90.0f);
    } else if (object.ThrownKind == Seal) {
        object.Roll = Wrap360(object.Roll + 1.0f);
    }
    // A touched object is recorded as a contact bit, so the test below treats it like a landing.
    if (TouchesObject(object)) {
        object.ContactFlags |= ContactBits::TouchedObject;
    }
    object.ItemTicks -= 1;
    if ((object.ContactFlags & kContactBits) == 0 && object.ItemTicks > 0) {
        return;
    }
    // The thumper goes off only on a floor, however long it flies.
    if (object.ThrownKind != Thumper || (object.ContactFlags & ContactBits::Landed) != 0) {
        // A thumper whose time has run out keeps counting below zero and comes back to this test
        // each tick until Landed is set.
        Activate(object);
    }
}

// Dead objects, those with zero health and those in another arena are passed over. The two bombs
// can touch objects without the kTouchable bit; other items cannot.
bool Items::TouchesObject(Object& item) {
    const std::uint32_t skip = item.ThrownKind == BomberBomb ? kBombNotTouched : kNotTouched;
    const bool anyObject = item.ThrownKind == HomingBomb || item.ThrownKind == BomberBomb;
    for (const ObjectPtr& object : runtime.Objects()) {
        if (object.get() == &item || object->Dead || object->Health == 0 || object->Arena != item.Arena ||
            (object->Flags & skip) != 0 || (!anyObject && (object->Flags & kTouchable) == 0)) {
            continue;
        }
        const Formats::Box box = runtime.WorldBox(*object);
        // The position alone would miss a box that the item crossed completely between two ticks,
        // so the path from the previous position is tested as well.
        if (box.Contains(item.Position) || SegmentBoxHit(box, item.PreviousPosition, item.Position)) {
            return true;
        }
    }
    return false;
}

void Items::Activate(Object& object) {
    // Needs an object already owned by a shared pointer. The copy fills the slots below and keeps
    // the object alive through Explode, which deletes it.
    const ObjectPtr self = object.shared_from_this();
    object.Velocity = Vector3::Zero();
    // Without gravity and collision the item stays where it stopped; the decoy case turns both on
    // again because it walks.
    object.Flags = (object.Flags & ~(MotionFlags::Gravity | MotionFlags::Collides | Activated)) | Activated;
    object.ContactFlags &= ~kContactBits;
    switch (object.ThrownKind) {
    case Decoy: {
        object.ItemTicks = 450;
        const Vector2 heading = YawVector(object.Yaw);
        object.Velocity = {heading.X * 5.0f, heading.Y * 5.0f, 0};
        object.Flags |= MotionFlags::Gravity | MotionFlags::Collides;
        object.PlayAnimation(FindModel("SW_DUM_M"), 1);
        runtime.SetLoopSound(object, "DUMMY");
        // A newer decoy takes over the slot while an earlier one goes on counting down.
        decoy = self;
        break;
    }
    case Interceptor:
        object.PlayAnimation(FindModel("SW_INTER"), 0);
        object.AnimationEndFrame = 0;
        object.ItemTicks = 600;
        bomb = self;
        break;
    case TwisterItem:
        twisters.push_back(std::make_shared<Twister>(runtime, object.Arena, object.Position, 0.0f));
        object.ItemTicks = 60;
        object.Parameter = 45;
        runtime.PlaySound("TORNADO", Audio::PlayPolicy::Single);
        break;
    case Thumper:
        object.PlayAnimation(FindModel("SW_THUMP"), 0);
        object.ItemTicks = 30;
        object.Parameter = 0;
        // The first step runs in the activation tick itself, so ItemTicks and Parameter must be
        // set before it.
        ThumperStep(object);
        break;
    case HomingBomb:
    case BomberBomb:
        Explode(object, 150, 75, 40, -7, self, 2.0f);
        break;
    case Key:
        ArmNuke(object);
        break;
    // Other kinds keep the ticks left from their flight: a ChainGun that lands on its 20th tick
    // has 150 - 20 = 130 left for CountdownStep.
    default:
        break;
    }
}

void Items::KindStep(Object& object) {
    switch (object.ThrownKind) {
    case Interceptor: InterceptorStep(object); break;
    case TwisterItem: TwisterSpawnerStep(object); break;
    case Thumper: ThumperStep(object); break;
    case Key: NukeStep(object); break;
    case Seal:
    case Bone: RestStep(object); break;
    // Decoy and ChainGun have no step of their own and just run out of time.
    default: CountdownStep(object); break;
    }
}

void Items::CountdownStep(Object& object) {
    object.ItemTicks -= 1;
    if (object.ItemTicks <= 0) {
        // The slots are emptied before the deletion, or they would go on holding a deleted object.
        Forget(object);
        runtime.DeleteObject(object);
    }
}

void Items::Explode(Object& item, std::int32_t damage, std::int32_t playerDamage, float radius,
                    std::int32_t hitType, const ObjectPtr& directHit, float size) {
    // Keeps the item alive to the end of the call. The point and arena are copied so that the
    // blasts, the explosion and the sound share them whatever happens to the item.
    const ObjectPtr self = item.shared_from_this();
    const Vector3 point = item.Position;
    const std::string arena = item.Arena;
    ObjectBlast(point, damage, radius, hitType, directHit, 0);
    GroupBlast(point, damage, radius, hitType, 0);
    PlayerBlast(point, playerDamage, radius);
    runtime.SpawnExplosion(arena, point, size, 0, 3.0f);
    runtime.PlaySoundAt("EXPLODE", point);
    runtime.DeleteObject(item);
}

// Compares addresses, so an old decoy that runs out does not empty a slot that a newer one has
// taken.
void Items::Forget(const Object& object) {
    if (bomb.get() == &object) {
        bomb.reset();
    }
    if (decoy.get() == &object) {
        decoy.reset();
    }
}

void Items::UpdateRibbons() {
    // Twisters made during the pass wait for the next tick.
    const std::vector<std::shared_ptr<Twister>> pass = twisters;
    for (const std::shared_ptr<Twister>& twister : pass) {
        // Twisters of other arenas stay in the list without advancing. A false result from Update
        // removes the twister.
        if (twister->arena != runtime.CurrentArena() || twister->Update(twisters)) {
            continue;
        }
        // Searched for again because Update is handed the list itself and may change it, so a
        // position taken from the loop could be wrong.
        if (auto found = std::find(twisters.begin(), twisters.end(), twister); found != twisters.end()) {
            twisters.erase(found);
        }
    }
}

Items::AnimationPtr Items::FindModel(const std::string& name) {
    AnimationPtr cached;
    if (animations.TryGetValue(name, cached)) {
        return cached;
    }
    AnimationPtr animation;
    if (archive && archive->Contains(name)) {
        const auto& index = archive->Index();
        animation = Formats::ModelAnimation::Read(name, index->Bytes(), index->Find(name).Offset);
    }
    animations.Add(name, animation);
    return animation;
}

// Going through FindModel fills the cache, so later requests for these names do not read the
// archive.
std::vector<Items::AnimationPtr> Items::Models() {
    std::vector<AnimationPtr> models;
    for (std::string_view name : ModelNames) {
        if (AnimationPtr animation = FindModel(std::string(name))) {
            models.push_back(std::move(animation));
        }
    }
    return models;
}

} // namespace Qor::Game::Scripts
