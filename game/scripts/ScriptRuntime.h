#pragma once
// The native side of a level's scripts. One runtime exists per level session: it owns the level's
// script-driven objects, one state record per arena, the statistics, the byte-code decoder and
// the virtual machine, and the object motion; it runs every object's script once per 1/30 s tick,
// knows which arenas are shown and active, tracks arenas across portals, spawns and removes
// objects and keeps the mixer handles of the sounds that follow them.
//
// The runtime is what the virtual machine calls back (IScriptRuntime, whose shared banks are the
// runtime's own GlobalVariables, GlobalFlags, AlarmTicks and Random). The object motion and the
// other behaviours reach it through small link objects that the runtime owns, because their
// interfaces name their queries like the runtime's own members. The callbacks it installs on the
// player and its hooks never keep the runtime alive; releasing it clears the references between
// the objects it made, so that nothing of the level outlives it.

#include "formats/geometry/Box.h"
#include "formats/geometry/Model.h"
#include "formats/levels/Cmi.h"
#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Texture.h"
#include "formats/scripts/Operand.h"
#include "formats/scripts/ScriptDecoder.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/collision/Bsp.h"
#include "game/level/LevelData.h"
#include "game/level/TriangleGroups.h"
#include "game/objects/QorObject.h"
#include "game/player/Yelt.h"
#include "game/scripts/AnimatedTextures.h"
#include "game/scripts/ArenaTreeLookup.h"
#include "game/scripts/IHudMessages.h"
#include "game/scripts/ObjectListCopy.h"
#include "game/scripts/ObjectSet.h"
#include "game/run/GameStats.h"
#include "game/scripts/behaviours/AirStrike.h"
#include "game/scripts/behaviours/Debris.h"
#include "game/scripts/behaviours/Effects.h"
#include "game/scripts/behaviours/EndLevel.h"
#include "game/scripts/behaviours/Fans.h"
#include "game/scripts/behaviours/IMotionRuntime.h"
#include "game/scripts/behaviours/Items.h"
#include "game/scripts/behaviours/ObjectBehaviors.h"
#include "game/scripts/behaviours/ObjectMotion.h"
#include "game/scripts/behaviours/Rides.h"
#include "game/scripts/behaviours/SniperRounds.h"
#include "game/scripts/behaviours/StrikeScene.h"
#include "game/scripts/vm/IScriptRuntime.h"
#include "game/scripts/vm/ScriptVm.h"
#include "runtime/math/Vector3.h"
#include "runtime/text/Dictionary.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Qor::Game::Scripts {

class IBehaviourRuntime;
struct SnapshotContext;

class ScriptRuntime final : public IScriptRuntime {
public:
    using Object = Objects::QorObject;
    using ObjectPtr = std::shared_ptr<Objects::QorObject>;
    using ModelPtr = std::shared_ptr<const Formats::Model>;
    using AnimationPtr = std::shared_ptr<const Formats::ModelAnimation>;
    using TexturePtr = std::shared_ptr<const Formats::Texture>;
    using Spot = Formats::Dti::Spot;
    using SpotList = std::vector<Spot>;

    // One arena's script state, made on first use. Variables and Flags (banks 1 of the script
    // variables and flags) come from the machine's record.
    struct ArenaState : IScriptRuntime::ArenaState {
        ArenaState(const std::string& name, std::int32_t start);

        std::string Name;
        // Runs the arena's controller script; not in Objects.
        ObjectPtr Controller;
        // Runs the hit scripts of the arena's triangle groups; not in Objects.
        ObjectPtr HitScripts;
        bool Started = false;
        std::array<std::int32_t, 16> GroupHitFlags{};
        std::array<std::int32_t, 16> GroupHitMasks{};
        std::array<std::int32_t, 16> GroupHitScripts{};
        std::array<std::int32_t, 16> GroupCounters{};
    };

    // The value passed to OnGameOver: 0 the level is finished, 1 it ended otherwise.
    enum class GameOver : std::int32_t { Finished = 0, Ended = 1 };

    // A portal of an arena, by arena name and portal id.
    using PortalKey = std::pair<std::string, std::int32_t>;
    struct PortalKeyHash {
        std::size_t operator()(const PortalKey& key) const;
    };
    // A box model, by size and name.
    struct BoxModelKey {
        Vector3 Size;
        std::string Name;
        bool operator==(const BoxModelKey& other) const;
    };
    struct BoxModelKeyHash {
        std::size_t operator()(const BoxModelKey& key) const;
    };

