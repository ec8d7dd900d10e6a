#pragma once
// How the level screen takes and restores the state text of a running level: through this
// interface, by default the script runtime's own snapshot (RuntimeLevelState), so that tests can
// put another in its place.

#include <memory>
#include <string>

namespace Qor::Game::Scripts {
class ScriptRuntime;
}

namespace Qor::Game {

class ILevelStateText {
public:
    virtual ~ILevelStateText() = default;
    // False while the level refuses a save.
    virtual bool CanSave(const Scripts::ScriptRuntime& runtime) const = 0;
    // The compact JSON text {"level": ..., "yelt": ...}; the JSON library's exception for a
    // state it cannot write.
    virtual std::string Save(Scripts::ScriptRuntime& runtime) const = 0;
    // Restores a text; throws on one it cannot restore.
    virtual void Restore(Scripts::ScriptRuntime& runtime, const std::string& text) const = 0;
};

// The first 16 lower-case hexadecimal characters of the text's SHA-256.
std::string StateHash(const std::string& text);

class RuntimeLevelState final : public ILevelStateText {
public:
    bool CanSave(const Scripts::ScriptRuntime& runtime) const override;
    std::string Save(Scripts::ScriptRuntime& runtime) const override;
    void Restore(Scripts::ScriptRuntime& runtime, const std::string& text) const override;
};

} // namespace Qor::Game
