/*
 * Turns script objects, arena states and statistics into JSON records and back. One field list
 * serves both directions for objects: a writer visits it to collect values, and a reader visits it
 * to fill them in. Pointers are never stored as nested data but as small tagged records, holding a
 * position in the entry list, a fixed name or an animation name. Loading resolves these through
 * the context, so it needs an entry list in the same order as when saving, with the objects
 * already created. The lookup tables are built once in the constructor and only read afterwards.
 */
#include "game/scripts/SnapshotContext.h"

#include "game/scripts/SnapshotValues.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace Qor::Game::Scripts {

namespace {

namespace Values = SnapshotValues;
using Json = nlohmann::json;
using Object = Objects::QorObject;

// Calls the visitor once per stored field of the object, in the record's order, with the key and
// the member. AttachPoints goes through Pair, being an int pair rather than a list of two.
template <class O, class Visitor>
void VisitFields(O& o, Visitor& v) {
    // The object is const when saving and mutable when loading, so a field added here is both
    // written and read. Keys must be string literals or live as long, because the writer keeps
    // only a view of them until Finish.
    v("TypeName", o.TypeName);
    v("InstanceId", o.InstanceId);
    v("Arena", o.Arena);
    v("Position", o.Position);
    v("Yaw", o.Yaw);
    v("Pitch", o.Pitch);
    v("Roll", o.Roll);
    v("Scale", o.Scale);
    v("SpawnPosition", o.SpawnPosition);
    v("PreviousPosition", o.PreviousPosition);
    v("Health", o.Health);
    v("MaxHealth", o.MaxHealth);
    v("Indestructible", o.Indestructible);
    v("Flags", o.Flags);
    v("ScriptFlags", o.ScriptFlags);
    v("ContactFlags", o.ContactFlags);
    v("Variables", o.Variables);
    v("Linked", o.Linked);
    v("Leader", o.Leader);
    v("Dead", o.Dead);
    v("HiddenParts", o.HiddenParts);
    v("LockedParts", o.LockedParts);
    v("TextureFrame", o.TextureFrame);
    v("Visible", o.Visible);
    v("CowTarget", o.CowTarget);
    v("Restart", o.Restart);
    v("WaitTime", o.WaitTime);
    v("WaitResume", o.WaitResume);
    v("DeathScript", o.DeathScript);
    v("CommandTarget", o.CommandTarget);
    // This list and GosubRestarts are indexed together; MendObject brings them to a common length
    // after loading.
    v("GosubReturns", o.GosubReturns);
    v("GosubRestarts", o.GosubRestarts);
    v("LevelTimers", o.LevelTimers);
    v("HitEvent", o.HitEvent);
    v("HitType", o.HitType);
    v("HitDirection", o.HitDirection);
    v("WeakPrefix", o.WeakPrefix);
    v("WeakPrefixLength", o.WeakPrefixLength);
    // The length of this list decides that of PartMaxHealth after loading.
    v("PartHealth", o.PartHealth);
    v("PartMaxHealth", o.PartMaxHealth);
    v("Priority", o.Priority);
    v("ObeyLevel", o.ObeyLevel);
    v("TargetMode", o.TargetMode);
    v("Value2c0", o.Value2c0);
    v("Value104", o.Value104);
    v("MoveCommand", o.MoveCommand);
    v("MoveParameter", o.MoveParameter);
    v("MoveDestination", o.MoveDestination);
    v("StuckCount", o.StuckCount);
    v("StuckTicks", o.StuckTicks);
    v("StuckMoved", o.StuckMoved);
    v("BankingYaw", o.BankingYaw);
    v("Waypoint", o.Waypoint);
    v.Pair("AttachPoints", o.AttachPoints);
    v("HeightOffset", o.HeightOffset);
    v("Speed", o.Speed);
    v("MaxSpeed", o.MaxSpeed);
    v("Acceleration", o.Acceleration);
    v("Deceleration", o.Deceleration);
    v("Friction", o.Friction);
    v("Gravity", o.Gravity);
    v("Velocity", o.Velocity);
    v("Push", o.Push);
    v("Parameter", o.Parameter);
    v("ParameterTimer", o.ParameterTimer);
    v("TouchDamage", o.TouchDamage);
    v("Path", o.Path);
    v("PathTime", o.PathTime);
    v("PathSpeed", o.PathSpeed);
    v("PathSpeeds", o.PathSpeeds);
    v("PathStop", o.PathStop);
    v("PathOrigin", o.PathOrigin);
    v("PathYawOffset", o.PathYawOffset);
    v("FrameSound", o.FrameSound);
    v("FrameSoundFrame", o.FrameSoundFrame);
    v("EffectFrames", o.EffectFrames);
    v("EffectTime", o.EffectTime);
    v("ThrownKind", o.ThrownKind);
    v("ItemTicks", o.ItemTicks);
    v("BlastRange", o.BlastRange);
    v("ShotPart", o.ShotPart);
    v("ShotPoint", o.ShotPoint);
    v("RollingBasis", o.RollingBasis);
    v("RollRadius", o.RollRadius);
    v("SwingPivot", o.SwingPivot);
    v("SwingSpeed", o.SwingSpeed);
    v("SwingGain", o.SwingGain);
    v("SwingLength", o.SwingLength);
    v("SwingYaw", o.SwingYaw);
    v("RopeColor", o.RopeColor);
    v("RopeMask", o.RopeMask);
    v("RopePoints", o.RopePoints);
    v("Attached", o.Attached);
    v("DoorAnimations", o.DoorAnimations);
    v("DoorState", o.DoorState);
    v("DoorDistance", o.DoorDistance);
    v("DoorSounds", o.DoorSounds);
    v("LockParts", o.LockParts);
    v("HatchParts", o.HatchParts);
    v("Connects", o.Connects);
    v("TrackedSound", o.TrackedSound);
    v("LoopSoundName", o.LoopSoundName);
    v("Labels", o.Labels);
    // TypeName and Arena come earlier in the list, so they have already been visited when the
    // reader hands the object to the animation resolver.
    v("Animation", o.Animation);
    v("AnimationTime", o.AnimationTime);
    // The stored frame may not fit the animation that was resolved, so MendObject limits it once
    // all fields are in.
    v("AnimationFrame", o.AnimationFrame);
    v("AnimationRate", o.AnimationRate);
    v("AnimationEndFrame", o.AnimationEndFrame);
}

// The longest call stack the script machine keeps.
constexpr std::size_t kGosubDepth = 4;

Json Write(std::int32_t value) { return value; }
// The overload is picked by the member's type, so a signed and an unsigned field take different
// routes. Changing a field's type can therefore change the stored form of old records.
Json Write(std::uint32_t mask) { return Values::Mask(mask); }
Json Write(float value) { return Values::Float(value); }
// Without this overload a bool would be promoted to int and stored as a number.
Json Write(bool value) { return value; }
Json Write(const std::string& value) { return value; }
Json Write(Vector3 value) { return Values::Vector(value); }
Json Write(const Matrix4x4& value) { return Values::Matrix(value); }

template <class List>
Json WriteList(const List& list) {
    // Starting from an explicit array makes an empty list save as an empty array; a default Json
    // would be null.
    Json array = Json::array();
    for (const auto& element : list) {
        array.push_back(Write(element));
    }
    return array;
}

// Collects the record's members and builds the JSON object from them in key order, which lets
// every member be appended at the end of the map instead of searched for.
class StateWriter {
public:
    // The context is held by reference and must outlive the writer.
    explicit StateWriter(const SnapshotContext& context) : m_context(context) { m_fields.reserve(kFieldCount); }

