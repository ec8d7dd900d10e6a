// Scripts name an object's animation by a position in the script file's bytes: a release position
// holds either an animation record (read once, named after its position and shared) or, behind a
// zero word, the name of an animation of the object's arena; a beta-dialect level keeps its
// animations in the script file itself. The preload reads every model and animation the level
// can use and fills the objects' mesh and box caches before the first tick.

#include "game/scripts/ScriptRuntime.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

namespace Qor::Game::Scripts {

namespace {

constexpr std::int32_t kArenaNameOffset = 4;
constexpr std::int32_t kArenaNameLength = 8;

// Keeps the first occurrence of every pointer, in order.
template <class Pointer>
std::vector<Pointer> UniqueByIdentity(const std::vector<Pointer>& items) {
    std::vector<Pointer> unique;
    std::unordered_set<const void*> seen;
    for (const Pointer& item : items) {
        if (item && seen.insert(item.get()).second) {
            unique.push_back(item);
        }
    }
    return unique;
}

std::vector<std::string> PartNames(const Formats::Model& model) {
    std::vector<std::string> names;
    names.reserve(model.Parts.size());
    for (const auto& part : model.Parts) {
        names.push_back(part->Name);
    }
    return names;
}

} // namespace

ScriptRuntime::AnimationPtr ScriptRuntime::GetAnimation(Object& object, std::int32_t position) {
    const Formats::ByteSpan data = *ScriptFile->Bytes;
    // A position outside the script's bytes names nothing.
    if (position == 0 || !Formats::Bytes::InBounds(position, 4, data.size())) {
        return nullptr;
    }
    if (UsesOldScripts()) {
        return ScriptFile->GetModelAnimation(position);
    }
    if (Formats::Bytes::UInt32At(data, position) == 0) {
        return FindArenaAnimation(object.Arena,
                                  Formats::Bytes::StringAt(data, position + kArenaNameOffset, kArenaNameLength));
    }
    AnimationPtr animation;
    if (Animations.TryGetValue(position, animation)) {
        return animation;
    }
    animation = Formats::ModelAnimation::Read(fmt::format("CMI_{:x}", position), ScriptFile->Bytes, position);
    Animations.GetOrAdd(position) = animation;
    return animation;
}

ScriptRuntime::AnimationPtr ScriptRuntime::FindArenaAnimation(const std::string& arena,
                                                              const std::string& name) const {
    if (!ArchiveHas(arena)) {
        return nullptr;
    }
    const std::shared_ptr<const Formats::Arena> found = Level->Mto->GetArena(arena);
    AnimationPtr animation;
    if (found) {
        found->Animations.TryGetValue(name, animation);
    }
    return animation;
}

std::vector<ScriptRuntime::ModelPtr> ScriptRuntime::ListTemplates() const {
    std::vector<ModelPtr> models;
    for (const auto& [name, position] : ScriptFile->Templates) {
        if (ModelPtr model = ScriptFile->Model(name)) {
            models.push_back(std::move(model));
        }
    }
    return models;
}

void ScriptRuntime::Preload() {
    std::vector<AnimationPtr> animations;
    for (const auto& arena : Level->Arenas) {
        for (const auto& [name, animation] : arena->Animations) {
            animations.push_back(animation);
        }
    }
    for (AnimationPtr& animation : Items->Models()) {
        animations.push_back(std::move(animation));
    }
    // Script animations are asked for as an object without an arena would ask.
    Object noArena;
    const Formats::ByteSpan data = *ScriptFile->Bytes;
    for (const Formats::Scripts::CachedInstruction& entry : Decoder->CachedInstructions()) {
        if (!entry.Instruction) {
            continue;
        }
        const auto count = AnimationOperandCounts.find(entry.Instruction->Id);
        if (count == AnimationOperandCounts.end()) {
            continue;
        }
        const auto& operands = entry.Instruction->Operands;
        const auto n = std::min(operands.size(), static_cast<std::size_t>(count->second));
        for (std::size_t i = 0; i < n; ++i) {
            if (!operands[i].IsInt()) {
                continue;
            }
            const std::int32_t position = operands[i].Int();
            if (position == 0 || !Formats::Bytes::InBounds(position, 4, data.size()) ||
                Formats::Bytes::UInt32At(data, position) == 0) {
                continue;
            }
            if (AnimationPtr animation = GetAnimation(noArena, position)) {
                animations.push_back(std::move(animation));
            }
        }
    }
    animations = UniqueByIdentity(animations);

    std::vector<ModelPtr> models = ListTemplates();
    for (const auto& arena : Level->Arenas) {
        for (const auto& [name, model] : arena->Models) {
            models.push_back(model);
        }
    }
    for (const ModelPtr& model : UniqueByIdentity(models)) {
        Object::WarmPartBoxes(model, nullptr);
        const std::vector<std::string> parts = PartNames(*model);
        for (const AnimationPtr& animation : animations) {
            if (animation->HasAnyPart(parts)) {
                Object::WarmPartBoxes(model, animation);
            }
        }
    }
}

} // namespace Qor::Game::Scripts