    // The tick length in seconds.
    static constexpr float TickSeconds = 1.0f / 30.0f;
    // Ticks of the town countdown for difficulties 0, 1 and 2.
    static constexpr std::array<std::int32_t, 3> TownLimits = {81000, 54000, 36000};
    // Flags of a pickup.
    static constexpr std::uint32_t PickupFlags = 0x2008A6;
    // Flags added to a pickup placed by a kind-4 spot.
    static constexpr std::uint32_t PlacedPickupFlags = 0x2008A0;
    static constexpr std::uint32_t DoorFlag = 0x100000;
    static constexpr std::uint32_t CarrierFlag = 0x800000;
    static constexpr std::uint32_t TemporaryFlags = 0x1000 | 0x4000;

    // The object types that count as enemies, the box sizes of pickups drawn as sprites, and the
    // leading operands that name animations per opcode.
    static const std::unordered_set<std::string>& EnemyTypes;
    static const std::unordered_map<std::string, Vector3> PickupSizes;
    static const std::unordered_map<std::int32_t, std::int32_t> AnimationOperandCounts;

    ScriptRuntime(std::shared_ptr<Level::LevelData> level, std::shared_ptr<Formats::Cmi> scriptFile,
                  std::shared_ptr<Formats::Bni> sprites, std::shared_ptr<Collision::ArenaSpace> space,
                  std::shared_ptr<Level::TriangleGroups> groups, std::shared_ptr<Audio::SoundMixer> mixer,
                  std::shared_ptr<Yelt::Yelt> player, std::optional<std::int32_t> seed = std::nullopt);
    // Takes back the callbacks installed on the player and clears the references between the
    // objects the runtime made.
    ~ScriptRuntime() override;
    ScriptRuntime(const ScriptRuntime&) = delete;
    ScriptRuntime& operator=(const ScriptRuntime&) = delete;

    // The runtime's services as its behaviours reach them (items, twisters, doors, the
    // end-of-level break-up, the rounds and the object motion).
    IBehaviourRuntime& Services();

    // Construction helpers and small queries.
    static bool IsEnemyType(const std::string& typeName);
    bool UsesOldScripts() const;
    static std::int32_t LevelPosition(std::int32_t level);
    void NoteStateFifteen(const Object& object);
    // Frame count of a material (FindArenaMaterial), 0 when none is found.
    std::int32_t MaterialFrameCount(const std::string& arena, const std::string& name) const;

    // Update and the tick.
    void Update(float dt);
    void Tick();
    float BlendFraction(float extra) const;
    float TownTimeFraction() const;
    void SelectTarget(ScriptObject& object) override;
    void RunArenaScripts(const std::vector<ObjectPtr>& list, const std::string& arena);
    void RunArenaController();
    void CloseAllDoors();

    // Arena states and switching.
    std::shared_ptr<IScriptRuntime::ArenaState> GetArenaState(const std::string& arena) override;