    // Takes the plain values: numbers, strings, vectors and matrices. Arrays, integer lists and
    // pointers match the more specific overloads below, and a type without a Write overload fails
    // to compile.
    template <class T>
    void operator()(const char* key, const T& member) {
        m_fields.emplace_back(key, Write(member));
    }
    template <class T, std::size_t N>
    void operator()(const char* key, const std::array<T, N>& member) {
        m_fields.emplace_back(key, WriteList(member));
    }
    void operator()(const char* key, const std::vector<std::int32_t>& member) {
        m_fields.emplace_back(key, WriteList(member));
    }
    void operator()(const char* key, const SnapshotContext::ObjectPtr& member) {
        // Only a reference is stored, so objects that point at each other, such as a leader and
        // its follower, don't make the saving recurse.
        m_fields.emplace_back(key, m_context.SaveReference(member));
    }
    void operator()(const char* key, const SnapshotContext::AnimationPtr& member) {
        m_fields.emplace_back(key, SnapshotContext::SaveAnimation(member));
    }
    void Pair(const char* key, const std::array<std::int32_t, 2>& member) {
        m_fields.emplace_back(key, WriteList(member));
    }

    Json Finish() {
        // The hint at the map's end below is only right when keys arrive in ascending order. Yaw,
        // for instance, is visited near the start but goes in last, while Acceleration moves to
        // the front.
        std::sort(m_fields.begin(), m_fields.end(),
                  [](const Field& a, const Field& b) { return a.first < b.first; });
        Json::object_t record;
        for (Field& field : m_fields) {
            // The values are moved out, so Finish can be used only once per writer.
            record.emplace_hint(record.end(), field.first, std::move(field.second));
        }
        return Json(std::move(record));
    }

private:
    using Field = std::pair<std::string_view, Json>;
    // Equals the number of fields VisitFields visits, but serves only as the reserved capacity; a
    // wrong number would cost memory or a reallocation, not data.
    static constexpr std::size_t kFieldCount = 108;

