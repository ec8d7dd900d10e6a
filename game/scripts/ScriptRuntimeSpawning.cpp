// Spawning objects: the common path finds a type's model, makes and numbers the object, puts it
// at the front of the object list, counts it for the statistics and runs the type's spawn script
// once on the spot (within bounds when spawn scripts spawn); pickups, box objects drawn as sprites
// and the level's explosion sprite are variants of it.

#include "game/scripts/ScriptRuntime.h"

#include "game/scripts/behaviours/MotionMath.h"
#include "runtime/core/Console.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace Qor::Game::Scripts {

namespace {

constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;
// Life in ticks of an explosion whose material is not found.
constexpr std::int32_t kExplosionFrames = 26;
constexpr std::uint32_t kExplosionFlags = 0x820;
constexpr std::int32_t kBoxMaterial = -256;
constexpr std::int32_t kPickupKind = 1;

} // namespace

// The script file's own model wins over one of the same type in the arena. Null means that neither
// has it.
ScriptRuntime::ModelPtr ScriptRuntime::FindModel(const std::string& arena, const std::string& type) const {
    if (ModelPtr model = ScriptFile->Model(type)) {
        return model;
    }
    if (Level->Mto && Level->Mto->Contains(arena)) {
        if (auto found = Level->Mto->GetArena(arena)) {
            ModelPtr model;
            found->Models.TryGetValue(type, model);
            return model;
        }
    }
    return nullptr;
}

// Of the source just the arena is used. Without a model the result is null, and no instance number
// is used up and nothing is counted.
ScriptRuntime::ObjectPtr ScriptRuntime::SpawnObject(const Object& source, const std::string& type, Vector3 position,
                                                    float yaw, std::int32_t instance, std::int32_t restart,
                                                    std::int32_t kind) {
    ModelPtr model = FindModel(source.Arena, type);
    if (!model) {
        return nullptr;
    }
    ObjectPtr object = MakeObject();
    object->Arena = source.Arena;
    object->TypeName = type;
    object->Model = std::move(model);
    // A number of 0 or more is taken as it is and leaves the counter alone; a negative one draws
    // the next. With NextInstance at 7, -1 gives 7 and moves the counter to 8, while 3 gives 3 and
    // leaves it at 7.
    if (instance >= 0) {
        object->InstanceId = instance;
    } else {
        object->InstanceId = NextInstance++;
    }
    // All three positions start equal, so the object does not appear to have moved on its first
    // arena update.
    object->Position = object->SpawnPosition = object->PreviousPosition = position;
    object->Yaw = Wrap360(yaw);
    if (kind == kPickupKind) {
        object->Flags = PickupFlags;
    }
    // The insertion invalidates iterators into Objects, so a loop that can spawn must not hold any
    // across the call. It precedes the spawn script, so whatever that script spawns ends up in
    // front of this object.
    Objects.insert(Objects.begin(), object);
    Stats->CountEnemy(type, 0);
    std::int32_t spawnScript = 0;
    // The key joins arena and type with a dollar sign, as in A1$Door. A position of 0 counts as no
    // script.
    if (ScriptFile->SpawnScripts.TryGetValue(fmt::format("{}${}", object->Arena, type), spawnScript) &&
        spawnScript != 0) {
        RunSpawnScript(*object, spawnScript);
    }
    // Has to follow the spawn script, because RunSpawnScript puts the script's own position into
    // Restart. The local pointer keeps the object alive even if its script removed it from the
    // list.
    object->Restart = restart;
    return object;
}

