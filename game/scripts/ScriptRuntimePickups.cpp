// Two of the tick's services on the player's behalf: the pickups the player walks into (inside
// the pickup's grown box, or passing through it within one tick), and the object under the
// sniper scope, which also decides how far the scope may zoom in.

#include "game/scripts/ScriptRuntime.h"

#include "game/player/Scope.h"
#include "game/objects/ScriptGeometry.h"
#include "runtime/math/ScalarMath.h"
#include "runtime/math/Vector2.h"

#include <algorithm>
#include <limits>

namespace Qor::Game::Scripts {

namespace {

constexpr std::uint32_t kPickupTest = 0x240010;
constexpr std::uint32_t kPickupBit = 0x200000;
constexpr std::uint32_t kTakenFlags = 0x41000;
constexpr float kFadeTicks = 30.0f;
constexpr float kDefaultMinimumZoom = 0.25f;
constexpr float kScopeSquareLow[2] = {287.0f, 247.0f};
constexpr float kScopeSquareHigh[2] = {351.0f, 311.0f};
constexpr std::uint32_t kNoScopeFlags = Objects::QorObject::NoSolidFlag | Objects::QorObject::NotTargetFlag;

bool IsPickup(const Objects::QorObject& object) {
    return (object.Flags & kPickupTest) == kPickupBit;
}

} // namespace

void ScriptRuntime::CollectPickups() {
    const auto mayBeTaken = [this](const ObjectPtr& object) {
        return !object->Dead && IsPickup(*object) && object->Arena == CurrentArena;
    };
    // Only taking a pickup changes anything, so without one in reach of the test no copy is made.
    if (std::none_of(Objects.begin(), Objects.end(), mayBeTaken)) {
        return;
    }
    const ObjectListCopy<Object> list(PickupObjects, Objects);
    for (const ObjectPtr& object : list.Items()) {
        if (!mayBeTaken(object)) {
            continue;
        }
        Formats::Box box = WorldBox(*object);
        box.Min = box.Min - Vector3{1, 1, 5};
        box.Max = box.Max + Vector3{1, 1, 1};
        if (!box.Contains(PlayerPosition) && !SegmentBoxHit(box, PreviousPlayerPosition, PlayerPosition)) {
            continue;
        }
        const std::string sound = Player->GiveItem(object->TypeName);
        if (!sound.empty()) {
            Mixer->Play(sound, static_cast<Audio::PlayPolicy>(1));
        }
        if (object->TypeName == "SW_VOZ") {
            DropCow();
        }
        object->Flags |= kTakenFlags;
        object->ParameterTimer = kFadeTicks;
        object->Velocity = {0, 0, 0};
        object->Flags &= ~Object::FallsFlag;
        if (object->Attached) {
            DeleteObject(*object->Attached);
            object->Attached = nullptr;
        }
    }
}

void ScriptRuntime::UpdateScopeTarget() {
    ScopeTarget = nullptr;
    Player->scope->min_zoom = kDefaultMinimumZoom;
    if (!Player->sniper_mode) {
        return;
    }
    const Vector3 eye = Player->EyePosition();
    const ScopeProjection screen(eye, Player->AimDirection(), Player->scope->zoom);
    float best = std::numeric_limits<float>::max();
    for (const ObjectPtr& object : Objects) {
        if (object->Dead || object->Arena != CurrentArena || !object->Model || (object->Flags & kNoScopeFlags) != 0) {
            continue;
        }
        const Formats::Box box = WorldBox(*object);
        const Vector3 centre = (box.Min + box.Max) * 0.5f;
        const std::optional<Vector2> p = screen.ScreenPoint(centre);
        // An object no nearer than the target so far cannot take its place: its rectangle is
        // not needed.
        const float distance = (centre - eye).Length();
        if (!p || !(distance < best)) {
            continue;
        }
        Vector2 low = *p;
        Vector2 high = *p;
        for (std::int32_t k = 0; k < 8; ++k) {
            const Vector3 corner{(k & 1) != 0 ? box.Max.X : box.Min.X, (k & 2) != 0 ? box.Max.Y : box.Min.Y,
                                 (k & 4) != 0 ? box.Max.Z : box.Min.Z};
            if (const std::optional<Vector2> q = screen.ScreenPoint(corner)) {
                low = Vector2::Min(low, *q);
                high = Vector2::Max(high, *q);
            }
        }
        const bool overlaps = low.X <= kScopeSquareHigh[0] && high.X >= kScopeSquareLow[0] &&
                              low.Y <= kScopeSquareHigh[1] && high.Y >= kScopeSquareLow[1];
        if (overlaps) {
            ScopeTarget = object;
            best = distance;
        }
    }
    if (ScopeTarget) {
        const Formats::Box box = WorldBox(*ScopeTarget);
        const float height = box.Max.Z - box.Min.Z;
        const float distance = (PlayerPosition - (box.Min + box.Max) * 0.5f).Length();
        Player->scope->min_zoom =
            ScalarMath::Min(kDefaultMinimumZoom, 0.375f * ScalarMath::Max(height, 10.0f) / ScalarMath::Max(distance, 1.0f));
    }
}

} // namespace Qor::Game::Scripts