    // What the machine's opcode effects ask of the runtime (IScriptRuntime).
    Vector3 GetPlayerPosition() const override { return PlayerPosition; }
    Vector3 GetTargetPosition() const override { return TargetPosition; }
    float GetTargetYaw() const override { return TargetYaw; }
    const std::string& GetCurrentArena() const override { return CurrentArena; }
    const std::vector<ObjectPtr>& GetObjects() const override { return Objects; }
    float GetPlayerYaw() const override { return PlayerYaw; }
    Yelt::Yelt* GetPlayer() override { return Player.get(); }
    Vector3 GetPlayerVelocity() const override { return PlayerVelocity; }
    GameStats& GetGameStats() override { return *Stats; }
    std::int32_t& OptionValue() override { return Option; }
    std::int32_t& SkyModeValue() override { return SkyMode; }
    Vector3& ShatterPointValue() override { return ShatterPoint; }
    Vector3& ShatterDirectionValue() override { return ShatterDirection; }
    ObjectPtr& AlienTargetValue() override { return AlienTarget; }
    std::int32_t& BetaEventTicksValue() override { return BetaEventTicks; }
    GroupTable& GroupCounters(const std::string& arena) override { return ArenaStateOf(arena)->GroupCounters; }
    GroupTable& GroupHitFlags(const std::string& arena) override { return ArenaStateOf(arena)->GroupHitFlags; }
    // The services of the opcodes of 128 to 253 and the beta ids (ScriptRuntimeVm.cpp).
    ObjectPtr FindBomb() const override;
    const Object* GetRideObject() const override;
    void Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t flags, std::int32_t hitType,
               const ObjectPtr& owner, std::int32_t mode) override;
    void TurnAndJump(Object& object, float rate) override;
    void SetTextureFrame(const std::string& arena, const std::string& texture, std::int32_t mode, float value,
                         float factor) override;
    void AttachEffect(Object& object, std::int32_t part, std::int32_t directionPart) override;
    void DetachEffect(Object& object, std::int32_t part) override;
    void SpawnBubbles(const std::string& arena, Vector3 point) override;
    void SpawnSpark(const std::string& arena, Vector3 point, Vector3 velocity, float scale) override;
    void ShatterGroup(const std::string& arena, std::int32_t group, float lifetimeSeconds, float size, float speed,
                      Vector3 point, Vector3 direction) override;
    void AddFan(const std::string& arena, std::int32_t spot, const std::string& name, std::int32_t value,
                std::int32_t kind, float strength) override;
    void RemoveFan(const std::string& arena, const std::string& name) override;
    void EnableFan(const std::string& arena, const std::string& name, bool on) override;
    bool IsHandlePlaying(std::int32_t handle) const override;
    void AddMessage(const std::string& text, std::int32_t kind, float seconds) override;
    // The origin list: a part-centre flag, then the part's name or the model point's number.
    ObjectPtr FireProjectile(Object& shooter, const Formats::Scripts::OperandList& origin, const std::string& type,
                             std::int32_t code) override;
    void CommandObjects(Object& commander, std::int32_t command, std::int32_t parameter, Vector3 destination,
                        std::int32_t selector, const std::string& name, float distance, std::int32_t number) override;
    bool Obeys(const Object& commander, const Object& other) const override;
    Formats::Box WorldBox(Object& object) override;
    Formats::Box PlayerBox() const override;
    bool CanSeePlayer(Object& object, std::int32_t range, std::int32_t angle) override;
    bool IsPlayerLookingAt(Object& object, std::int32_t nearDistance, std::int32_t farDistance,
                           std::int32_t angle) override;
    const Object* PlayerGroundObject() const override;
    bool RayHits(Vector3 from, Vector3 to) override;
    void HurtPlayer(std::int32_t damage) override;
    // along and across are percentages of the object's distance to the target, from the target.
    Vector3 PointNearTarget(Object& object, float along, float across) override;
    void FindCoverSpot(Object& object) override;
    void MoveNearTarget(Object& object) override;
    std::int32_t PathCount(std::int32_t path) override;
    std::int32_t KeyframeFrame(std::int32_t path, std::int32_t i) override;
    Vector3 PathKeyframe(std::int32_t path, float time) override;
    void StartPath(Object& object, std::int32_t path, float time, Vector3 origin) override;
    void StartRoundPath(std::int32_t path) override;
    void SetGroupHitScript(const std::string& arena, std::int32_t slot, std::int32_t mask,
                           std::int32_t script) override;
    // The full state record of an arena (GetArenaState without the machine's narrowing).
    std::shared_ptr<ArenaState> ArenaStateOf(const std::string& arena);
    void ShowArena(const std::string& arena) override;
    void SetNeighbourArena(const std::string& arena) override;
    void SpawnArenaObjects(const std::string& arena);
    void TeleportPlayer(const std::string& arena, Vector3 position, float yaw) override;
    void ActivateArenaCollision(const std::string& arena);
    void CheckArenaTriggers();
    void SwitchActiveArenas();
    bool IsArenaActive(const std::string& arena) const;
    const std::vector<std::string>& CollisionArenas();

    // Removal and object sounds.
    void DeleteObject(Object& object) override;
    std::int32_t PlaySoundOnObject(const std::string& name, Object& object, std::int32_t policy, Vector3 offset);
    // A one-shot at a fixed point; the mixer's handle.
    std::int32_t PlaySoundAt(const std::string& name, Vector3 point) override;
    // The play_sound opcode: flags pick the policy (or stopping) and where the sound plays; the
    // position operand is a list of three numbers or a model point number.
    void PlayObjectSound(Object& object, const std::string& name, std::int32_t flags,
                         const Formats::Scripts::Operand& position = {}) override;
    // Replaces the object's loop sound; the new handle, 0 when nothing started.
    std::int32_t SetLoopSound(Object& object, const std::string& name) override;
    // 1 while a voice plays the name (matched in upper case), else 0.
    std::int32_t IsSoundPlaying(const std::string& name) const override;

    // Arena geometry queries and triangle-group hits.
    // The current and second arena while there is a current arena, else every arena with a tree.
    std::span<const std::string> ActiveArenas();
    // The nearest hit of the segment over the active arenas.
    std::optional<RayHit> Raycast(Vector3 from, Vector3 to) override;
    // The hit of the segment on one arena's tree; none for an arena without a tree.
    std::optional<RayHit> RaycastArena(const std::string& arena, Vector3 from, Vector3 to);
    // Whether the segment hits the arena's tree, with the arena's own skip flags.
    bool HasFloorAt(const std::string& arena, Vector3 from, Vector3 to) override;
    // A box of the half size swept along the segment; the first active arena that stops it answers.
    std::optional<RayHit> SweepArenas(Vector3 from, Vector3 to, Vector3 halfSize);
    std::shared_ptr<Collision::Bsp> GetArenaBsp(const std::string& arena) const;
    // The lowest height of the arena, -1000 for an unknown arena.
    float ArenaFloor(const std::string& arena) const;
    // The group of the floor just below the player, 0 for none.
    std::int32_t GroupUnderPlayer() override;
    // A hit of the kind mask on a triangle group: 1 when the group's hit script ran, plus 2 when
    // the group reports an effect.
    std::int32_t GroupHit(const std::string& arena, std::int32_t group, std::int32_t amount, std::int32_t kindMask,
                          std::int32_t value);
    std::int32_t GroupHitAt(const RayHit& hit, std::int32_t amount, std::int32_t kindMask, std::int32_t value);
    // The group hits of the player's touches since the last tick.
    void ProcessGroupHits();
    // The centre of each triangle of a group still there; empty for an unknown or gone group.
    std::vector<Vector3> GroupTriangleCentres(const std::string& arena, std::int32_t group) const;
    void SetGroupState(const std::string& arena, std::int32_t group, std::int32_t state) override;
    void SetGroupTexture(const std::string& arena, std::int32_t group, std::int32_t texture) override;

    // Animations and preloading.
    // The animation a script names by its data position; none for position 0 or none found.
    AnimationPtr GetAnimation(Object& object, std::int32_t position) override;
    AnimationPtr FindArenaAnimation(const std::string& arena, const std::string& name) const;
    // The script file's object models in the order of its model table.
    std::vector<ModelPtr> ListTemplates() const;
    // Reads every model and animation the level can use and fills the objects' mesh and box caches.
    void Preload();

    // Object death.
    void KillObject(Object& object, float direction) override;
    void StartDeathScript(Object& object);
    void ExplodeObject(Object& object, float direction);
    void ExplosionDebris(Object& object);
    // An object fallen far below its arena: its death script below the arena, else removal.
    void KillFallenObject(Object& object);
    void SpawnDebrisAt(const std::string& arena, Vector3 point);
    // The world box of the object's box (its local box when none is given), turned by its yaw and
    // scaled; the point box of its position without a model.
    Formats::Box WorldBox(const Object& object, const std::optional<Formats::Box>& box = std::nullopt) const;

    // Damage rules (ScriptRuntimeDamage.cpp).
    // The damage a hit of the amount does to an object of the health: while the one-hit setting
    // is on, an enemy that is not exempt loses all of its health, unless that is below the damage.
    std::int32_t OneHitDamage(const Object& object, std::int32_t damage, std::int32_t health) const;
    // OneHitDamage against the object's own Health.
    std::int32_t OneHitDamageFor(const Object& object, std::int32_t damage) const;
    // The level commands' switch of the one-hit setting.
    void SetOneHit(bool on);
    // Whether the object's model part carries the object's weak-part prefix followed by a digit.
    bool IsWeakPart(const Object& object, std::int32_t part) const;
    // The digit that follows the weak-part prefix in the part's name; 0 when it has none.
    std::int32_t WeakPartNumber(const Object& object, std::int32_t part) const;

    // Bullet holes.
    // A point's weights against a triangle's three corners.
    using Weights = std::array<float, 3>;
    struct TriangleAt {
        std::int32_t Triangle = -1;
        Weights PointWeights{};
    };
    using MaterialFilter = std::function<bool(std::int32_t material)>;
    // Paints a hole where the object's last shot struck it.
    void StampBulletHole(Object& object) override;
    // The texture of that name for the arena's materials; a stamped texture's session copy.
    TexturePtr FindArenaTexture(const std::string& arena, const std::string& name) const;
    static std::optional<TriangleAt> NearestTriangle(const Formats::Model::Part& part,
                                                     const std::vector<Vector3>& vertices, Vector3 point,
                                                     const MaterialFilter& filter);
    static Weights TriangleWeights(Vector3 point, Vector3 a, Vector3 b, Vector3 c);
    // Paints the image's opaque texels centred at (u, v), wrapping round the texture's edges.
    static void StampTexture(Formats::Texture& texture, float u, float v, const Formats::Texture& hole);

    // The cow drop of the SW_VOZ pickup.
    void DropCow();
    ObjectPtr PickCowTarget();

    // Tick steps on the player's behalf: pickups walked into, the gun while fire is held, the
    // object under the sniper scope.
    void CollectPickups();
    void FirePlayerGun();
    void UpdateScopeTarget();

    // Gun hits on objects.
    // The aim score of a box from the eye: -1 when it cannot be the target, else smaller is better.
    float AimScore(const Formats::Box& box, Vector3 eye, float best);
    // AimScore before its comparison with the best and its line of sight: none out of range or
    // outside the cone.
    std::optional<float> AimScoreInCone(const Formats::Box& box, Vector3 eye) const;
    // A box the gun may hit this tick: an object as a whole (part -1) or one of its weak parts.
    struct AimCandidate {
        Object* Target = nullptr;
        std::int32_t Part = -1;
        Formats::Box Box;
        float Score = 0;
        // The order in which the list walk tries the box.
        std::size_t Order = 0;
        // The whole box of an object that has weak parts in the cone: tried only when none of
        // them became the best.
        bool AfterParts = false;
    };
    // The box the gun hits from the eye, or none (fills AimCandidates).
    const AimCandidate* PickGunTarget(Vector3 eye);
    // PickGunTarget's walk of AimCandidates in list order against the best so far.
    const AimCandidate* WalkGunCandidates(Vector3 eye);
    // A shot of the player's gun on the object (part -1 the whole object); weapon 1 the heavy gun.
    void ShotHitObject(Object& object, std::int32_t part, const Formats::Box& box, Vector3 eye, std::int32_t damage,
                       std::int32_t weapon);
    void Ricochet(Vector3 point, std::int32_t count, const std::string& sound, std::int32_t kind);
    void ShowHealthBar(std::int32_t health, std::int32_t maximum) override;
    // (health, maximum) of the bar the HUD shows; (0, 0) while none shows.
    std::pair<std::int32_t, std::int32_t> HealthBar() const;

    // Player-relative queries and the script camera.
    bool GunAim(Object& object, float y, float z) override;
    // maxY: the player's y above which x is drawn at random.
    void PlaceXNearPlayer(Object& object, float low, float high, float maxY) override;
    Vector3 ClipToObjects(Vector3 from, Vector3 to);
    // useHeight non-zero: the height above the object's position (times its scale) is given.
    void TrackCamera(Object& object, std::int32_t useHeight, float height) override;
    void ApplyWindZone(const std::string& arena, bool on, float yaw, float strength) override;
    // Raises this tick's camera shake to at least the amount (a NaN on either side stays) and
    // tells the hook the raw amount.
    void RaiseShake(float amount) override;

    // Queries and commands for enemy scripts (with FindCoverSpot, PointNearTarget, CanSeePlayer,
    // IsPlayerLookingAt, Obeys and CommandObjects of the machine's operations above).
    void PickWaypoint(Object& object, std::int32_t mode) override;
    void FindAdvanceSpot(Object& object) override;
    std::vector<ObjectPtr> ObjectsInArena(const Object& object) const;
    std::int32_t CommandOne(Object& commander, Object& target, std::int32_t command, std::int32_t code, Vector3 point,
                            std::int32_t index);
    // The spots of one kind of an arena, in the arena's order (filled into SpotsOfKind).
    const SpotList& SpotsOfKindIn(const std::string& arena, std::int32_t kind);

    // Objects acting on the player (with PlayerBox, HurtPlayer, PlayerGroundObject and
    // FireProjectile of the machine's operations above).
    // Operands: the radial flag (an int), then the push (and lift) as the radial or heading form
    // takes them; a list too short for its form throws std::out_of_range "vector".
    void PushPlayer(Object& object, const Formats::Scripts::OperandList& operands) override;
    bool ApplyTouchDamage(Object& object, std::int32_t flags, std::int32_t damage, std::int32_t flags2) override;
    // The connector joining the spawner's arena and the connects arena, reused or spawned; none
    // for "NONE" or a type without a model.
    ObjectPtr SpawnConnector(const Object& spawner, const std::string& type, Vector3 position, float yaw,
                             std::int32_t instance, const std::string& connects, std::int32_t code) override;

    // Portals and arena tracking.
    const SpotList& GetArenaSpots(const std::string& arena);
    void BuildPortalTable();
    static bool PortalCrossed(const Spot& spot, Vector3 from, Vector3 to);
    std::string TrackArena(const std::string& arena, Vector3 from, Vector3 to);
    bool IsPortalNeighbour(const std::string& arena, const std::string& candidate);
    std::string UpdateCurrentArena();
    void UpdateObjectArena(Object& object);
    std::string CameraArena(Vector3 camera);

    // The scripts' camera (ScriptRuntimeCamera.cpp): true while a sequence runs and its camera
    // eye is not the origin.
    bool CutsceneCameraActive() const;

    // The strike cutscene: a new scene replaces the old one; OnStrike hears 0 at its start and 1
    // at its end (at once when it cannot start).
    void PlayStrikeScene(StrikeScene::Kind kind, StrikeScene::Plane plane);

    // The ride in use for the level screen's profile output: "riding" with the ride object's type
    // while the player rides one, then the bomber's view, lock and bombs while he flies it.
    void PrintRideStatus() const;

    // Spawning. A spawn script runs inside the step that spawned its object, so spawn scripts that
    // spawn run inside one another: at most MaxSpawnScriptDepth deep and MaxNestedSpawnScripts in
    // all below one outermost spawn. Beyond either the object is made without its spawn script,
    // and the first time a level reaches that it says so in one line.
    static constexpr std::int32_t MaxSpawnScriptDepth = 8;
    static constexpr std::int32_t MaxNestedSpawnScripts = 256;
    ModelPtr FindModel(const std::string& arena, const std::string& type) const;
    ObjectPtr SpawnObject(const Object& source, const std::string& type, Vector3 position, float yaw,
                          std::int32_t instance, std::int32_t restart, std::int32_t kind) override;
    ObjectPtr SpawnPickup(const Object& source, const std::string& name, Vector3 position,
                          std::int32_t restart) override;
    ObjectPtr SpawnBoxObject(const Object& source, Vector3 position, Vector3 size, const std::string& name,
                             std::int32_t restart) override;
    static ModelPtr BuildBoxModel(Vector3 size, const std::string& name);
    // The triangles of an arena's triangle group for the debris to shatter; none for group 0,
    // an unknown arena or group.
    std::optional<Scripts::Debris::Group> TriangleGroupDebris(const std::string& arena, std::int32_t group) const;
    ObjectPtr SpawnExplosion(const std::string& arena, Vector3 point, float scale, float yaw, float heightAdd) override;
    std::shared_ptr<const Formats::Texture> FindArenaMaterial(const std::string& arena, const std::string& name) const;
    ObjectPtr FindObject(const std::string& name) const;

    // Special events, camera sequences and the end of the level.
    // A level script's special event: ends the level (codes 0 to 50), starts, changes or ends
    // a camera sequence; other codes do nothing. The caller is the object whose script raised it.
    void SpecialEvent(ScriptObject& caller, std::int32_t code) override;
    // One step of the scripted camera that follows the sequence object.
    void SequenceCamera();
    // Starts the break-up of the level, once per level session.
    void EndTheLevel();

    // The level snapshot and the state text (ScriptRuntimeSnapshot.cpp). A restore rebuilds every
    // script object from the text; it expects a runtime of the same level that has not ticked,
    // and an error leaves the passes done so far applied.
    // Whether a snapshot may be taken now: no camera sequence, level end, break-up, flying
    // strike plane, strike scene or ride; a living player with a finite position, yaw,
    // invulnerable time and reload timer; a current arena.
    bool CanSave() const;
    nlohmann::json Snapshot();
    void Restore(const nlohmann::json& snapshot);
    std::string SaveStateJson();
    void RestoreStateJson(const std::string& text);
    // The first 16 lower-case hexadecimal digits of the text's SHA-256.
    static std::string StateHash(const std::string& text);
    // "arena:" and "hits:" followed by each arena's name, for its controller and hit-scripts
    // objects, in the order of ArenaStates.
    Dictionary<std::string, ObjectPtr> FixedObjects() const;
    nlohmann::json SaveObjectEntry(const Object& object, SnapshotContext& context) const;
    ObjectPtr CreateObjectFromEntry(const nlohmann::json& entry);
    void LoadLevelValues(const nlohmann::json& snapshot, SnapshotContext& context);
    AnimationPtr ResolveAnimation(Object* object, const std::string& name);

    // Members in the order of the runtime's record.
    std::shared_ptr<Level::LevelData> Level;
    std::shared_ptr<Formats::Cmi> ScriptFile;
    std::shared_ptr<Yelt::Yelt> Player;
    std::shared_ptr<Audio::SoundMixer> Mixer;
    std::shared_ptr<ScriptVm> Vm;
    std::shared_ptr<ObjectMotion> Motion;
    std::shared_ptr<ObjectBehaviors> Behaviors;
    std::shared_ptr<Scripts::Effects> Effects;
    std::shared_ptr<Scripts::Debris> Debris;
    std::shared_ptr<Scripts::SniperRounds> SniperRounds;
    ObjectPtr ScopeTarget;
    std::shared_ptr<Scripts::AirStrike> AirStrike;
    std::shared_ptr<Scripts::Rides> Rides;
    std::shared_ptr<Scripts::Items> Items;
    std::shared_ptr<Scripts::Fans> Fans;
    std::shared_ptr<GameStats> Stats;
    std::shared_ptr<Scripts::EndLevel> EndLevel;
    // The HUD's message queue; none until the level screen sets it.
    std::shared_ptr<IHudMessages> Messages;
    // The machine's generator (IScriptRuntime::Random) as the behaviours share it; it does not
    // own the generator, which lives as long as the runtime and so as long as the behaviours.
    std::shared_ptr<Qor::Random> SharedRandom;
    Vector3 ShatterPoint;
    Vector3 ShatterDirection{0, 0, 1};
    Vector3 PlayerPosition;
    Vector3 TargetPosition;
    float TargetYaw = 0;
    float PlayerYaw = 0;
    Vector3 PlayerVelocity;
    Vector3 CameraPosition;
    ObjectPtr AlienTarget;
    std::int32_t SkyMode = 0;
    std::int32_t Option = 1;
    // The developer's one-hit setting: off at level start.
    bool OneHit = false;
    float ShakeLevel = 0;
    std::function<void(float)> OnShake;
    std::shared_ptr<Scripts::AnimatedTextures> AnimatedTextures;
    float HealthBarTime = 0;
    ObjectPtr HealthBarObject;
    std::int32_t HealthBarHealth = 0;
    std::int32_t HealthBarMaxHealth = 0;
    std::int32_t Sequence = 0;
    ObjectPtr SequenceObject;
    std::int32_t CameraMode = 0;
    float CameraYaw = 0;
    float CameraPitch = 0;
    float CameraDistance = 0;
    Vector3 CameraFocus;
    std::int32_t CameraBlendTicks = 0;
    Vector3 CameraEye;
    bool LevelEnded = false;
    std::function<void(GameOver)> OnGameOver;
    std::function<void()> OnSequence;
    std::function<void(std::int32_t)> OnStrike;
    std::shared_ptr<Scripts::StrikeScene> StrikeScene;
    std::int32_t TownTicks = 0;
    std::int32_t TownTotal = 0;
    std::string CurrentArena;
    std::string SecondArena;
    bool SecondActive = false;
    std::vector<std::string> RideArenas;
    std::vector<ObjectPtr> Objects;
    float CameraTrackPitch = 0;
    std::int32_t CameraTrackTicks = 0;
    std::function<void(const std::string&)> OnArenaVisible;
    std::shared_ptr<Collision::ArenaSpace> Space;
    std::shared_ptr<Formats::Bni> Sprites;
    std::shared_ptr<Level::TriangleGroups> Groups;
    Dictionary<std::string, std::shared_ptr<Collision::Bsp>> Bsps;
    Dictionary<std::string, float> ArenaFloors;
    Dictionary<PortalKey, std::string, PortalKeyHash> Portals;
    Dictionary<std::string, std::shared_ptr<ArenaState>> ArenaStates;
    Dictionary<std::int32_t, std::shared_ptr<const Formats::ModelAnimation>> Animations;
    std::vector<ObjectPtr> BoxObjects;
    Dictionary<const Object*, std::vector<std::int32_t>> SoundHandles;
    std::vector<std::vector<std::int32_t>> HandleListPool;
    std::vector<std::string> ShownArenaList;
    std::vector<std::string> ActiveArenaList;
    std::string LastMtoArena;
    std::int32_t NextInstance = 1000;
    // Spawn scripts running now, one inside the other, and those run below the outermost one.
    std::int32_t SpawnScriptDepth = 0;
    std::int32_t NestedSpawnScripts = 0;
    bool SpawnLimitReported = false;
    Vector3 PreviousPlayerPosition;
    bool Teleported = false;
    float TickTime = 0;
    std::int32_t TickCount = 0;
    Dictionary<std::string, SpotList> SpotCache;
    std::unordered_set<std::int32_t> GroupHitsThisTick;
    std::vector<std::string> ShownArenaScratch;
    std::vector<std::string> ActiveArenaScratch;
    ObjectSet<Object> RanThisTick;
    // The storage of the tick's copy of Objects and of the pickups' copy (ObjectListCopy).
    std::vector<ObjectPtr> TickObjects;
    std::vector<ObjectPtr> PickupObjects;
    std::function<void(const Formats::Texture&)> OnTextureChanged;
    Dictionary<BoxModelKey, ModelPtr, BoxModelKeyHash> BoxModels;
    std::vector<std::string> AllArenaNames;
    std::array<std::string, 2> ArenaPair;
    std::shared_ptr<Formats::Scripts::ScriptDecoder> Decoder;
    std::int32_t BetaEventTicks = 0;
    // The spot pickers' scratch lists, emptied by every call.
    SpotList SpotsOfKind;
    std::vector<Vector3> SpotCandidates;
    // The gun's scratch list, refilled by every PickGunTarget.
    std::vector<AimCandidate> AimCandidates;
    std::vector<std::int32_t> SpotWeights;
    // The player's solids, refilled by every SolidsInBox.
    Yelt::Yelt::SolidList SolidScratch;
    // The session's copies of the textures that bullet holes were stamped into, by original.
    std::unordered_map<TexturePtr, std::shared_ptr<Formats::Texture>> StampedTextures;