// Runs one step of the script unless a limit is reached. A refused script leaves the object
// spawned, just without its script having run.
void ScriptRuntime::RunSpawnScript(Object& object, std::int32_t script) {
    if (SpawnScriptDepth >= MaxSpawnScriptDepth || NestedSpawnScripts >= MaxNestedSpawnScripts) {
        // Reported once per runtime, since runaway scripts would otherwise repeat the line for
        // every object.
        if (!SpawnLimitReported) {
            SpawnLimitReported = true;
            Console::Error().WriteLine(fmt::format(
                "Spawn script of {} in {} not run: spawn scripts spawn more than {} deep or {} in all", object.TypeName,
                object.Arena, MaxSpawnScriptDepth, MaxNestedSpawnScripts));
        }
        return;
    }
    // The outermost script is not counted. One that spawns three objects with scripts of their own
    // brings the count to 3.
    if (SpawnScriptDepth > 0) {
        ++NestedSpawnScripts;
    }
    // The count goes down again however the step ends.
    struct DepthScope {
        ScriptRuntime& Runtime;
        explicit DepthScope(ScriptRuntime& runtime) : Runtime(runtime) { ++Runtime.SpawnScriptDepth; }
        ~DepthScope() {
            // Leaving the outermost script clears the total, so the limit applies to each
            // outermost spawn and not to the whole level.
            if (--Runtime.SpawnScriptDepth == 0) {
                Runtime.NestedSpawnScripts = 0;
            }
        }
        // A copy would lower the depth a second time when destroyed.
        DepthScope(const DepthScope&) = delete;
        DepthScope& operator=(const DepthScope&) = delete;
    } scope(*this);
    object.Restart = script;
    Vm->Step(object);
}

// Names with a listed size become boxes, the rest use a model. The box path runs no spawn script
// and does not count for the statistics; the model path does both and can return null.
ScriptRuntime::ObjectPtr ScriptRuntime::SpawnPickup(const Object& source, const std::string& name, Vector3 position,
                                                    std::int32_t restart) {
    if (const auto size = PickupSizes.find(name); size != PickupSizes.end()) {
        ObjectPtr object = SpawnBoxObject(source, position, size->second, name, restart);
        // SpawnBoxObject takes no kind, so the pickup flags are set here.
        object->Flags = PickupFlags;
        return object;
    }
    return SpawnObject(source, name, position, 0, -1, restart, kPickupKind);
}

ScriptRuntime::ObjectPtr ScriptRuntime::SpawnBoxObject(const Object& source, Vector3 position, Vector3 size,
                                                       const std::string& name, std::int32_t restart) {
    // Boxes of equal size and name share one model, so a change to that model would show on all of
    // them.
    const BoxModelKey key{size, name};
    if (!BoxModels.ContainsKey(key)) {
        BoxModels.GetOrAdd(key) = BuildBoxModel(size, name);
    }
    ObjectPtr object = MakeObject();
    object->Arena = source.Arena;
    object->TypeName = name;
    object->Model = BoxModels.At(key);
    object->InstanceId = NextInstance++;
    object->Position = object->SpawnPosition = object->PreviousPosition = position;
    object->Restart = restart;
    Objects.insert(Objects.begin(), object);
    // Dead boxes are dropped whenever a new one is made, which keeps this second list from holding
    // them for good.
    std::erase_if(BoxObjects, [](const ObjectPtr& entry) { return entry->Dead; });
    BoxObjects.push_back(object);
    return object;
}

ScriptRuntime::ModelPtr ScriptRuntime::BuildBoxModel(Vector3 size, const std::string& name) {
    // Two triangles for each of the six faces, as indices into the corners built below; the first
    // pair, for example, is the face at low Z.
    static constexpr std::int32_t kTriangles[12][3] = {
        {0, 1, 2}, {1, 2, 3}, {0, 4, 6}, {0, 2, 6}, {0, 1, 5}, {0, 5, 4},
        {1, 5, 7}, {1, 3, 7}, {3, 2, 6}, {3, 7, 6}, {5, 4, 6}, {5, 7, 6},
    };
    const Vector3 half = size * 0.5f;
    auto part = std::make_shared<Formats::Model::Part>();
    // The bits of the index choose the sides: 1 for X, 2 for Y, 4 for Z. For a size of 2, 4, 6,
    // corner 5 (1 + 4) lies at 1, -2, 3.
    for (std::int32_t i = 0; i < 8; ++i) {
        part->Vertices.push_back({(i & 1) != 0 ? half.X : -half.X, (i & 2) != 0 ? half.Y : -half.Y,
                                  (i & 4) != 0 ? half.Z : -half.Z});
    }
    for (const auto& triangle : kTriangles) {
        part->Indices.insert(part->Indices.end(), std::begin(triangle), std::end(triangle));
        part->TriangleMaterials.push_back(kBoxMaterial);
    }
    // Texture coordinates go by index and marks by triangle, so there are 36 of the one and 12 of
    // the other.
    part->TexCoords.assign(part->Indices.size(), Formats::TexCoord{});
    part->MarkedTriangles.assign(part->TriangleMaterials.size(), 0);
    part->Bounds = {-half, half};

    auto model = std::make_shared<Formats::Model>();
    model->Name = name;
    model->Parts.push_back(std::move(part));
    model->Bounds = {-half, half};
    return model;
}

