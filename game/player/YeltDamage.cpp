// Harm and equipment: damage by difficulty, the screen flashes, knock-back and stagger, the dead
// step with its fade, the item keys, the gun's loop and the muzzle flash of the model.

#include "game/player/Yelt.h"

#include "game/player/PlayerSounds.h"
#include "runtime/math/ScalarMath.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Qor::Game::Yelt {
namespace {

using Audio::PlayPolicy;

// Turns hits into lost health, a red-flash level and knock-downs, and runs the item keys and the
// gun's effects. Damage gathers in recent_damage, which UpdateStagger either turns into the
// Knocked state or drains. hurt_flash serves twice: it fades after a hit while DecayFlashes runs,
// and in the dead step it climbs until OnDied is called. For the gun, UpdateGunSound sets firing
// and owns the loop, UpdateMuzzleFlash reads firing, and StopGun resets both sound and flash.
constexpr float KnockDownTime = 3.0f;
constexpr float StaggerDamage = 5.0f;
constexpr float StaggerReach = 13.0f;
constexpr float FlashDecay = 120.0f;
constexpr float DeathFadeRate = 60.0f;
constexpr float DeathFadeEnd = 255.0f;
constexpr std::int32_t ChainGunItem = 6;
constexpr const char* SurfAnimation = "K_SURF";

using Offset = std::pair<std::int32_t, std::int32_t>;

// Muzzle-flash offsets in the sprite's pixels by state; states without one show no flash.
const std::unordered_map<Yelt::State, Offset>& MuzzleOffsets() {
    static const std::unordered_map<Yelt::State, Offset> offsets = {
        {Yelt::State::Side, {0, 0}},     {Yelt::State::Turn, {0, 0}}, {Yelt::State::Jump, {0, 0}},
        {Yelt::State::RunJump, {0, -10}}, {Yelt::State::Fall, {40, 6}}, {Yelt::State::Chute, {20, 0}},
    };
    return offsets;
}

} // namespace

// Integer division drops the fraction at difficulty 0: 5 gives 10 / 3 = 3, while 1 gives 0 and is
// raised to 1.
std::int32_t DifficultyDamage(std::int32_t amount, std::int32_t difficulty) {
    if (difficulty == 2) {
        return 2 * amount;
    }
    if (difficulty == 0) {
        std::int32_t t = 2 * amount / 3;
        return t >= 2 ? t : 1;
    }
    return amount;
}

// Returns the health left before the floor at 0: a hit of 25 on 10 health at difficulty 1 returns
// -15 while health becomes 0. An invulnerable or knocked-down player loses nothing and its recent
// damage is cleared.
std::int32_t Yelt::TakeDamage(std::int32_t amount) {
    if (health == 0) {
        return 0;
    }
    if (invulnerable > 0 || IsState(State::Knocked) || IsState(State::GetUp) || IsState(State::Dead) ||
        IsState(State::HardLand)) {
        recent_damage = 0;
        return health;
    }
    if (god_mode == 1) {
        return health;
    }
    std::int32_t d = DifficultyDamage(amount, inventory->difficulty);
    if (d > 0) {
        // From 0, one point gives the minimum of 75 and four give 100. The ceiling of 180 stays
        // below the 255 at which UpdateDead stops.
        hurt_flash = std::clamp(hurt_flash + 25.0f * static_cast<float>(d), 75.0f, 180.0f);
    }
    std::int32_t left = health - d;
    health = std::max(left, 0);
    recent_damage += static_cast<float>(d);
    return left;
}

// Unlike TakeDamage, this ignores invulnerability and the state; only god_mode 1 prevents the
// loss.
void Yelt::LoseHealth(std::int32_t amount) {
    if (god_mode == 1) {
        return;
    }
    std::int32_t d = DifficultyDamage(amount, inventory->difficulty);
    if (d > 0) {
        hurt_flash = std::clamp(hurt_flash + 25.0f * static_cast<float>(d), 75.0f, 180.0f);
    }
    health = std::max(health - d, 0);
    recent_damage += static_cast<float>(d);
}

void Yelt::StopGun() {
    firing = false;
    mixer.Stop(gun_voice);
    gun_voice = 0;
    flash_visible = false;
}

void Yelt::KnockBack(Vector2 velocity) {
    invulnerable = KnockDownTime;
    recent_damage = 0;
    knock_velocity += velocity;
    LeaveSniperMode(false);
    StopGun();
    chute_open = false;
    SetState(State::Knocked);
}

void Yelt::UpdateStagger(float dt) {
    if (health > 0 && recent_damage >= StaggerDamage && !IsState(State::Knocked) && !IsState(State::GetUp)) {
        bool knockDown = true;
        if (!on_ground) {
            Vector3 hit;
            // In the air a knock-down needs ground within 13 below, and then the player is driven
            // down at 64 or faster.
            if (arena_space.RayCast(position, {position.X, position.Y, position.Z - StaggerReach}, hit)) {
                vertical_speed = ScalarMath::Min(vertical_speed, -64.0f);
            } else {
                knockDown = false;
            }
        }
        if (knockDown) {
            invulnerable = KnockDownTime;
            recent_damage = 0;
            LeaveSniperMode(false);
            StopGun();
            chute_open = false;
            SetState(State::Knocked);
            return;
        }
    }
    // A knock-down refused in the air is not stored in full: 12 is cut to 5 and drained to 4.97 at
    // 1/60 s, so it takes a further hit to reach the limit again.
    recent_damage = ScalarMath::Max(std::clamp(recent_damage, 0.0f, StaggerDamage) - 2.0f * dt, 0.0f);
}

