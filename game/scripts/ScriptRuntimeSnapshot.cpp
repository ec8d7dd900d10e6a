// The level snapshot: the runtime's values, its arena states, every live script object, the fans,
// the item slots and the changed triangle groups as one JSON value, and the whole state text with
// the player. A restore rebuilds the objects from scratch in passes: the arena states first, then
// the objects (so that references between them can be read), then the values of everything.

#include "game/scripts/ScriptRuntime.h"

#include "game/player/Scope.h"
#include "game/run/JsonDepth.h"
#include "game/scripts/GroupSnapshot.h"
#include "game/scripts/PlayerSnapshot.h"
#include "game/scripts/SnapshotContext.h"
#include "game/scripts/SnapshotValues.h"
#include "runtime/core/Exceptions.h"
#include "runtime/hashing/Sha256.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace Qor::Game::Scripts {

namespace {

namespace Values = SnapshotValues;
using Json = nlohmann::json;

// The rest of such a name is a hexadecimal script position: CMI_1A0 stands for position 416.
constexpr std::string_view kScriptAnimationPrefix = "CMI_";
// Sixteen hex digits cover the first 8 of the digest's 32 bytes.
constexpr std::size_t kHashDigits = 16;

// The optional Vector3 keys: absent or null reads as 0, 0, 0.
Vector3 OptionalVector(const Json& snapshot, const char* key) {
    const auto found = snapshot.find(key);
    return found == snapshot.end() ? Vector3{} : Values::ToVector(*found, key);
}

// An entry's variables into the object the entry made. Its type and arena stay those of the entry,
// whatever the variables say: the next save writes them as the entry's, so that a restore of
// that text makes the same object again rather than dropping it or making another arena.
void LoadEntryVariables(const Json& variables, const SnapshotContext& context, Objects::QorObject& object) {
    std::string type = object.TypeName;
    std::string arena = object.Arena;
    context.LoadObjectState(variables, object);
    object.TypeName = std::move(type);
    object.Arena = std::move(arena);
}

} // namespace

// A save is refused while something runs that should finish first, such as a sequence, a strike or
// a ride, and when the player is dead or in no arena. The player's floats are checked as well
// because JSON has no form for NaN or infinity.
bool ScriptRuntime::CanSave() const {
    const bool playerFinite = std::isfinite(Player->position.X) && std::isfinite(Player->position.Y) &&
                              std::isfinite(Player->position.Z) && std::isfinite(Player->yaw) &&
                              std::isfinite(Player->invulnerable) && std::isfinite(Player->scope->reload_timer);
    return Sequence == 0 && !LevelEnded && !EndLevel && !AirStrike->IsFlying() &&
           !(StrikeScene && StrikeScene->Playing) && !Rides->ride && Player->health > 0 && !CurrentArena.empty() &&
           playerFinite;
}

// Gives each arena's controller and hit scripts a stable name, with the prefix keeping the two
// apart within one arena. Snapshot and Restore must build the same names, so the arena states have
// to exist before this is called.
Dictionary<std::string, ScriptRuntime::ObjectPtr> ScriptRuntime::FixedObjects() const {
    Dictionary<std::string, ObjectPtr> fixed;
    for (const auto& [name, state] : ArenaStates) {
        fixed.GetOrAdd("arena:" + name) = state->Controller;
        fixed.GetOrAdd("hits:" + name) = state->HitScripts;
    }
    return fixed;
}

// Turns a saved animation name back into an animation. A prefixed name is looked up by script
// position, another name first in the object's arena and then among the items. Without an object
// just the items are searched, even for a prefixed name.
ScriptRuntime::AnimationPtr ScriptRuntime::ResolveAnimation(Object* object, const std::string& name) {
    if (object != nullptr && name.starts_with(kScriptAnimationPrefix)) {
        std::int32_t position = 0;
        // A prefixed name whose rest is not hexadecimal throws instead of falling through to the
        // lookups by name.
        if (!Int32::TryParseHex(std::string_view(name).substr(kScriptAnimationPrefix.size()), position)) {
            throw std::invalid_argument("Not a hex number: " + name);
        }
        return GetAnimation(*object, position);
    }
    if (object != nullptr) {
        if (AnimationPtr animation = FindArenaAnimation(object->Arena, name)) {
            return animation;
        }
    }
    return Items->FindModel(name);
}

