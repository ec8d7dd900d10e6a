/*
 * Passes the level screen's save, restore and hash requests straight to the script runtime and
 * keeps no state, so whatever the runtime throws reaches the caller.
 */
#include "game/viewer/LevelStateText.h"

#include "game/scripts/ScriptRuntime.h"

namespace Qor::Game {

std::string StateHash(const std::string& text) { return Scripts::ScriptRuntime::StateHash(text); }

bool RuntimeLevelState::CanSave(const Scripts::ScriptRuntime& runtime) const { return runtime.CanSave(); }

std::string RuntimeLevelState::Save(Scripts::ScriptRuntime& runtime) const { return runtime.SaveStateJson(); }

void RuntimeLevelState::Restore(Scripts::ScriptRuntime& runtime, const std::string& text) const {
    runtime.RestoreStateJson(text);
}

} // namespace Qor::Game