ScriptRuntime::ObjectPtr ScriptRuntime::SpawnExplosion(const std::string& arena, Vector3 point, float scale, float yaw,
                                                       float heightAdd) {
    std::string type;
    // The first template's name serves as the type of the explosion sprite.
    if (ScriptFile->Templates.Count() > 0) {
        type = (*ScriptFile->Templates.begin()).first;
    }
    const ObjectPtr source = ArenaStateOf(arena)->Controller;
    ObjectPtr explosion = SpawnObject(*source, type, point, yaw, -1, 0, 0);
    if (!explosion || !explosion->Model) {
        return nullptr;
    }
    // Added after SpawnObject so that flags set by a spawn script are kept.
    explosion->Flags |= kExplosionFlags;
    explosion->EffectFrames = kExplosionFrames;
    if (!explosion->Model->Materials.empty()) {
        if (auto texture = FindArenaMaterial(arena, explosion->Model->Materials.front())) {
            // The texture's own frame count replaces the default life, so the sprite lasts as long
            // as its animation.
            explosion->EffectFrames = texture->FrameCount;
        }
    }
    explosion->Scale = scale;
    const float dx = CameraPosition.X - point.X;
    const float dy = CameraPosition.Y - point.Y;
    // A yaw of 0 means turn towards the camera: with the camera at dx 0 and dy 10 the result is 90
    // degrees.
    explosion->Yaw = yaw == 0 ? Wrap360(std::atan2(dy, dx) * kDegreesPerRadian) : yaw;
    const float h = std::sqrt(dx * dx + dy * dy);
    const float v = heightAdd + CameraPosition.Z - point.Z;
    // Close to the camera the pitch is left alone. Further off it tilts towards the camera: h 10
    // and v 10 give 45 degrees, whereas h 3 and v 4 change nothing.
    if (h > 5 || std::fabs(v) > 8) {
        explosion->Pitch = std::atan2(v, h) * kDegreesPerRadian;
    }
    explosion->TextureFrame = 0;
    return explosion;
}

// The arena's own table comes before the level's, so an arena can override a texture name. Null
// when neither has it.
std::shared_ptr<const Formats::Texture> ScriptRuntime::FindArenaMaterial(const std::string& arena,
                                                                          const std::string& name) const {
    std::shared_ptr<const Formats::Texture> texture;
    if (Level->Mto && Level->Mto->Contains(arena)) {
        if (auto found = Level->Mto->GetArena(arena); found && found->TextureTable &&
                                                      found->TextureTable->Textures.TryGetValue(name, texture)) {
            return texture;
        }
    }
    if (Level->Textures && Level->Textures->Textures.TryGetValue(name, texture)) {
        return texture;
    }
    return nullptr;
}

// Spawns go to the front of the list, so among several of one type the latest spawned is normally
// found first.
ScriptRuntime::ObjectPtr ScriptRuntime::FindObject(const std::string& name) const {
    const auto found = std::find_if(Objects.begin(), Objects.end(),
                                    [&](const ObjectPtr& object) { return !object->Dead && object->TypeName == name; });
    return found != Objects.end() ? *found : nullptr;
}

} // namespace Qor::Game::Scripts