// Writes what CreateObjectFromEntry needs to make the object again (type, arena and, for a box,
// its size) apart from the variables, which are loaded in a later pass.
Json ScriptRuntime::SaveObjectEntry(const Object& object, SnapshotContext& context) const {
    Json entry = {{"type", object.TypeName}, {"arena", object.Arena}};
    const bool isBox = std::any_of(BoxObjects.begin(), BoxObjects.end(),
                                   [&object](const ObjectPtr& box) { return box.get() == &object; });
    // BuildBoxModel centres the bounds on the origin, so the difference gives back the full size:
    // a width of 4 has bounds from -2 to 2, and 2 - (-2) = 4. The key is what sends the restore
    // through SpawnBoxObject, as a box has its model built rather than found by type.
    if (isBox && object.Model) {
        entry["box"] = Values::PlainVector(object.Model->Bounds.Max - object.Model->Bounds.Min);
    }
    entry["variables"] = context.SaveObjectState(object);
    return entry;
}

// Builds the whole level value around one SnapshotContext, which must exist before the first
// reference is saved, because it holds the objects that references can point to.
Json ScriptRuntime::Snapshot() {
    std::vector<ObjectPtr> live;
    live.reserve(Objects.size());
    // Dead objects are left out, and the order of the others is kept, since Restore puts the list
    // back in the order of the entries.
    std::copy_if(Objects.begin(), Objects.end(), std::back_inserter(live),
                 [](const ObjectPtr& object) { return !object->Dead; });
    SnapshotContext context(std::move(live), FixedObjects(),
                            [this](Object* object, const std::string& name) { return ResolveAnimation(object, name); });

    Json snapshot = Json::object();
    snapshot["global_variables"] = Json::array();
    for (const float value : GlobalVariables) {
        snapshot["global_variables"].push_back(Values::Float(value));
    }
    snapshot["global_flags"] = GlobalFlags;
    snapshot["alarm_ticks"] = AlarmTicks;
    snapshot["sky_mode"] = SkyMode;
    snapshot["option"] = Option;
    snapshot["town_ticks"] = TownTicks;
    snapshot["town_total"] = TownTotal;
    snapshot["current_arena"] = CurrentArena;
    snapshot["second_arena"] = SecondArena;
    snapshot["second_active"] = SecondActive;
    snapshot["next_instance"] = NextInstance;
    snapshot["camera_track_pitch"] = Values::Float(CameraTrackPitch);
    snapshot["camera_track_ticks"] = CameraTrackTicks;
    snapshot["shatter_point"] = Values::Vector(ShatterPoint);
    snapshot["shatter_direction"] = Values::Vector(ShatterDirection);
    snapshot["alien_target"] = context.SaveReference(AlienTarget);
    snapshot["strike_used"] = AirStrike->used;
    snapshot["stats"] = SnapshotContext::SaveStats(*Stats);

    Json arenas = Json::object();
    for (const auto& [name, state] : ArenaStates) {
        Json record = context.SaveArenaState(*state);
        // Controller and hit scripts travel inside their arena's record, and Restore reads them
        // back from the same two keys.
        record["controller"] = context.SaveObjectState(*state->Controller);
        record["hit_scripts"] = context.SaveObjectState(*state->HitScripts);
        arenas[name] = std::move(record);
    }
    snapshot["arenas"] = std::move(arenas);

    Json objects = Json::array();
    // The live list was moved into the context, so the entries are taken from there.
    for (const ObjectPtr& object : context.EntryObjects) {
        objects.push_back(SaveObjectEntry(*object, context));
    }
    snapshot["objects"] = std::move(objects);
    snapshot["fans"] = Fans->Save();
    snapshot["items"] = {{"bomb", context.SaveReference(Items->bomb)}, {"decoy", context.SaveReference(Items->decoy)}};
    // Without groups an empty object is written, so the key is present in either case; Restore
    // reads it just when it has groups of its own.
    snapshot["groups"] = Groups ? SaveTriangleGroups(*Groups) : Json::object();
    return snapshot;
}

