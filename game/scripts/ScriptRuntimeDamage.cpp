// The damage rules that every hit on a script object goes through: the developer's one-hit
// setting and the weak parts that a model's part names mark.

#include "game/run/EnemyTypes.h"
#include "game/scripts/ScriptRuntime.h"
#include "runtime/text/String.h"

#include <optional>
#include <string_view>

namespace Qor::Game::Scripts {

namespace {

// The name of the object's model part, none for an object without a model or a part outside it.
const std::string* PartName(const Objects::QorObject& object, std::int32_t part) {
    if (!object.Model || part < 0 || static_cast<std::size_t>(part) >= object.Model->Parts.size()) {
        return nullptr;
    }
    return &object.Model->Parts[static_cast<std::size_t>(part)]->Name;
}

// The index in the part's name of the digit that follows the weak-part prefix; none when the
// name does not begin with the prefix (its first WeakPrefixLength characters, or all of it when
// shorter) or no digit stands there.
std::optional<std::size_t> WeakDigitAt(const Objects::QorObject& object, std::int32_t part) {
    const std::string* name = PartName(object, part);
    if (!name || object.WeakPrefixLength < 0) {
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(object.WeakPrefixLength);
    const std::string_view prefix = std::string_view(object.WeakPrefix).substr(0, length);
    if (name->size() <= length || !name->starts_with(prefix)) {
        return std::nullopt;
    }
    const char digit = (*name)[length];
    if (digit < '0' || digit > '9') {
        return std::nullopt;
    }
    return length;
}

} // namespace

std::int32_t ScriptRuntime::OneHitDamage(const Object& object, std::int32_t damage, std::int32_t health) const {
    if (damage <= 0 || !OneHit || !IsEnemyType(object.TypeName)) {
        return damage;
    }
    if (OneHitExemptTypes.contains(String::ToUpperInvariant(object.TypeName)) || health < damage) {
        return damage;
    }
    return health;
}

std::int32_t ScriptRuntime::OneHitDamageFor(const Object& object, std::int32_t damage) const {
    return OneHitDamage(object, damage, object.Health);
}

void ScriptRuntime::SetOneHit(bool on) {
    OneHit = on;
}

bool ScriptRuntime::IsWeakPart(const Object& object, std::int32_t part) const {
    return WeakDigitAt(object, part).has_value();
}

std::int32_t ScriptRuntime::WeakPartNumber(const Object& object, std::int32_t part) const {
    const std::optional<std::size_t> at = WeakDigitAt(object, part);
    return at ? (*PartName(object, part))[*at] - '0' : 0;
}

} // namespace Qor::Game::Scripts
