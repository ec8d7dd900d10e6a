/*
 * Builds and takes down the scripted side of a level session and answers small queries about its
 * arenas, objects and materials. The constructor stores the level, player and sprites, creates the
 * behaviours on top of two link objects, then decodes the script file for the virtual machine and
 * derives the arena trees, floors, portals and town countdown. The player and the behaviours call
 * back through lambdas that capture the runtime's raw address, so their work ends up in the
 * queries below. The destructor undoes this in a fixed order: player callbacks first, then
 * references between objects, then the users of the links.
 */
#include "game/scripts/ScriptRuntime.h"

#include "game/run/LevelOrder.h"
#include "game/run/EnemyTypes.h"
#include "game/scripts/ScriptRuntimeMotionLink.h"
#include "game/scripts/ScriptRuntimeRideLink.h"
#include "runtime/math/ScalarMath.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace Qor::Game::Scripts {

namespace {

// The position in the play order of the level that has no time limit.
constexpr std::int32_t kLastLevelPosition = 5;
// Floor height of an arena without vertices.
constexpr float kNoFloor = -1000.0f;

// Mixes one more hash into the seed. The result depends on the order of the calls, so a box of 1,
// 2, 3 and one of 3, 2, 1 normally get different hashes.
std::size_t CombineHash(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

} // namespace

const std::unordered_set<std::string>& ScriptRuntime::EnemyTypes = EnemyTypeNames();

const std::unordered_map<std::string, Vector3> ScriptRuntime::PickupSizes = {
    {"SW_VOZ", {6, 6, 6}},
    {"ZIBBFLC", {9, 9, 6}},
};

// The key is the opcode and the value is how many of its first operands name animations; an opcode
// without an entry has none listed here.
const std::unordered_map<std::int32_t, std::int32_t> ScriptRuntime::AnimationOperandCounts = {
    {3, 1},   // anim_once
    {59, 1},  // anim_loop
    {150, 2}, // door_set_anims
};

std::size_t ScriptRuntime::PortalKeyHash::operator()(const PortalKey& key) const {
    return CombineHash(std::hash<std::string>()(key.first), std::hash<std::int32_t>()(key.second));
}

// Sizes are compared exactly, without a tolerance, so boxes that differ by a rounding error are
// separate models. The numbers come first because they are cheaper to compare than the name.
bool ScriptRuntime::BoxModelKey::operator==(const BoxModelKey& other) const {
    return Size.X == other.Size.X && Size.Y == other.Size.Y && Size.Z == other.Size.Z && Name == other.Name;
}

// Must agree with operator==: keys that compare equal have to hash equal, or the model cache would
// miss a box it already holds.
std::size_t ScriptRuntime::BoxModelKeyHash::operator()(const BoxModelKey& key) const {
    // +0 and -0 compare equal, so both hash as +0.
    auto bits = [](float f) { return std::hash<float>()(f == 0.0f ? 0.0f : f); };
    std::size_t seed = std::hash<std::string>()(key.Name);
    for (float f : {key.Size.X, key.Size.Y, key.Size.Z}) {
        seed = CombineHash(seed, bits(f));
    }
    return seed;
}

// Both objects are made directly and not through MakeObject, so they are absent from
// m_madeObjects; ClearObjectReferences reaches them through ArenaStates instead. Only the
// controller receives the start position.
ScriptRuntime::ArenaState::ArenaState(const std::string& name, std::int32_t start) : Name(name) {
    Controller = std::make_shared<Objects::QorObject>();
    Controller->Arena = name;
    Controller->Restart = start;
    HitScripts = std::make_shared<Objects::QorObject>();
    HitScripts->Arena = name;
}

// The level with its Dti, the script file and the player must not be null, since construction
// dereferences them. A null space only means that each arena gets a tree of the runtime's own, and
// null groups mean that no group yields debris triangles.
ScriptRuntime::ScriptRuntime(std::shared_ptr<Level::LevelData> level, std::shared_ptr<Formats::Cmi> scriptFile,
                             std::shared_ptr<Formats::Bni> sprites, std::shared_ptr<Collision::ArenaSpace> space,
                             std::shared_ptr<Level::TriangleGroups> groups, std::shared_ptr<Audio::SoundMixer> mixer,
                             std::shared_ptr<Yelt::Yelt> player, std::optional<std::int32_t> seed)
    : Stats(std::make_shared<GameStats>()) {
    Random = seed ? Qor::Random(*seed) : Qor::Random();
    // An aliasing pointer with an empty owner: it points at the Random member but has no reference
    // count and deletes nothing. It is valid only while the runtime exists.
    SharedRandom = std::shared_ptr<Qor::Random>(std::shared_ptr<void>(), &Random);
    // The behaviours and the motion reach the runtime through its link, made first.
    m_motionLink = std::make_unique<MotionLink>(*this);
    // The ride link takes the motion link by reference, so it has to be made second.
    m_rideLink = std::make_unique<RideLink>(*this, *m_motionLink);
    Level = std::move(level);
    Player = std::move(player);
    Sprites = std::move(sprites);
    // Needs Level, Player and Sprites in place: the fans read the level's arena infos, the items
    // take the sprites and the callbacks are set on the player.
    MakeBehaviours();

    ScriptFile = std::move(scriptFile);
    Mixer = std::move(mixer);
    Space = std::move(space);
    Groups = std::move(groups);

    Decoder = Formats::Scripts::ScriptDecoder::Create(*ScriptFile);
    Decoder->DecodeReachable(ScriptFile->EntryPoints);
    // The machine is handed the decoder, so the decoder must exist first.
    Vm = std::make_shared<ScriptVm>(*this, Decoder);
    Motion = std::make_shared<ObjectMotion>(*m_motionLink);
    Behaviors = std::make_shared<ObjectBehaviors>(*m_motionLink);

    BuildArenaTrees();
    BuildPortalTable();
    // Reads the script file's layout and the player's inventory, so both must be stored by now.
    StartTownCountdown();
}

void ScriptRuntime::MakeBehaviours() {
    Rides = std::make_shared<Scripts::Rides>(*m_rideLink);
    Items = std::make_shared<Scripts::Items>(Sprites, *m_motionLink);
    SniperRounds = std::make_shared<Scripts::SniperRounds>(*m_motionLink);
    AirStrike = std::make_shared<Scripts::AirStrike>(*m_motionLink);
    InstallPlayerCallbacks();
    Effects = std::make_shared<Scripts::Effects>(SharedRandom);
    AnimatedTextures = std::make_shared<Scripts::AnimatedTextures>(
        [this](const std::string& arena, const std::string& name) { return MaterialFrameCount(arena, name); });
    Fans = std::make_shared<Scripts::Fans>(Level->Dti->ArenaInfos, SharedRandom);
    Debris = std::make_shared<Scripts::Debris>(SharedRandom);
    // Comes last because it dereferences Effects, Fans and Debris to set their hooks.
    InstallBehaviourCallbacks();
}

IBehaviourRuntime& ScriptRuntime::Services() {
    return *m_motionLink;
}

// The player is shared and may live on after the runtime. Its callbacks hold a raw address, so
// each one is emptied before anything they use is torn down.
ScriptRuntime::~ScriptRuntime() {
    if (Player) {
        Player->FireRound = nullptr;
        Player->ThrowItem = nullptr;
        Player->TriggerItem = nullptr;
        Player->MayThrow = nullptr;
        Player->SolidsQuery = nullptr;
        Player->FanLift = nullptr;
        Player->CarrierPosition = nullptr;
        // A ride controller steers through this runtime: none may outlive it.
        Player->RideController = nullptr;
    }
    ClearObjectReferences();
    // The behaviours hold the link by reference: they go before it.
    Rides.reset();
    // Explicit resets are needed because members are destroyed in reverse order of declaration:
    // the links are declared after these pointers and would otherwise be destroyed before them.
    Items.reset();
    SniperRounds.reset();
    AirStrike.reset();
    EndLevel.reset();
    Behaviors.reset();
    Motion.reset();
    Vm.reset();
}

void ScriptRuntime::InstallPlayerCallbacks() {
    // The callables hold the runtime by its address: the player never keeps it alive, and the
    // runtime takes them back when it goes.
    Player->FireRound = [this](std::int32_t kind) { return FireSpecialRound(kind); };
    Player->ThrowItem = [this]() { ThrowItem(); };
    // Releases the held bomb's animation from its end frame. Nothing happens without a live bomb,
    // or when its end frame is already negative.
    Player->TriggerItem = [this]() {
        ObjectPtr bomb = HeldBomb();
        if (bomb && !bomb->Dead && bomb->AnimationEndFrame >= 0) {
            bomb->AnimationEndFrame = Objects::QorObject::AnimationRunning;
        }
    };
    Player->MayThrow = [this](std::int32_t kind) { return MayThrowItem(kind); };
    Player->SolidsQuery = [this](const Formats::Box& box) { return SolidsInBox(box); };
    Player->FanLift = [this](float speed, float dt) {
        float push = FanPush(CurrentArena, Player->position, speed, 1, dt);
        // NaN stands for no answer from the first arena. A push of 0 is an answer, so the second
        // arena is not asked then.
        if (std::isnan(push) && !SecondArena.empty()) {
            push = FanPush(SecondArena, Player->position, speed, 1, dt);
        }
        return push;
    };
    Player->CarrierPosition = [this](const Collision::Solids::ISurface* surface) {
        return CarrierPositionOf(surface);
    };
}

void ScriptRuntime::InstallBehaviourCallbacks() {
    // Like the player's, these hold the runtime by its address; the runtime owns their holders.
    auto frameCount = [this](const std::string& arena, const std::string& name) {
        return MaterialFrameCount(arena, name);
    };
    auto raycast = [this](const std::string& arena, Vector3 from, Vector3 to) {
        return RaycastArena(arena, from, to);
    };
    Effects->frameCountOf = frameCount;
    Effects->raycast = raycast;
    Fans->particle = [this](const std::string& arena, Vector3 point) {
        Debris->Spawn(arena, point, 1, 0.5f, 48, 16, 1.0f, 1);
    };
    Fans->IsLive = [this](const std::string& arena) { return IsArenaActive(arena); };
    Debris->raycast = raycast;
    Debris->emitTrail = [this](const std::string& arena, Vector3 point) { Effects->SpawnTrail(arena, point); };
    // Debris asks with mask 8 where the player's lift asks with mask 1.
    Debris->fanLift = [this](const std::string& arena, Vector3 point, float speed, float step) {
        return FanPush(arena, point, speed, 8, step);
    };
    Debris->groupTriangles = [this](const std::string& arena, std::int32_t group) {
        return TriangleGroupDebris(arena, group);
    };
}

// A live held bomb blocks every kind. Otherwise kinds 1, 8 and 9 are free: they can be thrown at
// any time and do not block others. With a live thrown object of kind 2, kind 3 is refused and
// kind 8 allowed; with only a kind 8 out, kind 3 is allowed.
bool ScriptRuntime::MayThrowItem(std::int32_t kind) const {
    ObjectPtr bomb = HeldBomb();
    if (bomb && !bomb->Dead) {
        return false;
    }
    auto isFreeKind = [](std::int32_t k) { return k == 1 || k == 8 || k == 9; };
    const bool otherThrown = std::any_of(Objects.begin(), Objects.end(), [&](const ObjectPtr& object) {
        return !object->Dead && object->ThrownKind > 0 && !isFreeKind(object->ThrownKind);
    });
    return !otherThrown || isFreeKind(kind);
}

// An empty result means that the surface does not belong to a live carrier. The position is
// returned by value, so the caller holds no reference into the object.
std::optional<Vector3> ScriptRuntime::CarrierPositionOf(const Collision::Solids::ISurface* surface) const {
    // The player's reference may outlive its object: only a live object of the level is read.
    const ObjectPtr object = m_rideLink->ObjectOf(surface);
    if (object == nullptr || object->Dead || (object->Flags & CarrierFlag) == 0) {
        return std::nullopt;
    }
    return object->Position;
}

// The arena space's tree when it holds this arena over the same flag words (queries run one at a
// time on the main thread and the runtime's contact callbacks start no query), else a tree of the
// runtime's own.
std::shared_ptr<Collision::Bsp> ScriptRuntime::TreeFor(std::size_t arenaIndex) const {
    const auto& arena = Level->Arenas[arenaIndex];
    // Compared by address below, not by content: a tree over an equal copy of the flag words would
    // not see later changes to the level's own.
    const std::vector<std::int32_t>* flags = &Level->FlagsOf(arenaIndex);
    if (Space) {
        const Collision::ArenaSpace::Entry* entry = Space->FindByName(arena->Name);
        if (entry && entry->Bsp->GetArena() == arena && entry->Bsp->Flags() == flags) {
            return entry->Bsp;
        }
    }
    return std::make_shared<Collision::Bsp>(arena, flags);
}

void ScriptRuntime::BuildArenaTrees() {
    for (std::size_t i = 0; i < Level->Arenas.size(); ++i) {
        const auto& arena = Level->Arenas[i];
        Bsps.GetOrAdd(arena->Name) = TreeFor(i);
        float floor = kNoFloor;
        if (!arena->Vertices.empty()) {
            // Starts from a real vertex and not from a constant, so an arena lying wholly above or
            // below zero gets its true minimum. Heights 12, -4 and 30 give -4.
            floor = arena->Vertices.front().Z;
            for (const Vector3& v : arena->Vertices) {
                floor = ScalarMath::Min(floor, v.Z);
            }
        }
        ArenaFloors.GetOrAdd(arena->Name) = floor;
        AllArenaNames.push_back(arena->Name);
    }
}

// Leaves both counters at 0 for the level at position 5 of the play order and for beta scripts, so
// no countdown is set there.
void ScriptRuntime::StartTownCountdown() {
    if (LevelPosition(Level->Level) == kLastLevelPosition || UsesOldScripts()) {
        return;
    }
    // A player without an inventory counts as difficulty 1, which gives 54000 ticks, or 30 minutes
    // at 30 ticks per second.
    const std::int32_t difficulty = Player->inventory ? Player->inventory->difficulty : 1;
    // Keeps the index inside the three limits: a difficulty of 5 uses the entry for 2 (36000
    // ticks), and -1 the entry for 0 (81000).
    const auto index = static_cast<std::size_t>(std::clamp(difficulty, 0, 2));
    TownTicks = TownTotal = TownLimits[index];
}

ScriptRuntime::ObjectPtr ScriptRuntime::MakeObject() {
    auto object = std::make_shared<Objects::QorObject>();
    // Drops expired entries only when the list is full and about to reallocate, which keeps the
    // cost per object low. With 64 entries at capacity 64 and 40 of them expired, 24 stay and the
    // new one fits without growth.
    if (m_madeObjects.size() >= 64 && m_madeObjects.size() == m_madeObjects.capacity()) {
        std::erase_if(m_madeObjects, [](const std::weak_ptr<Objects::QorObject>& made) { return made.expired(); });
    }
    m_madeObjects.push_back(object);
    return object;
}

// Objects that refer to each other could keep one another alive after the runtime has let go of
// them, so the links between them are cut by hand.
void ScriptRuntime::ClearObjectReferences() {
    auto clear = [](Objects::QorObject& object) {
        object.Linked.reset();
        object.Leader.reset();
        object.CowTarget.reset();
        object.Attached.reset();
    };
    for (const auto& made : m_madeObjects) {
        // The lock keeps the object alive while its references are cleared, even if one of them
        // held the last link to it.
        if (ObjectPtr object = made.lock()) {
            clear(*object);
        }
    }
    for (const auto& [name, state] : ArenaStates) {
        clear(*state->Controller);
        clear(*state->HitScripts);
    }
}

// An empty optional means group 0, an unknown arena or an unknown group. A known group whose
// triangles are all skipped still returns a result, with an empty triangle list.
std::optional<Scripts::Debris::Group> ScriptRuntime::TriangleGroupDebris(const std::string& arena,
                                                                        std::int32_t group) const {
    const auto found = Level->FindArena(arena);
    // The tests run left to right, so the group table is asked only for a non-zero group of a
    // known arena, and only when there is a table.
    const auto triangles = group != 0 && found && Groups ? Groups->Find(arena, group) : nullptr;
    if (!triangles) {
        return std::nullopt;
    }
    Scripts::Debris::Group result;
    // The names stay the arena's: the list shares ownership with it.
    result.textureNames = std::shared_ptr<const std::vector<std::string>>(found, &found->Materials);
    for (std::int32_t c : triangles->Triangles) {
        // A triangle with a corner outside the vertex list has nothing to shatter.
        if (c < 0 || c >= found->TriangleCount() || found->IsTriangleMarked(c)) {
            continue;
        }
        const auto t = static_cast<std::size_t>(c);
        Scripts::Debris::Group::Triangle piece;
        // Indices and texture coordinates both hold three entries per triangle: triangle 5 uses
        // entries 15, 16 and 17. The coordinates belong to the corner, not to the shared vertex.
        for (std::size_t k = 0; k < 3; ++k) {
            piece.corners[k] = found->Vertices[static_cast<std::size_t>(found->Indices[3 * t + k])];
            const Formats::TexCoord& uv = found->TexCoords[3 * t + k];
            piece.texelCoordinates[k] = {uv.U, uv.V};
        }
        // A texture set on the whole group takes precedence over the triangle's own material.
        piece.material = triangles->HasTexture ? triangles->Texture : found->TriangleMaterials[t];
        result.triangles.push_back(piece);
    }
    return result;
}

// The match is exact, including upper and lower case.
bool ScriptRuntime::IsEnemyType(const std::string& typeName) {
    return EnemyTypes.contains(typeName);
}

bool ScriptRuntime::UsesOldScripts() const {
    return ScriptFile->Layout == Formats::Cmi::BetaLayout;
}

std::int32_t ScriptRuntime::LevelPosition(std::int32_t level) {
    return Flow::LevelOrder::IndexOf(level);
}

void ScriptRuntime::NoteStateFifteen(const Object& object) {
    if (object.MoveCommand == 15) {
        // Sets the count to 10 and does not add to it, so a repeated call restarts it.
        BetaEventTicks = 10;
    }
}

std::int32_t ScriptRuntime::MaterialFrameCount(const std::string& arena, const std::string& name) const {
    auto texture = FindArenaMaterial(arena, name);
    return texture ? texture->FrameCount : 0;
}

} // namespace Qor::Game::Scripts
