/*
 * Looks up and converts members of a parsed JSON document without changing it. Lookups take a
 * pointer and answer null or an empty span for anything absent, so calls nest along a path and a
 * missing step falls through to the end. Those results point into the caller's document, which
 * must outlive them and stay unmodified. Number conversions copy, and throw on a wrong kind or
 * range.
 */
#include "game/mods/GltfJson.h"

#include "runtime/core/Exceptions.h"

#include <limits>

namespace Qor::Game::Mods::Gltf {

namespace {

constexpr const char* NotANumber = "The requested operation requires an element of type 'Number'.";
constexpr const char* BadFormat = "One of the identified items was in an invalid format.";
constexpr const char* IndexOutOfRange =
    "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter 'index')";

} // namespace

const Json* Property(const Json* value, std::string_view name) {
    if (value == nullptr || !value->is_object()) {
        return nullptr;
    }
    auto found = value->find(name);
    return found == value->end() ? nullptr : &*found;
}

std::span<const Json> Elements(const Json* value, std::string_view name) {
    const Json* member = Property(value, name);
    if (member == nullptr || !member->is_array()) {
        return {};
    }
    const auto& array = member->get_ref<const Json::array_t&>();
    return {array.data(), array.size()};
}

std::vector<float> Floats(const Json* value, std::string_view name) {
    std::span<const Json> elements = Elements(value, name);
    std::vector<float> result;
    result.reserve(elements.size());
    for (const Json& element : elements) {
        if (!element.is_number()) {
            throw InvalidOperationException(NotANumber);
        }
        // Reading through double accepts every number kind, so 1 and 1.0 both give 1.0f.
        result.push_back(static_cast<float>(element.get<double>()));
    }
    return result;
}

std::int32_t ToInt32(const Json& value) {
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
    // as well, so this test comes first: 3000000000 fails here, while -1 goes on to the signed
    // branch.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            throw FormatException(BadFormat);
        }
        return static_cast<std::int32_t>(number);
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
            throw FormatException(BadFormat);
        }
        return static_cast<std::int32_t>(number);
    }
    if (value.is_number_float()) {
        throw FormatException(BadFormat);
    }
    throw InvalidOperationException(NotANumber);
}

std::optional<std::int32_t> OptionalInt32(const Json* value) {
    // The text "3" counts as absent, but 3.0 is a number and so makes ToInt32 throw.
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return ToInt32(*value);
}

const std::string* StringProperty(const Json* value, std::string_view name) {
    const Json* member = Property(value, name);
    return member != nullptr && member->is_string() ? &member->get_ref<const std::string&>() : nullptr;
}

void ThrowIndexOutOfRange() { throw ArgumentException(IndexOutOfRange); }

const Json& ElementAt(const Json* value, std::string_view name, std::int32_t index) {
    std::span<const Json> elements = Elements(value, name);
    // A missing or non-array member has no elements, so even index 0 throws.
    if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) {
        ThrowIndexOutOfRange();
    }
    return elements[static_cast<std::size_t>(index)];
}

} // namespace Qor::Game::Mods::Gltf
