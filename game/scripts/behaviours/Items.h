#pragma once
// The life of the player's items once thrown, the two item slots that scripts and the runtime
// query (bomb and decoy), the cache of the items' model animations and the live twisters. The
// slots, the forgetting of removed objects and the animation cache work now; the throw and the
// per-tick item, pickup, ribbon and blast steps come with their behaviours and do nothing yet.

#include "formats/geometry/ModelAnimation.h"
#include "formats/pictures/Bni.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IMotionRuntime.h"
#include "runtime/math/Vector3.h"
#include "runtime/text/Dictionary.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Scripts {

class Twister;

class Items {
public:
    using ObjectPtr = std::shared_ptr<Objects::QorObject>;
    using AnimationPtr = std::shared_ptr<const Formats::ModelAnimation>;

    // The animations the thrown items play, read ahead by the level's preload.
    static constexpr std::array<std::string_view, 7> ModelNames = {"SW_DUM_I", "SW_DUM_M", "SW_INTER", "SW_THUMP",
                                                                   "SW_NUKE",  "H150_R",   "H150_I"};

    Items(std::shared_ptr<Formats::Bni> archive, MotionRuntime& runtime);

    // Throws the player's selected item (not built yet: nothing is thrown).
    void Throw();
    // The per-tick step of a thrown item, after its move (not built yet).
    void UpdateItem(Objects::QorObject& object);
    // The per-tick step of a pickup, after its move (not built yet).
    void UpdateSpinner(Objects::QorObject& object);
    // The per-tick twister update (not built yet).
    void UpdateRibbons();
    // A blast at the point (not built yet: nothing is hit).
    void Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t partMask, std::int32_t hitType,
               const ObjectPtr& directHit, std::int32_t flag);
    // Empties the slots that hold the object.
    void Forget(const Objects::QorObject& object);

    // The model animation of that name: cached, else read from the level archive's entry of that
    // name; none (cached as well) when the archive has no such entry.
    AnimationPtr FindModel(const std::string& name);
    // The items' animations that the archive has, in the order of ModelNames.
    std::vector<AnimationPtr> Models();

    ObjectPtr bomb;
    ObjectPtr decoy;
    Dictionary<std::string, AnimationPtr> animations;
    std::vector<std::shared_ptr<Twister>> twisters;
    MotionRuntime& runtime;
    std::shared_ptr<Formats::Bni> archive;
};

} // namespace Qor::Game::Scripts