void Yelt::StopFiring() {
    LeaveSniperMode(false);
    StopGun();
}

void Yelt::DecayFlashes(float dt) {
    hurt_flash = ScalarMath::Max(hurt_flash - FlashDecay * dt, 0.0f);
    white_flash = ScalarMath::Max(white_flash - FlashDecay * dt, 0.0f);
}

void Yelt::UpdateDead(float dt) {
    // Once the fade has passed 255 the step does nothing more, which keeps OnDied from being
    // called again.
    if (hurt_flash > DeathFadeEnd) {
        return;
    }
    forward_speed = side_speed = 0;
    if (on_ground) {
        vertical_speed = 0;
    } else {
        GravityStep(dt);
    }
    UpdateFanLift(dt);
    UpdateFall(dt);
    state_time += dt;
    anim_frame = std::min(anim_frame + 30.0f * dt, static_cast<float>(FramesOf(State::Dead) - 1));
    hurt_flash += DeathFadeRate * dt;
    if (hurt_flash > DeathFadeEnd && OnDied) {
        OnDied();
    }
}

void Yelt::UpdateItemKeys(const Input& input) {
    if (WasPressed(input, Action::ItemNext)) {
        inventory->Cycle(1);
    }
    if (WasPressed(input, Action::ItemPrevious)) {
        inventory->Cycle(-1);
    }
    constexpr Action ItemKeys[] = {Action::Item1, Action::Item2, Action::Item3, Action::Item4, Action::Item5};
    for (std::int32_t k = 0; k < 5; ++k) {
        if (WasPressed(input, ItemKeys[k])) {
            inventory->Select(k);
        }
    }
    std::int32_t item = 0;
    const auto& slots = inventory->slots;
    if (!slots.empty() && inventory->selected >= 0 && static_cast<std::size_t>(inventory->selected) < slots.size()) {
        item = slots[static_cast<std::size_t>(inventory->selected)].Number;
    }
    if (!WasPressed(input, Action::UseItem) || InStates(State::Throw, State::Dead) || item == 0 ||
        item == ChainGunItem) {
        return;
    }
    // An empty MayThrow permits the throw. On the ground only the Throw state starts here; in the
    // air ThrowItem is called at once. A refusal calls TriggerItem instead.
    if (!MayThrow || MayThrow(item)) {
        if (on_ground) {
            SetState(State::Throw);
        } else if (InStates(State::Jump, State::Chute) && ThrowItem) {
            ThrowItem();
        }
    } else if (TriggerItem) {
        TriggerItem();
    }
}

void Yelt::UpdateGunSound(const Input& input) {
    bool want = input.IsDown(Action::Fire) && health > 0 && !IsState(State::Throw) && !IsState(State::Knocked) &&
                !IsState(State::GetUp);
    bool super = inventory->super_chain_gun > 0;
    // The gun type counts only while firing: a change then restarts the loop with the other sound,
    // and otherwise it is ignored.
    if (want == firing && (!want || super == gun_super)) {
        return;
    }
    LeaveSniperMode(false);
    mixer.Stop(gun_voice);
    gun_voice = 0;
    flash_visible = false;
    firing = want;
    gun_super = super;
    if (want) {
        gun_voice = mixer.PlayUnshared(super ? Sounds::ChainGunFire : Sounds::GunFire);
    }
}

void Yelt::UpdateMuzzleFlash(float dt) {
    flash_clock += 30.0f * dt;
    std::int32_t c = WholePart(flash_clock);
    std::optional<Offset> offset = MuzzleOffset();
    // Odd counts of the 30 a second clock show a flash, so there are 15 a second. At 1/60 s each
    // lasts two steps, and the second returns early to keep the same picture and offset.
    if (firing && offset && c % 2 != 0) {
        if (c == last_flash_frame) {
            return;
        }
        last_flash_frame = c;
        flash_index = (flash_index + random.Next(3) + 1) % 4;
        flash_frame = flash_index;
        flash_x = offset->first + random.Next(5);
        flash_y = offset->second + random.Next(5);
        flash_visible = true;
        return;
    }
    flash_visible = false;
}

std::optional<std::pair<std::int32_t, std::int32_t>> Yelt::MuzzleOffset() const {
    if (ride_animation && ride_animation->Name == SurfAnimation) {
        return Offset{-42, 12};
    }
    // A state listed with {0, 0} still flashes; one that is absent, such as Still or Run, hides
    // the flash.
    auto found = MuzzleOffsets().find(state);
    if (found == MuzzleOffsets().end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace Qor::Game::Yelt