    const SnapshotContext& m_context;
    std::vector<Field> m_fields;
};

class StateReader {
public:
    StateReader(const SnapshotContext& context, const Json& record, Object& object)
        : m_context(context), m_record(record), m_object(object) {}

    template <class T>
    void operator()(const char* key, T& member) {
        Values::Read(m_record, key, member);
    }
    void operator()(const char* key, SnapshotContext::ObjectPtr& member) {
        // A missing key leaves the member as it was, while a stored null clears it, since
        // LoadReference returns null for it.
        if (const auto found = m_record.find(key); found != m_record.end()) {
            member = m_context.LoadReference(*found);
        }
    }
    void operator()(const char* key, SnapshotContext::AnimationPtr& member) {
        if (const auto found = m_record.find(key); found != m_record.end()) {
            // The object being filled goes along as the owner, so the same animation name can be
            // resolved differently for different objects.
            member = m_context.LoadAnimation(*found, m_object);
        }
    }
    void Pair(const char* key, std::array<std::int32_t, 2>& member) { Values::ReadPair(m_record, key, member); }

private:
    const SnapshotContext& m_context;
    const Json& m_record;
    Object& m_object;
};

// The lists that the code indexes in step, and the frame within the animation.
void MendObject(Object& object) {
    // The shortest of the two lists and the limit of 4 wins: 6 returns with 3 restarts leave 3 of
    // each, 6 with 5 leave 4. Entries are dropped from the end.
    const std::size_t depth = std::min({object.GosubReturns.size(), object.GosubRestarts.size(), kGosubDepth});
    object.GosubReturns.resize(depth);
    object.GosubRestarts.resize(depth);
    // A longer list is cut and a shorter one filled up with 0, so each part with health has a
    // maximum to look up.
    object.PartMaxHealth.resize(object.PartHealth.size(), 0);
    if (object.Animation) {
        // With 20 frames a stored frame of 35 becomes 19. The inner max keeps the upper bound at 0
        // for an animation without frames; std::clamp must not be given an upper bound below the
        // lower one.
        object.AnimationFrame = std::clamp(object.AnimationFrame, 0, std::max(object.Animation->FrameCount - 1, 0));
    }
}

} // namespace

SnapshotContext::SnapshotContext(std::vector<ObjectPtr> entries, Dictionary<std::string, ObjectPtr> fixed,
                                 Resolver resolver)
    : EntryObjects(std::move(entries)), Fixed(std::move(fixed)), ResolveAnimation(std::move(resolver)) {
    // Reads the member, because the parameter has been moved from. The table maps each object back
    // to its position, which lets saving find an index without searching the list.
    for (std::size_t i = 0; i < EntryObjects.size(); ++i) {
        // Empty entries are left out of the table but keep their place, so the positions of the
        // others don't shift. An object listed twice gets its last position.
        if (EntryObjects[i]) {
            ObjectIndex.GetOrAdd(EntryObjects[i].get()) = static_cast<std::int32_t>(i);
        }
    }
    for (const auto& [name, object] : Fixed) {
        // If one object stands under several names, the name visited last is the one saved.
        FixedNames.GetOrAdd(object.get()) = name;
    }
}

SnapshotContext::Json SnapshotContext::SaveObjectState(const Object& object) const {
    StateWriter writer(*this);
    VisitFields(object, writer);
    return writer.Finish();
}

void SnapshotContext::LoadObjectState(const Json& record, Object& object) const {
    Values::RequireObject(record);
    StateReader reader(*this, record, object);
    VisitFields(object, reader);
    // Must come after the visit, because it compares fields with each other and needs the resolved
    // animation.
    MendObject(object);
}

SnapshotContext::Json SnapshotContext::SaveArenaState(const ScriptRuntime::ArenaState& state) const {
    // A list made up only of pairs that start with a string becomes a JSON object, not an array.
    // Controller and hit scripts go in as references and follow the rules of SaveReference.
    return {
        {"Name", state.Name},
        {"Controller", SaveReference(state.Controller)},
        {"HitScripts", SaveReference(state.HitScripts)},
        {"Variables", WriteList(state.Variables)},
        {"Flags", state.Flags},
        {"Started", state.Started},
        {"GroupHitFlags", WriteList(state.GroupHitFlags)},
        {"GroupHitMasks", WriteList(state.GroupHitMasks)},
        {"GroupHitScripts", WriteList(state.GroupHitScripts)},
        {"GroupCounters", WriteList(state.GroupCounters)},
    };
}

