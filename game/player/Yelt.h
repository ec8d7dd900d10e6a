#pragma once
// The player character of a level screen: where it stands and looks, how fast it moves, its
// animation state with the clocks the model shows, health and the damage timers, the inventory,
// the sniper scope, the camera's bank angle and the handles of its looping sounds. The level
// screen runs one Update every 1/60 s; the script runtime installs the hooks, reads and writes
// the fields between steps and calls the public operations (teleport, damage, push, slip).
//
// The step is a state machine spread over the sources of this folder: the step itself and the
// small operations (Yelt.cpp), ground movement and contact (YeltGround.cpp), jumps, the
// parachute, ledges, rolls, slips and free flight (YeltAir.cpp), damage, death, item keys and
// the gun (YeltDamage.cpp), sniper mode (YeltSniper.cpp) and the choice of the animation state
// (YeltStates.cpp).
//
// Objects of the level (the ones standing, carrying or touching) are named by the collision face
// through which they offer their solid boxes; the runtime's objects implement it.
//
// A hook that is called while empty throws std::bad_function_call; the steps that move a value
// toward a target throw std::domain_error on a NaN difference. Both pass to the caller.

#include "engine/platform/Action.h"
#include "engine/platform/Input.h"
#include "formats/geometry/Box.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/collision/Solids.h"
#include "game/player/CameraRoll.h"
#include "game/player/Inventory.h"
#include "game/player/Scope.h"
#include "runtime/math/Random.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Qor::Game::Yelt {

using Engine::Platform::Action;
using Engine::Platform::Input;
// A script object of the level, by the face through which it offers its solid boxes.
using ObjectRef = const Collision::Solids::ISurface*;

// (1 when a is held, else 0) minus (1 when b is held, else 0).
float InputAxis(const Input& input, Action a, Action b);
// The speed after one step of accelerating by the input, or braking without one.
float Accelerate(float speed, float input, bool turbo, float gain, float brake, float dt);
// One slip velocity axis pushed by the input's square, or settling toward 0 without it.
float ApproachSquared(float value, float input, float dt);
// The whole part by truncation, saturating: NaN gives 0, values beyond the int range its limits.
std::int32_t WholePart(float value);
// The damage of the difficulty: 2 doubles it, 0 takes two thirds (at least 1).
std::int32_t DifficultyDamage(std::int32_t amount, std::int32_t difficulty);

struct SolidBelow {
    bool Found = false;
    float Height = 0;
    ObjectRef Object = nullptr;
};
// The highest top of a solid (not of kind 0) under the point that the probe height reaches.
SolidBelow HighestSolidBelow(Vector3 point, float probe, const std::vector<Collision::Solids::Solid>& solids);

// A level triangle that a move of the player touched, by arena name and triangle index.
struct TouchedTriangle {
    std::string Arena;
    std::int32_t Triangle = -1;
    friend bool operator==(const TouchedTriangle&, const TouchedTriangle&) = default;
};

class Yelt : public std::enable_shared_from_this<Yelt> {
public:
    enum class State : std::int32_t {
        Still = 0, Idle, Run, Side, Turn, Jump, RunJump, Fall, Chute, Land, Shot, RunFire, Throw, Knocked, GetUp,
        Dead, Slip, Slide, SlideFast, SlideBrake, Hang, HardLand, RollLeft, RollRight, HelmetOn, HelmetOff,
    };
    static constexpr std::int32_t StateCount = 26;

    struct RideAnimation {
        std::string Name;
        float Frame = 0;
    };

    using SolidList = std::vector<Collision::Solids::Solid>;
    using SolidsQueryFunction = std::function<SolidList(const Formats::Box&)>;
    using AnimationLookupFunction = std::function<std::int32_t(State)>;

    Yelt(Collision::ArenaSpace& arenaSpace, Audio::SoundMixer& mixer, AnimationLookupFunction animationLookup);

    // The enumerator's name as status lines print it.
    static std::string_view StateName(State state);

