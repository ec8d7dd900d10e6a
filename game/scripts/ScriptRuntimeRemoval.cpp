// Removing objects and the sounds that follow them: removal goes down the chain of attached
// objects, silences every voice the object still plays and returns its handle list to a pool
// for the next object.

#include "game/scripts/ScriptRuntime.h"

#include <algorithm>

namespace Qor::Game::Scripts {

void ScriptRuntime::DeleteObject(Object& object) {
    CrashRide(object);
    if (object.Attached && !object.Attached->Dead) {
        // The attached object stays referenced while it is removed.
        const ObjectPtr attached = object.Attached;
        DeleteObject(*attached);
    }
    Mixer->Stop(object.LoopSoundHandle);
    Mixer->Stop(object.TrackedSoundHandle);
    std::vector<std::int32_t> handles;
    if (SoundHandles.Remove(&object, handles)) {
        for (std::int32_t handle : handles) {
            Mixer->Stop(handle);
        }
        handles.clear();
        HandleListPool.push_back(std::move(handles));
    }
    object.TrackedSoundHandle = 0;
    object.LoopSoundHandle = 0;
    object.Dead = true;
    const auto found =
        std::find_if(Objects.begin(), Objects.end(), [&](const ObjectPtr& entry) { return entry.get() == &object; });
    if (found != Objects.end()) {
        Objects.erase(found);
    }
}

std::int32_t ScriptRuntime::PlaySoundOnObject(const std::string& name, Object& object, std::int32_t policy,
                                              Vector3 offset) {
    // The mixer holds the object weakly: a voice whose object is let go stops at its next update.
    const std::weak_ptr<const Audio::ISoundSource> source = object.weak_from_this();
    const std::int32_t handle = Mixer->PlayFrom(name, source, offset, static_cast<Audio::PlayPolicy>(policy));
    std::vector<std::int32_t>* list = nullptr;
    if (SoundHandles.ContainsKey(&object)) {
        list = &SoundHandles.At(&object);
    } else {
        list = &SoundHandles.GetOrAdd(&object);
        if (!HandleListPool.empty()) {
            *list = std::move(HandleListPool.back());
            HandleListPool.pop_back();
        }
    }
    for (auto it = list->end(); it != list->begin();) {
        --it;
        if (*it == 0 || Mixer->FindVoice(*it) == nullptr) {
            it = list->erase(it);
        }
    }
    list->push_back(handle);
    return handle;
}

} // namespace Qor::Game::Scripts