// Makes the bare object of an entry: arena, type and model. Returns null when no model of that
// type is found. The variables wait until all objects exist, because they may refer to one
// another.
ScriptRuntime::ObjectPtr ScriptRuntime::CreateObjectFromEntry(const Json& entry) {
    const std::string arena = Values::RequireString(entry.at("arena"));
    const std::string type = Values::RequireString(entry.at("type"));
    const std::shared_ptr<ArenaState> state = ArenaStateOf(arena);
    // A box value that is not an array, such as null, is ignored and the type is looked up as an
    // ordinary model.
    if (const auto box = entry.find("box"); box != entry.end() && box->is_array()) {
        const Vector3 size = Values::RequireNumberVector(*box, "box");
        // Going through the spawner also enters the object in BoxObjects, without which the next
        // save would lose its size. The instance number it uses up does not matter, as
        // LoadLevelValues sets NextInstance afterwards.
        ObjectPtr object = SpawnBoxObject(*state->Controller, {}, size, type, 0);
        // The spawner put it at the front of the list; the restore puts it back in snapshot order.
        Objects.erase(Objects.begin());
        return object;
    }
    ModelPtr model = FindModel(arena, type);
    if (!model) {
        return nullptr;
    }
    ObjectPtr object = MakeObject();
    object->Arena = arena;
    object->TypeName = type;
    object->Model = std::move(model);
    return object;
}

// Reads the plain values and the one reference among them, so the objects must already be in the
// context. Keys read with at() are required and throw when absent; those read with find() may be
// missing.
void ScriptRuntime::LoadLevelValues(const Json& snapshot, SnapshotContext& context) {
    Values::ReadLeading(snapshot, "global_variables", GlobalVariables);
    GlobalFlags = Values::RequireInt(snapshot.at("global_flags"));
    AlarmTicks = Values::RequireInt(snapshot.at("alarm_ticks"));
    SkyMode = Values::RequireInt(snapshot.at("sky_mode"));
    Option = Values::RequireInt(snapshot.at("option"));
    TownTicks = Values::RequireInt(snapshot.at("town_ticks"));
    // Absent or null keeps the present total, unlike the optional keys below, which fall back to
    // zero or to no object.
    if (const auto total = snapshot.find("town_total"); total != snapshot.end() && !total->is_null()) {
        TownTotal = Values::ToInt(*total);
    }
    CurrentArena = Values::RequireString(snapshot.at("current_arena"));
    SecondArena = Values::RequireString(snapshot.at("second_arena"));
    SecondActive = Values::RequireBool(snapshot.at("second_active"));
    NextInstance = Values::RequireInt(snapshot.at("next_instance"));
    const auto pitch = snapshot.find("camera_track_pitch");
    CameraTrackPitch = pitch == snapshot.end() ? 0.0f : Values::ToFloat(*pitch);
    CameraTrackTicks = Values::RequireInt(snapshot.at("camera_track_ticks"));
    ShatterPoint = OptionalVector(snapshot, "shatter_point");
    ShatterDirection = OptionalVector(snapshot, "shatter_direction");
    const auto target = snapshot.find("alien_target");
    AlienTarget = target == snapshot.end() ? nullptr : context.LoadReference(*target);
    AirStrike->used = Values::RequireBool(snapshot.at("strike_used"));
}