    // Data, in the order the runtime and the snapshot know them.
    Vector3 position;
    float yaw = 0;
    float forward_speed = 0;
    float side_speed = 0;
    float turn_rate = 0;
    float vertical_speed = 0;
    bool on_ground = false;
    bool chute_open = false;
    State state = State::Still;
    bool chute_folded = false;
    SolidsQueryFunction SolidsQuery;
    ObjectRef standing_on = nullptr;
    float state_time = 0;
    float anim_frame = 0;
    std::shared_ptr<::Qor::Game::Yelt::CameraRoll> camera_roll;
    std::int32_t teleport_count = 0;
    bool beta_moves = false;
    std::int32_t god_mode = 0;
    std::int32_t noclip = 0;
    std::int32_t health = 100;
    float hurt_flash = 0;
    float white_flash = 0;
    float invulnerable = 0;
    float recent_damage = 0;
    bool firing = false;
    std::int32_t flash_frame = 0;
    std::int32_t flash_x = 0;
    std::int32_t flash_y = 0;
    bool flash_visible = false;
    bool in_sequence = false;
    bool visible = true;
    std::shared_ptr<::Qor::Game::Yelt::Inventory> inventory;
    std::function<void()> OnDied;
    std::function<void()> ThrowItem;
    std::function<void()> TriggerItem;
    std::function<bool(std::int32_t)> MayThrow;
    std::function<std::optional<Vector3>(ObjectRef)> CarrierPosition;
    std::function<void(Input&, float)> RideController;
    std::int32_t on_plain_ride = 0;
    bool ride_moving = false;
    bool ride_firing = false;
    std::optional<RideAnimation> ride_animation;
    float camera_height = 4.5f;
    std::optional<float> overhead_height;
    float camera_tilt = 0;
    bool level_ending = false;
    bool slipping = false;
    bool sniper_mode = false;
    std::shared_ptr<::Qor::Game::Yelt::Scope> scope;
    std::function<bool(std::int32_t)> FireRound;
    std::function<float(float, float)> FanLift;
    bool in_fan = false;
    Collision::ArenaSpace& arena_space;
    Audio::SoundMixer& mixer;
    AnimationLookupFunction AnimationLookup;
    Vector3 floor_normal{0, 0, 1};
    bool foot_toggle = true;
    std::int32_t jump_hold = 0;
    bool jump_ready = true;
    std::int32_t steering_mode = 0;
    float air_time = 0;
    bool past_apex = false;
    Vector2 knock_velocity;
    std::int32_t gun_voice = 0;
    bool gun_super = false;
    float flash_clock = 0;
    std::int32_t last_flash_frame = -1;
    std::int32_t flash_index = 0;
    Qor::Random random;
    std::vector<Action> held_actions;
    ObjectRef carrier = nullptr;
    float carrier_height = 0;
    std::int32_t hang_ticks = 0;
    std::vector<ObjectRef> touching;
    Vector2 slip_velocity;
    float slip_target_speed = 50;
    Vector3 slip_normal{0, 0, 1};
    Vector2 slip_push;
    float slip_air_time = 0;
    float slip_timer = 0;
    bool bounced = false;
    std::int32_t slip_voice = 0;
    std::string slip_sound;
    std::int32_t breath_voice = 0;
    std::int32_t zoom_voice = 0;
    std::int32_t fan_voice = 0;

    // The step and the small operations.
    void Update(Input& input, float dt);
    void SetState(State state);
    bool WasPressed(const Input& input, Action action);
    Vector3 Facing() const;
    Vector3 RightVector() const;
    void PlaceAt(Vector3 position, float yaw);
    std::string GiveItem(const std::string& name);
    // The triangles that the player's moves touched since the last take; the list is emptied.
    std::vector<TouchedTriangle> TakeTouchedTriangles();
    const std::vector<TouchedTriangle>& TouchedTriangles() const { return touched_; }

    // Ground movement and contact.
    float Steer(const Input& input, bool turbo, float dt);
    void DecayKnockBack(float dt);
    SolidList SolidsAlong(Vector3 to) const;
    void MoveVertical(float dt);
    void Land(Vector3 before, Vector3 normal, float dt);
    void UpdateFall(float dt);
    Vector3 SlideBy(Vector2 displacement);
    void RotateAbout(Vector3 oldPivot, Vector3 newPivot, float angle);
    float ApplyMouseLook(Input& input);
    void FindTouching();
    void FollowCarrier();
    void CheckCarrier();
    void UpdatePlainRide(const Input& input, float forwardInput, float dt);
    // The objects whose solid boxes, grown by (gx, gy, gz), hold the point, each once.
    std::vector<ObjectRef> CollectBoxesAt(Vector3 point, Vector3 grow, const SolidList& solids) const;

