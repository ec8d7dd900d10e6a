/*
 * Sorts each added arena's triangles by the top byte of their flag words and lets callers change a
 * group by arena name and id. A state change goes into the group's record, is copied from there
 * into the level data's flag words and ends with the change handler; a texture change skips the
 * flag words. AddArena has to run first, since the other methods find groups only under names it
 * has stored.
 */
#include "game/level/TriangleGroups.h"

#include "game/level/LevelData.h"
#include "runtime/core/Exceptions.h"

#include <array>

namespace Qor::Game::Level {

TriangleGroups::TriangleGroups(std::shared_ptr<LevelData> level) : m_level(std::move(level)) {}

void TriangleGroups::AddArena(const std::shared_ptr<const Formats::Arena>& arena) {
    const std::optional<std::size_t> index = m_level->IndexOf(*arena);
    if (!index) {
        throw ArgumentException("The arena " + arena->Name + " is not an arena of the level.");
    }
    std::vector<std::int32_t>& flags = m_level->FlagsOf(*index);
    const bool installedGame = arena->SkipFlags == 0;
    GroupTable table;
    // Ids are one byte: a direct look-up spares a hash look-up per triangle.
    std::array<Group*, GroupCount> byId{};
    for (std::size_t t = 0; t < flags.size(); ++t) {
        // The cast to unsigned comes before the shift so that a top byte of 0x80 or more stays
        // positive: 0x81000010 gives 129, a valid index into byId.
        const std::uint32_t id = static_cast<std::uint32_t>(flags[t]) >> GroupShift;
        Group*& group = byId[id];
        if (group == nullptr) {
            auto made = std::make_shared<Group>();
            made->Id = static_cast<std::int32_t>(id);
            group = made.get();
            table.Add(made->Id, made);
        }
        group->Triangles.push_back(static_cast<std::int32_t>(t));
        // Only the flag words change here. The group's State stays 0, and the next WriteState for
        // the group replaces these bits.
        if (installedGame && (flags[t] & LeftOutFlag) != 0) {
            flags[t] |= StateFlags;
        }
    }
    // The three tables are filled together under one name, because WriteState takes the flag
    // list's index by the same name that finds the group.
    Groups.GetOrAdd(arena->Name) = std::move(table);
    Arenas.GetOrAdd(arena->Name) = arena;
    m_flagLists.GetOrAdd(arena->Name) = *index;
}

std::vector<std::shared_ptr<TriangleGroups::Group>> TriangleGroups::GroupsOf(const std::string& arena) const {
    std::vector<std::shared_ptr<Group>> groups;
    if (Groups.ContainsKey(arena)) {
        for (const auto& [id, group] : Groups.At(arena)) {
            groups.push_back(group);
        }
    }
    return groups;
}

std::shared_ptr<TriangleGroups::Group> TriangleGroups::Find(const std::string& arena, std::int32_t id) const {
    std::shared_ptr<Group> group;
    if (Groups.ContainsKey(arena)) {
        Groups.At(arena).TryGetValue(id, group);
    }
    return group;
}

TriangleGroups::Group* TriangleGroups::Changeable(const std::string& arena, std::int32_t id) const {
    // The raw pointer outlives Find's temporary because the table in Groups still shares ownership
    // of the group.
    return id == 0 ? nullptr : Find(arena, id).get();
}

std::int32_t TriangleGroups::NextState(std::int32_t state, std::int32_t change) {
    switch (change) {
    case 0: return state | StateFlags;
    case 1: return 0;
    case 2: return state | HiddenFlag;
    case 3: return state & ~HiddenFlag;
    case 4: return state | PassFlag;
    case 5: return state & ~PassFlag;
    default: return 0;
    }
}

void TriangleGroups::SetState(const std::string& arena, std::int32_t id, std::int32_t change) {
    Group* group = Changeable(arena, id);
    if (group == nullptr) {
        return;
    }
    group->State = NextState(group->State, change);
    // The handler runs last, so it already sees the new state in both the group and the flag
    // words.
    WriteState(arena, *group);
    Notify(arena, id);
}

bool TriangleGroups::Restore(const std::string& arena, std::int32_t id, std::int32_t state,
                             std::optional<std::int32_t> texture) {
    // Uses Find, not Changeable, so group 0 can be restored too.
    const std::shared_ptr<Group> group = Find(arena, id);
    if (!group) {
        return false;
    }
    group->State = state & StateFlags;
    group->HasTexture = texture.has_value();
    group->Texture = texture.value_or(0);
    WriteState(arena, *group);
    Notify(arena, id);
    return true;
}

void TriangleGroups::WriteState(const std::string& arena, const Group& group) {
    std::vector<std::int32_t>& flags = m_level->FlagsOf(m_flagLists.At(arena));
    for (const std::int32_t t : group.Triangles) {
        std::int32_t& word = flags[static_cast<std::size_t>(t)];
        // The group id and other bits survive: 0x05000032 with State 0x10 becomes 0x05000012.
        // State must hold no bits outside StateFlags, or they would leak into the word.
        word = (word & ~StateFlags) | group.State;
    }
}

void TriangleGroups::SetTexture(const std::string& arena, std::int32_t id, std::int32_t material) {
    Group* group = Changeable(arena, id);
    if (group == nullptr) {
        return;
    }
    group->Texture = material;
    group->HasTexture = true;
    Notify(arena, id);
}

void TriangleGroups::Notify(const std::string& arena, std::int32_t id) const {
    if (OnChanged) {
        OnChanged(arena, id);
    }
}

} // namespace Qor::Game::Level