// Rebuilds the level in an order that matters: arena states, bare objects, the context over both,
// level values, and then the variables of arenas and objects. Missing keys and values of the wrong
// kind throw.
void ScriptRuntime::Restore(const Json& snapshot) {
    const Json& arenas = Values::RequireObject(snapshot.at("arenas"));
    for (const auto& [name, record] : arenas.items()) {
        // Called for its effect: the state of each saved arena has to be there before FixedObjects
        // collects the controllers and hit scripts.
        ArenaStateOf(name);
    }

    const Json& entries = snapshot.at("objects");
    // The reference is thrown away; taking it throws when the value is not an array. The loop
    // below would otherwise accept an object or null without complaint.
    static_cast<void>(entries.get_ref<const Json::array_t&>());
    std::vector<ObjectPtr> restored;
    for (const Json& entry : entries) {
        // A null stays in its place so that restored[i] belongs to entries[i]. If the second of
        // three entries has no model, the list is a, null, c, and c still gets the variables of
        // the third entry.
        restored.push_back(CreateObjectFromEntry(entry));
    }
    // The old list is cleared after every entry has been made, so an entry that throws leaves it
    // in place.
    Objects.clear();
    std::copy_if(restored.begin(), restored.end(), std::back_inserter(Objects),
                 [](const ObjectPtr& object) { return object != nullptr; });

    // The context gets the list with its gaps, not the compacted Objects, so that positions still
    // match those of the snapshot.
    SnapshotContext context(restored, FixedObjects(),
                            [this](Object* object, const std::string& name) { return ResolveAnimation(object, name); });
    LoadLevelValues(snapshot, context);
    SnapshotContext::LoadStats(snapshot.at("stats"), *Stats);

    for (const auto& [name, record] : arenas.items()) {
        const std::shared_ptr<ArenaState> state = ArenaStateOf(name);
        context.LoadArenaState(record, *state);
        context.LoadObjectState(record.at("controller"), *state->Controller);
        context.LoadObjectState(record.at("hit_scripts"), *state->HitScripts);
    }
    // A separate pass, because an object's variables can refer to one that comes later in the
    // list.
    for (std::size_t i = 0; i < restored.size(); ++i) {
        if (restored[i]) {
            LoadEntryVariables(entries.at(i).at("variables"), context, *restored[i]);
        }
    }

    Fans->Load(snapshot.at("fans"));
    const Json& items = Values::RequireObject(snapshot.at("items"));
    const auto bomb = items.find("bomb");
    // A missing key clears the slot, so an item from before the restore does not stay referenced.
    Items->bomb = bomb == items.end() ? nullptr : context.LoadReference(*bomb);
    const auto decoy = items.find("decoy");
    Items->decoy = decoy == items.end() ? nullptr : context.LoadReference(*decoy);
    if (Groups) {
        LoadTriangleGroups(*Groups, snapshot.at("groups"));
    }

    // Comes last because it uses the arena names that LoadLevelValues has read. An empty second
    // name means there is no second arena to activate.
    ActivateArenaCollision(CurrentArena);
    if (!SecondArena.empty()) {
        ActivateArenaCollision(SecondArena);
    }
}

// The JSON library keeps object keys sorted, so equal states give equal text, which is what makes
// StateHash useful for comparing them. Text that is not valid UTF-8 makes dump throw.
std::string ScriptRuntime::SaveStateJson() {
    Json state = Json::object();
    state["yelt"] = SavePlayerState(*Player);
    state["level"] = Snapshot();
    return state.dump();
}

void ScriptRuntime::RestoreStateJson(const std::string& text) {
    // Refused before parsing: the parser's values and the writer recurse into every level.
    if (Flow::NestsDeeperThan(text, Flow::MaxJsonDepth)) {
        throw InvalidDataException(fmt::format("State text nested deeper than {} levels", Flow::MaxJsonDepth));
    }
    // Exceptions are on and comments are not accepted, so malformed text throws here, before any
    // state is changed.
    const Json state = Json::parse(text, nullptr, true, false);
    Restore(state.at("level"));
    LoadPlayerState(*Player, state.at("yelt"));
    // Without this, the next TrackPlayerArena could take the jump from the old place to the
    // restored one for a movement through a portal.
    PreviousPlayerPosition = Player->position;
}

std::string ScriptRuntime::StateHash(const std::string& text) {
    Security::Sha256 hasher;
    hasher.Update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return Convert::ToHexString(hasher.Finish()).substr(0, kHashDigits);
}

} // namespace Qor::Game::Scripts
