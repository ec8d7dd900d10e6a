#pragma once
// How the level screen takes and restores the state text of a running level, and the text's hash
// for the logs. The level snapshot's writer and reader stand behind this interface;
// PlaceholderLevelState is used until they are installed: its text holds the current arena, the
// objects' names and the player's position, yaw and health, and its restore brings back only the
// player's part.

#include <memory>
#include <string>

namespace Qor::Game::Scripts {
class ScriptRuntime;
}
namespace Qor::Game::Yelt {
class Yelt;
}

namespace Qor::Game {

class ILevelStateText {
public:
    virtual ~ILevelStateText() = default;
    // False while the level refuses a save (a camera sequence, the end of the level).
    virtual bool CanSave(const Scripts::ScriptRuntime& runtime) const = 0;
    // The compact JSON text {"level": ..., "yelt": ...}; the JSON library's exception for a
    // state it cannot write.
    virtual std::string Save(const Scripts::ScriptRuntime& runtime, const Yelt::Yelt& player) const = 0;
    // Restores a text; throws on one it cannot restore.
    virtual void Restore(Scripts::ScriptRuntime& runtime, Yelt::Yelt& player, const std::string& text) const = 0;
};

// The first 16 lower-case hexadecimal characters of the text's SHA-256.
std::string StateHash(const std::string& text);

class PlaceholderLevelState final : public ILevelStateText {
public:
    bool CanSave(const Scripts::ScriptRuntime& runtime) const override;
    std::string Save(const Scripts::ScriptRuntime& runtime, const Yelt::Yelt& player) const override;
    void Restore(Scripts::ScriptRuntime& runtime, Yelt::Yelt& player, const std::string& text) const override;
};

} // namespace Qor::Game
