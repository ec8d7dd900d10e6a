#pragma once
// The references and animations of one level snapshot, and the records written and read through
// them: an object's full state (108 keys), an arena's state, the statistics. A context is built
// for one snapshot or one restore and dropped afterwards. Objects refer to each other by their
// place in the snapshot's object list ({"#obj": index}) or, for an arena's controller and
// hit-scripts objects, by a fixed name ({"#fixed": "arena:HALL"}); animations by their name
// ({"#anim": name}), which the resolver turns back into an animation for the object read.

#include "formats/geometry/ModelAnimation.h"
#include "game/objects/QorObject.h"
#include "game/run/GameStats.h"
#include "game/scripts/ScriptRuntime.h"
#include "runtime/text/Dictionary.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

struct SnapshotContext {
    using Json = nlohmann::json;
    using ObjectPtr = std::shared_ptr<Objects::QorObject>;
    using AnimationPtr = std::shared_ptr<const Formats::ModelAnimation>;
    using Resolver = std::function<AnimationPtr(Objects::QorObject*, const std::string&)>;

    // Fills ObjectIndex from the entries and FixedNames from the fixed objects (a later name for
    // the same object replaces an earlier one).
    SnapshotContext(std::vector<ObjectPtr> entries, Dictionary<std::string, ObjectPtr> fixed, Resolver resolver);

    Json SaveObjectState(const Objects::QorObject& object) const;
    // Key by key in the record's order, so that Arena is read before Animation is resolved.
    // Lists the object indexes at fixed places come back at their lengths, the gosub lists equal
    // and at most four long, the part maxima as long as the part healths and the animation frame
    // within the animation.
    void LoadObjectState(const Json& record, Objects::QorObject& object) const;

    Json SaveArenaState(const ScriptRuntime::ArenaState& state) const;
    void LoadArenaState(const Json& record, ScriptRuntime::ArenaState& state) const;

    static Json SaveStats(const GameStats& stats);
    static void LoadStats(const Json& record, GameStats& stats);

    Json SaveReference(const ObjectPtr& object) const;
    ObjectPtr LoadReference(const Json& value) const;

    static Json SaveAnimation(const AnimationPtr& animation);
    AnimationPtr LoadAnimation(const Json& value, Objects::QorObject& owner) const;

    std::vector<ObjectPtr> EntryObjects;
    Dictionary<const Objects::QorObject*, std::int32_t> ObjectIndex;
    Dictionary<std::string, ObjectPtr> Fixed;
    Dictionary<const Objects::QorObject*, std::string> FixedNames;
    Resolver ResolveAnimation;
};

} // namespace Qor::Game::Scripts
