#include "game/scripts/behaviours/Items.h"

#include <utility>

namespace Qor::Game::Scripts {

Items::Items(std::shared_ptr<Formats::Bni> archive, MotionRuntime& runtime)
    : runtime(runtime), archive(std::move(archive)) {}

void Items::Throw() {}

void Items::UpdateItem(Objects::QorObject&) {}

void Items::UpdateSpinner(Objects::QorObject&) {}

void Items::UpdateRibbons() {}

void Items::Blast(Vector3, std::int32_t, float, std::int32_t, std::int32_t, const ObjectPtr&, std::int32_t) {}

void Items::Forget(const Objects::QorObject& object) {
    if (bomb.get() == &object) {
        bomb.reset();
    }
    if (decoy.get() == &object) {
        decoy.reset();
    }
}

Items::AnimationPtr Items::FindModel(const std::string& name) {
    AnimationPtr cached;
    if (animations.TryGetValue(name, cached)) {
        return cached;
    }
    AnimationPtr animation;
    if (archive && archive->Contains(name)) {
        const auto& index = archive->Index();
        animation = Formats::ModelAnimation::Read(name, index->Bytes(), index->Find(name).Offset);
    }
    animations.Add(name, animation);
    return animation;
}

std::vector<Items::AnimationPtr> Items::Models() {
    std::vector<AnimationPtr> models;
    for (std::string_view name : ModelNames) {
        if (AnimationPtr animation = FindModel(std::string(name))) {
            models.push_back(std::move(animation));
        }
    }
    return models;
}

} // namespace Qor::Game::Scripts
