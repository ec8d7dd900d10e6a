/*
 * Saves the triangle groups that differ from their plain state and puts them back from the same
 * layout. Loading touches only the groups that are listed, so any other group keeps the state it
 * has at that moment. Entries are applied as they are read, and an exception midway leaves the
 * earlier ones restored.
 */
#include "game/scripts/GroupSnapshot.h"

#include "game/scripts/SnapshotValues.h"
#include "runtime/text/NumberParsing.h"

#include <optional>
#include <string>

namespace Qor::Game::Scripts {

namespace Values = SnapshotValues;
using Json = nlohmann::json;

Json SaveTriangleGroups(const Level::TriangleGroups& groups) {
    Json saved = Json::object();
    for (const auto& [arena, table] : groups.Groups) {
        Json map = Json::object();
        for (const auto& [id, group] : table) {
            if (group->State != 0 || group->HasTexture) {
                map[std::to_string(id)] =
                    Json::array({group->State, group->HasTexture ? Json(group->Texture) : Json(nullptr)});
            }
        }
        // An arena without any such group gets no key at all.
        if (!map.empty()) {
            saved[arena] = std::move(map);
        }
    }
    return saved;
}

void LoadTriangleGroups(Level::TriangleGroups& groups, const Json& value) {
    for (const auto& [arena, map] : Values::RequireObject(value).items()) {
        for (const auto& [key, entry] : Values::RequireObject(map).items()) {
            const std::int32_t id = Int32::Parse(key);
            // The key has been parsed by now, so a non-integer key fails even for an unknown
            // arena, whereas the entry of an unknown group is skipped unchecked.
            if (!groups.Find(arena, id)) {
                continue;
            }
            // Called only for its check: get_ref throws a type error when the entry is not an
            // array.
            static_cast<void>(entry.get_ref<const Json::array_t&>());
            Values::RequireLength(entry, 2, key);
            const std::int32_t state = Values::RequireInt(entry.at(0));
            const Json& texture = entry.at(1);
            groups.Restore(arena, id, state,
                           texture.is_null() ? std::nullopt : std::optional<std::int32_t>(Values::ToInt(texture)));
        }
    }
}

} // namespace Qor::Game::Scripts