// Name, Controller and HitScripts are written by SaveArenaState but not read here, so the state
// keeps the ones it already has.
void SnapshotContext::LoadArenaState(const Json& record, ScriptRuntime::ArenaState& state) const {
    Values::RequireObject(record);
    Values::ReadLeading(record, "Variables", state.Variables);
    Values::Read(record, "Flags", state.Flags);
    Values::Read(record, "Started", state.Started);
    Values::ReadLeading(record, "GroupHitFlags", state.GroupHitFlags);
    Values::ReadLeading(record, "GroupHitMasks", state.GroupHitMasks);
    Values::ReadLeading(record, "GroupHitScripts", state.GroupHitScripts);
    Values::ReadLeading(record, "GroupCounters", state.GroupCounters);
}

SnapshotContext::Json SnapshotContext::SaveStats(const GameStats& stats) {
    return {
        {"Shots", stats.Shots},         {"ShotHits", stats.ShotHits}, {"SniperShots", stats.SniperShots},
        {"SniperHits", stats.SniperHits}, {"HeadShots", stats.HeadShots}, {"Enemies", stats.Enemies},
        {"Kills", stats.Kills},         {"TownFlags", stats.TownFlags}, {"StrikeUsed", stats.StrikeUsed},
    };
}

// The keys must match those in SaveStats exactly, and a new counter has to be added in both
// places.
void SnapshotContext::LoadStats(const Json& record, GameStats& stats) {
    Values::RequireObject(record);
    Values::Read(record, "Shots", stats.Shots);
    Values::Read(record, "ShotHits", stats.ShotHits);
    Values::Read(record, "SniperShots", stats.SniperShots);
    Values::Read(record, "SniperHits", stats.SniperHits);
    Values::Read(record, "HeadShots", stats.HeadShots);
    Values::Read(record, "Enemies", stats.Enemies);
    Values::Read(record, "Kills", stats.Kills);
    Values::Read(record, "TownFlags", stats.TownFlags);
    Values::Read(record, "StrikeUsed", stats.StrikeUsed);
}

// The entry list is tried before the fixed names, so an object found in both is saved by position.
// An object found in neither is saved as null, and the link to it is gone after loading.
SnapshotContext::Json SnapshotContext::SaveReference(const ObjectPtr& object) const {
    if (!object) {
        return nullptr;
    }
    std::int32_t index = 0;
    if (ObjectIndex.TryGetValue(object.get(), index)) {
        return {{"#obj", index}};
    }
    std::string name;
    if (FixedNames.TryGetValue(object.get(), name)) {
        return {{"#fixed", name}};
    }
    return nullptr;
}

// Undoes SaveReference; any value that isn't an object, including null, gives a null pointer.
SnapshotContext::ObjectPtr SnapshotContext::LoadReference(const Json& value) const {
    if (!value.is_object()) {
        return nullptr;
    }
    if (const auto index = value.find("#obj"); index != value.end()) {
        const std::int32_t i = Values::ToInt(*index);
        // With 5 entries the positions 0 to 4 are accepted, while -1 or 5 gives null. A position
        // out of range ends the search here and doesn't go on to the fixed names.
        if (i >= 0 && static_cast<std::size_t>(i) < EntryObjects.size()) {
            return EntryObjects[static_cast<std::size_t>(i)];
        }
        return nullptr;
    }
    if (const auto name = value.find("#fixed"); name != value.end()) {
        ObjectPtr object;
        Fixed.TryGetValue(Values::ToString(*name), object);
        return object;
    }
    return nullptr;
}

SnapshotContext::Json SnapshotContext::SaveAnimation(const AnimationPtr& animation) {
    if (!animation) {
        return nullptr;
    }
    // Only the name is kept, not the frames, so loading depends on the resolver to find the
    // animation again.
    return {{"#anim", animation->Name}};
}

SnapshotContext::AnimationPtr SnapshotContext::LoadAnimation(const Json& value, Object& owner) const {
    if (value.is_null()) {
        return nullptr;
    }
    // A value that is neither null nor an object with this key makes at() throw, unlike
    // LoadReference, which returns null for records it doesn't recognise.
    const std::string name = Values::ToString(value.at("#anim"));
    // A context built without a resolver loads every animation as null, and MendObject then leaves
    // the frame alone.
    return ResolveAnimation ? ResolveAnimation(&owner, name) : nullptr;
}

} // namespace Qor::Game::Scripts