private:
    class MotionLink;
    class RideLink;
    class StrikeSceneLink;

    void MakeBehaviours();
    void InstallPlayerCallbacks();
    void InstallBehaviourCallbacks();
    void BuildArenaTrees();
    std::shared_ptr<Collision::Bsp> TreeFor(std::size_t arenaIndex) const;
    void StartTownCountdown();
    // Makes an object with its defaults and remembers it for the release.
    ObjectPtr MakeObject();
    // Runs the spawn script of a new object, unless spawn scripts are nested beyond their limits.
    void RunSpawnScript(Object& object, std::int32_t script);
    void ClearObjectReferences();

    // Tick steps.
    void UpdateHealthBar();
    void TrackPlayerArena();
    void ChangePlayerArena(const std::string& arena);
    void CarryPlayer(const Object& object, Vector3 oldPosition, float oldYaw);
    ObjectPtr HeldDecoy() const;
    bool MayThrowItem(std::int32_t kind) const;
    std::optional<Vector3> CarrierPositionOf(const Collision::Solids::ISurface* surface) const;

    // Arena switching steps.
    void SwapConnectorsToward(const std::string& arena);
    void AddArenaToSpace(const std::string& arena);
    void ChooseSecondAfterTeleport(const std::string& target, const std::string& old);
    std::string ArenaOfListEntry(std::int32_t index) const;
    static bool TriggerFires(const Spot& spot, Vector3 from, Vector3 to);
    // A show or neighbour trigger that the player's move of this tick fires.
    bool IsFiringTrigger(const Spot& spot) const;
    bool ArchiveHas(const std::string& arena) const;
    static bool IsNoArena(const std::string& arena);

    // Sequence steps.
    void StartSequence(std::int32_t sequence, ObjectPtr object);
    void EndSequence();
    // The first live object of that type, or none.
    ObjectPtr FirstLiveOfType(const std::string& type) const;
    // Whether the object runs its script during the sequence tick; sets its Visible.
    bool SequenceRuns(Object& object) const;

    // The runtime's hand-over to its behaviours (rides, items, doors, special rounds, fans; see
    // ScriptRuntimePending.cpp).
    void SequenceTick();
    void OutOfTime();
    void UpdateBehaviours();
    void UpdateRides();
    void SyncRides();
    bool IsRiding(const Object& object) const;
    bool RideInProgress() const;
    void CrashRide(Object& object);
    void ForgetItem(const Object& object);
    void ThrowItem();
    ObjectPtr HeldBomb() const;
    void UpdateDoor(Object& object);
    void CloseDoorNow(Object& object);
    void FlipDoor(Object& object);
    bool FireSpecialRound(std::int32_t kind);
    Yelt::Yelt::SolidList SolidsInBox(const Formats::Box& box);
    float FanPush(const std::string& arena, Vector3 point, float speed, std::int32_t mask, float dt);

    // The arena's own texture, before any stamp.
    TexturePtr FindArchiveTexture(const std::string& arena, const std::string& name) const;

    // The tree or nothing of each active arena, in the order of ActiveArenas, for one query.
    struct ActiveTree {
        const std::string* Arena;
        Collision::Bsp* Tree;
    };
    std::span<const ActiveTree> ActiveTrees();
    // Whether a usable triangle of an active arena meets the segment (Raycast finds a hit).
    bool AnyTreeHit(Vector3 from, Vector3 to);

    std::unique_ptr<MotionLink> m_motionLink;
    std::unique_ptr<RideLink> m_rideLink;
    // Declared after the dictionaries it reads.
    mutable ArenaTreeLookup m_arenaLookup{Bsps, ArenaFloors};
    std::array<ActiveTree, 2> m_pairTrees{};
    std::vector<ActiveTree> m_activeTrees;
    // Every object the runtime made, for clearing their references to each other at release.
    std::vector<std::weak_ptr<Object>> m_madeObjects;
};

} // namespace Qor::Game::Scripts
