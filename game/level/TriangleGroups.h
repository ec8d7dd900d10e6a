#pragma once
// The triangles of each arena collected by group (the top byte of their flag words), so that
// level scripts can hide a whole group, make it pass-through, show or solidify it again, or give
// it another material. State changes are written into the level data's session copy of the
// arena's flags, which collision reads live; drawing follows each group's state and the change
// notice.

#include "formats/geometry/Arena.h"
#include "runtime/text/Dictionary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Level {

class LevelData;

class TriangleGroups {
public:
    // Bits of a triangle's flag word read or written here.
    static constexpr std::int32_t LeftOutFlag = 0x02;  // not in the level meshes
    static constexpr std::int32_t HiddenFlag = 0x10;   // not drawn
    static constexpr std::int32_t PassFlag = 0x20;     // not solid
    static constexpr std::int32_t StateFlags = HiddenFlag | PassFlag;
    static constexpr int GroupShift = 24;
    static constexpr std::size_t GroupCount = 256;

    struct Group {
        std::int32_t Id = 0;
        std::vector<std::int32_t> Triangles; // ascending
        std::int32_t State = 0;              // HiddenFlag and PassFlag
        std::int32_t Texture = 0;            // the material that replaces the triangles' own
        bool HasTexture = false;             // once set, stays set
    };

    using GroupTable = Dictionary<std::int32_t, std::shared_ptr<Group>>;
    using ChangeHandler = std::function<void(const std::string& arena, std::int32_t group)>;

    // Groups write the flag copies of this level data.
    explicit TriangleGroups(std::shared_ptr<LevelData> level);

    // Builds the arena's groups, replacing those of an arena of the same name. Left-out triangles
    // of an installed-game arena become hidden and not solid. ArgumentException for an arena
    // that is not one of the level data's.
    void AddArena(const std::shared_ptr<const Formats::Arena>& arena);
    // The arena's groups in order of their first triangle; empty for an arena never added.
    std::vector<std::shared_ptr<Group>> GroupsOf(const std::string& arena) const;
    std::shared_ptr<Group> Find(const std::string& arena, std::int32_t id) const;
    // Changes a group's state and its triangles' flags by a change code; group 0 and unknown
    // groups are left alone.
    void SetState(const std::string& arena, std::int32_t id, std::int32_t change);
    // Draws the group with another material from now on.
    void SetTexture(const std::string& arena, std::int32_t id, std::int32_t material);
    // Puts back a saved state (only its StateFlags bits) and texture override (none when empty),
    // writes the state into the group's triangles and reports the change; false for an unknown
    // arena or group.
    bool Restore(const std::string& arena, std::int32_t id, std::int32_t state, std::optional<std::int32_t> texture);

    // The state a change code gives: 0 hide and pass, 1 show and solidify, 2 hide, 3 show,
    // 4 pass, 5 solidify, anything else 0.
    static std::int32_t NextState(std::int32_t state, std::int32_t change);

    ChangeHandler OnChanged;
    Dictionary<std::string, GroupTable> Groups;
    Dictionary<std::string, std::shared_ptr<const Formats::Arena>> Arenas;

private:
    // The group that may change, or null.
    Group* Changeable(const std::string& arena, std::int32_t id) const;
    void Notify(const std::string& arena, std::int32_t id) const;
    // The group's state into its triangles' flag words, keeping their other bits.
    void WriteState(const std::string& arena, const Group& group);

    std::shared_ptr<LevelData> m_level;
    // Where each added arena's flags sit in the level data, by arena name.
    Dictionary<std::string, std::size_t> m_flagLists;
};

} // namespace Qor::Game::Level
