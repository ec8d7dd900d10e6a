#pragma once
// The strike cutscene: the strike plane of its own (not in the runtime's object list), shown
// whole or, from inside, with only its cockpit parts, playing the plane's animation. The runtime
// makes a new scene for every strike and starts it here; a scene whose model or animation is
// missing ends at once. Playing it frame by frame belongs to the scene's viewer.

#include "formats/geometry/Model.h"
#include "formats/geometry/ModelAnimation.h"
#include "game/objects/QorObject.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Qor::Game::Scripts {

// What starting a scene asks of the script runtime.
class IStrikeSceneSource {
public:
    using ModelPtr = std::shared_ptr<const Formats::Model>;
    using AnimationPtr = std::shared_ptr<const Formats::ModelAnimation>;

    virtual ~IStrikeSceneSource() = default;
    virtual const std::string& SceneArena() const = 0;
    // The model of the type for the arena; none when the level has none.
    virtual ModelPtr SceneModel(const std::string& arena, const std::string& type) const = 0;
    // The arena's own animation of that name; none when it has none.
    virtual AnimationPtr ArenaAnimation(const std::string& arena, const std::string& name) const = 0;
    // The items' animation of that name; none when the level has none.
    virtual AnimationPtr ItemAnimation(const std::string& name) const = 0;
};

class StrikeScene {
public:
    // 0 the bomber ("X_STRIKB" with the items' animation), any other the diver ("X_STRIKD" with
    // the current arena's animation).
    using Kind = std::int32_t;
    // 1 shows only the cockpit parts; any other value every part.
    using Plane = std::int32_t;

    static constexpr Plane Cockpit = 1;
    static constexpr std::array<std::string_view, 7> CockpitParts = {"LEVER01", "LEVER02", "LEVER03", "CANOPY",
                                                                     "OBJECT",  "AWING",   "LEVER"};

    // Picks the plane's model, animation and visible parts and plays; runs OnEnd at once when
    // the model, its animation or its frames are missing or the model has fewer than two extra
    // points.
    void Start(const IStrikeSceneSource& runtime, Kind kind, Plane plane);

    // Plays on by dt seconds: the animation's speed factor times 30 frames a second while the
    // whole scene turns at 45 degrees a second; past the last frame the scene ends.
    void Advance(float dt);
    // Ends a playing scene at once (the player skips it).
    void End();
    // The camera's eye and target of the current frame, turned with the scene's heading: from the
    // animation's second and first point tracks, else from the model's extra points 1 and 0.
    std::pair<Vector3, Vector3> CameraPoints() const;

    // Run when the scene ends, also when it cannot start.
    std::function<void()> OnEnd;
    std::shared_ptr<Objects::QorObject> PlaneObject = std::make_shared<Objects::QorObject>();
    bool Playing = false;
    std::shared_ptr<const Formats::ModelAnimation> Animation;
    float Time = 0;
    float Heading = 0;
};

// The mask of the model's parts that the cockpit view hides: bit i modulo 32 for every part whose
// upper-cased name is none of the cockpit names.
std::uint32_t CockpitHiddenParts(const Formats::Model& model);

} // namespace Qor::Game::Scripts