    // Air moves, ledges, rolls, slips and free flight.
    void UpdateJump(const Input& input, Vector2 displacement, float dt);
    void UpdateChute(bool jumpHeld, float dt);
    void UpdateChuteSound();
    void UpdateFanLift(float dt);
    void SlopePush(Vector2 displacement, float dt, bool divide);
    void Bounce(float strength);
    bool TryGrabLedge(Vector3 p0, float forwardInput);
    bool GrabLedge(const Collision::ArenaSpace::SegmentHit& hit, Vector3 offset);
    void UpdateHangOrCrash(float dt);
    void UpdateHang(float dt);
    bool TryRoll(const Input& input);
    void UpdateRoll(float dt);
    void StartSlip();
    void SlipTimer();
    void EndSlip();
    void SlipSpeed(Vector2 input, float dt);
    bool UpdateSlip(const Input& input, float dt);
    void SlipSteer(const Input& input, float speed, float dt);
    float SlipSpeedControl(float forwardInput, float dt);
    void SlipMove(float dt);
    void SlipAnimation(float forwardInput, float dt);
    bool UpdateFly(const Input& input, float dt);
    // vertical_speed - 64 dt, never below -250 (a NaN stays).
    void GravityStep(float dt);

    // Damage, death, item keys and the gun.
    std::int32_t TakeDamage(std::int32_t amount);
    void LoseHealth(std::int32_t amount);
    void KnockBack(Vector2 velocity);
    void UpdateStagger(float dt);
    void StopFiring();
    void DecayFlashes(float dt);
    void UpdateDead(float dt);
    void UpdateItemKeys(const Input& input);
    void UpdateGunSound(const Input& input);
    void UpdateMuzzleFlash(float dt);
    std::optional<std::pair<std::int32_t, std::int32_t>> MuzzleOffset() const;

    // Sniper mode and the scope.
    bool UpdateSniper(const Input& input, bool turbo, float dt);
    void EnterSniperMode();
    void LeaveSniperMode(bool withSound);
    void StartHelmetAnimation();
    void SniperSteer(const Input& input, bool turbo, float dt);
    void SniperMove(const Input& input, bool turbo, float dt);
    Vector3 EyePosition() const;
    Vector3 AimDirection() const;

    // Rides: the plain ride's jump off, the board's move, gun and the release from a ride.
    // The jump off a plain ride: shown again, thrown up at 40 and forward at 20.001, in the air.
    void DismountJump();
    // The board's move by v dt with the arena space's move-and-slide, the slope push or gravity,
    // the fall update and the contact list.
    void SnowboardMove(Vector3 velocity, float dt);
    // The gun's loop sound and muzzle flash as on foot.
    void RideGun(const Input& input, float dt);
    // The release from a board or a bomber: no controller, no ride animation or bomber view,
    // shown, with the given speeds, standing still.
    void EndRide(float forwardSpeed, float sideSpeed);

    // State selection and animation clocks.
    void ChooseState(float forwardInput, float sideInput, float dt);
    bool UpdateLocks(float dt);
    void AdvanceAnimation(float dt);
    void AdvanceJumpAnimation(float dt);
    float RunAnimationRate() const;
    void Footsteps(std::int32_t previousFrame, std::int32_t newFrame);

private:
    // The arena space's Move of the wide box by the displacement against the solids along it;
    // the position becomes its end and a contact is recorded.
    Collision::ArenaSpace::MoveResult MoveWide(Vector3 displacement);
    void RecordContact(const Collision::ArenaSpace::MoveResult& result);
    void AttachCarrier(ObjectRef object);
    // Sets the state and both clocks, whatever the state was.
    void ForceState(State state);
    std::int32_t FramesOf(State state) const { return AnimationLookup(state); }
    bool IsState(State a) const { return state == a; }
    bool InStates(State first, State last) const;
    void StopGun();
    // The normal step after the stagger test (steps 7 to 17).
    void UpdateNormal(Input& input, float dt);

    std::vector<TouchedTriangle> touched_;
};

} // namespace Qor::Game::Yelt
